// Page setup, header and footer editing and printing through the real binary: the paper and
// margin lists say what the document has, a page change is one step of undo with the words, the
// ribbon's footer box and the header dialog edit the right parts, and Print lays the pages out
// on paper first.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, press, sleep, until, sharedEditor, FRAME } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const editor = sharedEditor(test);

const A4 = { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] };

// A fresh flow and page setup, with the document's own furniture parts and no sections.
function setUp(driver, html, page, extra, furniture, sectionFurniture) {
  return driver.execute(`${FRAME} f.innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck(Object.assign({ page: arguments[1], sections: {}, furniture: { pageNumbers: true, numberFrom: 1 } }, arguments[2]));
    window.Tavlen.setFurnitureForCheck(arguments[3], arguments[4]);
    window.Tavlen.repaginate();
    return window.Tavlen.pages();`, [html, page, extra || {}, furniture || {}, sectionFurniture || {}]);
}

// What the Layout tab's page lists show.
function pageLists(driver) {
  return driver.execute(`const text = (id) => { const s = document.getElementById(id); return s.selectedIndex < 0 ? null : s.options[s.selectedIndex].textContent; };
    return { size: document.getElementById('page-size').value, sizeText: text('page-size'), margins: text('page-margins'),
             custom: Array.from(document.getElementById('page-size').options).filter((o) => o.value === 'Custom').length,
             width: document.getElementById('doc-frame').style.width };`);
}

function choose(driver, id, value) {
  return driver.execute(`const s = document.getElementById(arguments[0]); s.value = arguments[1]; s.dispatchEvent(new Event('change')); return true;`, [id, value]);
}

const part = (body) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n.furniture { font-size: 10pt; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture">' + body + '</div></body></html>';

test('the margin list names the document\'s margins, or says Custom... when no entry has them', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const cases = [[[24, 32, 24, 32], 'Custom...'], [[25, 25, 25, 25], 'Normal 25'], [[0, 0, 0, 0], 'None'], [[25, 25, 25, 35], 'Bound 35']];
  for (const [margins, want] of cases) {
    await setUp(driver, '<p class="s-body">Margins</p>', Object.assign({}, A4, { margins }));
    assert.equal((await pageLists(driver)).margins, want, margins.join('/'));
  }
});

test('choosing Custom... opens the page setup and puts the list back; cancelling leaves the margins as they were', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, '<p class="s-body">Custom margins</p>', Object.assign({}, A4, { margins: [20, 30, 20, 30] }));
  await choose(driver, 'page-margins', 'custom');
  const open = await driver.execute(`return { shown: !document.getElementById('modal-setup').classList.contains('hidden'),
      fields: ['top', 'right', 'bottom', 'left'].map((s) => document.getElementById('setup-' + s).value) };`);
  assert.deepEqual(open, { shown: true, fields: ['20', '30', '20', '30'] });
  assert.equal((await pageLists(driver)).margins, 'Wide 20/30', 'the list is back on the document\'s own margins at once');
  await driver.execute(`document.getElementById('setup-top').value = '5'; document.querySelector('#modal-setup [data-close]').click(); return true;`);
  const after = await pageLists(driver);
  assert.equal(after.margins, 'Wide 20/30');
  assert.equal(await driver.execute(`return document.getElementById('modal-setup').classList.contains('hidden');`), true);
  // Apply reads the four fields; one that is no number counts 0.
  await driver.execute(`document.getElementById('btn-page-setup').click();
    const v = { top: '12', right: '12', bottom: '12', left: '' };
    for (const k of Object.keys(v)) document.getElementById('setup-' + k).value = v[k];
    document.getElementById('setup-ok').click(); return true;`);
  assert.equal((await pageLists(driver)).margins, 'Custom...');
  await driver.execute(`document.getElementById('setup-left').value = '12'; document.getElementById('setup-ok').click(); return true;`);
  assert.equal((await pageLists(driver)).margins, 'Narrow 12');
});

test('A4 to Letter and Ctrl+Z puts A4 back together with the text; a paper with no name shows as itself until another is chosen', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, '<p class="s-body">Paper</p>', A4);
  const a4 = await pageLists(driver);
  assert.equal(a4.size, 'A4');
  await choose(driver, 'page-size', 'Letter');
  const letter = await pageLists(driver);
  assert.equal(letter.size, 'Letter');
  assert.notEqual(letter.width, a4.width);
  await driver.execute(`${FRAME} const p = f.querySelector('p'); const r = d.createRange(); r.selectNodeContents(p); r.collapse(false);
    d.getSelection().removeAllRanges(); d.getSelection().addRange(r); document.getElementById('doc-frame').focus(); f.focus(); return true;`);
  await press(driver, 'Control+z');
  await until(async () => (await pageLists(driver)).size === 'A4', 5000, 'A4 back');
  assert.equal((await pageLists(driver)).width, a4.width);
  assert.equal(await driver.execute(`${FRAME} return f.querySelector('p').textContent;`), 'Paper');

  await setUp(driver, '<p class="s-body">Word paper</p>', { size: 'Custom', orientation: 'portrait', widthMm: 215.94, heightMm: 279.4, margins: [25, 25, 25, 25] });
  const custom = await pageLists(driver);
  assert.equal(custom.size, 'Custom');
  assert.equal(custom.sizeText, 'Custom, 215.9 \u00d7 279.4 mm');
  await choose(driver, 'page-size', 'A4');
  const back = await pageLists(driver);
  assert.deepEqual([back.size, back.custom], ['A4', 0]);
});

test('a page change leaves the document\'s own styles in force over its new theme: a Word file\'s title font and left-aligned body stay', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, '<h1 class="s-title">Report</h1><p class="s-body">Body text of the report.</p>', A4);
  // The document's own styles, as a Word file brings them in its document region.
  await driver.execute(`${FRAME} const M = window.TavlenDoc.MARKERS;
    const own = Array.from(d.querySelectorAll('style')).find((s) => !s.hasAttribute('data-tavlen-generated') && s.textContent.includes(M.DOC_START));
    own.textContent = own.textContent.replace(M.DOC_START, M.DOC_START + "\\n.flow > .s-title { font-family: 'Georgia', var(--heading-font); font-size: 26pt; font-weight: 400; }\\n.flow > .s-body { text-align: left; }\\n");
    window.Tavlen.repaginate(); return true;`);
  const look = () => driver.execute(`${FRAME} const cs = (sel) => d.defaultView.getComputedStyle(f.querySelector(sel));
    return { title: cs('.s-title').fontFamily.split(',')[0].replace(/["']/g, ''), size: parseFloat(cs('.s-title').fontSize).toFixed(1), weight: cs('.s-title').fontWeight, body: cs('.s-body').textAlign,
      width: d.defaultView.getComputedStyle(d.documentElement).getPropertyValue('--page-width').trim() };`);
  const before = await look();
  assert.deepEqual(before, { title: 'Georgia', size: '34.7', weight: '400', body: 'left', width: '210mm' });
  for (const [id, value, width] of [['page-orientation', 'landscape', '297mm'], ['page-size', 'Letter', '279.4mm'], ['page-margins', '12,12,12,12', '279.4mm']]) {
    await choose(driver, id, value);
    assert.deepEqual(await look(), Object.assign({}, before, { width }), id + ' ' + value);
  }
});

test('the footer box keeps the page field while numbers are on; cleared with numbers off, the footer goes', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, '<p class="s-body">Footers</p>', A4, { furniture: { pageNumbers: true, numberFrom: 1 } }, {});
  const footer = () => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const foot = d.querySelector('#tavlen-pages .tavlen-page .pg-foot');
    return foot ? { text: foot.textContent.trim(), field: !!foot.querySelector('[data-field="page"]') } : null;`);
  const type = (text) => driver.execute(`const b = document.getElementById('footer-text'); b.value = arguments[0]; b.dispatchEvent(new Event('input')); return true;`, [text]);
  await type('Annual report');
  await until(async () => { const f = await footer(); return f && /Annual report/.test(f.text); }, 5000, 'the typed footer');
  const typed = await footer();
  assert.ok(typed.field, 'the page field stays: ' + typed.text);
  await driver.execute(`const b = document.getElementById('page-numbers'); b.checked = false; b.dispatchEvent(new Event('change')); return true;`);
  await until(async () => { const f = await footer(); return f && !f.field; }, 5000, 'numbers off');
  assert.equal((await footer()).text, 'Annual report');
  await type('');
  await until(async () => (await footer()) === null, 5000, 'the footer gone');
});

test('a footer written as markup disables the footer box, whose title points at the button beside it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, '<p class="s-body">Markup footer</p>', A4, {}, { footer: part('<table><tr><td>Left</td><td><span data-field="page"></span></td></tr></table>') });
  const box = await driver.execute(`const b = document.getElementById('footer-text'); return { disabled: b.disabled, title: b.title, value: b.value };`);
  assert.deepEqual(box, { disabled: true, title: 'This footer is written as markup; use the button beside it', value: 'Left {page}' });
  const header = await driver.execute(`const b = document.getElementById('header-text'); return { disabled: b.disabled, title: b.title };`);
  assert.deepEqual(header, { disabled: false, title: 'Running header' });
});

test('a double click in the top margin of a page in a section with its own header edits that section\'s; emptied, its pages show none', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const flow = longFlow(2, 5) + '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="s1" contenteditable="false"></div>' + longFlow(2, 9);
  const pages = await setUp(driver, flow, A4, { sections: { s1: {} } },
    { header: part('Document header') }, { s1: { header: part('Section header') } });
  const heads = () => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => { const h = p.querySelector('.pg-head'); return h ? h.textContent.trim() : ''; });`);
  const before = await heads();
  assert.equal(before.length, pages);
  const last = pages - 1;
  assert.equal(before[0], 'Document header');
  assert.equal(before[last], 'Section header');
  // A double click 20 px below the top edge of the last page, outside the text.
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const box = d.querySelectorAll('#tavlen-pages > .tavlen-page')[arguments[0]].getBoundingClientRect();
    d.body.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true, clientX: box.left + box.width / 2, clientY: box.top + 20 }));
    return true;`, [last]);
  const dialog = await driver.execute(`return { shown: !document.getElementById('modal-furniture').classList.contains('hidden'),
      title: document.getElementById('furniture-title').textContent, role: document.getElementById('furniture-role').value,
      body: document.getElementById('furniture-body').value };`);
  assert.deepEqual(dialog, { shown: true, title: 'Edit header, this section', role: 'header', body: '<div class="furniture">Section header</div>' });
  await driver.execute(`document.getElementById('furniture-body').value = ''; document.getElementById('furniture-ok').click(); return true;`);
  await until(async () => (await heads())[last] === '', 5000, 'the section\'s header emptied');
  const after = await heads();
  assert.equal(after[0], 'Document header', 'the document\'s pages keep theirs');
  assert.ok(after.slice(1).includes(''), JSON.stringify(after));
  // The Header button edits the caret's page: the document's header on page 1.
  await driver.execute(`${FRAME} const r = d.createRange(); r.setStart(f.querySelector('p').firstChild, 0); r.collapse(true);
    d.getSelection().removeAllRanges(); d.getSelection().addRange(r); document.getElementById('btn-edit-header').click(); return true;`);
  assert.equal(await driver.execute(`return document.getElementById('furniture-title').textContent;`), 'Edit header');
  await driver.execute(`document.querySelector('#modal-furniture [data-close]').click(); return true;`);
});

test('Print lays the pages out on paper, each exactly one page below the last, and on screen again afterwards', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const pages = await setUp(driver, longFlow(6, 3), A4);
  assert.ok(pages >= 3, 'pages ' + pages);
  // The engine's print dialog is the system's; here the call is recorded instead.
  await driver.execute(`const w = document.getElementById('doc-frame').contentWindow;
    window.__printed = null;
    w.print = () => {
      const d = w.document;
      const tops = Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => parseFloat(p.style.top));
      window.__printed = { tops, height: parseFloat(getComputedStyle(d.querySelector('#tavlen-pages > .tavlen-page')).height), backstage: !document.getElementById('backstage').classList.contains('hidden') };
    };
    document.querySelector('[data-tab="file"]').click();
    document.querySelector('.backstage-item[data-page="export"]').click();
    document.getElementById('btn-print-dialog').click();
    return true;`);
  const printed = await until(() => driver.execute(`return window.__printed;`), 5000, 'the print call');
  assert.equal(printed.backstage, false, 'the File page is gone before the dialog');
  assert.equal(printed.tops.length, pages);
  printed.tops.forEach((top, i) => assert.ok(Math.abs(top - i * printed.height) < 1, `page ${i + 1} at ${top}`));
  await sleep(700);
  const screen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => parseFloat(p.style.top));`);
  screen.forEach((top, i) => assert.ok(Math.abs(top - i * (printed.height + 24)) < 1, `page ${i + 1} on screen at ${top}`));
  const frame = await driver.execute(`return parseFloat(document.getElementById('doc-frame').style.height);`);
  assert.ok(Math.abs(frame - (pages * printed.height + (pages - 1) * 24)) < 1, 'frame ' + frame);
});

test('laid out on paper, a long document numbers its pages as on screen: a late section still restarts on its own first page', { skip: missing, timeout: 240000 }, async () => {
  const driver = await editor();
  const flow = longFlow(60, 11) + '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="late" contenteditable="false"></div>' + longFlow(3, 13);
  const pages = await setUp(driver, flow, A4, { sections: { late: { numbering: { restart: 1, format: 'upperRoman' } } } });
  assert.ok(pages > 50, 'pages ' + pages);
  const labels = (gap) => driver.execute(`window.Tavlen.repaginate({ gap: arguments[0] }); return window.Tavlen.pageInfo().map((p) => p.label);`, [gap]);
  const screen = await labels(24);
  const paper = await labels(0);
  await labels(24);
  assert.ok(screen.includes('I'), JSON.stringify(screen.slice(-6)));
  assert.deepEqual(paper, screen);
});

test('a language without a dictionary is told once in a row: French twice tells once, German and French again tell each', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  // A checker that draws nothing, and a host that has no dictionary but English.
  await driver.execute(`window.TavlenSpelling = { attach: () => ({ setEnabled() {}, recheck() {}, destroy() {} }) };
    const io = window.DocIO; const real = io.invoke; window.__realInvoke = real;
    io.invoke = (name, args) => name === 'spell_resolve' ? Promise.resolve(args && /^en/.test(args.lang) ? { code: args.lang } : {}) : real.call(io, name, args);
    return true;`);
  await driver.executeAsync(`const done = arguments[0]; const d = document.getElementById('doc-frame').contentDocument;
    window.Tavlen.mountForCheck('<!DOCTYPE html><html><head></head><body><article class="flow" id="flow"><p class="s-body">Bonjour</p></article></body></html>').then(() => done(true));`);
  const box = await driver.execute(`const b = document.getElementById('spellcheck'); if (!b.checked) { b.checked = true; } return true;`);
  assert.equal(box, true);
  const told = [];
  for (const lang of ['fr', 'fr', 'de', 'fr', 'en']) {
    await driver.execute(`document.getElementById('toast-container').textContent = ''; const s = document.getElementById('doc-language'); s.value = arguments[0]; s.dispatchEvent(new Event('change')); return true;`, [lang]);
    await driver.executeAsync(`const done = arguments[0]; setTimeout(() => done(true), 80);`);
    told.push(await driver.execute(`return { toasts: Array.from(document.querySelectorAll('#toast-container .toast')).map((t) => (t.querySelector('.notice-text') || t).textContent),
      title: document.getElementById('spellcheck').title, lang: document.getElementById('doc-frame').contentDocument.documentElement.getAttribute('lang') };`));
  }
  const notice = (name) => 'There is no ' + name + ' dictionary yet. Dictionaries on the Review tab can download it.';
  assert.deepEqual(told.map((t) => t.toasts), [[notice('French')], [], [notice('German')], [notice('French')], []]);
  assert.equal(told[0].title, 'There is no French dictionary yet. Dictionaries on the Review tab lists the ones to download.');
  assert.equal(told[4].title, 'Checking spelling in English');
  assert.deepEqual(told.map((t) => t.lang), ['fr', 'fr', 'de', 'fr', 'en']);
  await driver.execute(`window.DocIO.invoke = window.__realInvoke; delete window.TavlenSpelling; return true;`);
  // The Dictionaries button opens the dialog of dictionaries.
  const shown = await driver.execute(`document.getElementById('btn-dictionaries').click();
    const open = !document.getElementById('modal-dictionaries').classList.contains('hidden');
    document.getElementById('dict-close').click(); return open;`);
  assert.equal(shown, true);
});
