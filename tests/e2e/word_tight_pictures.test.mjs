// Two pictures wrapped tight, each about half the column, anchored to a heading that opens a
// page and to the paragraph after it: Word sets the second at its own offset beside the first,
// at its paragraph's top, and the paragraph's text, with no room between them, starts below.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, until, sleep, shot, FRAME, caretAt, typeText, saveAsWord, docxPart } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Results at the quay'));`;

test('two tight pictures of consecutive paragraphs stand side by side with the text below them', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-tight-'));
  const file = path.join(dir, 'Quay.docx');
  execFileSync('python3', [path.join(here, 'make_tight_pictures_docx.py'), file]);
  const session = await startEditor({}, { args: [file], ready: shown });
  try {
    const { driver } = session;
    // Where the pictures and the first line of the second one's paragraph stand, in the page's px.
    const seen = () => driver.execute(`${FRAME}
      const [one, two] = Array.from(f.querySelectorAll('img[data-wrap=tight]'));
      if (!one || !two) return null;
      // The picture stands in a paragraph of its own before the text it came with.
      let para = two.parentElement;
      while (para && !para.textContent.trim()) para = para.nextElementSibling;
      if (!para) return null;
      const w = d.createTreeWalker(para, 4); let text = w.nextNode();
      while (text && !text.data.trim()) text = w.nextNode();
      if (!text) return null;
      const r = d.createRange(); r.selectNodeContents(text);
      const first = r.getClientRects()[0];
      const box = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, right: b.right, top: b.top, bottom: b.bottom }; };
      const two_ = box(two);
      // The right ends of the lines beside the second picture.
      const ends = Array.from(r.getClientRects()).filter((l) => l.width > 0 && l.top < two_.bottom - 1 && l.bottom > two_.top + 1).map((l) => l.right);
      return { one: box(one), two: two_, para: two.parentElement.getBoundingClientRect().top, line: first ? first.top : null, ends, z: f.getBoundingClientRect().width / f.offsetWidth };`);
    await until(async () => !!(await seen()), 20000, 'the pictures');
    await sleep(1000);
    const s = await seen();
    await driver.execute(`${FRAME} f.querySelector('img[data-wrap=tight]').scrollIntoView({ block: 'start' }); return true;`);
    await shot(driver, 'word-tight-pictures.png');
    const cm8 = (8 / 2.54) * 96 * s.z;
    assert.ok(Math.abs(s.two.left - s.one.left - cm8) < 2, 'the second stands 8 cm right of the first: ' + JSON.stringify(s));
    assert.ok(Math.abs(s.two.top - s.para) < 2, 'the second stands at its paragraph\'s top, beside the first: ' + JSON.stringify(s));
    // No line in the band both stand in: the gap between them is too narrow for text.
    assert.ok(s.line >= Math.min(s.one.bottom, s.two.bottom) - 1, 'the paragraph\'s text starts below the band of both: ' + JSON.stringify(s));
    // Below the first, the lines beside the second keep its distance from the text, 0.3 cm.
    assert.ok(s.ends.length > 0, 'lines beside the second: ' + JSON.stringify(s));
    const cm03 = (0.3 / 2.54) * 96 * s.z;
    for (const end of s.ends) assert.ok(end <= s.two.left - cm03 + 1, 'a line reaches into the second picture\'s distance: ' + JSON.stringify(s));
  } finally {
    await endEditor(session);
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('typing beside the two pictures keeps them side by side, and the saved file holds the text and pictures only', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-tight-'));
  const file = path.join(dir, 'Quay.docx'), target = path.join(dir, 'Saved.docx');
  execFileSync('python3', [path.join(here, 'make_tight_pictures_docx.py'), file]);
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target }, { args: [file], ready: shown });
  try {
    const { driver } = session;
    const tops = () => driver.execute(`${FRAME}
      const [one, two] = Array.from(f.querySelectorAll('img[data-wrap=tight]'));
      return one && two ? [one.getBoundingClientRect().top, two.getBoundingClientRect().top, two.getBoundingClientRect().left - one.getBoundingClientRect().right] : null;`);
    await until(async () => !!(await tops()), 20000, 'the pictures');
    await sleep(1000);
    await caretAt(driver, 'p.s-body', 0);
    await typeText(driver, 'Soundings. ');
    await until(async () => (await driver.execute(`${FRAME} return f.textContent.includes('Soundings. The survey');`)), 5000, 'the typed text');
    await sleep(800);
    const [one, two, gap] = await tops();
    assert.ok(two - one < 40 && Math.abs(gap) < 2, 'still side by side: ' + JSON.stringify([one, two, gap]));
    await saveAsWord(driver, target);
    const xml = docxPart(target, 'word/document.xml');
    assert.ok(xml.includes('Soundings. The survey'), 'the typed text is saved');
    assert.equal((xml.match(/<wp:anchor /g) || []).length, 2, 'the two pictures, nothing more');
    assert.ok(!/float-edge|tavlen-generated/.test(xml), 'none of the layout is saved');
  } finally {
    await endEditor(session);
  }
  fs.rmSync(dir, { recursive: true, force: true });
});
