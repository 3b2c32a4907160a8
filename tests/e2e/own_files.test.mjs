// A document this program wrote opens again as it was saved: every kind of block the editor
// makes (a contents list, citations and their reference list, a caption, an equation, a chart,
// a date field, a comment, a tracked change), and what a Word file brings (content controls,
// form fields, fields, equations), through Save and Open, with no notice that markup was taken
// out or that the pages may break differently, and the text as it was written.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { missing, startEditor, endEditor, caretAt, typeText, press, FRAME, toasts, flatMarkup, sleep, writeDocx, shot, question, until } from './session.mjs';

const BIB = `@book{brown, author = {Brown, Bo}, title = {A Book of Hills}, year = 2019, publisher = {Hill Press}}
@article{smith, author = {Smith, Jo and Jones, Al}, title = {Rivers and Lakes}, journal = {Journal of Water}, year = 2020, volume = 4, pages = {10--20}}
`;

const FALSE_NOTICES = [/markup that Tavlen does not write/, /pages may break in different places/];

const click = (driver, id) => driver.execute(`const b = document.getElementById(arguments[0]); if (!b) return false; b.click(); return true;`, [id]);

// The flow of a package's document part, as the page reads it back, the pages' cuts merged out.
function savedFlow(driver, file) {
  const part = execFileSync('unzip', ['-p', file, 'content/document.html'], { maxBuffer: 1 << 28 }).toString('utf8');
  return driver.execute(`const doc = new DOMParser().parseFromString(arguments[0], 'text/html');
    const f = doc.getElementById('flow'); return f ? f.innerHTML.replace(/\\n/g, '') : null;`, [part]);
}

// What the cleaner of opened parts would take out of a package's document part.
function cleanerFinds(driver, file) {
  const part = execFileSync('unzip', ['-p', file, 'content/document.html'], { maxBuffer: 1 << 28 }).toString('utf8');
  return driver.execute(`return window.DocSanitise.clean(arguments[0], window.QueltFormats.vocabulary('tavlen')).removed;`, [part]);
}

const opened = (text) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(text)})
    && document.getElementById('status-saved').textContent === 'Saved');`;

// Opens the file in a new window and answers what the person is told in the first seconds, the
// layout tooltip and whether the document still reads as saved.
async function reopen(file, text) {
  const session = await startEditor({}, { args: [file], ready: opened(text), readyTimeout: 30000 });
  // The layout check runs after the first layout; citations and charts settle in the turns after.
  await sleep(2500);
  const { driver } = session;
  return {
    session,
    told: await toasts(driver),
    layout: await driver.execute(`return document.getElementById('status-saved').title;`),
    saved: await driver.execute(`return document.getElementById('status-saved').textContent;`),
  };
}

function assertNoFalseNotice(r) {
  for (const re of FALSE_NOTICES) assert.ok(!r.told.some((t) => re.test(t)), 'no false notice: ' + JSON.stringify(r.told) + ' ' + r.layout);
  assert.equal(r.layout, '', 'the layout is the one saved');
  assert.equal(r.saved, 'Saved', 'opening changed nothing');
}

test('a document with every kind of block the editor makes opens again as it was saved, with no notice', { skip: missing, timeout: 300000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-own-'));
  const bib = path.join(dir, 'refs.bib');
  const target = path.join(dir, 'Report.qtvn');
  fs.writeFileSync(bib, BIB);
  let session = await startEditor({ TAVLEN_TEST_OPEN: bib, TAVLEN_TEST_SAVE_AS: target });
  let driver = session.driver;
  try {
    await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Ann'); return true;`);
    // Typed as a person types it: headings by their keys, paragraphs by Enter.
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'Introduction');
    await press(driver, 'Control+1');
    await press(driver, 'Enter');
    await press(driver, 'Control+0');
    await typeText(driver, 'Water flows downstream.');
    await press(driver, 'Enter');
    await typeText(driver, 'Methods');
    await press(driver, 'Control+2');
    await press(driver, 'Enter');
    await press(driver, 'Control+0');
    for (const line of ['We walked.', 'Up the hill.', 'Down again.']) { await typeText(driver, line); await press(driver, 'Enter'); }
    await driver.waitFor(`${FRAME} return !!f.querySelector('h1.s-h1') && !!f.querySelector('h2.s-h2') && f.textContent.includes('Down again.');`, 5000)
      .catch(async (e) => { throw new Error(e.message + ': ' + await flatMarkup(driver)); });
    // The caret in the paragraph that begins with `text`, at character `at` (-1: its end).
    const inPara = (text, at, to) => driver.execute(`${FRAME}
      const p = Array.from(f.querySelectorAll('p')).find((x) => x.textContent.startsWith(arguments[0]));
      p.setAttribute('data-e2e-here', ''); return true;`, [text]).then(() => caretAt(driver, '[data-e2e-here]', at, to ? ['[data-e2e-here]', to] : null))
      .then(() => driver.execute(`${FRAME} f.querySelector('[data-e2e-here]').removeAttribute('data-e2e-here'); return true;`));

    // A contents list before the first heading.
    await caretAt(driver, 'h1', 0);
    await click(driver, 'btn-toc');
    await driver.waitFor(`${FRAME} return f.querySelectorAll('nav.s-contents li .toc-page').length === 2;`, 10000);
    // A citation and the reference list, in a numbered style.
    await inPara('Water', 'Water flows downstream'.length);
    await click(driver, 'btn-cite-insert');
    await driver.waitFor(`return /^Local library loaded/.test(document.getElementById('cite-status').textContent);`, 20000);
    await click(driver, 'btn-cite-import');
    await driver.waitFor(`return document.getElementById('cite-status').textContent === '2 works added.';`, 20000);
    await driver.execute(`Array.from(document.querySelectorAll('#cite-list .cite-work')).find((r) => r.querySelector('.cite-work-title').textContent === 'A Book of Hills')
      .querySelector('[data-cite-work]').click(); return true;`);
    await driver.waitFor(`${FRAME} const c = f.querySelector('[data-field="cite"]'); return c && c.textContent === '(Brown, 2019)';`, 20000);
    await inPara('Start writing', 0);
    await click(driver, 'btn-cite-bibliography');
    await driver.waitFor(`${FRAME} return !!f.querySelector('section[data-cite-bibliography] [data-cite-entry]');`, 20000);
    await driver.execute(`document.getElementById('cite-tab-settings').click(); const s = document.getElementById('cite-style');
      s.value = 'ieee'; s.dispatchEvent(new Event('change')); return true;`);
    await driver.waitFor(`${FRAME} return f.querySelector('[data-field="cite"]').textContent === '[1]';`, 20000);
    // A caption, an equation and a date field after "We walked."; a chart after "Up the hill.".
    await inPara('We walked', -1);
    await click(driver, 'btn-insert-caption');
    await driver.execute(`document.getElementById('caption-text').value = 'The river'; document.getElementById('caption-ok').click(); return true;`);
    await driver.waitFor(`${FRAME} return !!f.querySelector('.s-caption');`, 5000);
    await inPara('We walked', -1);
    await click(driver, 'btn-insert-equation');
    await driver.execute(`const t = document.getElementById('equation-tex'); t.value = 'E = mc^2'; t.dispatchEvent(new Event('input'));
      document.getElementById('equation-ok').click(); return true;`);
    await driver.waitFor(`${FRAME} return !!f.querySelector('.s-equation');`, 5000);
    await inPara('We walked', -1);
    await driver.execute(`const s = document.getElementById('insert-date'); s.value = 'live'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    await driver.waitFor(`${FRAME} return !!f.querySelector('[data-field="date"]');`, 5000);
    await inPara('Up the hill', -1);
    await click(driver, 'btn-chart-bar');
    await driver.waitFor(`return !document.getElementById('modal-chart').classList.contains('hidden');`, 5000);
    await click(driver, 'chart-ok');
    await driver.waitFor(`${FRAME} return !!f.querySelector('.s-chart');`, 10000);
    // A comment left in focus, and a tracked insertion.
    await inPara('Down again', 0, 4);
    await click(driver, 'btn-comment-new');
    await driver.waitFor(`return !!document.querySelector('#comments-list .comment-thread textarea');`, 5000);
    await driver.execute(`document.querySelector('#comments-list .comment-thread textarea').focus(); return true;`);
    await typeText(driver, 'Which way?');
    await driver.execute(`Array.from(document.querySelectorAll('#comments-list .comment-actions button')).find((b) => b.textContent === 'Comment').click(); return true;`);
    await driver.waitFor(`${FRAME} return !!f.querySelector('[data-comment].comment-active');`, 5000);
    await click(driver, 'btn-track');
    await inPara('Water', -1);
    await typeText(driver, ' Fast.');
    await driver.waitFor(`${FRAME} return !!f.querySelector('ins[data-change]');`, 5000);
    await sleep(800);

    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 30000);
    assert.deepEqual(await cleanerFinds(driver, target), [], 'the part holds nothing the cleaner takes out');
    const written = await savedFlow(driver, target);
    assert.doesNotMatch(written, /comment-active/, 'the view\'s focus is not written');
    await endEditor(session);
    session = null;

    const r = await reopen(target, 'Introduction');
    session = r.session;
    driver = session.driver;
    assertNoFalseNotice(r);
    assert.equal(await flatMarkup(driver), written, 'the text opens as it was written');
    assert.equal(await driver.execute(`${FRAME} return f.querySelector('section[data-cite-bibliography] > h2').className;`), 's-bibliography-heading');
    await shot(driver, 'own-file-reopened.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

const w = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
const field = (code, result, data = '') => `<w:r><w:fldChar w:fldCharType="begin">${data}</w:fldChar></w:r><w:r><w:instrText xml:space="preserve"> ${code} </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>${result}<w:r><w:fldChar w:fldCharType="end"/></w:r>`;
const mr = (t) => `<m:r><m:t>${t}</m:t></m:r>`;
const WORD_BODY = [
  `<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:bookmarkStart w:id="1" w:name="_Ref1"/>${w('Methods')}<w:bookmarkEnd w:id="1"/></w:p>`,
  `<w:p>${w('Energy ')}<m:oMath>${mr('E=m')}<m:sSup><m:e>${mr('c')}</m:e><m:sup>${mr('2')}</m:sup></m:sSup></m:oMath>${w(' holds.')}</w:p>`,
  `<w:p>${w('Page ')}${field('PAGE', w('1'))}${w(', see ')}${field('REF _Ref1 \\h', w('Methods'))}.</w:p>`,
  `<w:p>${w('Signed ')}${field('FORMCHECKBOX', '', '<w:ffData><w:name w:val="Signed"/><w:enabled/><w:checkBox><w:sizeAuto/><w:default w:val="0"/></w:checkBox></w:ffData>')}${w(' approved ')}` +
    `<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val="0"/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/></w14:checkbox></w:sdtPr><w:sdtContent>${w('\u2610')}</w:sdtContent></w:sdt>` +
    `${w(' colour ')}<w:sdt><w:sdtPr><w:dropDownList><w:listItem w:displayText="Red" w:value="red"/><w:listItem w:displayText="Blue" w:value="blue"/></w:dropDownList></w:sdtPr><w:sdtContent>${w('Red')}</w:sdtContent></w:sdt>` +
    `${w(' due ')}<w:sdt><w:sdtPr><w:date><w:dateFormat w:val="d MMMM yyyy"/><w:lid w:val="en-GB"/></w:date></w:sdtPr><w:sdtContent>${w('Pick a date')}</w:sdtContent></w:sdt></w:p>`,
  `<w:sdt><w:sdtPr><w:alias w:val="Notes"/><w:tag w:val="notes"/></w:sdtPr><w:sdtContent><w:p>${w('First note.')}</w:p><w:p>${w('Second note.')}</w:p></w:sdtContent></w:sdt>`,
].join('');

function wordFile(file) {
  const ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"';
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${ns}><w:body>${WORD_BODY}</w:body></w:document>`,
  });
}

test('a Word file with content controls, form fields, fields and equations, saved as a Tavlen document, opens again as it was saved', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-own-word-'));
  const source = path.join(dir, 'Form.docx');
  const target = path.join(dir, 'Form.qtvn');
  wordFile(source);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: target }, { args: [source], ready: opened('Energy'), readyTimeout: 30000 });
  let driver = session.driver;
  try {
    const before = await driver.execute(`${FRAME} return { controls: f.querySelectorAll('[data-tavlen-sdt-pr]').length, forms: f.querySelectorAll('[data-tavlen-field-form]').length,
      maths: f.querySelectorAll('.s-math').length, fields: f.querySelectorAll('[data-field], [data-xref], [data-tavlen-field-code]').length };`);
    assert.ok(before.controls >= 4 && before.forms === 1 && before.maths === 1 && before.fields >= 2, JSON.stringify(before));
    await caretAt(driver, 'h1', 0);
    await press(driver, 'Control+Shift+s');
    await until(async () => fs.existsSync(target) && (await driver.execute(`return document.getElementById('status-saved').textContent;`)) === 'Saved', 30000, 'the save')
      .catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify(await toasts(driver)) + ' ' + JSON.stringify(await question(driver))); });
    assert.deepEqual(await cleanerFinds(driver, target), []);
    const written = await savedFlow(driver, target);
    await endEditor(session);
    session = null;

    const r = await reopen(target, 'Energy');
    session = r.session;
    driver = session.driver;
    assertNoFalseNotice(r);
    assert.equal(await flatMarkup(driver), written);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
