// What a Word page shows looks as Word shows it: heading numbers in Word's written formats,
// drawn on the page and in the outline, and kept through Save as Word.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, until, saveAsWord, docxPart, shot } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

function fixture(kind) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-look-'));
  const file = path.join(dir, kind + '.docx');
  execFileSync('python3', [path.join(here, 'word_look_fixture.py'), kind, file]);
  return { dir, file };
}

test('headings numbered in written formats show those numbers on the page, in the outline and back in Word', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('headings');
  const saved = path.join(dir, 'headings saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('Lakes') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`return document.querySelectorAll('#outline-list .outline-item').length >= 10;`), 10000, 'the outline');
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const styles = [];
      for (const sheet of d.styleSheets) { try { for (const r of sheet.cssRules) if (r.type === 11) styles.push(r.name); } catch (e) { /* another origin */ } }
      const h2 = d.querySelector('#flow .s-h2');
      return { styles, before: getComputedStyle(h2, '::before').content, text: h2.textContent,
        outline: Array.from(document.querySelectorAll('#outline-list .outline-item')).slice(0, 9).map((b) => b.textContent) };`);
    // The page's own counter styles are read by the engine, and the headings count in them.
    for (const name of ['tvn-cardinalText', 'tvn-ordinal', 'tvn-ordinalText']) assert.ok(seen.styles.includes(name), JSON.stringify(seen.styles));
    assert.match(seen.before, /tvn-ordinal/);
    assert.equal(seen.text, 'Northern lakes');
    assert.deepEqual(seen.outline, ['Chapter One Lakes', '1st part of One Northern lakes', 'First section Survey 1', 'Second section Survey 2',
      'I. Samples', 'II. Results', '2nd part of One Southern lakes', 'First section Survey 1', 'Second section Survey 2']);
    await shot(driver, 'word-look-heading-numbers-ours.png');
    await saveAsWord(driver, saved);
    const numbering = docxPart(saved, 'word/numbering.xml');
    for (const fmt of ['cardinalText', 'ordinal', 'ordinalText', 'upperRoman']) assert.ok(numbering.includes(`<w:numFmt w:val="${fmt}"/>`), fmt);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a nested level of its own definition stands nested, each level numbered as its level text says, and goes back so', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('lists');
  const saved = path.join(dir, 'lists saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('Northern basin') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const depth = (li) => { let n = 0; for (let e = li.parentElement; e && e.id !== 'flow'; e = e.parentElement) if (e.tagName === 'LI') n++; return n; };
      return Array.from(d.querySelectorAll('#flow li')).map((li) => {
        const own = Array.from(li.childNodes).filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
        return [own, depth(li), getComputedStyle(li, '::before').content, Math.round(li.getBoundingClientRect().left)];
      });`);
    const texts = seen.map((s) => s[0] + '@' + s[1]);
    assert.deepEqual(texts, ['Lakes@0', 'Northern basin@1', 'Southern basin@1', 'Rivers@0', 'Boats@0', 'Sail@1', 'Oar@1', 'Ships@0']);
    // One list, its nested items further in; the second list's levels draw "1)" and "(a)".
    assert.ok(seen[1][3] > seen[0][3], JSON.stringify(seen));
    assert.match(seen[4][2], /counter\(tvl0(, decimal)?\) "\)"/);
    assert.match(seen[5][2], /"\(" counter\(tvl1, lower-alpha\) "\)"/);
    await shot(driver, 'word-look-lists-ours.png');
    await saveAsWord(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    const levels = Array.from(body.matchAll(/<w:ilvl w:val="(\d)"\/>/g)).map((m) => m[1]).join('');
    assert.equal(levels, '01100110');
    const numbering = docxPart(saved, 'word/numbering.xml');
    assert.ok(numbering.includes('<w:lvlText w:val="(%2)"/>'), numbering);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('fonts the program does not carry fall back by their class, a light family drawn light', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('fonts');
  const session = await startEditor({}, { args: [file], ready: shown('open_gate') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const span = (t) => Array.from(d.querySelectorAll('#flow span')).find((s) => s.textContent === t);
      const look = (t) => { const s = span(t); const c = getComputedStyle(s); return [c.fontFamily, c.fontWeight, Math.round(s.getBoundingClientRect().width), parseFloat(c.fontSize)]; };
      return { code: look('open_gate(north)'), title: look('Harbour report'), house: look('Set in the house face, which is a sans.') };`);
    assert.match(seen.code[0], /Consolas.*Liberation Mono.*monospace/, JSON.stringify(seen));
    assert.match(seen.house[0], /Harbour Grotesk.*sans-serif/);
    assert.equal(seen.title[1], '300');
    // Drawn in a fixed-pitch face: 16 characters of 0.6 em each.
    assert.ok(Math.abs(seen.code[2] - 16 * 0.6 * seen.code[3]) < 6, JSON.stringify(seen));
    await shot(driver, 'word-look-fonts-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
