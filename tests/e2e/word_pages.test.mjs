// Pages and lines as Word sets them, on small Word files of word_pages_fixture.py printed
// through the real binary: where list numbers and their text stand.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, convertJob, pageWords } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The fixture of that kind printed to PDF: each page's words.
async function printed(kind) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-pages-'));
  try {
    const file = path.join(dir, kind + '.docx');
    execFileSync('python3', [path.join(here, 'word_pages_fixture.py'), kind, file]);
    await convertJob(file, path.join(dir, kind + '.pdf'));
    return pageWords(path.join(dir, kind + '.pdf'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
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
