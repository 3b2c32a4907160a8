// A Word table whose rows run over page ends: a row is cut between lines of its cells where the
// page ends, as Word cuts it, unless it must not be cut; the header rows stand again at the top of
// every page the table goes on to. A small Word file converted to PDF by the real binary, read
// back from poppler's word boxes; then opened in the editor, typed into on a later page and saved.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, writeDocx, docxPart, pageWords, startEditor, endEditor, typeText, saveAsWord, until, convertJob } from './session.mjs';

const skip = missing || (fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-table-rows-'));

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
// Letter paper, one-inch margins, Times New Roman 12 pt, single lines, no spacing.
function wordFile(name, body) {
  const file = path.join(dir, name + '.docx');
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>`
      + '<w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>'
      + '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${W}><w:body>${body}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>`
      + '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>',
  });
  return file;
}

const para = (text) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
const lines = (word, n) => Array.from({ length: n }, (_, i) => para(word + (i + 1))).join('');
const cell = (content) => `<w:tc><w:tcPr><w:tcW w:w="4680" w:type="dxa"/></w:tcPr>${content}</w:tc>`;
const row = (a, b, props = '') => `<w:tr>${props ? '<w:trPr>' + props + '</w:trPr>' : ''}${cell(a)}${cell(b)}</w:tr>`;

// A page holds 46 lines. 40 lines of text, then a table: a header row; a row of 20 lines in
// its first cell and 3 in its second, which Word cuts after the page's last line; a row of 20
// that fits on page 2 whole; a row of 15 that must not be cut and no longer fits on page 2;
// a row of 70 lines, taller than a page; a row of 60 that must not be cut but is taller than
// a page all the same.
const BODY = lines('Filler', 40) + '<w:tbl><w:tblPr><w:tblW w:w="9360" w:type="dxa"/><w:tblLayout w:type="fixed"/>'
  + '<w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>'
  + '<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders>'
  + '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr>'
  + '<w:tblGrid><w:gridCol w:w="4680"/><w:gridCol w:w="4680"/></w:tblGrid>'
  + row(para('Heading'), para('Notes'), '<w:tblHeader/>')
  + row(lines('Alpha', 20), lines('Side', 3))
  + row(lines('Fits', 20), para('whole'))
  + row(lines('Kept', 15), para('kept'), '<w:cantSplit/>')
  + row(lines('Long', 70), para('long'))
  + row(lines('Huge', 60), para('huge'), '<w:cantSplit/>')
  + '</w:tbl>' + para('After the table.');

// The page (from 1) and top of each word of the PDF, by its text.
function where(pdf) {
  const at = new Map();
  pageWords(pdf).forEach((words, p) => { for (const w of words) at.set(w.text, { page: p + 1, x: w.x, y: w.y }); });
  return at;
}

// The file converted to PDF by the binary, with each word's place and a page look-up that
// fails on a word that is not printed.
async function printed(input, name) {
  const pdf = path.join(dir, name + '.pdf');
  await convertJob(input, pdf);
  const at = where(pdf);
  const pageOf = (w) => { assert.ok(at.has(w), `"${w}" is printed`); return at.get(w).page; };
  return { pdf, at, pageOf };
}

// The file opened in the editor, ready once it is laid out down to the line after the table.
function openAfterTable(input, env = {}) {
  return startEditor(env, { args: [input], readyTimeout: 60000,
    ready: `const f = document.getElementById('doc-frame'); const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
      return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('After the table.') && !document.getElementById('opening'));` });
}

// A script's opening that sets w to the flow as it is written out, the pieces cut at page ends put together.
const WRITTEN = `const f = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const w = window.Paginate.normalise(f.cloneNode(true));`;

test('a Word table row runs on over the page end at a line, each cell cut at the same height, the header rows on every page, a row that must not be cut moved whole unless taller than a page', { skip, timeout: 240000 }, async () => {
  const input = wordFile('rows', BODY);
  const { pdf, at, pageOf } = await printed(input, 'rows');
  const pages = pageWords(pdf);
  // The row begins on page 1 under the filler: Word cuts it there, its first cell's lines down to
  // the foot, the second cell's three lines all on page 1.
  assert.equal(pageOf('Filler40'), 1);
  assert.equal(pageOf('Alpha1'), 1, 'the row begins on the page it reaches');
  assert.equal(pageOf('Side3'), 1, 'a cell that fits keeps all its lines');
  assert.equal(pageOf('Alpha20'), 2, 'the rest of the row goes on to the next page');
  const cut = [...Array(20).keys()].map((i) => 'Alpha' + (i + 1)).findIndex((w) => pageOf(w) === 2);
  assert.ok(cut >= 2 && cut <= 6, `the row is cut after Alpha${cut}`);
  // Each cell is cut at the same height: the first cell's last line on page 1 is at or below the
  // second cell's.
  assert.ok(at.get('Alpha' + cut).y >= at.get('Side3').y - 0.5);
  // The header row stands at the top of every page the table goes on to, above the table's rows.
  const heads = pages.map((words) => words.filter((w) => w.text === 'Heading').length);
  const tablePages = [...new Set(['Alpha20', 'Fits1', 'Kept1', 'Long1', 'Long70', 'Huge1', 'Huge60'].map(pageOf))];
  for (const p of tablePages.filter((x) => x > 1)) {
    assert.equal(heads[p - 1], 1, `the header row on page ${p}: ${JSON.stringify(heads)}`);
    const top = Math.min(...pages[p - 1].filter((w) => /^(Alpha|Fits|Kept|Long|Huge)\d+$/.test(w.text)).map((w) => w.y));
    assert.ok(pages[p - 1].find((w) => w.text === 'Heading').y < top, `the header row tops page ${p}`);
  }
  // The row that must not be cut does not fit under the rest of the first two rows: it moves whole.
  assert.equal(pageOf('Fits20'), 2);
  assert.equal(pageOf('Kept1'), 3);
  assert.equal(pageOf('Kept15'), 3);
  // A row taller than a page runs on over as many pages as it needs, in order.
  const long = [...Array(70).keys()].map((i) => pageOf('Long' + (i + 1)));
  assert.ok(long.every((p, i) => !i || p >= long[i - 1]) && long[69] - long[0] >= 1, JSON.stringify(long));
  assert.equal(long[0], 3, 'the tall row begins under the kept row');
  // A row that must not be cut but is taller than a page begins a page and is cut all the same.
  const huge = [...Array(60).keys()].map((i) => pageOf('Huge' + (i + 1)));
  assert.ok(huge[59] > huge[0], JSON.stringify(huge));
  assert.equal(pageOf('After'), huge[59]);
});

test('typing into the rest of a cut row on the next page goes into its cell, and the saved Word table holds each row whole', { skip, timeout: 240000 }, async () => {
  const input = wordFile('typed', BODY);
  const back = path.join(dir, 'typed-back.docx');
  const session = await openAfterTable(input, { TAVLEN_TEST_SAVE_AS: back });
  try {
    const { driver } = session;
    // The caret at the end of the last line of the cut row's first cell, on page 2.
    await until(() => driver.execute(`return !!document.getElementById('doc-frame').contentDocument.querySelector('#flow tr[data-tavlen-cont="row"]');`), 20000, 'the row cut over the page end');
    const placed = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
      const rest = f.querySelector('tr[data-tavlen-cont="row"]');
      const p = Array.from(rest.cells[0].querySelectorAll('p')).find((x) => x.textContent === 'Alpha20');
      if (!p) return null;
      p.scrollIntoView({ block: 'center' });
      // At the end of the line's text, where a click or End puts it (a point after the
      // paragraph's last child is one the engine may move out of the piece's table).
      const walk = d.createTreeWalker(p, NodeFilter.SHOW_TEXT); let text = null;
      while (walk.nextNode()) text = walk.currentNode;
      const r = d.createRange(); r.setStart(text, text.length); r.collapse(true);
      document.getElementById('doc-frame').focus(); f.focus();
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
      return p.textContent;`);
    assert.equal(placed, 'Alpha20');
    await typeText(driver, ' typed');
    // Laid out again, the words stand in that cell's last line, still on a later page than the row's first line.
    await until(() => driver.execute(`const f = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      return Array.from(f.querySelectorAll('p')).some((p) => p.textContent === 'Alpha20 typed');`), 20000, 'the typed words');
    const state = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
      window.Tavlen.repaginate();
      const p = Array.from(f.querySelectorAll('p')).find((x) => x.textContent === 'Alpha20 typed');
      const sel = d.getSelection();
      const whole = window.Paginate.normalise(f.cloneNode(true));
      const cells = Array.from(whole.querySelectorAll('table tr')).map((tr) => Array.from(tr.cells).map((c) => c.textContent));
      return { inRest: !!p.closest('tr[data-tavlen-cont="row"]'), caretHere: sel.rangeCount && p.contains(sel.anchorNode), rows: cells.length,
        alpha: cells.find((c) => c[0].startsWith('Alpha1')) };`);
    assert.equal(state.inRest, true, 'the line stays on the next page');
    assert.ok(state.caretHere, 'the caret stays after the typed words');
    assert.equal(state.rows, 6, 'the written table has its six rows');
    assert.equal(state.alpha[0], Array.from({ length: 20 }, (_, i) => 'Alpha' + (i + 1)).join('').replace('Alpha20', 'Alpha20 typed'));
    assert.equal(state.alpha[1], Array.from({ length: 3 }, (_, i) => 'Side' + (i + 1)).join(''));
    await saveAsWord(driver, back, 60000);
  } finally {
    await endEditor(session);
  }
  const xml = docxPart(back, 'word/document.xml');
  const rows = xml.split('<w:tr>').slice(1).map((r) => r.split('</w:tr>')[0]);
  assert.equal(rows.length, 6, 'six rows written');
  assert.match(rows[0], /<w:tblHeader\/>/);
  const alpha = rows.find((r) => r.includes('Alpha1<'));
  const firstCell = alpha.split('</w:tc>')[0];
  assert.ok(firstCell.includes('Alpha20 typed') || /Alpha20<\/w:t>.*typed/.test(firstCell), 'the typed words are in the row\'s first cell');
  assert.equal((alpha.match(/<w:tc>/g) || []).length, 2, 'the cut row is written as one row of two cells');
  assert.match(rows.find((r) => r.includes('Kept1<')), /<w:cantSplit\/>/);
  assert.match(rows.find((r) => r.includes('Huge1<')), /<w:cantSplit\/>/);
});

// A row whose first cell holds a table of 30 one-line rows, under 40 lines of filler: Word cuts
// the inner table between its rows where the page ends and goes on with it in the row's rest.
const nested = (n) => '<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/><w:tblLayout w:type="fixed"/>'
  + '<w:tblBorders><w:top w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/><w:insideH w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>'
  + '<w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid>'
  + Array.from({ length: n }, (_, i) => `<w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr>${para('Inner' + (i + 1))}</w:tc></w:tr>`).join('')
  + '</w:tbl>' + para('');
const NESTED = lines('Filler', 40) + '<w:tbl><w:tblPr><w:tblW w:w="9360" w:type="dxa"/><w:tblLayout w:type="fixed"/>'
  + '<w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>'
  + '<w:insideV w:val="single" w:sz="4"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="4680"/><w:gridCol w:w="4680"/></w:tblGrid>'
  + row(nested(30), para('Beside')) + '</w:tbl>' + para('After the table.');

test('a table inside a cell runs on over the page end between its rows, the rest of it in the rest of the row', { skip, timeout: 240000 }, async () => {
  const input = wordFile('nested', NESTED);
  const { at, pageOf } = await printed(input, 'nested');
  assert.equal(pageOf('Filler40'), 1);
  assert.equal(pageOf('Inner1'), 1, 'the row begins on the page it reaches');
  assert.equal(pageOf('Beside'), 1);
  const inner = [...Array(30).keys()].map((i) => pageOf('Inner' + (i + 1)));
  const cut = inner.indexOf(2);
  assert.ok(cut >= 3 && cut <= 8 && inner.slice(cut).every((p) => p === 2), JSON.stringify(inner));
  assert.equal(pageOf('After'), 2);
  // In the editor the same cut; the markup written from it holds each table whole, in order.
  const session = await openAfterTable(input);
  try {
    const { driver } = session;
    await until(() => driver.execute(`return !!document.getElementById('doc-frame').contentDocument.querySelector('#flow tr[data-tavlen-cont="row"] table');`), 20000, 'the inner table cut over the page end');
    const whole = await driver.execute(`${WRITTEN}
      const outer = w.querySelector('table');
      const inner = outer.querySelector('table');
      return { outerRows: outer.rows.length, inner: Array.from(inner.rows).map((r) => r.textContent).join(','),
        tables: w.querySelectorAll('table').length, marks: w.querySelectorAll('[data-tavlen-cont], [data-tavlen-cut], [data-tavlen-generated]').length };`);
    assert.deepEqual(whole, { outerRows: 1, inner: Array.from({ length: 30 }, (_, i) => 'Inner' + (i + 1)).join(','), tables: 2, marks: 0 });
  } finally {
    await endEditor(session);
  }
});

// Under 40 lines of filler, a group of three rows whose first cell is merged down over them (24
// lines), two lines in each second cell, then a row of its own. The group's last row takes the
// merged cell's height, and Word cuts it at a line where the page ends, the merged cell's text
// going on in its column on the next page.
const mergedCell = (merge, content) => `<w:tc><w:tcPr><w:tcW w:w="4680" w:type="dxa"/><w:vMerge${merge ? ' w:val="restart"' : ''}/></w:tcPr>${content}</w:tc>`;
const MERGED = lines('Filler', 40) + '<w:tbl><w:tblPr><w:tblW w:w="9360" w:type="dxa"/><w:tblLayout w:type="fixed"/>'
  + '<w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>'
  + '<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="4680"/><w:gridCol w:w="4680"/></w:tblGrid>'
  + `<w:tr>${mergedCell(true, lines('Merged', 24))}${cell(lines('One', 2))}</w:tr>`
  + `<w:tr>${mergedCell(false, para(''))}${cell(lines('Two', 2))}</w:tr>`
  + `<w:tr>${mergedCell(false, para(''))}${cell(lines('Three', 2))}</w:tr>`
  + row(para('Four'), para('Beside'))
  + '</w:tbl>' + para('After the table.');

test('cells merged down are cut with their rows at a line where the page ends, the merged cell\'s text going on in its column on the next page', { skip, timeout: 240000 }, async () => {
  const input = wordFile('merged', MERGED);
  const { at, pageOf } = await printed(input, 'merged');
  assert.equal(pageOf('Merged1'), 1, 'the group begins on the page it reaches');
  assert.equal(pageOf('One2'), 1);
  const merged = [...Array(24).keys()].map((i) => pageOf('Merged' + (i + 1)));
  const cut = merged.indexOf(2);
  assert.ok(cut >= 4 && merged.slice(cut).every((p) => p === 2), JSON.stringify(merged));
  assert.equal(pageOf('Three2'), 1);
  // The rest stands in its own column at the top of the next page, the row after it under it.
  const rest = at.get('Merged' + (cut + 1));
  assert.ok(Math.abs(rest.x - at.get('Merged1').x) < 1 && rest.y < 90, 'in the merged cell\'s column, at the page top');
  assert.equal(pageOf('Four'), 2);
  assert.ok(at.get('Four').y > at.get('Merged24').y && Math.abs(at.get('Beside').x - at.get('One1').x) < 1, 'the row after keeps its columns');
  assert.equal(pageOf('After'), 2);
  // In the editor the same cut; the markup written from it holds the group whole.
  const session = await openAfterTable(input);
  try {
    const { driver } = session;
    await until(() => driver.execute(`return !!document.getElementById('doc-frame').contentDocument.querySelector('#flow [data-tavlen-span-rest]');`), 20000, 'the merged cell cut over the page end');
    const whole = await driver.execute(`${WRITTEN}
      const t = w.querySelector('table');
      return { rows: Array.from(t.rows).map((r) => Array.from(r.cells).map((c) => (c.rowSpan > 1 ? c.rowSpan + ':' : '') + c.textContent)),
        tables: w.querySelectorAll('table').length, marks: w.querySelectorAll('[data-tavlen-cont], [data-tavlen-cut], [data-tavlen-generated], [data-tavlen-span-rest], [data-tavlen-span-key], [data-tavlen-rowspan]').length };`);
    const m = Array.from({ length: 24 }, (_, i) => 'Merged' + (i + 1)).join('');
    assert.deepEqual(whole, { rows: [['3:' + m, 'One1One2'], ['Two1Two2'], ['Three1Three2'], ['Four', 'Beside']], tables: 1, marks: 0 });
  } finally {
    await endEditor(session);
  }
});
