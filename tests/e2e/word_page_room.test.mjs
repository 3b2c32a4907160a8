// How much of the page a Word file's body gets and how its lines stand, printed by the real
// binary and read back from poppler's word boxes: the room a header and a footer take, and a
// contents field as Word saved it. The files come from word_page_room_fixture.py.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, convertJob, pageWords, docxPart } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const skip = missing || (fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-page-room-'));
if (!skip) execFileSync('python3', [path.join(here, 'word_page_room_fixture.py'), dir]);

// The printed pages of fixture `name`, each a list of words with their top and left, in points.
async function printed(name) {
  const pdf = path.join(dir, name + '.pdf');
  await convertJob(path.join(dir, name + '.docx'), pdf);
  return pageWords(pdf);
}
const top = (words, text) => {
  const w = words.find((x) => x.text === text);
  assert.ok(w, `"${text}" is printed: ${words.map((x) => x.text).join(' ')}`);
  return w.y;
};

test('a header\'s room: a break ending its paragraph makes a line, its last paragraph keeps its space after, a picture on double lines takes twice its height', { skip, timeout: 300000 }, async () => {
  // Times New Roman 12 pt lines (13.5 to 13.8 pt printed), the header a quarter inch from the edge.
  const [brk, pic, table, logo] = await Promise.all(['header-break', 'header-picture', 'header-table', 'header-table-logo'].map(printed));
  const b = brk[0];
  const line = top(b, 'Body1') - top(b, 'Body0');
  assert.ok(Math.abs(top(b, 'HeadTwo') - top(b, 'HeadOne') - 2 * line) < 1, `the line after "HeadOne<br/>" is ${top(b, 'HeadTwo') - top(b, 'HeadOne')} pt below it, not two lines`);
  // Three lines and 24 pt after them from 18 pt down; past the half-inch margin.
  const want = 18 + 3 * line + 24;
  assert.ok(Math.abs(top(b, 'Body0') - want) < 2, `the body begins at ${top(b, 'Body0')} pt, under a header ending at ${want} pt`);
  // A 48 pt picture on lines of 2: a header 96 pt tall.
  assert.ok(Math.abs(top(pic[0], 'Body0') - (18 + 96)) < 2, `the body begins at ${top(pic[0], 'Body0')} pt under a picture on double lines`);
  // A header of a one-row table: the cells side by side, the body at the margin under a row of one line.
  const t = table[0];
  assert.ok(Math.abs(top(t, 'CellA') - top(t, 'CellC')) < 0.5, 'the cells stand on one line');
  assert.ok(Math.abs(top(t, 'Body0') - 36) < 1.5, `the body begins at ${top(t, 'Body0')} pt, not at the half-inch margin`);
  // A logo in a cell stands beside the text of the other: the row is the logo's height, then the paragraph after the table.
  const l = logo[0];
  assert.ok(top(l, 'Company') < 18 + 48, `the text beside the logo begins at ${top(l, 'Company')} pt`);
  assert.ok(Math.abs(top(l, 'Body0') - (18 + 48 + line)) < 2.5, `the body begins at ${top(l, 'Body0')} pt under a logo's row and a line`);
  // The saved file keeps the header's one break.
  const own = path.join(dir, 'header-break.qtvn'), back = path.join(dir, 'header-break-back.docx');
  await convertJob(path.join(dir, 'header-break.docx'), own);
  await convertJob(own, back);
  const header = docxPart(back, 'word/header1.xml');
  assert.equal((header.match(/<w:br\/>/g) || []).length, 1, header);
});

test('a footer\'s room: the body ends at the bottom margin, the footer\'s tabbed line stays one line', { skip, timeout: 300000 }, async () => {
  const pages = await printed('footer-room');
  const first = pages[0];
  const body = first.filter((w) => /^Body/.test(w.text));
  const last = Math.max(...body.map((w) => w.y));
  const line = top(first, 'Body1') - top(first, 'Body0');
  // A 169 pt bottom margin: the body keeps to it, and gets all of it (Word's lines are 13.8 pt).
  assert.ok(last + line <= 792 - 169 + 1, `the first page's last line stands at ${last} pt`);
  assert.equal(body.length, Math.floor((792 - 169 - 72) / 13.8), `${body.length} lines on the first page`);
  for (const [w, on] of [['Centre', 'Left'], ['Right', 'Left'], ['PageOne', 'Tavlen'], ['Street', 'Tavlen']]) {
    assert.ok(Math.abs(top(first, w) - top(first, on)) < 0.5, `"${w}" stays on the footer's line of "${on}"`);
  }
});

test('a Word contents field shows the lines Word saved, and on a line grid each takes a pitch', { skip, timeout: 300000 }, async () => {
  const [[words], [grid]] = await Promise.all(['contents', 'contents-grid'].map(printed));
  const before = words.filter((w) => w.y < top(words, 'ChapterOne'));
  assert.deepEqual(before.filter((w) => /^[A-Z]/.test(w.text)).map((w) => w.text), ['SavedOne', 'SavedTwo', 'SavedThree']);
  assert.deepEqual(before.filter((w) => /^\d$/.test(w.text)).map((w) => w.text), ['1', '1', '2']);
  // 15.6 pt pitches, which the page's engine sets a whole pixel high: 20.8 px is 20, 15 pt.
  for (const [a, b] of [['SavedOne', 'SavedTwo'], ['SavedTwo', 'SavedThree'], ['ChapterOne', 'SectionOne']]) {
    const pitch = top(grid, b) - top(grid, a);
    assert.ok(pitch > 14.5 && pitch < 15.9, `"${b}" stands ${pitch} pt below "${a}" on a 15.6 pt grid`);
  }
});
