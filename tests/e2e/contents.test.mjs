// A Word file with a contents list Word wrote opens with the list drawn from its headings,
// with page numbers; Save as Word gives Word back its own lines (links and page fields) while
// the headings are unchanged, and a fresh list Word fills again once a heading changed.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, typeText, until, FRAME, caretAt, writeDocx, docxPart, saveAsWord } from './session.mjs';

const SHOTS = process.env.TAVLEN_SHOTS_DIR || null;

const r = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
const TAB = '<w:r><w:tab/></w:r>';
const begin = (code) => `<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> ${code} </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>`;
const END = '<w:r><w:fldChar w:fldCharType="end"/></w:r>';
const line = (style, text, mark, page, head = '', tail = '') =>
  `<w:p><w:pPr><w:pStyle w:val="${style}"/></w:pPr>${head}<w:hyperlink w:anchor="${mark}" w:history="1">${r(text)}${TAB}${begin(`PAGEREF ${mark} \\h`)}${r(page)}${END}</w:hyperlink>${tail}</w:p>`;
const heading = (style, text, mark, id) =>
  `<w:p><w:pPr><w:pStyle w:val="${style}"/></w:pPr><w:bookmarkStart w:id="${id}" w:name="${mark}"/>${r(text)}<w:bookmarkEnd w:id="${id}"/></w:p>`;
const body = (text) => `<w:p>${r(text)}</w:p>`;
const BREAK = '<w:p><w:r><w:br w:type="page"/></w:r></w:p>';

const BODY = [
  body('Annual report'),
  line('TOC1', 'Introduction', '_Toc101', '2', begin('TOC \\o "1-2" \\h \\z \\u')),
  line('TOC2', 'Scope of the work', '_Toc102', '2'),
  line('TOC1', 'Results', '_Toc103', '3', '', END),
  BREAK,
  heading('Heading1', 'Introduction', '_Toc101', 1),
  body('This report looks back on the year.'),
  heading('Heading2', 'Scope of the work', '_Toc102', 2),
  body('It covers the three sites.'),
  BREAK,
  heading('Heading1', 'Results', '_Toc103', 3),
  body('All targets were met.'),
].join('');

const STYLES = ['heading 1:Heading1', 'heading 2:Heading2', 'toc 1:TOC1', 'toc 2:TOC2']
  .map((s) => { const [name, id] = s.split(':'); return `<w:style w:type="paragraph" w:styleId="${id}"><w:name w:val="${name}"/></w:style>`; }).join('');

function makeDocx(file) {
  const ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  const parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${ns}>${STYLES}</w:styles>`,
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${ns}><w:body>${BODY}</w:body></w:document>`,
  };
  writeDocx(file, parts);
}

const rows = (driver) => driver.execute(`${FRAME} return Array.from(f.querySelectorAll('nav.s-contents li')).map((li) =>
  [li.className, (li.querySelector('.toc-text') || {}).textContent, (li.querySelector('.toc-page') || {}).textContent]);`);
const drawn = `${FRAME} const n = f && f.querySelectorAll('nav.s-contents li .toc-page'); return !!(n && n.length === 3 && Array.from(n).every((p) => /\\d/.test(p.textContent)));`;

async function shot(driver, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, name), Buffer.from(await driver.screenshot(), 'base64'));
}

test('a Word contents list opens drawn from the headings and goes back to Word as its field', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-contents-'));
  const source = path.join(dir, 'Report.docx');
  const kept = path.join(dir, 'Report kept.docx');
  const fresh = path.join(dir, 'Report fresh.docx');
  makeDocx(source);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: kept }, { args: [source], ready: drawn });
  try {
    const { driver } = session;
    const seen = await rows(driver);
    assert.deepEqual(seen.map(([cls, text]) => [cls, text]), [['toc-h1', 'Introduction'], ['toc-h2', 'Scope of the work'], ['toc-h1', 'Results']]);
    // Word's own paragraphs of the list are not shown a second time as text.
    const text = await driver.execute(`${FRAME} return window.Paginate.tops(f).filter((c) => c.tagName !== 'NAV').map((c) => c.textContent).join('|');`);
    assert.equal((text.match(/Introduction/g) || []).length, 1, text);
    assert.equal(await driver.execute(`${FRAME} return f.querySelector('nav.s-contents').hasAttribute('data-tavlen-toc-result');`), true);
    await shot(driver, 'contents.png');
    await saveAsWord(driver, kept);
  } finally {
    await endEditor(session);
  }

  let xml = docxPart(kept, 'word/document.xml');
  assert.match(xml, /<w:instrText xml:space="preserve"> TOC \\o "1-2" \\h \\z \\u <\/w:instrText>/);
  assert.equal((xml.match(/<w:hyperlink w:anchor="_Toc10[123]" w:history="1">/g) || []).length, 3, 'Word\'s lines go back with their links');
  assert.equal((xml.match(/ PAGEREF _Toc10[123] \\h /g) || []).length, 3);
  assert.doesNotMatch(xml, /w:dirty/);

  // A changed heading: the list goes back fresh, for Word to fill again.
  session = await startEditor({ TAVLEN_TEST_SAVE_AS: fresh }, { args: [kept], ready: drawn });
  try {
    const { driver } = session;
    const id = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('.s-h1')).find((e) => e.textContent === 'Results').getAttribute('data-block-id');`);
    await caretAt(driver, `[data-block-id="${id}"]`, -1);
    await typeText(driver, ' and outlook');
    await until(async () => (await rows(driver)).some(([, t]) => t === 'Results and outlook'), 10000, 'the list following the heading');
    await saveAsWord(driver, fresh);
  } finally {
    await endEditor(session);
  }
  xml = docxPart(fresh, 'word/document.xml');
  // Written in beside the file's own blocks, its runs say the look they take.
  assert.match(xml, /<w:fldChar w:fldCharType="begin" w:dirty="true"\/><\/w:r><w:r>(<w:rPr>(?:(?!<\/w:rPr>).)*<\/w:rPr>)?<w:instrText xml:space="preserve"> TOC \\o "1-2" \\h \\z \\u <\/w:instrText>/);
  assert.match(xml, /<w:pStyle w:val="TOC1"\/>.{0,200}<w:t xml:space="preserve">Results and outlook<\/w:t>/);
  assert.doesNotMatch(xml, /PAGEREF/);
  fs.rmSync(dir, { recursive: true, force: true });
});
