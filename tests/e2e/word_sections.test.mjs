// A Word file of three sections opens with each section's page size, orientation and
// header, its headings numbered by the editor (not typed into their text), renumbers when a
// heading changes level, and saves back as Word with the same sections and numbers.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, until, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

// Each page's size and header line, the headings' own text and the numbers the outline draws.
const pages = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  const list = Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page')).map((p) => {
    const r = p.getBoundingClientRect(); const head = p.querySelector('.pg-head'); const foot = p.querySelector('.pg-foot');
    return { w: Math.round(r.width), h: Math.round(r.height), head: head ? head.textContent.trim() : '', foot: foot ? foot.textContent.trim() : '' };
  });
  const headings = Array.from(flow.querySelectorAll('.s-h1, .s-h2')).map((h) => h.textContent.trim());
  const numbers = window.Outline ? window.Outline.scan(flow).filter((i) => /^h[1-6]$/.test(i.level)).map((i) => (i.number + ' ' + i.text).trim()) : [];
  return { list, headings, numbers };`);

function checkSections(seen, label) {
  const { list } = seen;
  assert.ok(list.length >= 3, label + ': pages ' + JSON.stringify(list));
  const upright = list.filter((p) => p.h > p.w);
  const across = list.filter((p) => p.w > p.h);
  assert.ok(across.length >= 1, label + ': a landscape page: ' + JSON.stringify(list));
  assert.equal(list[0].head, 'Title page header', label + ': the title page shows its own header');
  // Even pages show the even header, which these sections leave empty.
  const firstAcross = list.findIndex((p) => p.w > p.h);
  assert.ok(list.slice(1, firstAcross).every((p) => p.h > p.w && ['Portrait header', ''].includes(p.head)), label + ': ' + JSON.stringify(list));
  assert.ok(list.slice(firstAcross).every((p) => ['Landscape header', ''].includes(p.head)), label + ': ' + JSON.stringify(list));
  assert.ok(list.slice(firstAcross).some((p) => p.head === 'Landscape header'), label + ': ' + JSON.stringify(list));
  // A4 is 210 by 297 mm, Letter 215.9 by 279.4 mm: the last page is Letter, upright.
  const a4 = upright[0];
  const letter = list[list.length - 1];
  assert.ok(letter.h > letter.w && letter.w > a4.w && letter.h < a4.h, label + ': letter after A4: ' + JSON.stringify([a4, letter]));
  assert.ok(list.some((p) => /^Even page \d+$/.test(p.foot)), label + ': the even-page footer with its number: ' + JSON.stringify(list.map((p) => p.foot)));
}

test('a Word file of three sections keeps its pages, headers and heading numbers through a save', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-sections-'));
  const original = path.join(dir, 'Sections.docx');
  const saved = path.join(dir, 'Sections saved.docx');
  execFileSync('python3', [path.join(here, 'word_sections_fixture.py'), original]);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown('Introduction') });
  try {
    const { driver } = session;
    await until(async () => (await pages(driver)).list.length >= 3, 20000, 'the pages of three sections');
    const seen = await pages(driver);
    checkSections(seen, 'opened');
    // The numbers are the editor's: not in the headings' text, drawn from the levels.
    assert.deepEqual(seen.headings, ['Introduction', 'Scope', 'Method']);
    assert.deepEqual(seen.numbers, ['1 Introduction', '1.1 Scope', '2 Method']);
    if (process.env.TAVLEN_SHOT_DIR) fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, 'word-sections.png'), Buffer.from(await driver.screenshot(), 'base64'));

    // Scope made a first-level heading: the numbers follow.
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const h = d.querySelector('#flow .s-h2'); const t = h.lastChild;
      const r = d.createRange(); r.setStart(t, t.textContent.length); r.collapse(true);
      const sel = d.getSelection(); sel.removeAllRanges(); sel.addRange(r); d.getElementById('flow').focus(); return true;`);
    await press(driver, 'Control+1');
    await until(async () => (await pages(driver)).numbers.join('|') === '1 Introduction|2 Scope|3 Method', 10000,
      'renumbered headings: ' + JSON.stringify((await pages(driver)).numbers));
    await saveAsWord(driver, saved);
  } finally {
    await endEditor(session);
  }

  session = await startEditor({}, { args: [saved], ready: shown('Introduction') });
  try {
    const { driver } = session;
    await until(async () => (await pages(driver)).list.length >= 3, 20000, 'the pages of the saved file');
    const again = await pages(driver);
    checkSections(again, 'saved');
    assert.deepEqual(again.headings, ['Introduction', 'Scope', 'Method']);
    assert.deepEqual(again.numbers, ['1 Introduction', '2 Scope', '3 Method']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
