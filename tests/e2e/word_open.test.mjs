// A Word file made by another program opens in the window from the command line and through
// the Open dialog, is laid out on pages with its headings, lists and table, takes an edit, and
// goes back to a Word file that opens again with the edit in it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, openThroughDialog, endEditor, press, typeText, until, saveAsWord, writeDocx } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLE = path.join(here, '..', '..', '..', 'shared', 'corpus', 'docx', 'docx4j', 'sample-docs', 'sample-docx.docx');
const skip = missing || (fs.existsSync(SAMPLE) ? false : 'the shared corpus is not beside the project');

// The editor showing a Word file: its text is on pages and no new-document status is left.
const wordShown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

const shape = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  return {
    headings: Array.from(flow.querySelectorAll('.s-h1')).map((h) => h.textContent.trim()),
    title: (flow.querySelector('.s-title') || {}).textContent || '',
    lists: flow.querySelectorAll('ul, ol').length,
    items: Array.from(flow.querySelectorAll('li')).map((li) => ((li.firstChild && li.firstChild.textContent) || '').trim()).slice(0, 5),
    tables: flow.querySelectorAll('table').length,
    cells: Array.from(flow.querySelectorAll('td, th')).map((c) => c.textContent.trim()).filter(Boolean).slice(0, 3),
    pages: d.querySelectorAll('#tavlen-pages .tavlen-page').length,
    status: document.getElementById('status-saved').textContent,
  };`);

test('a Word file opens on pages, takes an edit, saves as Word and opens again with the edit', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-open-'));
  const saved = path.join(dir, 'Sample edited.docx');
  // A copy of its own: the recovery copy of an edited file is written beside it.
  const original = path.join(dir, 'sample-docx.docx');
  fs.copyFileSync(SAMPLE, original);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: wordShown('Docx sample document') });
  try {
    const { driver } = session;
    const s = await shape(driver);
    assert.equal(s.title.trim(), 'Docx sample document');
    assert.ok(s.headings.includes('Tables') && s.headings.includes('Bullets & numbering'), JSON.stringify(s.headings));
    assert.ok(s.lists >= 2, 'the bullets and the numbering are lists');
    assert.ok(s.items.includes('Level 1'), JSON.stringify(s.items));
    assert.equal(s.tables, 1);
    assert.ok(s.cells.includes('Cell text'), JSON.stringify(s.cells));
    assert.ok(s.pages >= 2, 'laid out on pages: ' + s.pages);

    // An edit at the end of the first heading, then Save as a Word file.
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const h = d.querySelector('#flow .s-h1'); const w = d.createTreeWalker(h, NodeFilter.SHOW_TEXT); let t = null; while (w.nextNode()) t = w.currentNode;
      const r = d.createRange(); r.setStart(t, t.textContent.length); r.collapse(true);
      const sel = d.getSelection(); sel.removeAllRanges(); sel.addRange(r); d.getElementById('flow').focus(); return true;`);
    await typeText(driver, ' Quokka');
    await until(async () => (await shape(driver)).headings[0].endsWith('Quokka'), 10000, 'the typed word');
    await saveAsWord(driver, saved);
    assert.equal(fs.readFileSync(saved).subarray(0, 2).toString('latin1'), 'PK');
  } finally {
    await endEditor(session);
  }

  // The written file opens through the Open dialog in a new window.
  session = await openThroughDialog(saved, wordShown('Quokka'), 30000);
  try {
    const { driver } = session;
    const s = await shape(driver);
    assert.equal(s.headings[0], 'This is style Heading 1 Quokka');
    assert.equal(s.tables, 1);
    assert.ok(s.lists >= 2);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A Word table in a style with fills of its own: a cell's own shading is drawn over the
// style's whole-table, banded, first-row and first-column fills; a header row's cells keep
// no fill of their own and take the style's look.
test('a cell\'s own shading is drawn over its table style\'s fills, and a first column\'s over a banded row\'s', { skip: missing, timeout: 120000 }, async () => {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const cell = (text, shd) => `<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/>${shd || ''}</w:tcPr><w:p><w:r><w:t>${text}</w:t></w:r></w:p></w:tc>`;
  const fill = (hex, val) => `<w:shd${val ? ` w:val="${val}"` : ''} w:color="auto" w:fill="${hex}"/>`;
  const row = (cells, header) => `<w:tr>${header ? '<w:trPr><w:tblHeader/></w:trPr>' : ''}${cells.join('')}</w:tr>`;
  const table = (style, rows) => `<w:tbl><w:tblPr><w:tblStyle w:val="${style}"/><w:tblLook w:val="04A0" w:firstRow="1" w:firstColumn="1" w:noVBand="1"/></w:tblPr>`
    + `<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>${rows.join('')}</w:tbl><w:p/>`;
  const styleFill = (hex) => `<w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="${hex}"/></w:tcPr>`;
  const styles = `<?xml version="1.0"?><w:styles xmlns:w="${W}">`
    + '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:color="auto"/>'
    + '<w:insideH w:val="single" w:sz="4" w:color="auto"/></w:tblBorders></w:tblPr></w:style>'
    + `<w:style w:type="table" w:styleId="Fancy"><w:name w:val="Fancy"/><w:basedOn w:val="TableGrid"/>${styleFill('FAFAFA')}`
    + `<w:tblStylePr w:type="firstRow"><w:rPr><w:b/></w:rPr>${styleFill('4472C4')}</w:tblStylePr>`
    + `<w:tblStylePr w:type="band1Horz">${styleFill('D9E2F3')}</w:tblStylePr>`
    + `<w:tblStylePr w:type="firstCol">${styleFill('C0C0C0')}</w:tblStylePr></w:style></w:styles>`;
  const body = table('Fancy', [
    row([cell('firstRow own', fill('FF0000', 'clear')), cell('firstRow style')]),
    row([cell('firstCol own', fill('00FF00', 'clear')), cell('band1 own', fill('112233', 'solid'))]),
    row([cell('firstCol style'), cell('whole own', fill('ABCDEF'))]),
    row([cell('band1 firstCol own', fill('FEDCBA', 'clear')), cell('band1 style')]),
    row([cell('band2 firstCol'), cell('band2 whole')]),
    row([cell('band1 firstCol style'), cell('band1 again')]),
  ]) + table('TableGrid', [
    row([cell('grid head', fill('EEF1F7', 'clear')), cell('grid head plain')], true),
    row([cell('grid own', fill('FFEE00', 'clear')), cell('grid plain')]),
  ]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-shading-'));
  const file = path.join(dir, 'shading.docx');
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': styles,
    'word/document.xml': `<?xml version="1.0"?><w:document xmlns:w="${W}"><w:body>${body}<w:sectPr/></w:body></w:document>`,
  });
  const session = await startEditor({}, { args: [file], ready: wordShown('grid plain') });
  try {
    const { driver } = session;
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      const r = d.getElementById('tavlen-table-styles'); return !!(r && r.textContent.includes('Fancy'));`, 20000);
    const fills = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return Object.fromEntries(Array.from(d.querySelectorAll('#flow td, #flow th'))
        .map((c) => [c.textContent.trim(), d.defaultView.getComputedStyle(c).backgroundColor]));`);
    const want = {
      'firstRow own': 'rgb(255, 0, 0)', 'firstRow style': 'rgb(68, 114, 196)',
      'firstCol own': 'rgb(0, 255, 0)', 'band1 own': 'rgb(17, 34, 51)',
      'firstCol style': 'rgb(192, 192, 192)', 'whole own': 'rgb(171, 205, 239)',
      'band1 firstCol own': 'rgb(254, 220, 186)', 'band1 style': 'rgb(217, 226, 243)',
      // A first column's look stands over a banded row's, as the later of the style's parts.
      'band2 firstCol': 'rgb(192, 192, 192)', 'band2 whole': 'rgb(250, 250, 250)',
      'band1 firstCol style': 'rgb(192, 192, 192)', 'band1 again': 'rgb(217, 226, 243)',
      'grid head': 'rgba(0, 0, 0, 0)', 'grid head plain': 'rgba(0, 0, 0, 0)',
      'grid own': 'rgb(255, 238, 0)', 'grid plain': 'rgba(0, 0, 0, 0)',
    };
    assert.deepEqual(fills, want);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The toast after opening names what the Word file brings for review.
const REVIEWED = path.join(process.env.TAVLEN_SHARED || path.join(here, '..', '..', '..', 'shared'), 'corpus', 'docx', 'pandoc', 'track_changes_scrubbed_metadata.docx');

test('opening a Word file with a comment and tracked changes names them in the toast', { skip: missing || (fs.existsSync(REVIEWED) ? false : 'the shared corpus is not beside the project'), timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-open-'));
  const file = path.join(dir, 'Plan.docx');
  fs.copyFileSync(REVIEWED, file);
  const session = await startEditor({ TAVLEN_TEST_OPEN: file });
  try {
    const { driver } = session;
    await press(driver, 'Control+o');
    const toast = 'Opened Plan.docx, with 1 comment and 2 tracked changes';
    await until(() => driver.execute(`return Array.from(document.querySelectorAll('#toast-container .toast')).some((t) => t.textContent.includes(arguments[0]));`, [toast]), 30000, toast);
    if (process.env.TAVLEN_SHOTS) fs.writeFileSync(path.join(process.env.TAVLEN_SHOTS, 'word-open-toast.png'), Buffer.from(await driver.screenshot(), 'base64'));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
