// Shapes and text boxes as other writers make them stand on the page at Word's size and place.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, shot, saveAsWord, docxPart, sleep } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

function fixture(kind) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-shapes-'));
  const file = path.join(dir, kind + '.docx');
  execFileSync('python3', [path.join(here, 'word_shapes_fixture.py'), kind, file]);
  return { dir, file };
}

// What a script reads once the page's later layout passes have run: the same twice running.
async function settled(driver, script) {
  let last = await driver.execute(script);
  for (let i = 0; i < 20; i++) {
    await sleep(300);
    const now = await driver.execute(script);
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

// Boxes in CSS pixels from the first page's corner, at the page's scale.
const onPage = `const d = document.getElementById('doc-frame').contentDocument;
  const page = d.querySelector('.tavlen-page').getBoundingClientRect();
  const flow = d.getElementById('flow');
  const scale = flow.getBoundingClientRect().width / flow.offsetWidth;
  const box = (el) => { const r = el.getBoundingClientRect();
    return { left: (r.left - page.left) / scale, top: (r.top - page.top) / scale, width: r.width / scale, height: r.height / scale }; };`;

test('a cover\'s shapes placed and sized in percentages of the page and margins stand so, and no blank page follows', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('pct_cover');
  const session = await startEditor({}, { args: [file], ready: shown('Introduction') });
  try {
    const { driver } = session;
    const seen = await settled(driver, `${onPage}
      const title = Array.from(d.querySelectorAll('#flow .s-textbox')).find((b) => b.textContent.includes('Harbour Guide'));
      const lines = new Set(Array.from(title.querySelector('span').getClientRects()).map((r) => Math.round(r.top)));
      return { panel: box(d.querySelector('#flow .s-shape')), title: box(title), titleLines: lines.size,
        pages: d.querySelectorAll('.tavlen-page').length, status: document.querySelector('#status-page, .status-page') ? document.querySelector('#status-page, .status-page').textContent : '' };`);
    // A4: 793.7 by 1122.5 px, margins of an inch (96 px), a column of 601.7 px.
    const near = (a, b, what) => assert.ok(Math.abs(a - b) < 2, what + ' ' + JSON.stringify(seen));
    near(seen.panel.width, 793.7, 'the panel the page\'s width');
    near(seen.panel.height, 449, 'the panel two fifths of its height');
    near(seen.panel.left, 0, 'the panel at the page\'s left');
    near(seen.title.left, 96 + 60.2, 'the title a tenth into the margins');
    near(seen.title.top, 224.5, 'the title a fifth down the page');
    near(seen.title.width, 481.4, 'the title 80% of the margins wide');
    assert.equal(seen.titleLines, 1, 'the title on one line ' + JSON.stringify(seen));
    assert.equal(seen.pages, 2, 'the cover and the text, no blank page between ' + JSON.stringify(seen));
    await shot(driver, 'word-shapes-cover-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a figure\'s caption in a text box that grows to fit stands under its picture at the caption\'s own size, the text below it; a picture as wide as the column leaves no room beside it', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('captions');
  const session = await startEditor({}, { args: [file], ready: shown('The end of the figures') });
  try {
    const { driver } = session;
    const seen = await settled(driver, `${onPage}
      const word = (w) => { const t = d.createTreeWalker(flow, 4); let n; while ((n = t.nextNode())) if (n.data.includes(w)) break;
        const r = d.createRange(); const i = n.data.indexOf(w); r.setStart(n, i); r.setEnd(n, i + w.length); return box(r); };
      const pictures = Array.from(d.querySelectorAll('#flow img')).map(box);
      const captions = Array.from(d.querySelectorAll('#flow .s-textbox p')).map((p) => ({ size: getComputedStyle(p).fontSize, style: getComputedStyle(p).fontStyle, ...box(p) }));
      return { pictures, captions, first: word('First text'), second: word('Second text'), third: word('Third text') };`);
    const what = JSON.stringify(seen);
    // Rows: the caption, its picture, the text that follows them.
    [[0, 0, 'first'], [1, 1, 'second']].forEach(([c, p, text]) => {
      const cap = seen.captions[c], pic = seen.pictures[p];
      // The caption style's 9 pt italics, not the body's 11 pt.
      assert.equal(cap.size, '12px', what);
      assert.equal(cap.style, 'italic', what);
      // 1476000 EMU below the paragraph's top: under the picture of 1440000 EMU.
      assert.ok(cap.top >= pic.top + pic.height - 1 && cap.top < pic.top + pic.height + 10, what);
      // The text after them below the caption, not under it.
      assert.ok(seen[text].top >= cap.top + cap.height - 1, text + ' ' + what);
    });
    // The column-wide picture: the paragraph's first words below it, none beside it.
    const wide = seen.pictures[2];
    assert.ok(seen.third.top >= wide.top + wide.height - 4, what);
    await shot(driver, 'word-shapes-captions-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a list level\'s own size for its number draws the number so, beside text of another size, and goes back to Word', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('level_sizes');
  const saved = path.join(dir, 'level sizes saved.docx');
  // The writer is what is tried here: an unedited file would go back as it came.
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('Anchoring') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return Array.from(d.querySelectorAll('#flow li:not([data-tavlen-wrap])')).map((li) => {
        const own = Array.from(li.childNodes).filter((n) => n.nodeType === 1 && n.tagName === 'SPAN').map((n) => n.textContent).join('');
        return [own, getComputedStyle(li, '::before').fontSize, getComputedStyle(li.querySelector('span')).fontSize]; });`);
    // Rows: the item, its number's size (the level's 8 pt, 14 pt, none: the text's 11 pt), its text's 11 pt.
    assert.deepEqual(seen, [['Mooring', '10.666667px', '14.666667px'], ['Ropes', '18.666666px', '14.666667px'],
      ['Knots', '14.666667px', '14.666667px'], ['Anchoring', '10.666667px', '14.666667px']]);
    await shot(driver, 'word-shapes-level-sizes-ours.png');
    await saveAsWord(driver, saved);
    const numbering = docxPart(saved, 'word/numbering.xml');
    for (const size of ['16', '28']) assert.ok(numbering.includes(`<w:sz w:val="${size}"/>`), size + ' ' + numbering);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('screenshots side by side stand each at its own offset, none over another or below the others, and no text in a gap too narrow for it', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('side_by_side');
  const session = await startEditor({}, { args: [file], ready: shown('After the screenshots') });
  try {
    const { driver } = session;
    const seen = await settled(driver, `${onPage}
      const col = box(flow).left + parseFloat(getComputedStyle(flow).paddingLeft);
      const shots = Array.from(d.querySelectorAll('#flow .s-shape')).map((s) => { const b = box(s); const i = box(s.querySelector('img')); return { ...b, left: b.left - col, imgTop: i.top }; });
      const words = (start) => { const p = Array.from(d.querySelectorAll('#flow p')).find((e) => e.textContent.startsWith(start));
        const r = d.createRange(); const t = d.createTreeWalker(p, 4); let n; const out = [];
        while ((n = t.nextNode())) for (const m of n.data.matchAll(/\\S+/g)) { r.setStart(n, m.index); r.setEnd(n, m.index + m[0].length); const b = box(r); if (b.width > 0) out.push({ ...b, left: b.left - col }); }
        return out; };
      const labels = Array.from(d.querySelectorAll('#flow .s-textbox')).map((s) => ({ ...box(s), left: box(s).left - col, fill: getComputedStyle(s).backgroundColor }));
      return { shots, labels, under: words('Text under the screenshots')[0], wide: words('Text under the wide') };`);
    const what = JSON.stringify(seen);
    // Rows: where each stands from the column's left (px) and its top: the first paragraph's
    // three on one line at 0, 2.1 and 4.2 inches, the second's two at 0 and 3.2 inches.
    const rows = [[0, 0], [1, 201.6], [2, 403.2], [3, 0], [4, 307.2]];
    for (const [i, left] of rows) {
      assert.ok(Math.abs(seen.shots[i].left - left) < 1.5, i + ' ' + what);
      // The drawing fills its box, not set lower than it.
      assert.ok(Math.abs(seen.shots[i].imgTop - seen.shots[i].top) < 0.5, i + ' ' + what);
    }
    for (const [a, b] of [[0, 1], [1, 2], [3, 4]]) {
      assert.ok(Math.abs(seen.shots[a].top - seen.shots[b].top) < 0.5, 'side by side ' + what);
      assert.ok(seen.shots[a].left + seen.shots[a].width <= seen.shots[b].left + 0.5, 'no overlap ' + what);
    }
    // The text below the screenshots, none of it in the half centimetre between the wide ones
    // (a word's box reaches a little above its line).
    assert.ok(seen.under.top >= seen.shots[0].top + seen.shots[0].height - 4, what);
    const gapLeft = seen.shots[3].left + seen.shots[3].width, gapRight = seen.shots[4].left;
    const below = seen.shots[3].top + seen.shots[3].height - 4;
    for (const w of seen.wide) assert.ok(w.top >= below || w.left + w.width <= gapLeft || w.left >= gapRight, JSON.stringify(w) + what);
    assert.ok(seen.wide[0].top >= below, what);
    // The labels each at its offset, 0 and 3.5 inches, filled as the file says.
    assert.deepEqual(seen.labels.map((l) => [Math.round(l.left), l.fill]), [[0, 'rgb(46, 116, 181)'], [336, 'rgb(31, 56, 100)']], what);
    await shot(driver, 'word-shapes-side-by-side-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a fixed text box as LibreOffice writes it stands at its size with its fill and outline, its words on one line', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('lo_box');
  const session = await startEditor({}, { args: [file], ready: shown('Below the buoy') });
  try {
    const { driver } = session;
    const seen = await settled(driver, `${onPage}
      const b = d.querySelector('#flow .s-textbox');
      const cs = getComputedStyle(b);
      const lines = new Set(Array.from(b.querySelector('p').getClientRects()).map((r) => Math.round(r.top)));
      const below = Array.from(d.querySelectorAll('#flow p')).find((p) => p.textContent.startsWith('Below'));
      return { box: box(b), fill: cs.backgroundColor, outline: cs.outlineColor + ' ' + cs.outlineStyle, lines: lines.size, below: box(below).top };`);
    const what = JSON.stringify(seen);
    // 1435100 by 533400 EMU: 150.7 by 56 px, 192 px into the column; yellow, a brown line.
    assert.ok(Math.abs(seen.box.width - 150.7) < 1.5 && Math.abs(seen.box.height - 56) < 1.5, what);
    assert.ok(Math.abs(seen.box.left - 96 - 192) < 1.5, what);
    assert.equal(seen.fill, 'rgb(255, 255, 0)');
    assert.equal(seen.outline, 'rgb(153, 102, 51) solid');
    assert.equal(seen.lines, 1, what);
    // Text above and below it: the next paragraph under the box.
    assert.ok(seen.below >= seen.box.top + seen.box.height - 1, what);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
