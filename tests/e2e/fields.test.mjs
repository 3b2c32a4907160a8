// A Word file with equations, fields, a link, a cross-reference, legacy and content-control form
// fields opens with its equations drawn as MathML and its controls usable in place; an equation
// is edited and one added through the dialog; Save as Word keeps the states, the OMML and the fields.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, typeText, until, FRAME, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SHOTS = process.env.TAVLEN_SHOTS_DIR || null;

const r = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
const field = (code, result, data = '') => `<w:r><w:fldChar w:fldCharType="begin">${data}</w:fldChar></w:r><w:r><w:instrText xml:space="preserve"> ${code} </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>${result}<w:r><w:fldChar w:fldCharType="end"/></w:r>`;
const mr = (t) => `<m:r><m:t>${t}</m:t></m:r>`;
const BODY = [
  `<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:bookmarkStart w:id="1" w:name="_Ref1"/>${r('Methods')}<w:bookmarkEnd w:id="1"/></w:p>`,
  `<w:p>${r('Energy ')}<m:oMath>${mr('E=m')}<m:sSup><m:e>${mr('c')}</m:e><m:sup>${mr('2')}</m:sup></m:sSup></m:oMath>${r(' holds.')}</w:p>`,
  `<w:p><m:oMathPara><m:oMath><m:f><m:num>${mr('a')}</m:num><m:den>${mr('b')}</m:den></m:f></m:oMath></m:oMathPara></w:p>`,
  `<w:p>${r('Page ')}${field('PAGE', r('1'))}${r(' of the report, see ')}<w:hyperlink r:id="rIdLink">${r('the site')}</w:hyperlink>${r(' and ')}${field('REF _Ref1 \\h', r('Methods'))}.</w:p>`,
  `<w:p>${r('Signed ')}${field('FORMCHECKBOX', '', '<w:ffData><w:name w:val="Signed"/><w:enabled/><w:checkBox><w:sizeAuto/><w:default w:val="0"/></w:checkBox></w:ffData>')}${r(' approved ')}` +
    `<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val="0"/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/></w14:checkbox></w:sdtPr><w:sdtContent>${r('\u2610')}</w:sdtContent></w:sdt>` +
    `${r(' colour ')}<w:sdt><w:sdtPr><w:dropDownList><w:listItem w:displayText="Red" w:value="red"/><w:listItem w:displayText="Blue" w:value="blue"/></w:dropDownList></w:sdtPr><w:sdtContent>${r('Red')}</w:sdtContent></w:sdt>` +
    `${r(' due ')}<w:sdt><w:sdtPr><w:date><w:dateFormat w:val="d MMMM yyyy"/><w:lid w:val="en-GB"/></w:date></w:sdtPr><w:sdtContent>${r('Pick a date')}</w:sdtContent></w:sdt></w:p>`,
].join('');

function makeDocx(file) {
  const ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"';
  const parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdLink" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${ns}><w:body>${BODY}</w:body></w:document>`,
  };
  execFileSync('python3', ['-c', `import sys, json, zipfile
parts = json.load(sys.stdin)
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items(): z.writestr(name, text)`, file], { input: JSON.stringify(parts) });
}

const documentXml = (file) => execFileSync('python3', ['-c', `import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode('utf-8'))`, file]).toString('utf8');

const shown = `${FRAME} return !!(f && f.isContentEditable && f.textContent.includes('Energy'));`;

async function shot(driver, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, name), Buffer.from(await driver.screenshot(), 'base64'));
}

const controls = (driver) => driver.execute(`${FRAME} return Array.from(f.querySelectorAll('[data-tavlen-sdt-pr], [data-tavlen-field-form]')).map((c) => c.textContent);`);

test('equations, fields and form controls of a Word file work in place and go back to Word', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-fields-'));
  const source = path.join(dir, 'Form.docx');
  const saved = path.join(dir, 'Form saved.docx');
  makeDocx(source);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [source], ready: shown });
  try {
    const { driver } = session;
    const seen = await driver.execute(`${FRAME} return {
      inline: f.querySelectorAll('.s-math math').length, display: f.querySelectorAll('.s-equation math').length,
      tex: Array.from(f.querySelectorAll('[data-tex]')).map((e) => e.getAttribute('data-tex')),
      links: Array.from(f.querySelectorAll('a[href]')).map((a) => a.getAttribute('href')),
      fields: Array.from(f.querySelectorAll('[data-tavlen-field-code]')).map((e) => e.getAttribute('data-tavlen-field-code')),
      text: f.textContent };`);
    assert.equal(seen.inline, 1, JSON.stringify(seen));
    assert.equal(seen.display, 1, JSON.stringify(seen));
    assert.deepEqual(seen.tex, ['E=m{c}^{2}', '\\frac{a}{b}']);
    assert.deepEqual(seen.links, ['https://example.org/']);
    assert.ok(seen.fields.includes('PAGE') && seen.fields.includes('FORMCHECKBOX'), JSON.stringify(seen.fields));
    assert.deepEqual(await controls(driver), ['\u2610', '\u2610', 'Red', 'Pick a date']);

    // A check box turns over with a click; one undo restores it.
    const clickControl = (k) => driver.execute(`${FRAME} const c = f.querySelectorAll('[data-tavlen-sdt-pr], [data-tavlen-field-form]')[${k}];
      const t = c.firstChild || c; const r = d.createRange(); r.setStart(t, 0); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); f.focus();
      c.dispatchEvent(new (d.defaultView.MouseEvent)('click', { bubbles: true, cancelable: true })); return true;`);
    await clickControl(1);
    assert.equal((await controls(driver))[1], '\u2612');
    await press(driver, 'Control+z');
    await until(async () => (await controls(driver))[1] === '\u2610', 5000, 'the undone check box');
    await clickControl(1);
    await clickControl(0);
    assert.deepEqual((await controls(driver)).slice(0, 2), ['\u2612', '\u2612']);

    // The drop-down opens its chooser; the keys choose Blue.
    await clickControl(2);
    await until(() => driver.execute(`${FRAME} return !!d.getElementById('tavlen-control-popup');`), 5000, 'the chooser');
    await shot(driver, 'content-controls.png');
    await press(driver, 'ArrowDown');
    await press(driver, 'Enter');
    await until(async () => (await controls(driver))[2] === 'Blue', 5000, 'the chosen colour');

    // The equation dialog: the display equation edited with an unknown command named, one added from a preset and the palette.
    await driver.execute(`${FRAME} f.querySelector('.s-equation').dispatchEvent(new (d.defaultView.MouseEvent)('dblclick', { bubbles: true })); return true;`);
    await until(() => driver.execute(`return !document.getElementById('modal-equation').classList.contains('hidden');`), 5000, 'the equation dialog');
    assert.equal(await driver.execute(`return [document.getElementById('equation-heading').textContent, document.getElementById('equation-tex').value].join('|');`), 'Edit equation|\\frac{a}{b}');
    await driver.execute(`const t = document.getElementById('equation-tex'); t.focus(); t.setSelectionRange(t.value.length, t.value.length); return true;`);
    await typeText(driver, ' + \\foo');
    await until(() => driver.execute(`return document.getElementById('equation-unknown').textContent;`), 5000, 'the unknown command');
    assert.equal(await driver.execute(`return document.getElementById('equation-unknown').textContent;`), 'Not understood, so shown as typed: \\foo');
    await shot(driver, 'equations.png');
    await driver.execute(`document.getElementById('equation-ok').click(); return true;`);
    await until(() => driver.execute(`${FRAME} return f.querySelector('.s-equation').getAttribute('data-tex') === '\\\\frac{a}{b} + \\\\foo';`), 5000, 'the edited equation');

    await driver.execute(`${FRAME} const p = f.querySelector('h1, .s-h1'); const r = d.createRange(); r.selectNodeContents(p); r.collapse(false);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); f.focus(); document.getElementById('btn-insert-equation').click(); return true;`);
    await until(() => driver.execute(`return !document.getElementById('modal-equation').classList.contains('hidden');`), 5000, 'the new equation dialog');
    await driver.execute(`const s = document.getElementById('equation-preset'); s.selectedIndex = 2; s.dispatchEvent(new Event('change')); return true;`);
    await driver.execute(`const t = document.getElementById('equation-tex'); t.setSelectionRange(t.value.length, t.value.length);
      document.querySelector('#equation-palette .equation-piece[title="Plus or minus"]').click(); return true;`);
    assert.equal(await driver.execute(`return document.getElementById('equation-tex').value;`), 'x^{2} \\pm');
    await driver.execute(`document.getElementById('equation-ok').click(); return true;`);
    await until(() => driver.execute(`${FRAME} return f.querySelectorAll('.s-equation').length === 2;`), 5000, 'the added equation');

    await saveAsWord(driver, saved);
  } finally {
    await endEditor(session);
  }

  const xml = documentXml(saved);
  assert.match(xml, /<w:instrText xml:space="preserve"> PAGE <\/w:instrText>/);
  assert.match(xml, /FORMCHECKBOX/);
  assert.match(xml, /<w:checked w:val="1"\/>/);
  assert.match(xml, /<w14:checked w14:val="1"\/>/);
  assert.match(xml, /<w:hyperlink r:id="/);
  assert.equal((xml.match(/<m:oMath>/g) || []).length, 3, 'one OMML equation each');
  assert.match(xml, /<m:t xml:space="preserve">\\foo<\/m:t>/);

  // The written file opens again with the same states and equations.
  session = await startEditor({}, { args: [saved], ready: shown });
  try {
    const { driver } = session;
    assert.deepEqual((await controls(driver)).slice(0, 3), ['\u2612', '\u2612', 'Blue']);
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('.s-equation math, .s-math math').length;`), 3);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
