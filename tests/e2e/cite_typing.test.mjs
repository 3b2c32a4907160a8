// Typing beside a field whose text the program rewrites: words typed right after a citation at a
// paragraph's end, after one in the middle and before one at the start stay outside the field,
// survive the next rendering (a change of style rewrites every field's text) and a save and
// reopen, and a Word save writes them as text beside the field rather than as its shown result.
// Words typed after a live date survive the reopening that writes the date again.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startEditor, endEditor, missing, caretInBody, caretAt, typeText, press, sleep, saveAsWord, docxPart, shot, FRAME } from './session.mjs';

const BIB = `@book{brown, author = {Brown, Bo}, title = {A Book of Hills}, year = 2019, publisher = {Hill Press}}\n`;

const waitStatus = (driver, re) => driver.waitFor(`return ${re}.test(document.getElementById('cite-status').textContent);`, 20000);
const pickStyle = (driver, id) => driver.execute(`const s = document.getElementById('cite-style');
  s.value = arguments[0]; s.dispatchEvent(new Event('change')); return s.value;`, [id]);
const citeCount = (driver) => driver.execute(`${FRAME} return f.querySelectorAll('[data-field="cite"]').length;`);
// Cites the one work at the caret, as a click in the pane does, and waits for its field.
async function cite(driver) {
  const before = await citeCount(driver);
  await driver.execute(`const b = document.querySelector('#cite-list [data-cite-work]');
    b.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })); b.click(); return true;`);
  await driver.waitFor(`${FRAME} return f.querySelectorAll('[data-field="cite"]').length === ${before + 1};`, 20000);
}
// A mouse click at a fraction of the width of what `selector` finds in the (zoomed) page.
async function clickIn(driver, selector, across) {
  const [x, y] = await driver.execute(`const fr = document.getElementById('doc-frame'); const box = fr.getBoundingClientRect();
    const k = box.width / fr.offsetWidth; ${FRAME} const c = f.querySelector(arguments[0]).getBoundingClientRect();
    return [Math.round(box.left + k * (c.left + c.width * arguments[1])), Math.round(box.top + k * (c.top + c.height / 2))];`, [selector, across]);
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', x, y, origin: 'viewport' }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  await driver.request('DELETE', driver.s('/actions'));
  await sleep(200);
}
// Each paragraph: the text before, inside and after its citation.
const paragraphs = (driver) => driver.execute(`${FRAME}
  return Array.from(f.querySelectorAll('p.s-body')).filter((p) => p.querySelector('[data-field="cite"]')).map((p) => {
    const c = p.querySelector('[data-field="cite"]');
    const r = d.createRange(); r.selectNodeContents(p); r.setEndBefore(c); const before = r.toString();
    r.selectNodeContents(p); r.setStartAfter(c); return [before, c.textContent, r.toString()];
  });`);

test('words typed beside a citation stay outside it through a rendering, a save and a reopen', { skip: missing, timeout: 170000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-cite-typing-'));
  const bib = path.join(dir, 'refs.bib');
  const target = path.join(dir, 'Typed.qtvn');
  const word = path.join(dir, 'Typed.docx');
  fs.writeFileSync(bib, BIB);
  let session = await startEditor({ TAVLEN_TEST_OPEN: bib, TAVLEN_TEST_SAVE_AS: target });
  let driver = session.driver;
  try {
    await caretInBody(driver);
    await driver.execute(`document.getElementById('btn-cite-insert').click(); return true;`);
    await waitStatus(driver, /^Local library loaded/);
    await driver.execute(`document.getElementById('btn-cite-import').click(); return true;`);
    await waitStatus(driver, / added\./);

    // At the end of a paragraph, typing on at once.
    await caretInBody(driver);
    await typeText(driver, 'Hills shape the water');
    await cite(driver);
    await press(driver, 'End');
    await typeText(driver, ' and more words');
    // In the middle: cited after "rise", then typing right after the field.
    await press(driver, 'Enter');
    await typeText(driver, 'Rivers rise and fall.');
    await caretAt(driver, 'p.s-body:nth-of-type(2)', 'Rivers rise'.length);
    await cite(driver);
    await typeText(driver, ' quickly');
    // At the start: cited in an empty paragraph, then typing before the field and after it.
    await caretAt(driver, 'p.s-body:nth-of-type(2)', -1);
    await press(driver, 'End');
    await press(driver, 'Enter');
    await cite(driver);
    await typeText(driver, ' says so.');
    await press(driver, 'Home');
    await typeText(driver, 'See ');
    // A caret a script puts inside a field, and a click on one, land beside it.
    await caretAt(driver, 'p.s-body:nth-of-type(3) [data-field="cite"]', 5);
    await typeText(driver, ' it');
    await clickIn(driver, 'p.s-body:nth-of-type(1) [data-field="cite"]', 0.9);
    await typeText(driver, ',');
    await sleep(1500);
    const typed = [
      ['Hills shape the water ', '(Brown, 2019)', ', and more words'],
      ['Rivers rise ', '(Brown, 2019)', ' quickly and fall.'],
      ['See ', '(Brown, 2019)', ' it says so.'],
    ];
    assert.deepEqual(await paragraphs(driver), typed);
    await shot(driver, 'cite-typing-apa.png');

    // A rendering rewrites every field's text; the words beside them stay.
    await driver.execute(`document.getElementById('cite-tab-settings').click(); return true;`);
    await pickStyle(driver, 'ieee');
    await driver.waitFor(`${FRAME} return Array.from(f.querySelectorAll('[data-field="cite"]')).every((c) => c.textContent === '[1]');`, 20000);
    const ieee = typed.map(([a, , c]) => [a, '[1]', c]);
    assert.deepEqual(await paragraphs(driver), ieee);
    await shot(driver, 'cite-typing-ieee.png');

    // Undo takes back the last words typed, not the field.
    await press(driver, 'Control+z');
    const undone = await paragraphs(driver);
    assert.equal(undone.length, 3);
    for (const p of undone) assert.match(p[1], /^(\[1\]|\(Brown, 2019\))$/);
    await press(driver, 'Control+Shift+z');
    await driver.waitFor(`${FRAME} return Array.from(f.querySelectorAll('[data-field="cite"]')).every((c) => c.textContent === '[1]');`, 20000);
    assert.deepEqual(await paragraphs(driver), ieee);

    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    await endEditor(session);
    session = null;

    session = await startEditor({ TAVLEN_TEST_OPEN: target, TAVLEN_TEST_SAVE_AS: word });
    driver = session.driver;
    await press(driver, 'Control+o');
    await driver.waitFor(`${FRAME} return !!(f && f.querySelector('[data-field="cite"]'));`, 20000);
    assert.deepEqual(await paragraphs(driver), ieee);

    // Word: each field's shown result is the citation alone, the words follow it as text.
    await saveAsWord(driver, word);
    const xml = docxPart(word, 'word/document.xml');
    const texts = (s) => Array.from(s.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)).map((m) => m[1]).join('');
    const results = Array.from(xml.matchAll(/<w:fldChar w:fldCharType="separate"\/>([\s\S]*?)<w:fldChar w:fldCharType="end"\/>/g)).map((m) => texts(m[1]));
    assert.deepEqual(results, ['[1]', '[1]', '[1]']);
    for (const [, , after] of ieee) assert.ok(texts(xml).includes(after), after);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('words typed after a live date stay outside it when the reopened document writes the date again', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-date-typing-'));
  const target = path.join(dir, 'Dated.qtvn');
  const dated = (driver) => driver.execute(`${FRAME} const p = f.querySelector('p.s-body'); const c = p.querySelector('[data-field="date"]');
    if (!c) return null; const r = d.createRange(); r.selectNodeContents(p); r.setStartAfter(c); return [c.textContent, r.toString()];`);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  let driver = session.driver;
  try {
    await caretInBody(driver);
    await typeText(driver, 'Today is ');
    await driver.execute(`const s = document.getElementById('insert-date'); s.value = 'live'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    await driver.waitFor(`${FRAME} return !!f.querySelector('[data-field="date"]');`, 10000);
    await typeText(driver, ' and on');
    const [date, after] = await dated(driver);
    assert.match(date, /2\d{3}/);
    assert.equal(after, ' and on');
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    await endEditor(session);
    session = null;
    session = await startEditor({ TAVLEN_TEST_OPEN: target });
    driver = session.driver;
    await press(driver, 'Control+o');
    await driver.waitFor(`${FRAME} return !!(f && f.querySelector('[data-field="date"]'));`, 20000);
    assert.deepEqual(await dated(driver), [date, ' and on']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A citation deleted with changes tracked stays deleted when a change of style rewrites its text.
test('a citation deleted with changes tracked stays deleted when citations render again', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-cite-deleted-'));
  const bib = path.join(dir, 'refs.bib');
  fs.writeFileSync(bib, BIB);
  const session = await startEditor({ TAVLEN_TEST_OPEN: bib });
  const { driver } = session;
  try {
    await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Ann'); return true;`);
    await caretInBody(driver);
    await driver.execute(`document.getElementById('btn-cite-insert').click(); return true;`);
    await waitStatus(driver, /^Local library loaded/);
    await driver.execute(`document.getElementById('btn-cite-import').click(); return true;`);
    await waitStatus(driver, / added\./);
    await caretInBody(driver);
    await typeText(driver, 'Hills shape the water');
    await cite(driver);
    await typeText(driver, ' today.');
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="review"]').click(); document.getElementById('btn-track').click(); return true;`);
    // The caret right after the field; Backspace takes the whole field.
    await driver.execute(`${FRAME} const c = f.querySelector('[data-field="cite"]'); const r = d.createRange(); r.setStartAfter(c); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); return true;`);
    await press(driver, 'Backspace');
    await sleep(500);
    const deleted = `${FRAME} const c = f.querySelector('[data-field="cite"]'); if (!c) return 'gone';
      const w = d.createTreeWalker(c, 4); let all = true, any = false;
      for (let n = w.nextNode(); n; n = w.nextNode()) { any = true; if (!n.parentElement.closest('del[data-change]')) all = false; }
      return any && all ? c.textContent : f.querySelector('p.s-body').innerHTML;`;
    assert.equal(await driver.execute(deleted), '(Brown, 2019)');
    await driver.execute(`document.getElementById('cite-tab-settings').click(); return true;`);
    await pickStyle(driver, 'ieee');
    await driver.waitFor(`${FRAME} const c = f.querySelector('[data-field="cite"]'); return !!c && c.textContent === '[1]';`, 20000);
    assert.equal(await driver.execute(deleted), '[1]');
    await shot(driver, 'cite-deleted-ieee.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
