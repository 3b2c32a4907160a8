// Colours of a Word file come from its theme and its table style as Word draws them: the
// table style's first and last rows and columns, bands and corners under each table's look,
// theme colours with their tints and shades in cells, borders, runs, shaded paragraphs, rules and
// underlines; and Save as Word keeps the style, the look and the theme names, so the file opens
// again the same.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, saveAsWord, docxPart, shot } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  const rules = f && f.contentDocument && f.contentDocument.getElementById('tavlen-table-styles');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)})
    && rules && rules.textContent.includes('Themed'));`;

// What the engine draws for each cell and run, by its text.
const drawn = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const out = {};
  for (const el of d.querySelectorAll('#flow td, #flow th, #flow p > span')) {
    const cs = d.defaultView.getComputedStyle(el.matches('td, th') ? (el.querySelector('span') || el) : el);
    const box = d.defaultView.getComputedStyle(el);
    out[el.textContent.trim()] = { colour: cs.color, fill: box.backgroundColor, bold: Number(cs.fontWeight) >= 600, italic: cs.fontStyle === 'italic',
      top: box.borderTopStyle + ' ' + box.borderTopColor };
  }
  return out;`);

// Each paragraph's shading, as drawn and how far it reaches into its margins; the rules'
// colours; each underline's colour.
const painted = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const out = { paragraphs: {}, rules: [], underlines: {} };
  const px = (s, at) => { const m = (s || '').match(/-?[\\d.]+px/g); return m ? parseFloat(m[at]) : 0; };
  for (const p of d.querySelectorAll('#flow p')) {
    const cs = d.defaultView.getComputedStyle(p);
    const r = p.getBoundingClientRect();
    // Each shadow is the box moved down (or up) by its second length.
    const shifts = cs.boxShadow === 'none' ? [] : cs.boxShadow.split(/,(?![^(]*\\))/).map((s) => px(s, 1));
    out.paragraphs[p.textContent.trim()] = { fill: cs.backgroundColor, top: r.top + Math.min(0, ...shifts), bottom: r.bottom + Math.max(0, ...shifts) };
  }
  for (const hr of d.querySelectorAll('#flow hr')) out.rules.push(d.defaultView.getComputedStyle(hr).borderTopColor);
  for (const u of d.querySelectorAll('#flow u')) out.underlines[u.textContent.trim()] = d.defaultView.getComputedStyle(u).textDecorationColor;
  return out;`);

function checkParagraphs(seen, when) {
  const p = seen.paragraphs;
  for (const [text, fill] of [['Band one.', 'rgb(197, 238, 216)'], ['Band two.', 'rgb(197, 238, 216)'], ['Styled shading.', 'rgb(219, 238, 244)'],
    ['Ruled in accent two.', CLEAR]]) assert.equal(p[text] && p[text].fill, fill, when + ': ' + text + ' ' + JSON.stringify(p[text]));
  // One band: the first paragraph's shading reaches down to the second's.
  assert.ok(p['Band one.'].bottom >= p['Band two.'].top - 0.5, when + ': a gap in the band ' + JSON.stringify(p));
  // The band ends with its last paragraph: the space after it is not shaded.
  assert.ok(p['Band two.'].bottom < p['Styled shading.'].top - 10, when + ': the band runs on ' + JSON.stringify(p));
  assert.deepEqual(seen.rules, ['rgb(148, 55, 52)', 'rgb(148, 55, 52)'], when + ': rules');
  assert.equal(seen.underlines['underlined in accent one'], 'rgb(23, 82, 50)', when + ': themed underline');
  assert.equal(seen.underlines['in red'], 'rgb(192, 80, 77)', when + ': stated underline');
}

const CLEAR = 'rgba(0, 0, 0, 0)';
// [text, what, value]: the theme's accent1 is green (1F6E43), dk2 navy (1F497D).
const WANT = [
  // Table a: header row, total row, both edge columns, row bands.
  ['ah1', 'fill', 'rgb(31, 73, 125)'], ['ah1', 'colour', 'rgb(255, 255, 255)'], ['ah1', 'bold', true],
  ['ah2', 'fill', 'rgb(31, 110, 67)'], ['ah2', 'colour', 'rgb(255, 255, 255)'],
  // The first column's text in accent2 shaded BF, over accent1 at tint 33 (the first band).
  ['ar2c1', 'colour', 'rgb(148, 55, 52)'], ['ar2c1', 'fill', 'rgb(197, 238, 216)'], ['ar2c1', 'bold', true],
  ['ar3c2', 'fill', CLEAR], ['ar3c2', 'top', 'solid rgb(82, 206, 138)'],
  ['ar2c4', 'colour', 'rgb(128, 100, 162)'], ['ar4c3', 'fill', 'rgb(197, 238, 216)'],
  ['ar5c1', 'colour', 'rgb(148, 55, 52)'], ['ar5c1', 'italic', true], ['ar5c2', 'top', 'double rgb(23, 82, 50)'],
  ['ar5c4', 'fill', 'rgb(251, 213, 181)'], ['ar5c4', 'colour', 'rgb(128, 100, 162)'],
  // Table b: no header row, no row bands; column bands of accent5 dotted at 20 percent.
  ['bh1', 'fill', 'rgb(219, 238, 244)'], ['bh1', 'bold', false], ['bh2', 'fill', CLEAR], ['br3c3', 'fill', 'rgb(219, 238, 244)'],
  ['br5c2', 'italic', true],
  // Runs outside the tables.
  ['Accent one shaded,', 'colour', 'rgb(23, 82, 50)'], ['plain red,', 'colour', 'rgb(255, 0, 0)'],
  ['text two on accent three.', 'colour', 'rgb(31, 73, 125)'], ['text two on accent three.', 'fill', 'rgb(215, 227, 188)'],
];

function check(seen, when) {
  for (const [text, what, value] of WANT) assert.deepEqual(seen[text] && seen[text][what], value, when + ': ' + text + ' ' + what + ' ' + JSON.stringify(seen[text]));
}

test('a table style\'s parts and the theme\'s colours are drawn as Word draws them, and come back from Word the same', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-colours-'));
  const file = path.join(dir, 'colours.docx');
  const saved = path.join(dir, 'colours saved.docx');
  execFileSync('python3', [path.join(here, 'word_colours_fixture.py'), file]);
  // The writer's own terms are under test: unedited, the file would go back as it came.
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('br5c4') });
  try {
    const { driver } = session;
    check(await drawn(driver), 'opened');
    checkParagraphs(await painted(driver), 'opened');
    await shot(driver, 'word-colours.png');
    await saveAsWord(driver, saved);
  } finally {
    await endEditor(session);
  }
  // The table names its style and look; the style keeps its theme names beside the worked colours.
  const document = docxPart(saved, 'word/document.xml');
  assert.equal((document.match(/<w:tblStyle w:val="Themed"\/>/g) || []).length, 2);
  assert.match(document, /<w:tblLook w:val="05E0" w:firstRow="1" w:lastRow="1" w:firstColumn="1" w:lastColumn="1" w:noHBand="0" w:noVBand="1"\/>/);
  assert.match(document, /<w:tblLook w:val="0240" w:firstRow="0" w:lastRow="1" w:firstColumn="0" w:lastColumn="0" w:noHBand="1" w:noVBand="0"\/>/);
  const styles = docxPart(saved, 'word/styles.xml');
  assert.match(styles, /<w:color w:val="943734" w:themeColor="accent2" w:themeShade="BF"\/>/);
  assert.match(styles, /w:fill="C5EED8" w:themeFill="accent1" w:themeFillTint="33"/);
  assert.match(docxPart(saved, 'word/theme/theme1.xml'), /<a:srgbClr val="1F6E43"\/>/);
  // Paragraph shading, rules and underlines go as the colours Word works out.
  assert.equal((document.match(/<w:shd w:val="clear" w:color="auto" w:fill="C5EED8"\/>/g) || []).length, 2);
  assert.match(document, /<w:shd w:val="clear" w:color="auto" w:fill="DBEEF4"\/>/);
  // The boxed paragraph's top and bottom go back as its own borders, as the file had them.
  assert.equal((document.match(/<w:pBdr><w:top w:val="single" w:sz="12" w:space="1" w:color="943734"\/><w:bottom w:val="single" w:sz="12" w:space="1" w:color="943734"\/><\/w:pBdr>/g) || []).length, 1);
  assert.match(document, /<w:u w:val="single" w:color="175232"\/>/);
  assert.match(document, /<w:u w:val="single" w:color="C0504D"\/>/);
  session = await startEditor({}, { args: [saved], ready: shown('br5c4') });
  try {
    check(await drawn(session.driver), 'saved and opened again');
    checkParagraphs(await painted(session.driver), 'saved and opened again');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
