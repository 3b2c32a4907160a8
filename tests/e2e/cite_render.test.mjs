// Citing from the pane, end to end: a BibTeX file imported from the pane, a work cited with a
// page, a reference list, the style switched APA -> IEEE -> Chicago notes, the document saved and
// opened again with an empty library (its citations render from the works it carries, and
// the pane offers to add them). Screenshots go to docs/screenshots when TAVLEN_SHOTS_DIR asks.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startEditor, endEditor, missing, caretInBody, typeText, press, FRAME } from './session.mjs';

const BIB = `@book{brown, author = {Brown, Bo}, title = {A Book of Hills}, year = 2019, publisher = {Hill Press}}
@article{smith, author = {Smith, Jo and Jones, Al}, title = {Rivers and Lakes}, journal = {Journal of Water}, year = 2020, volume = 4, pages = {10--20}, doi = {10.1000/rivers}}
`;

const shots = process.env.TAVLEN_SHOTS_DIR || null;
async function shoot(driver, name) {
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  fs.writeFileSync(path.join(shots, name), Buffer.from(await driver.screenshot(), 'base64'));
}

const status = (driver) => driver.execute(`return document.getElementById('cite-status').textContent;`);
const waitStatus = (driver, re, ms) => driver.waitFor(`return ${re}.test(document.getElementById('cite-status').textContent);`, ms || 20000);
const fieldState = (driver) => driver.execute(`${FRAME}
  const c = f.querySelector('[data-field="cite"]');
  const list = f.querySelector('section[data-cite-bibliography]');
  return c ? { text: c.textContent, note: c.getAttribute('data-cite-note'), ids: c.getAttribute('data-cite'),
    list: list ? Array.from(list.querySelectorAll('[data-cite-entry]')).map((e) => e.textContent) : null,
    imgs: f.querySelectorAll('img').length } : null;`);

// Sets the pane's page box of the first citation and lets it apply.
const setPage = (driver, locator) => driver.execute(`const box = document.querySelector('#cite-document-list [data-cite-page]');
  box.value = arguments[0]; box.dispatchEvent(new Event('change')); return true;`, [locator]);
const pickStyle = (driver, id) => driver.execute(`const s = document.getElementById('cite-style');
  s.value = arguments[0]; s.dispatchEvent(new Event('change')); return s.value;`, [id]);

test('cite with a page, list the references, switch styles, save, and open with an empty library', { skip: missing, timeout: 170000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-cite-render-'));
  const bib = path.join(dir, 'refs.bib');
  const target = path.join(dir, 'Cited.qtvn');
  fs.writeFileSync(bib, BIB);
  let session = await startEditor({ TAVLEN_TEST_OPEN: bib, TAVLEN_TEST_SAVE_AS: target });
  let driver = session.driver;
  try {
    await caretInBody(driver);
    await typeText(driver, 'Water flows downstream.');
    await driver.execute(`document.getElementById('btn-cite-insert').click(); return true;`);
    await waitStatus(driver, /^Local library loaded: 0 works\.$/);
    await driver.execute(`document.getElementById('btn-cite-import').click(); return true;`);
    await waitStatus(driver, /^2 works added\.$/);
    await driver.execute(`const s = document.getElementById('cite-search'); s.value = 'hill'; s.dispatchEvent(new Event('input')); return true;`);
    assert.deepEqual(await driver.execute(`return Array.from(document.querySelectorAll('#cite-list .cite-work-title')).map((e) => e.textContent);`), ['A Book of Hills']);
    await driver.execute(`const s = document.getElementById('cite-search'); s.value = ''; s.dispatchEvent(new Event('input')); return true;`);
    await shoot(driver, 'cite-sidebar-results.png');

    // Cite the book at the caret (after "downstream."): it lands before the full stop.
    await driver.execute(`document.querySelector('#cite-list .cite-work[data-work-id] [data-cite-work]') && Array.from(document.querySelectorAll('#cite-list .cite-work'))
      .find((r) => r.querySelector('.cite-work-title').textContent === 'A Book of Hills').querySelector('[data-cite-work]').click(); return true;`);
    await driver.waitFor(`${FRAME} const c = f.querySelector('[data-field="cite"]'); return c && c.textContent === '(Brown, 2019)';`, 20000);
    assert.match(await driver.execute(`${FRAME} return f.querySelector('.s-body').textContent;`), /downstream \(Brown, 2019\)\.$/);

    // Page 12 from the pane's Citations tab.
    await driver.execute(`document.getElementById('cite-tab-citations').click(); return true;`);
    await setPage(driver, '12');
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent === '(Brown, 2019, p. 12)';`, 20000);

    // The reference list at the end.
    await driver.execute(`${FRAME} const r = d.createRange(); r.selectNodeContents(window.Paginate.lastTop(f)); r.collapse(false);
      d.getSelection().removeAllRanges(); d.getSelection().addRange(r); document.getElementById('btn-cite-bibliography').click(); return true;`);
    await driver.waitFor(`${FRAME} const l = f.querySelector('section[data-cite-bibliography] [data-cite-entry]'); return !!l;`, 20000);
    assert.deepEqual((await fieldState(driver)).list, ['Brown, B. (2019). A Book of Hills. Hill Press.']);
    await shoot(driver, 'cite-document-apa.png');

    // APA -> IEEE -> Chicago notes.
    await driver.execute(`document.getElementById('cite-tab-settings').click(); return true;`);
    assert.equal(await pickStyle(driver, 'ieee'), 'ieee');
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent === '[1, p. 12]';`, 20000);
    assert.deepEqual((await fieldState(driver)).list, ['[1] B. Brown, A Book of Hills. Hill Press, 2019.']);
    await shoot(driver, 'cite-document-ieee.png');
    await pickStyle(driver, 'chicago-notes');
    await driver.waitFor(`${FRAME} const c = f.querySelector('[data-field="cite"]'); return c.hasAttribute('data-cite-note');`, 20000);
    assert.match((await fieldState(driver)).note, /^Brown, A Book of Hills, 12\.$/);
    await pickStyle(driver, 'apa');
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent === '(Brown, 2019, p. 12)';`, 20000);

    // A locator carrying markup runs nothing and makes no element.
    await driver.execute(`document.getElementById('cite-tab-citations').click(); window.__pwned = 0; return true;`);
    await setPage(driver, '<img src=x onerror="parent.__pwned=1">');
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent.includes('<img');`, 20000);
    assert.equal((await fieldState(driver)).imgs, 0);
    assert.equal(await driver.execute(`return window.__pwned;`), 0);
    await setPage(driver, '12');
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent === '(Brown, 2019, p. 12)';`, 20000);

    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    const part = JSON.parse(execFileSync('unzip', ['-p', target, 'data/citations.json']).toString('utf8'));
    assert.equal(part.format, 'morsund/citations');
    assert.deepEqual(part.works.map((w) => w.csl.title), ['A Book of Hills']);
    await endEditor(session);
    session = null;

    // Another account: an empty library. The document opens as it was saved.
    session = await startEditor({ TAVLEN_TEST_OPEN: target });
    driver = session.driver;
    await press(driver, 'Control+o');
    await driver.waitFor(`${FRAME} const c = f && f.querySelector('[data-field="cite"]'); return c && c.textContent === '(Brown, 2019, p. 12)';`, 20000);
    await driver.execute(`document.getElementById('btn-cite-insert').click(); return true;`);
    await waitStatus(driver, /^Local library loaded: 0 works\.$/);
    // A new style renders from the works the document carries.
    await driver.execute(`document.getElementById('cite-tab-settings').click(); return true;`);
    await pickStyle(driver, 'ieee');
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent === '[1, p. 12]';`, 20000);
    await driver.execute(`document.getElementById('cite-tab-citations').click(); return true;`);
    const add = await driver.waitFor(`const b = document.querySelector('[data-cite-add-carried]'); return b && b.textContent;`, 20000);
    assert.equal(add, 'Add (Brown, 2019) to my library');
    assert.match(await driver.execute(`return document.querySelector('.cite-document-row .cite-note:last-of-type').textContent;`), /^Not in your library\. This document carries its reference\.$/);
    await driver.execute(`document.querySelector('[data-cite-add-carried]').click(); return true;`);
    await waitStatus(driver, /^1 reference added to your library\.$/);
    await driver.waitFor(`return document.getElementById('cite-library-count').textContent === '1';`, 20000);
    await driver.waitFor(`return Array.from(document.querySelectorAll('.cite-document-row .cite-note')).some((n) => n.textContent === 'Matches the local library.');`, 20000);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
