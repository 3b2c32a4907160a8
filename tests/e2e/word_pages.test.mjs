// Pages and lines as Word sets them, on small Word files of word_pages_fixture.py printed
// through the real binary: where list numbers and their text stand, right-to-left
// paragraphs and lists, paragraphs in a section of two columns, a heading over three.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, convertJob, pageWords, openThroughDialog, endEditor, press, typeText, sleep, until, caretAt, FRAME } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The fixture of that kind printed to PDF: each page's words, or with `asLines` each page's
// lines ({ y, left, right, text }) from poppler's word boxes.
async function printed(kind, asLines) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-pages-'));
  try {
    const file = path.join(dir, kind + '.docx');
    execFileSync('python3', [path.join(here, 'word_pages_fixture.py'), kind, file]);
    const pdf = path.join(dir, kind + '.pdf');
    await convertJob(file, pdf);
    return asLines ? pageLines(pdf) : pageWords(pdf);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function pageLines(pdf) {
  const xml = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  return xml.split('<page ').slice(1).map((page) => {
    const lines = [];
    for (const m of page.matchAll(/<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)<\/word>/g)) {
      const [x, y, right, text] = [Number(m[1]), Number(m[2]), Number(m[3]), m[4]];
      let line = lines.find((l) => Math.abs(l.y - y) < 2);
      if (!line) lines.push((line = { y, left: x, right, text: '' }));
      line.left = Math.min(line.left, x);
      line.right = Math.max(line.right, right);
      line.text += (line.text ? ' ' : '') + text;
    }
    return lines.sort((a, b) => a.y - b.y);
  });
}

// The first word on the page whose text is `text`, after the word `after` when given.
function word(words, text, after) {
  const from = after ? words.findIndex((w) => w.text === after) : 0;
  return words.slice(Math.max(0, from)).find((w) => w.text === text);
}

test('a list level\'s text stands at the level\'s own indent and its number hangs before it', { skip: missing, timeout: 180000 }, async () => {
  const [page] = await printed('lists');
  // The margin is an inch (72 pt). Each row: the number and its first word, where Word puts
  // them (the level's left indent less its hanging indent, and the left indent), and why.
  const rows = [
    ['1.', 'First', 90, 108, 'level 0 of 720/360 twips'],
    ['a)', 'A', 126, 144, 'level 1 of 1440/360'],
    ['i.', 'Deeper', 171, 180, 'level 2 of 2160/180'],
    ['\u2022', 'A', 90, 108, 'a bullet of 720/360'],
    ['o', 'A', 126, 144, 'a deeper bullet of 1440/360'],
    ['4.', 'An', 99, 126, 'an item\'s own indent of 1080/540'],
  ];
  let after;
  for (const [mark, text, markX, textX, why] of rows) {
    const m = word(page, mark, after);
    assert.ok(m, mark + ' is printed');
    const t = page.slice(page.indexOf(m)).find((w) => w.text === text);
    assert.ok(Math.abs(m.x - markX) <= 1, `${why}: the number at ${m.x}, Word's at ${markX}`);
    assert.ok(Math.abs(t.x - textX) <= 1, `${why}: the text at ${t.x}, Word's at ${textX}`);
    after = mark;
  }
  // A wrapped line of an item stands under its text, not under its number.
  const first = word(page, 'First');
  const next = page.find((w) => w.y > first.y + 5);
  assert.ok(Math.abs(next.x - 108) <= 1, 'the second line of the first item at ' + next.x);
});

test('a right-to-left paragraph starts at the right margin, and its list\'s numbers hang at the right', { skip: missing, timeout: 180000 }, async () => {
  const [lines] = await printed('bidi', true);
  // Letter paper with inch margins: the text column runs from 72 to 540 pt.
  const near = (a, b) => Math.abs(a - b) <= 1.5;
  assert.ok(near(lines[0].left, 72), 'the left-to-right paragraph at the left: ' + JSON.stringify(lines[0]));
  const rtl = lines.slice(1);
  // Every right-to-left line ends at the right margin, but the indented paragraph's and the
  // list items' (36 pt in), and the centred title's.
  const title = rtl.find((l) => l.right - l.left < 60);
  assert.ok(title && near((title.left + title.right) / 2, 306), 'the title centred: ' + JSON.stringify(title));
  const short = rtl.filter((l) => l !== title && l.right - l.left < 250);
  assert.ok(short.length >= 5, JSON.stringify(rtl));
  // A paragraph's last line is short: it stands at the paragraph's start, the right, whether
  // the paragraph names no alignment or Word's left (its start in a right-to-left paragraph).
  for (const l of short.slice(0, 3)) assert.ok(near(l.right, 540), 'a last line at the right margin: ' + JSON.stringify(l));
  // The list items: the number's right edge at the hanging position (540 - 18), the text's
  // lines ending at the level's indent (540 - 36).
  const items = rtl.slice(-4);
  for (const [k, l] of items.entries()) {
    assert.ok(near(l.right, k % 2 === 0 ? 522 : 504), `list line ${k} ends at ${l.right}: ` + JSON.stringify(items));
  }
});

test('paragraphs in a section of two columns keep their style\'s spacing, and the columns end level', { skip: missing, timeout: 180000 }, async () => {
  const [words] = await printed('columns');
  // The first section: from the title down to the one-column paragraph between the sections.
  const between = words.find((w) => w.text === 'Between');
  const column = (left) => [...new Set(words.filter((w) => w.y < between.y - 1 && (left ? w.x < 300 : w.x > 300)).map((w) => Math.round(w.y * 10) / 10))].sort((a, b) => a - b);
  const [lefts, rights] = [column(true), column(false)];
  assert.ok(lefts.length > 5 && rights.length > 5, 'text in both columns: ' + JSON.stringify([lefts, rights]));
  // The file spaces nothing before or after a paragraph: each column's lines one line apart,
  // paragraph after paragraph.
  for (const tops of [lefts, rights]) {
    const steps = tops.slice(1).map((y, k) => y - tops[k]);
    assert.ok(steps.every((d) => Math.abs(d - steps[0]) <= 0.6), 'one line apart: ' + JSON.stringify(steps));
  }
  // Balanced: the columns start together and end within a line of each other.
  assert.ok(Math.abs(lefts[0] - rights[0]) <= 0.6 && Math.abs(lefts.length - rights.length) <= 1, JSON.stringify([lefts, rights]));
});

test('a column break begins the next column, beside the text before it, and the next page after the last column; a page break in columns begins the next page', { skip: missing, timeout: 240000 }, async () => {
  const balanced = (await printed('columns')).find((page) => word(page, 'Left'));
  const pages = await printed('filled');
  const at = (words, text) => { const w = word(words, text); assert.ok(w, text + ' is printed'); return w; };
  // Each row: the page, the first word of a paragraph after a break, the word before the break
  // it should stand level with in the column to the left, and why.
  const rows = [
    [balanced, 'Right', 'Left', 'a break after the first paragraph of a balanced section'],
    [pages[1], 'Second', 'First', 'a break in the first column of the last section'],
  ];
  for (const [words, text, beside, why] of rows) {
    const [w, b] = [at(words, text), at(words, beside)];
    assert.ok(w.x > 300 && b.x < 300 && Math.abs(w.y - b.y) <= 0.6, `${why}: ${JSON.stringify([b, w])}`);
  }
  // The break in the last column sends the text to the next page's first column, at its top,
  // and so does a page break inside the columns.
  assert.equal(pages.length, 4, 'pages: ' + JSON.stringify(pages.map((p) => p.map((w) => w.text).join(' '))));
  for (const [page, text] of [[2, 'Third,'], [3, 'Fifth,']]) {
    const w = at(pages[page], text);
    assert.ok(w.x < 100 && w.y < 90, JSON.stringify(w));
  }
  assert.ok(at(pages[2], 'Fourth,').x < 100, 'the text before the page break stays in its column');
});

test('columns before a section on a new page are filled down the page, not balanced', { skip: missing, timeout: 180000 }, async () => {
  const [first] = await printed('filled');
  const title = word(first, 'Title');
  const inColumns = first.filter((w) => w.y > title.y + 5);
  assert.ok(inColumns.length > 60, 'the section\'s words are printed: ' + inColumns.length);
  // Less than a column of text: Word leaves the second column empty.
  const right = inColumns.filter((w) => w.x > 300);
  assert.deepEqual(right.map((w) => w.text), [], 'words in the second column');
});

test('a heading that opens a section in columns keeps its style\'s space before', { skip: missing, timeout: 180000 }, async () => {
  const [words] = await printed('headed');
  // The margin is an inch (72 pt) and the style spaces 24 pt before the heading, as Word sets it.
  const title = word(words, 'Columns');
  assert.ok(title && title.y > 92 && title.y < 104, 'heading top at ' + (title && title.y));
  // Its column's text follows it below, not beside it.
  const next = word(words, 'The');
  assert.ok(next.y > title.y + 10 && next.x < title.x + 1, JSON.stringify([title, next]));
});

test('East Asian text stands a quarter of its size from Latin letters and digits, unless the paragraph or its style turns it off', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-pages-'));
  let xml;
  try {
    const file = path.join(dir, 'autospace.docx');
    execFileSync('python3', [path.join(here, 'word_pages_fixture.py'), 'autospace', file]);
    await convertJob(file, path.join(dir, 'autospace.pdf'));
    xml = execFileSync('pdftotext', ['-bbox', path.join(dir, 'autospace.pdf'), '-'], { encoding: 'utf8' });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const words = Array.from(xml.matchAll(/<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)<\/word>/g))
    .map((m) => ({ x: Number(m[1]), y: Number(m[2]), right: Number(m[3]), text: m[4] }));
  // The k-th paragraph's word that is or begins with `text` (the three print the same line).
  const nth = (text, k) => words.filter((w) => w.text.startsWith(text)).sort((a, b) => a.y - b.y)[k];
  const gap = (before, after, k) => {
    const a = nth(before, k), b = nth(after, k);
    assert.ok(a && b, `${before} and ${after} in paragraph ${k}: ` + JSON.stringify(words));
    return b.x - a.right;
  };
  // The 12 pt line's gaps before the letters and before the digits, in points, and why.
  const rows = [
    [3, 3, 'both, Word\'s defaults'],
    [0, 3, 'the paragraph turns the letters\' gap off'],
    [0, 0, 'its style turns both off'],
  ];
  for (const [k, [letters, digits, why]] of rows.entries()) {
    const [l, d] = [gap('事業再生', 'ADR', k), gap('申請、創業は', '1929', k)];
    assert.ok(Math.abs(l - letters) <= 0.8 && Math.abs(d - digits) <= 0.8, `${why}: gaps of ${l} and ${d} pt`);
  }
});

test('the gaps beside Latin text are no characters: typing puts them in, Backspace and Delete take the text beside them, undo brings the text back', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-pages-'));
  const file = path.join(dir, 'autospace.docx');
  execFileSync('python3', [path.join(here, 'word_pages_fixture.py'), 'autospace', file]);
  const GAP = '[data-tavlen-generated="autospace"]';
  const session = await openThroughDialog(file, `const d = document.getElementById('doc-frame').contentDocument; return !!d && !!d.querySelector('#flow p ${GAP}');`, 60000);
  const { driver } = session;
  // The first paragraph with each gap as "|".
  const seen = () => driver.execute(`${FRAME} const p = f.querySelector('p').cloneNode(true);
    for (const g of p.querySelectorAll('${GAP}')) g.replaceWith('|'); return p.textContent;`);
  const settled = (want, what) => until(async () => (await seen()) === want, 8000, what).catch(async (e) => { throw new Error(e.message + ': ' + await seen()); });
  const caretBeside = (side) => driver.execute(`${FRAME} const g = f.querySelector('p ${GAP}'); const t = arguments[0] === 'after' ? g.nextSibling : g.previousSibling;
    d.getSelection().collapse(t, arguments[0] === 'after' ? 0 : t.data.length); document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`, [side]);
  try {
    await settled('事業再生|ADR|申請、創業は|1929|年で', 'the gaps on opening');
    // Typed at the end, a letter after kana gets its gap and the caret stays after what was typed.
    await caretAt(driver, 'p', -1);
    await typeText(driver, 'Ab');
    await sleep(1500);
    await typeText(driver, 'c');
    await settled('事業再生|ADR|申請、創業は|1929|年で|Abc', 'typed at the end');
    // Backspace right after a gap takes the character before it; Delete right before one, the
    // character after it.
    await caretBeside('after');
    await press(driver, 'Backspace');
    await settled('事業再|ADR|申請、創業は|1929|年で|Abc', 'Backspace after a gap');
    await caretBeside('before');
    await press(driver, 'Delete');
    await settled('事業再|DR|申請、創業は|1929|年で|Abc', 'Delete before a gap');
    // With no East Asian character left beside it, a gap goes.
    await caretAt(driver, 'p', 0, ['p', 3]);
    await typeText(driver, 'x');
    await settled('xDR|申請、創業は|1929|年で|Abc', 'the kanji before the letters replaced by a letter');
    for (let i = 0; i < 6; i++) { await press(driver, 'Control+z'); await sleep(300); }
    await settled('事業再生|ADR|申請、創業は|1929|年で', 'undone');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
