// The window's chrome as a new user meets it, third round: Find and Replace keeps the keys, the
// zoom box always shows the zoom and Two pages gives back the zoom it took, Ctrl+= and Ctrl+-
// zoom, the File page's list stands still whether or not the document has a file, the colour
// menus' words fit, the layout time says what it is, and a Spanish document with no Spanish
// dictionary shows no marks on its headings set in capitals.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, press, typeText, caretAt, sleep, FRAME, until, shot, writeDocx,
  clickOn, findBox, modalOpen, bodyText as body } from './session.mjs';


test('Replace with nothing to find sends the keys to Find, and Enter in Replace with finds the next match', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'The cat sat by the cat. ');
    await press(driver, 'Control+h');
    await driver.waitFor(modalOpen('modal-find'), 5000);
    await sleep(150);
    // Each button of the dialog pressed with an empty Find: what is typed next goes into Find.
    for (const button of ['#find-replace', '#find-next', '#find-replace-all']) {
      await driver.execute(`document.getElementById('find-what').value = ''; return true;`);
      await clickOn(driver, button);
      await typeText(driver, 'cat');
      const seen = await findBox(driver);
      assert.deepEqual([seen.what, seen.focus], ['cat', 'find-what'], button + ': ' + JSON.stringify(seen));
    }
    assert.match(await body(driver), /^The cat sat by the cat\./, 'nothing replaced');
    await press(driver, 'Tab');
    await typeText(driver, 'dog');
    // Enter in a field presses Find next: the first match is selected, nothing is replaced yet.
    await press(driver, 'Enter');
    await until(async () => (await findBox(driver)).status === 'Match 1 of 2.', 5000, 'the first match');
    assert.match(await body(driver), /^The cat sat by the cat\./);
    await clickOn(driver, '#find-replace');
    await until(async () => /^The dog sat by the cat\./.test(await body(driver)), 5000, 'the replacement');
    await shot(driver, 'replace-empty-find.png');
  } finally {
    await endEditor(session);
  }
});

// The zoom as the status bar and the View tab's box show it.
const zoomShown = (driver) => driver.execute(`const s = document.getElementById('zoom-select'); const o = s.options[s.selectedIndex];
  return { label: document.getElementById('zoom-label').textContent, box: o ? o.textContent : '', value: s.value,
    offered: Array.from(s.options).filter((x) => !x.hidden).map((x) => x.textContent) };`);

test('the zoom box shows every zoom, Ctrl+= and Ctrl+- zoom, and leaving Two pages gives back the zoom it took', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'Zoom me.');
    await clickOn(driver, '.ribbon-tab[data-tab="view"]');
    await sleep(200);
    const offered = (await zoomShown(driver)).offered;
    assert.deepEqual(offered, ['50%', '75%', '100%', '125%', '150%', 'Fit page', 'Fit width']);
    // [how, wanted label]: Zoom in twice from 100%, then the keys, in the text.
    const steps = [
      ['btn-zoom-in', '110%'], ['btn-zoom-in', '120%'], ['Control+-', '110%'], ['Control+-', '100%'], ['Control+=', '110%'], ['Control+-', '100%'],
    ];
    for (const [how, want] of steps) {
      if (how.startsWith('btn-')) await clickOn(driver, '#' + how);
      else { await caretAt(driver, '.s-body', 0); await press(driver, how); }
      const seen = await until(async () => { const z = await zoomShown(driver); return z.label === want && z; }, 5000, how + ' to ' + want);
      assert.equal(seen.box, want, how + ': the box shows the zoom: ' + JSON.stringify(seen));
      if (want === '120%') await shot(driver, 'zoom-box-120.png');
    }
    assert.deepEqual((await zoomShown(driver)).offered, offered, 'the list offers what it offered');
    // Ctrl+0 is body text, not a zoom.
    await caretAt(driver, '.s-body', 0);
    await press(driver, 'Control+0');
    await sleep(300);
    assert.equal((await zoomShown(driver)).label, '100%');
    // Two pages comes down to a zoom that shows the spread, and Scroll goes back to 100%.
    await clickOn(driver, '#btn-view-two');
    const spread = await until(async () => { const z = await zoomShown(driver); return parseInt(z.label, 10) < 100 && z; }, 5000, 'the spread fitted');
    assert.equal(spread.box, spread.label, 'the box shows the fitted zoom: ' + JSON.stringify(spread));
    await shot(driver, 'zoom-box-two-pages.png');
    await clickOn(driver, '#btn-view-scroll');
    await until(async () => (await zoomShown(driver)).label === '100%', 5000, '100% again in Scroll');
    assert.equal((await zoomShown(driver)).value, '1');
    // A zoom chosen by hand in Two pages is the person's, and stays.
    await clickOn(driver, '#btn-view-two');
    await until(async () => parseInt((await zoomShown(driver)).label, 10) < 100, 5000, 'the spread fitted again');
    await driver.execute(`const z = document.getElementById('zoom-select'); z.value = '0.5'; z.dispatchEvent(new Event('change')); return true;`);
    await clickOn(driver, '#btn-view-scroll');
    await sleep(300);
    assert.equal((await zoomShown(driver)).label, '50%');
  } finally {
    await endEditor(session);
  }
});

// The File page's list items, each as its text and top, in window pixels.
const fileList = (driver) => driver.execute(`return Array.from(document.querySelectorAll('#backstage .backstage-item'))
  .map((b) => [b.textContent.trim(), Math.round(b.getBoundingClientRect().top)]);`);

test('the File page\'s items stand where they stood once the document has a file, and the layout time says what it is', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-filepage-'));
  const target = path.join(dir, 'Letter.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'A letter.');
    await clickOn(driver, '.ribbon-tab[data-tab="file"]');
    await driver.waitFor(`return !document.getElementById('backstage').classList.contains('hidden') && !!document.querySelector('.reveal-item');`, 5000);
    await sleep(300);
    const unsaved = await fileList(driver);
    assert.equal(await driver.execute(`return document.querySelector('.reveal-item').disabled;`), true);
    await shot(driver, 'file-page-unsaved.png');
    await press(driver, 'Escape');
    await caretAt(driver, '.s-body', -1);
    await press(driver, 'Control+s');
    await until(() => fs.existsSync(target) && driver.execute(`return document.getElementById('status-saved').textContent === 'Saved';`), 15000, 'the save');
    await clickOn(driver, '.ribbon-tab[data-tab="file"]');
    await driver.waitFor(`return !document.getElementById('backstage').classList.contains('hidden') && !document.querySelector('.reveal-item').disabled;`, 5000);
    await sleep(300);
    const saved = await fileList(driver);
    assert.deepEqual(unsaved, saved, 'the items moved');
    await shot(driver, 'file-page-saved.png');
    await press(driver, 'Escape');
    await until(() => driver.execute(`return !!document.getElementById('status-paginate').textContent;`), 5000, 'a layout time');
    const slot = await driver.execute(`const s = document.getElementById('status-paginate'); return { text: s.textContent, title: s.title };`);
    assert.match(slot.text, /^\d+\.\d ms$/);
    assert.equal(slot.title, 'How long the last layout of the pages took');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the words of the colour menus fit their row', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    for (const [menu, none] of [['highlight-menu', 'btn-highlight-none'], ['text-colour-menu', 'btn-text-colour-auto']]) {
      await driver.execute(`document.getElementById(arguments[0]).open = true; return true;`, [menu]);
      await sleep(200);
      const fit = await driver.execute(`const b = document.getElementById(arguments[0]); const box = b.parentElement.getBoundingClientRect(); const r = b.getBoundingClientRect();
        return { text: b.textContent, over: b.scrollWidth - b.clientWidth, inside: r.left >= box.left - 0.5 && r.right <= box.right + 0.5, width: r.width };`, [none]);
      assert.ok(fit.over <= 0 && fit.inside, menu + ': ' + JSON.stringify(fit));
      if (menu === 'highlight-menu') await shot(driver, 'highlight-menu.png');
      await driver.execute(`document.getElementById(arguments[0]).open = false; return true;`, [menu]);
    }
  } finally {
    await endEditor(session);
  }
});

// A Spanish Word file whose heading style names English and sets the heading in capitals, as
// files made from an English template do, with one English paragraph that has a misspelling.
function spanishDocx(file) {
  const run = (t, rpr = '') => `<w:r>${rpr ? `<w:rPr>${rpr}</w:rPr>` : ''}<w:t xml:space="preserve">${t}</w:t></w:r>`;
  const para = (inner, style) => `<w:p>${style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : ''}${inner}</w:p>`;
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': '<?xml version="1.0" encoding="UTF-8"?><w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val="es-ES"/></w:rPr></w:rPrDefault></w:docDefaults>' +
      '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
      '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:caps/><w:lang w:val="en-US"/></w:rPr></w:style></w:styles>',
    'word/document.xml': '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' +
      para(run('Análisis de los datos'), 'Heading1') +
      para(run('Los resultados muestran que la desigualdad urbana creció en las ciudades.')) +
      para(run('Teh summary in English.', '<w:lang w:val="en-US"/>')) +
      '</w:body></w:document>',
  });
}

test('a Spanish document with no Spanish dictionary shows no marks on its headings set in capitals', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-es-'));
  const file = path.join(dir, 'informe.docx');
  spanishDocx(file);
  const session = await startEditor({ TAVLEN_TEST_OPEN: file });
  const { driver } = session;
  try {
    await press(driver, 'Control+o');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved' && document.getElementById('doc-language').value === 'es';`, 30000);
    const marked = () => driver.execute(`${FRAME} const h = d.defaultView.CSS.highlights.get('quelt-misspelled');
      return h ? Array.from(h).map((r) => r.toString()) : [];`);
    // The English paragraph's misspelling shows the checker has been through the document.
    await until(async () => (await marked()).includes('Teh'), 15000, 'the English misspelling marked');
    await sleep(1000);
    assert.deepEqual(await marked(), ['Teh']);
    await shot(driver, 'spanish-no-dictionary.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
