// Which words a Word paragraph puts on which line of the printed page, and how tall its lines
// are: small Word files converted to PDF by the real binary, read back from poppler's word boxes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, writeDocx, docxPart, convertJob } from './session.mjs';

const skip = missing || (fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-lines-'));

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
// Letter paper, one-inch margins, Times New Roman (12 pt unless told), single lines, no spacing.
// `more`: parts to add ({ parts, rels, types }) and the section's own references (`refs`).
function wordFile(name, body, halfPoints = 24, more = {}) {
  const file = path.join(dir, name + '.docx');
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>' + (more.types || '') + '</Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' + (more.rels || '') + '</Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>`
      + `<w:sz w:val="${halfPoints}"/></w:rPr></w:rPrDefault>`
      + '<w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>'
      + '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>',
    ...(more.parts || {}),
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${W} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>${body}<w:sectPr>${more.refs || ''}<w:pgSz w:w="12240" w:h="15840"/>`
      + '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>',
  });
  return file;
}

const run = (text, rpr = '') => `<w:r><w:rPr>${rpr}</w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (...runs) => `<w:p>${runs.join('')}</w:p>`;

// The Word file opened and saved as Word again, through the program's own file.
async function roundTrip(input, name) {
  const own = path.join(dir, name + '.qtvn');
  await convertJob(input, own);
  const back = path.join(dir, name + '-back.docx');
  await convertJob(own, back);
  return back;
}

// Each word of the first printed page with its box, in points.
async function printed(name, body, halfPoints, more) {
  const input = wordFile(name, body, halfPoints, more);
  const pdf = path.join(dir, name + '.pdf');
  await convertJob(input, pdf);
  const page = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
  const words = Array.from(page.matchAll(/<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)<\/word>/g))
    .map((m) => ({ x: Number(m[1]), y: Number(m[2]), right: Number(m[3]), text: m[4] }));
  return { input, words };
}

test('Word\'s spaces stand as typed: two after a full stop are two, a row of them hangs at the line\'s end', { skip, timeout: 180000 }, async () => {
  const { input, words } = await printed('spaces', para(run('First.  Second')) + para(run('Head:' + ' '.repeat(200) + 'Next'))
    + para(run('one two')));
  const at = (t) => words.find((w) => w.text === t);
  // A Times New Roman space is a quarter of an em: 3 pt at 12 pt.
  const single = at('two').x - at('one').right;
  const double = at('Second').x - at('First.').right;
  assert.ok(Math.abs(single - 3) < 0.2, `one space is ${single} pt`);
  assert.ok(Math.abs(double - 6) < 0.2, `two spaces are ${double} pt`);
  // The spaces run past the right margin; the word after them begins the next line at the left margin.
  assert.ok(at('Next').y > at('Head:').y + 10, JSON.stringify([at('Head:'), at('Next')]));
  assert.ok(Math.abs(at('Next').x - 72) < 0.5, `the next line starts at ${at('Next').x} pt`);
  // The round trip to Word keeps every space.
  const back = await roundTrip(input, 'spaces');
  assert.match(docxPart(back, 'word/document.xml'), /First\.  Second/);
});

test('Word\'s advance widths: no pair kerning or ligatures unless a run asks for kerning', { skip, timeout: 180000 }, async () => {
  const big = '<w:sz w:val="48"/>';
  const { input, words } = await printed('kerning', para(run('AVAVAVAV', big)) + para(run('AVAVAVAV', '<w:kern w:val="2"/>' + big))
    + para(run('office affluent')));
  const av = words.filter((w) => w.text === 'AVAVAVAV').map((w) => w.right - w.x);
  // A and V are 0.722 em each in Times New Roman (and in its stand-in): eight of them at 24 pt.
  assert.ok(Math.abs(av[0] - 8 * 0.722 * 24) < 0.5, `unkerned AVAVAVAV is ${av[0]} pt wide`);
  // Kerned from half a point up, the pairs close up.
  assert.ok(av[1] < av[0] - 10, `kerned AVAVAVAV is ${av[1]} pt against ${av[0]} pt`);
  // Ligatures would draw "ffi" as one glyph: the text reads back letter by letter all the same,
  // and its width is the letters' (o 0.5, f 0.333, i 0.278, c 0.444, e 0.444 em).
  const office = words.find((w) => w.text === 'office');
  const letters = (0.5 + 0.333 * 2 + 0.278 + 0.444 * 2) * 12;
  assert.ok(Math.abs(office.right - office.x - letters) < 0.3, `"office" is ${office.right - office.x} pt, its letters ${letters} pt`);
  const back = await roundTrip(input, 'kerning');
  assert.match(docxPart(back, 'word/document.xml'), /<w:kern w:val="2"\/>/);
});

test('a superscript rides on its line without making it taller', { skip, timeout: 180000 }, async () => {
  const words60 = Array.from({ length: 45 }, (_, i) => 'word' + i).join(' ');
  const { words } = await printed('raised', para(run(words60 + ' held on the 18'), run('th', '<w:vertAlign w:val="superscript"/>'), run(' and ' + words60))
    + para(run(words60 + ' ' + words60)));
  const tops = [...new Set(words.filter((w) => /^(word|held|and|18)/.test(w.text)).map((w) => Math.round(w.y * 10) / 10))].sort((a, b) => a - b);
  const pitches = tops.slice(1).map((t, i) => t - tops[i]);
  // One paragraph after another with no spacing: every line is one single line apart.
  const line = Math.min(...pitches);
  for (const p of pitches) assert.ok(Math.abs(p - line) < 1, `line pitches ${pitches.join(', ')}`);
});

test('an indented paragraph stands at its indent whatever its size', { skip, timeout: 180000 }, async () => {
  const indented = (text, size, left) => `<w:p><w:pPr><w:ind w:left="${left}"/></w:pPr>${run(text, `<w:sz w:val="${size}"/>`)}</w:p>`;
  // A document of 11 pt text, as most are.
  const { words } = await printed('indents', para(run('plain')) + indented('Small', 22, 720) + indented('Large', 52, 720)
    + indented('Outdented', 22, -360) + para(run('ok')), 22);
  const at = (t) => words.find((w) => w.text === t).x;
  assert.ok(Math.abs(at('plain') - 72) < 0.5, `the margin is at ${at('plain')} pt`);
  // Half an inch in from the margin, a quarter inch out.
  for (const [t, x] of [['Small', 108], ['Large', 108], ['Outdented', 54]]) assert.ok(Math.abs(at(t) - x) < 1, `${t} starts at ${at(t)} pt, not ${x} pt`);
});

test('the paragraph after a Word table starts right below its last row', { skip, timeout: 180000 }, async () => {
  const cell = (t) => `<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>${para(run(t))}</w:tc>`;
  const border = (side) => `<w:${side} w:val="single" w:sz="8" w:space="0" w:color="000000"/>`;
  const table = '<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>' + ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map(border).join('')
    + '</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>'
    + ['One', 'Two'].map((t) => `<w:tr>${cell(t)}${cell(t + 'b')}</w:tr>`).join('') + '</w:tbl>';
  const tall = '<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/></w:tblGrid>'
    + `<w:tr><w:trPr><w:trHeight w:val="1440" w:hRule="atLeast"/></w:trPr>${cell('Tall')}</w:tr></w:tbl>`;
  const { words } = await printed('table-after', para(run('Before')) + table + para(run('After')) + tall + para(run('Below')));
  const y = (t) => words.find((w) => w.text === t).y;
  // Rows of one 12 pt Times New Roman line (13.8 pt) and a 1 pt border each: the next line is one row on.
  const row = y('Two') - y('One');
  assert.ok(Math.abs(row - 14.8) < 1, `a row is ${row} pt`);
  assert.ok(Math.abs(y('After') - y('Two') - row) < 1.5, `the paragraph after the table is ${y('After') - y('Two')} pt below its last row's text, a row being ${row} pt`);
  // An inch-tall row: its text at the top, the next paragraph an inch below the row's top.
  const line = y('After') - y('Before') - 2 * row;
  assert.ok(Math.abs(y('Tall') - y('After') - line) < 1.5, `the tall row's text is ${y('Tall') - y('After')} pt below the line before it`);
  assert.ok(Math.abs(y('Below') - y('Tall') - 72) < 1.5, `the paragraph after the inch-tall row is ${y('Below') - y('Tall')} pt below its text`);
});

test('a line set in points holds its height whatever faces its runs are in', { skip, timeout: 180000 }, async () => {
  // A listing on exact 15.6 pt lines: Consolas beside SimSun, each line ended by a break.
  const mono = '<w:rFonts w:ascii="Consolas" w:hAnsi="Consolas"/><w:sz w:val="20"/>';
  const song = '<w:rFonts w:ascii="SimSun" w:hAnsi="SimSun" w:eastAsia="SimSun"/><w:sz w:val="24"/>';
  const lines = Array.from({ length: 8 }, (_, i) => run('using' + i, mono) + run(' \u7cfb\u7edf' + i, song)).join('<w:r><w:br/></w:r>');
  const { words } = await printed('held-lines', `<w:p><w:pPr><w:spacing w:line="312" w:lineRule="exact"/></w:pPr><w:r><w:rPr>${song}</w:rPr><w:t>\u4ee3\u7801</w:t></w:r><w:r><w:br/></w:r>${lines}</w:p>`);
  const tops = Array.from({ length: 8 }, (_, i) => words.find((w) => w.text === 'using' + i).y);
  // The page's engine sets a line a whole pixel high: 20.8px is 20px, 15 pt, never more.
  for (let i = 1; i < tops.length; i++) {
    const pitch = tops[i] - tops[i - 1];
    assert.ok(pitch > 14.5 && pitch < 15.9, `line ${i} is ${pitch} pt below the one before it, on a 15.6 pt line`);
  }
});

test('a numbered listing of 9 pt lines on Word\'s automatic spacing: its lines at their own height, the space before and after the list alone', { skip, timeout: 180000 }, async () => {
  const numbering = `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>`
    + '<w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>'
    + '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>';
  const more = {
    parts: { 'word/numbering.xml': numbering },
    rels: '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>',
    types: '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>',
  };
  const mono = '<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/><w:sz w:val="18"/>';
  const code = (t) => `<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:spacing w:beforeAutospacing="1" w:after="0" w:afterAutospacing="1" w:line="210" w:lineRule="atLeast"/><w:rPr>${mono}</w:rPr></w:pPr>${run(t, mono)}</w:p>`;
  const body = para(run('Before')) + Array.from({ length: 8 }, (_, i) => code('code' + i)).join('') + para(run('After'));
  const { words } = await printed('listing', body, 24, more);
  const top = (t) => words.find((w) => w.text === t).y;
  // 10.5 pt lines are 14 px: 10.5 pt from one to the next, no space between the items.
  for (let i = 1; i < 8; i++) {
    const pitch = top('code' + i) - top('code' + (i - 1));
    assert.ok(Math.abs(pitch - 10.5) < 0.3, `line ${i} is ${pitch} pt below the one before it, on a 10.5 pt line`);
  }
  // 14 pt before the list and after it: Before's line (13.8 pt) and 14 pt above the first.
  const before = top('code0') - top('Before'), after = top('After') - top('code7');
  assert.ok(before > 26 && before < 30, `the list begins ${before} pt below the line before it`);
  assert.ok(after > 22 && after < 26.5, `the line after the list is ${after} pt below its last`);
});

test('drawings a paragraph places above and below its text, or beside it, stand each at its own offset from the paragraph\'s top, not one offset below the other', { skip, timeout: 240000 }, async () => {
  const ns = 'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"';
  const E = 12700;
  // A text box of 300 by `h` pt (more than half the column), `off` pt below its paragraph's top, at
  // the column's left edge, the text set around it as `wrap` says.
  const box = (wrap, id, text, off, h) => `<w:r><w:drawing><wp:anchor ${ns} distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="${id}" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">`
    + `<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>${off * E}</wp:posOffset></wp:positionV>`
    + `<wp:extent cx="${300 * E}" cy="${h * E}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:${wrap}/><wp:docPr id="${id}" name="Box ${id}"/><wp:cNvGraphicFramePr/>`
    + '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/>'
    + `<wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${300 * E}" cy="${h * E}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr>`
    + `<wps:txbx><w:txbxContent><w:p><w:r><w:t>${text}</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr lIns="0" tIns="0" rIns="0" bIns="0"/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>`;
  // The lower one (a caption under a figure, a cover's names under its title) comes first in the
  // paragraph, as Word writes it often. Beside the text, the one below took its place after the
  // lower one's foot: a cover's title and picture went to the next page.
  for (const [name, wrap] of [['anchors', 'wrapTopAndBottom'], ['anchors-beside', 'wrapSquare wrapText="bothSides"']]) {
    const body = para(run('Before')) + '<w:p>' + box(wrap, 2, 'Second', 240, 40) + box(wrap, 1, 'First', 20, 200) + run('Anchor') + '</w:p>' + para(run('After'));
    const { words } = await printed(name, body);
    const word = (t) => { const w = words.find((x) => x.text === t); assert.ok(w, `${name}: ${t} is on the first page`); return w; };
    const top = (t) => word(t).y;
    assert.ok(Math.abs(word('First').x - word('Second').x) < 2, `${name}: both drawings stand at the column's left edge (${word('First').x}, ${word('Second').x})`);
    // The paragraph's top is Before's line (13.8 pt) below Before.
    const first = top('First') - top('Before') - 13.8, second = top('Second') - top('Before') - 13.8;
    assert.ok(Math.abs(first - 20) < 2, `${name}: the first drawing stands ${first} pt below its paragraph's top, at 20`);
    assert.ok(Math.abs(second - 240) < 2, `${name}: the second drawing stands ${second} pt below its paragraph's top, at 240`);
  }
});

test('a Word header or footer taller than its margin stands at its distance from the edge and keeps the text clear of it', { skip, timeout: 180000 }, async () => {
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const part = (tag, label, n) => `<?xml version="1.0" encoding="UTF-8"?><w:${tag} ${W}>`
    + Array.from({ length: n }, (_, i) => para(run(label + (i + 1)))).join('') + `</w:${tag}>`;
  // Headers and footers half an inch from the edge, inside one-inch margins.
  const furnished = (head, foot) => ({
    parts: { 'word/header1.xml': part('hdr', 'Head', head), 'word/footer1.xml': part('ftr', 'Foot', foot) },
    rels: `<Relationship Id="rH" Type="${R}/header" Target="header1.xml"/><Relationship Id="rF" Type="${R}/footer" Target="footer1.xml"/>`,
    types: '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
      + '<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>',
    refs: '<w:headerReference w:type="default" r:id="rH"/><w:footerReference w:type="default" r:id="rF"/>',
  });
  const body = Array.from({ length: 60 }, (_, i) => para(run('Body' + i))).join('');
  for (const [name, head, foot] of [['short', 1, 1], ['tall', 5, 5]]) {
    const { words } = await printed('furniture-' + name, body, 24, furnished(head, foot));
    const at = (t) => words.find((w) => w.text === t);
    const body0 = at('Body0');
    const last = words.filter((w) => /^Body/.test(w.text)).sort((a, b) => b.y - a.y)[0];
    // Words' boxes begin a little below their line's top: Times New Roman 12 pt lines are 13.8 pt.
    assert.ok(Math.abs(at('Head1').y - 36) < 1.5, `${name}: the header's first line is at ${at('Head1').y} pt, not half an inch`);
    const footBottom = at('Foot' + foot).y + 13.8;
    assert.ok(Math.abs(footBottom - (792 - 36)) < 3, `${name}: the footer ends at ${footBottom} pt`);
    if (head === 1) {
      assert.ok(Math.abs(body0.y - 72) < 1.5, `short: the text begins at ${body0.y} pt, not the margin`);
    } else {
      // Five lines from half an inch down end past the margin: the text begins right under them.
      const headEnd = at('Head5').y + 13.8;
      assert.ok(headEnd > 72 + 20, `the header ends at ${headEnd} pt`);
      assert.ok(body0.y >= headEnd - 1.5 && body0.y < headEnd + 3, `tall: the text begins at ${body0.y} pt under a header ending at ${headEnd} pt`);
      // The footer reaches up past the bottom margin: the text ends above it.
      assert.ok(last.y + 13.8 <= at('Foot1').y + 1, `tall: the text's last line at ${last.y} pt runs into the footer at ${at('Foot1').y} pt`);
    }
  }
});

test('lines stand at Word\'s height down the page, not a whole pixel each: single, multiple, exact, at least, and a list item at its text\'s size', { skip, timeout: 300000 }, async () => {
  const numbering = `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>`
    + '<w:numFmt w:val="bullet"/><w:lvlText w:val="-"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>'
    + '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>';
  const more = {
    parts: { 'word/numbering.xml': numbering },
    rels: '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>',
    types: '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>',
  };
  const N = 30;
  const big = '<w:sz w:val="28"/>';
  // Times New Roman 12 pt: its single line is 13.8 pt, which the page's engine would set 13.5.
  const cases = [
    ['single', '', '', 13.8],
    ['multiple', '<w:spacing w:line="276" w:lineRule="auto"/>', '', 15.87],
    ['exact', '<w:spacing w:line="268" w:lineRule="exact"/>', '', 13.4],
    ['least', '<w:spacing w:line="200" w:lineRule="atLeast"/>', '', 13.8],
    // Items set in 14 pt under a 12 pt body: the line of their own text, 16.1 pt.
    ['item', '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:spacing w:after="0"/>', big, 16.1],
  ];
  const pages = await Promise.all(cases.map(([name, ppr, rpr]) => printed('pitch-' + name,
    Array.from({ length: N }, (_, i) => `<w:p><w:pPr>${ppr}<w:rPr>${rpr}</w:rPr></w:pPr>${run('Row' + i, rpr)}</w:p>`).join(''), 24, more)));
  cases.forEach(([name, , , line], c) => {
    const top = (t) => { const w = pages[c].words.find((x) => x.text === t); assert.ok(w, `${name}: "${t}" is printed on the first page`); return w.y; };
    const span = top('Row' + (N - 1)) - top('Row0');
    assert.ok(Math.abs(span - (N - 1) * line) < 1.5, `${name}: ${N} lines of ${line} pt span ${span} pt, not ${((N - 1) * line).toFixed(1)}`);
  });
});

test('printed line numbers stay level with their lines down the page', { skip, timeout: 180000 }, async () => {
  const N = 30;
  const lines = Array.from({ length: N }, (_, i) => run('Row' + i)).join('<w:r><w:br/></w:r>');
  const { words } = await printed('numbered-lines', `<w:p>${lines}</w:p>` + para(run('Last')), 24, { refs: '<w:lnNumType w:countBy="1"/>' });
  for (let i = 0; i < N; i++) {
    const row = words.find((w) => w.text === 'Row' + i);
    const label = words.find((w) => w.text === String(i + 1) && w.x < 72);
    assert.ok(row && label, `line ${i + 1} and its number are printed`);
    assert.ok(Math.abs(row.y - label.y) < 1.5, `number ${i + 1} stands at ${label.y} pt, its line at ${row.y} pt`);
  }
});
