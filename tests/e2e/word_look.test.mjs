// What a Word page shows looks as Word shows it: heading numbers in Word's written formats,
// drawn on the page and in the outline, and kept through Save as Word.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, until, saveAsWord, docxPart, shot, caretAt, typeText, flowMarkup, press } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

// A file saved unedited goes back as it came: a word typed at the end has the save write it
// from what the page holds.
async function editAndSave(driver, saved) {
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const p = Array.from(d.querySelectorAll('#flow p')).filter((e) => !e.closest('.s-textbox')).pop();
    p.setAttribute('data-test-last', '1'); return true;`);
  await caretAt(driver, 'p[data-test-last]', -1);
  await driver.execute(`document.getElementById('doc-frame').contentDocument.querySelector('p[data-test-last]').removeAttribute('data-test-last'); return true;`);
  await typeText(driver, ' Edited.');
  await saveAsWord(driver, saved);
}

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

test('list numbers Word counts across paragraphs stand at their own levels, counting on, in their items\' size, and go back so', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('labels');
  const saved = path.join(dir, 'labels saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('Declaration') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const scale = flow.getBoundingClientRect().width / flow.offsetWidth;
      const depth = (li) => { let n = 0; for (let e = li.parentElement; e && e.id !== 'flow'; e = e.parentElement) if (e.tagName === 'LI') n++; return n; };
      return Array.from(d.querySelectorAll('#flow li:not([data-tavlen-wrap])')).map((li) => {
        const mark = getComputedStyle(li, '::before');
        return [li.textContent.trim(), depth(li), li.parentElement.tagName, li.parentElement.style.getPropertyValue('--hang-start').trim(), mark.content,
          mark.fontSize, Math.round((li.getBoundingClientRect().left - flow.getBoundingClientRect().left) / scale)];
      });`);
    const by = Object.fromEntries(seen.map((s) => [s[0], s]));
    assert.deepEqual(seen.map((s) => s[0] + '@' + s[1]), ['Applicability@0', 'Faculty@1', 'Staff@1', 'Install@2', 'Access@1', 'Housing@1', 'Declaration@0']);
    // "1.1" then "1.2" across the paragraph between; "(i)" two levels in; the bulleted list's
    // numbered level draws "1." and "2.".
    assert.match(by.Faculty[4], /counter\(tvl0(, decimal)?\) "\." counter\(tvl1(, decimal)?\)/);
    assert.equal(by.Faculty[3], '');
    assert.equal(by.Staff[3], '2');
    assert.match(by.Install[4], /"\(" counter\(tvl2, lower-roman\) "\)"/);
    assert.deepEqual([by.Access[2], by.Access[3], by.Housing[2], by.Housing[3]], ['OL', '', 'OL', '2']);
    // The number in its item's 9 points.
    assert.equal(by.Declaration[5], '12px');
    await shot(driver, 'word-look-list-labels-ours.png');
    await saveAsWord(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    const levels = Array.from(body.matchAll(/<w:ilvl w:val="(\d)"\/>/g)).map((m) => m[1]).join('');
    assert.equal(levels, '0112110');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the text after a number starts at its tab stop, after a space, or right after it, and the suffixes go back to Word', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('suffixes');
  const saved = path.join(dir, 'suffixes saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('Fords') });
  try {
    const { driver } = session;
    // Where the first letter of the text stands, in CSS pixels from the line's own box.
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const scale = flow.getBoundingClientRect().width / flow.offsetWidth;
      const textLeft = (el) => { const t = Array.from(el.childNodes).find((n) => n.nodeType === 3 && n.textContent.trim()) || el.querySelector('*').firstChild;
        const r = d.createRange(); r.setStart(t, 0); r.setEnd(t, 1); return r.getBoundingClientRect().left; };
      const out = {};
      for (const li of d.querySelectorAll('#flow li:not([data-tavlen-wrap])')) {
        const own = Array.from(li.childNodes).filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
        const label = d.createElement('span');
        label.textContent = { Rivers: '1.', Banks: '1.1', Fords: '1.1.1' }[own] || '';
        li.appendChild(label);
        const labelWidth = label.getBoundingClientRect().width / scale;
        label.remove();
        // The number hangs its hanging indent before the item's box (the ::before's margin).
        const hang = -parseFloat(getComputedStyle(li, '::before').marginLeft);
        // From the item's box (the hanging indent); the label drawn alone, where the number starts.
        out[own] = [(textLeft(li) - li.getBoundingClientRect().left) / scale, labelWidth - hang];
      }
      const h = d.querySelector('#flow .s-h1');
      out.heading = [(textLeft(h) - h.getBoundingClientRect().left) / scale, getComputedStyle(h, '::before').content];
      return out;`);
    // "1." then a tab: the text at the hanging indent, where the item's box starts.
    assert.ok(Math.abs(seen.Rivers[0]) <= 1, JSON.stringify(seen));
    // "1.1" then a space: the text a space's width past the number's end, not at a stop.
    const space = seen.Banks[0] - seen.Banks[1];
    assert.ok(space >= 2 && space <= 6, JSON.stringify(seen));
    // "1.1.1" and nothing: the text right at the number's end.
    assert.ok(Math.abs(seen.Fords[0] - seen.Fords[1]) <= 1, JSON.stringify(seen));
    // A heading's "1" and a tab with no hanging indent: the text at the first default stop, half an inch.
    assert.ok(Math.abs(seen.heading[0] - 48) <= 1, JSON.stringify(seen));
    await shot(driver, 'word-look-suffixes-ours.png');
    await saveAsWord(driver, saved);
    const numbering = docxPart(saved, 'word/numbering.xml');
    for (const suff of ['space', 'nothing']) assert.ok(numbering.includes(`<w:suff w:val="${suff}"/>`), suff + ' ' + numbering);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a number wider than its hanging indent sends the text on to the next stop, the item\'s own or a default one, and the stop is the layout\'s alone', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('wide_labels');
  const saved = path.join(dir, 'wide labels saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('Buoys') });
  try {
    const { driver } = session;
    // Where each paragraph's text starts, in CSS pixels from the text column's left edge.
    const seen = () => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const scale = flow.getBoundingClientRect().width / flow.offsetWidth;
      const at = (word) => { const w = d.createTreeWalker(flow, 4); let n; while ((n = w.nextNode())) if (n.data.startsWith(word)) break;
        const r = d.createRange(); r.setStart(n, 0); r.setEnd(n, 1); return Math.round((r.getBoundingClientRect().left - flow.getBoundingClientRect().left) / scale * 10) / 10; };
      return Object.fromEntries(['Harbour', 'Mooring', 'Anchoring', 'Landing', 'Fenders', 'Ropes', 'Buoys'].map((w) => [w, at(w)]));`);
    // A column of the default half-inch stops (48 px). The rows: the word, where its text must
    // start, and why.
    const rows = [
      ['Harbour', 96, '"Chapter 1" past the first default stop of a heading with no indent: the second'],
      ['Mooring', 96, '"Article 1." past the hanging indent: the next default stop'],
      ['Anchoring', 96, 'the next item alike'],
      ['Landing', 144, 'the item\'s own stop at an inch and a half, not the default stop before it'],
      ['Fenders', 48, '"1." inside its hanging indent: at the level\'s indent, half an inch'],
      ['Buoys', 144, '"Clause 1" past a half-inch hanging indent from an inch: the default stop at an inch and a half'],
    ];
    const near = (s) => rows.every(([w, x]) => Math.abs(s[w] - x) <= 1);
    await until(async () => near(await seen()), 10000, 'the text at its stops').catch(() => {});
    const got = await seen();
    for (const [w, x, why] of rows) assert.ok(Math.abs(got[w] - x) <= 1, why + ': ' + JSON.stringify(got));
    // A number followed by a space keeps its space, at no stop.
    // (The number stands at the hanging indent, a quarter inch: its text a space past its end.)
    assert.ok(got.Ropes > 55 && got.Ropes < 72, 'Rule 1 and a space: ' + JSON.stringify(got));
    await shot(driver, 'word-look-wide-labels-ours.png');
    // Words typed in the item keep its text at the stop; the written markup holds no stop.
    await caretAt(driver, 'li', -1);
    await typeText(driver, ' lines');
    await until(async () => (await seen()).Mooring !== undefined, 5000, 'typed').catch(() => {});
    const after = await seen();
    assert.ok(Math.abs(after.Mooring - 96) <= 1, JSON.stringify(after));
    const html = await driver.execute('return window.Tavlen.documentHtml(false);');
    const written = html.slice(html.indexOf('<body'));
    assert.ok(written.includes('Mooring lines') && !/label-tab/.test(written), written.slice(0, 3000));
    await saveAsWord(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    assert.ok(body.includes('Mooring lines') && !/label-tab/.test(body), body.slice(0, 2000));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a Word table\'s header row draws its own shading and its style\'s first row and bands as its look says, never the editor\'s header shade', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('header_rows');
  const saved = path.join(dir, 'header rows saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('Skua') });
  try {
    const { driver } = session;
    // Each cell's fill, and the colour and weight its text is drawn in.
    const seen = () => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const out = {};
      for (const c of d.querySelectorAll('#flow td, #flow th')) {
        const w = d.createTreeWalker(c, 4); let n; while ((n = w.nextNode()) && !n.data.trim());
        const t = getComputedStyle(n ? n.parentElement : c);
        out[c.textContent.trim()] = [getComputedStyle(c).backgroundColor, t.color, Number(t.fontWeight) >= 600 ? 'bold' : 'plain'];
      }
      return out;`);
    const none = 'rgba(0, 0, 0, 0)', white = 'rgb(255, 255, 255)';
    // The cell, its fill, its text's colour and weight (null: any), and why.
    const rows = [
      ['Version', 'rgb(139, 195, 74)', white, 'bold', 'a header row\'s own green, its white text on it'],
      ['1.0', none, null, 'plain', 'a body row of no shading'],
      ['1.1', 'rgb(241, 248, 233)', null, 'plain', 'a body row\'s own shading'],
      ['Boat', 'rgb(31, 56, 100)', white, 'bold', 'the style\'s first row, the look turning it on'],
      ['Gull', 'rgb(217, 226, 243)', null, 'plain', 'the style\'s first band'],
      ['Tern', none, null, 'plain', 'the second band, unshaded'],
      ['Ship', none, null, 'plain', 'the look turning the first row off: no style\'s nor editor\'s header look'],
      ['Erne', none, null, 'plain', 'the look turning the bands off'],
    ];
    const ok = (s) => rows.every(([c, bg, ink, weight]) => s[c] && s[c][0] === bg && (!ink || s[c][1] === ink) && s[c][2] === weight);
    await until(async () => ok(await seen()), 10000, 'the tables drawn').catch(() => {});
    const got = await seen();
    for (const [c, bg, ink, weight, why] of rows) {
      assert.ok(got[c] && got[c][0] === bg && (!ink || got[c][1] === ink) && got[c][2] === weight, why + ': ' + JSON.stringify(got[c]) + ' ' + JSON.stringify(got));
    }
    await shot(driver, 'word-look-header-rows-ours.png');
    // Saved from the page and written from the model, the header row keeps its own green, and
    // a header row of no fill or weight of its own takes none of the editor's.
    await editAndSave(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    assert.ok(body.includes('w:fill="8BC34A"') && !body.includes('EEF1F7'), body.slice(0, 3000));
    const at = body.indexOf('>Ship</w:t>');
    const ship = body.slice(body.lastIndexOf('<w:tc>', at), at);
    assert.ok(at > 0 && !ship.includes('<w:b/>') && !ship.includes('<w:shd'), ship);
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
    // The stand-ins come in after the document shows: their rules first, then the faces.
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return !!d.getElementById('tavlen-word-fonts') && d.fonts.status === 'loaded';`, 20000);
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const span = (t) => Array.from(d.querySelectorAll('#flow span')).find((s) => s.textContent === t);
      const look = (t) => { const s = span(t); const c = getComputedStyle(s); return [c.fontFamily, c.fontWeight, Math.round(s.getBoundingClientRect().width), parseFloat(c.fontSize)]; };
      return d.fonts.ready.then(() => ({ code: look('open_gate(north)'), title: look('Harbour report'), house: look('Set in the house face, which is a sans.') }));`);
    assert.match(seen.code[0], /Consolas.*Liberation Mono.*monospace/, JSON.stringify(seen));
    assert.match(seen.house[0], /Harbour Grotesk.*sans-serif/);
    assert.equal(seen.title[1], '300');
    // Drawn in a fixed-pitch face at Consolas's own pitch: 16 characters of 0.55 em each (the
    // frame may set each advance on a whole pixel).
    assert.ok(Math.abs(seen.code[2] - 16 * 0.55 * seen.code[3]) <= 8, JSON.stringify(seen));
    await shot(driver, 'word-look-fonts-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Where a drawing stands against the column and the page, and where the text beside it runs.
const placed = `const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  const cs = getComputedStyle(flow);
  const fr = flow.getBoundingClientRect();
  const col = { left: fr.left + parseFloat(cs.paddingLeft), right: fr.right - parseFloat(cs.paddingRight) };
  const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left - col.left, right: col.right - r.right, top: r.top, width: r.width, height: r.height }; };
  // The right edge of each line of a paragraph, from the rectangles of its text.
  const lines = (el) => { const range = d.createRange(); range.selectNodeContents(el); const out = new Map();
    for (const r of range.getClientRects()) if (r.width > 1) { const k = Math.round(r.top); out.set(k, Math.max(out.get(k) || -1e9, r.right - col.left)); }
    return Array.from(out.entries()).map(([top, right]) => ({ top, right })); };
  // The words of each line of a paragraph, from left to right.
  const pieces = (el) => { const range = d.createRange(); const w = d.createTreeWalker(el, 4); const out = new Map(); let n;
    while ((n = w.nextNode())) for (const m of n.data.matchAll(/\\S+/g)) { range.setStart(n, m.index); range.setEnd(n, m.index + m[0].length);
      for (const r of range.getClientRects()) if (r.width > 1) { const k = Math.round(r.top); if (!out.has(k)) out.set(k, []); out.get(k).push({ left: r.left - col.left, right: r.right - col.left }); } }
    return Array.from(out.entries()).map(([top, parts]) => ({ top, parts: parts.sort((a, b) => a.left - b.left) })); };
  return { col: col.right - col.left, box, lines, pieces };`;

test('text boxes keep their width and height or grow as their fit says, and go back to Word so', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('boxes');
  const saved = path.join(dir, 'boxes saved.docx');
  // The writer is what is tried here: an unedited file would go back as it came.
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('Below the VML box') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const g = (function () { ${placed} })();
      const d = document.getElementById('doc-frame').contentDocument;
      const boxes = Array.from(d.querySelectorAll('#flow .s-textbox'));
      const beside = Array.from(d.querySelectorAll('#flow p')).find((p) => p.textContent.startsWith('Beside the fixed box'));
      const fixed = g.box(boxes[0]);
      const own = boxes[1].querySelector('p');
      return { col: g.col, fixed, grows: g.box(boxes[1]), line: own.scrollWidth, growsLines: g.lines(own).length, vml: g.box(boxes[2]),
        beside: g.pieces(beside).filter((l) => l.top >= fixed.top && l.top < fixed.top + fixed.height) };`);
    // 1799590 by 1143000 EMU, 2160270 EMU from the column's left: 189 by 120 px at 226.8 px.
    assert.ok(Math.abs(seen.fixed.width - 189) < 1.5, JSON.stringify(seen));
    assert.ok(seen.fixed.height >= 119 && seen.fixed.height < 140, JSON.stringify(seen.fixed));
    assert.ok(Math.abs(seen.fixed.left - 226.8) < 2, JSON.stringify(seen.fixed));
    // The paragraph's lines beside it run on both its sides, 10 px (95250 EMU) off its edges.
    assert.ok(seen.beside.length >= 3, JSON.stringify(seen.beside));
    seen.beside.forEach((l, i) => {
      for (const p of l.parts) assert.ok(p.right <= seen.fixed.left - 9 || p.left >= seen.fixed.left + seen.fixed.width + 9, JSON.stringify(l));
      // The paragraph's last line ends on the left.
      if (i < seen.beside.length - 1) assert.ok(l.parts.some((p) => p.left >= seen.fixed.left + seen.fixed.width + 9), JSON.stringify(seen));
    });
    // Lines that do not wrap: one line, the box as wide as it, at the column's left edge.
    assert.ok(seen.grows.width >= seen.line, JSON.stringify(seen.grows) + ' ' + seen.line);
    assert.ok(seen.growsLines === 1 && Math.abs(seen.grows.left) < 1, JSON.stringify(seen));
    // The VML box: 200pt wide, centred between the margins.
    assert.ok(Math.abs(seen.vml.width - 266.67) < 1.5 && Math.abs(seen.vml.left - seen.vml.right) < 2, JSON.stringify(seen.vml));
    await shot(driver, 'word-look-text-boxes-ours.png');
    await editAndSave(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    const offset = /<wp:positionH relativeFrom="column"><wp:posOffset>(\d+)<\/wp:posOffset>/.exec(body);
    assert.ok(offset && Math.abs(Number(offset[1]) - 2160270) <= 95, offset && offset[0]);
    for (const piece of ['wrap="square" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/>',
      'wrap="none"', '<a:spAutoFit/>', '<wp:positionH relativeFrom="margin"><wp:align>center</wp:align>', '<wp:wrapTopAndBottom/>'])
      assert.ok(body.includes(piece), piece);
    // Its width as it came (to the pixel), its height at least as it came.
    const extent = /<wp:extent cx="(\d+)" cy="(\d+)"\/><wp:effectExtent[^>]*\/><wp:wrapSquare/.exec(body);
    assert.ok(extent && extent[1] === '1800225' && Number(extent[2]) >= 1143000 - 9525 && Number(extent[2]) < 1143000 * 1.2, extent && extent[0]);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('floating pictures stand at their offsets from the column, the page and the margin, the text beside them, and go back to Word so', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('floating');
  const saved = path.join(dir, 'floating saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('two inches from the page edge') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const i = d.querySelectorAll('#flow img[data-wrap]'); return i.length === 3 && Array.from(i).every((x) => x.complete);`), 10000, 'the pictures');
    const seen = await driver.execute(`const g = (function () { ${placed} })();
      const d = document.getElementById('doc-frame').contentDocument;
      const [square, between, behind] = Array.from(d.querySelectorAll('#flow img[data-wrap]'));
      const page = d.querySelector('.tavlen-page').getBoundingClientRect();
      const around = Array.from(d.querySelectorAll('#flow p')).find((p) => p.textContent.startsWith('Lorem'));
      const s = g.box(square);
      return { col: g.col, square: s, between: g.box(between), behind: g.box(behind), pageTop: page.top,
        beside: g.pieces(around).filter((l) => l.top >= s.top && l.top < s.top + s.height) };`);
    // 8 cm from the column's left: 302.3 px. Each line beside it fills the gap on its left and
    // goes on in the gap on its right, 10 px (95250 EMU) off its edges.
    assert.ok(Math.abs(seen.square.left - 302.28) < 2, JSON.stringify(seen.square));
    const holeLeft = seen.square.left - 10, holeRight = seen.square.left + seen.square.width + 10;
    assert.ok(seen.beside.length >= 4, JSON.stringify(seen));
    for (const l of seen.beside) {
      for (const p of l.parts) assert.ok(p.right <= holeLeft + 1 || p.left >= holeRight - 1, JSON.stringify(l));
      assert.ok(l.parts[0].left < 1 && Math.max(...l.parts.filter((p) => p.right <= holeLeft + 1).map((p) => p.right)) > holeLeft - 60, JSON.stringify(l));
      assert.ok(l.parts.some((p) => p.left >= holeRight - 1 && p.left < holeRight + 8), JSON.stringify(l));
    }
    // Two inches from the page edge, an inch margin: one inch into the column.
    assert.ok(Math.abs(seen.between.left - 96) < 2, JSON.stringify(seen.between));
    // Behind the text at the left edge of the right margin, an inch below the page's top.
    assert.ok(Math.abs(seen.behind.left - seen.col) < 2, JSON.stringify(seen));
    assert.ok(Math.abs(seen.behind.top - seen.pageTop - 96) < 2, JSON.stringify(seen));
    await shot(driver, 'word-look-floating-ours.png');
    // Words typed at the paragraph's start go in there and push the lines on round the picture.
    await driver.execute(`const f = document.getElementById('doc-frame'); const d = f.contentDocument;
      const p = Array.from(d.querySelectorAll('#flow p')).find((e) => e.textContent.startsWith('Lorem'));
      const w = d.createTreeWalker(p, 4); const t = w.nextNode(); const r = d.createRange(); r.setStart(t, 0); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); f.focus(); d.getElementById('flow').focus(); return true;`);
    await typeText(driver, 'Typed words ');
    const edited = () => driver.execute(`const g = (function () { ${placed} })();
      const d = document.getElementById('doc-frame').contentDocument;
      const square = d.querySelector('#flow img[data-wrap]');
      const around = Array.from(d.querySelectorAll('#flow p')).find((p) => p.textContent.startsWith('Typed'));
      if (!around) return null;
      const s = g.box(square);
      return { square: s, text: around.textContent.slice(0, 40), beside: g.pieces(around).filter((l) => l.top >= s.top && l.top < s.top + s.height) };`);
    let last = null;
    await until(async () => { const e = last = await edited(); return e && e.beside.length >= 4 && e.beside.every((l) => l.parts.every((p) => p.right <= holeLeft + 1 || p.left >= holeRight - 1)); }, 10000, 'the lines laid round the picture again')
      .catch((e) => { throw new Error(e.message + ' ' + JSON.stringify(last)); });
    const after = await edited();
    assert.equal(after.text, 'Typed words Lorem ipsum dolor sit amet, ', JSON.stringify(after));
    for (const l of after.beside) assert.ok(l.parts.some((p) => p.left >= holeRight - 1), JSON.stringify(after));
    assert.ok(!(await flowMarkup(driver)).includes('hole'), 'the gaps are not written');
    // Undone, the words go and the lines run round the picture as they came.
    await press(driver, 'Control+z');
    const undone = () => driver.execute(`const g = (function () { ${placed} })();
      const d = document.getElementById('doc-frame').contentDocument;
      const s = g.box(d.querySelector('#flow img[data-wrap]'));
      const around = Array.from(d.querySelectorAll('#flow p')).find((p) => p.textContent.startsWith('Lorem'));
      return around ? { square: s, beside: g.pieces(around).filter((l) => l.top >= s.top && l.top < s.top + s.height) } : null;`);
    await until(async () => { const u = last = await undone(); return u && Math.abs(u.square.left - seen.square.left) < 1 && u.beside.length >= 4
      && u.beside.every((l) => l.parts.some((p) => p.left >= holeRight - 1) && l.parts.every((p) => p.right <= holeLeft + 1 || p.left >= holeRight - 1)); }, 10000, 'the lines laid round the picture after the undo')
      .catch((e) => { throw new Error(e.message + ' ' + JSON.stringify(last)); });
    await typeText(driver, 'Typed words ');
    await saveAsWord(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    assert.ok(body.includes('Typed words Lorem ipsum dolor sit amet, consectetur adipiscing elit'), 'the text goes back whole');
    // The page keeps a position to a hundredth of a pixel: 95 EMU.
    const offset = /<wp:positionH relativeFrom="column"><wp:posOffset>(\d+)<\/wp:posOffset>/.exec(body);
    assert.ok(offset && Math.abs(Number(offset[1]) - 2879725) <= 95, offset && offset[0]);
    for (const piece of ['<wp:positionH relativeFrom="page"><wp:posOffset>1828800</wp:posOffset>',
      '<wp:positionH relativeFrom="rightMargin"><wp:align>left</wp:align>', '<wp:positionV relativeFrom="page"><wp:posOffset>914400</wp:posOffset>',
      'behindDoc="1"', '<wp:wrapSquare wrapText="bothSides"/>', '<wp:wrapTopAndBottom/>', '<wp:wrapNone/>'])
      assert.ok(body.includes(piece), piece);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a Word code style is drawn as the file gives it: no box, shade or padding of the editor\'s, and it goes back to Word so', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('styles');
  const saved = path.join(dir, 'styles saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('B.ByteString') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const code = d.querySelector('#flow .s-code');
      const body = Array.from(d.querySelectorAll('#flow p')).find((p) => p.textContent.startsWith('This is some code'));
      const c = getComputedStyle(code);
      return { bg: c.backgroundColor, border: c.borderTopWidth, padding: [c.paddingTop, c.paddingLeft], radius: c.borderTopLeftRadius,
        left: code.getBoundingClientRect().left - body.getBoundingClientRect().left, gap: code.getBoundingClientRect().top - body.getBoundingClientRect().bottom,
        size: c.fontSize, bodySize: getComputedStyle(body).fontSize };`);
    assert.equal(seen.bg, 'rgba(0, 0, 0, 0)', JSON.stringify(seen));
    assert.deepEqual([seen.border, seen.padding, seen.radius], ['0px', ['0px', '0px'], '0px'], JSON.stringify(seen));
    // The listing starts at the margin, right under the line before it, in the body's size.
    assert.ok(Math.abs(seen.left) < 0.5 && Math.abs(seen.gap) < 1, JSON.stringify(seen));
    assert.equal(seen.size, seen.bodySize, JSON.stringify(seen));
    await shot(driver, 'word-look-code-style-ours.png');
    await saveAsWord(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    const styles = docxPart(saved, 'word/styles.xml');
    const id = /<w:pPr><w:pStyle w:val="([^"]+)"\/>(?:(?!<\/w:p>).)*readDocx/.exec(body);
    assert.ok(id, body.slice(0, 2000));
    // The paragraph's style goes back with no shading or border the file did not have.
    const own = new RegExp('<w:style [^>]*w:styleId="' + id[1] + '"[^>]*>(?:(?!</w:style>).)*</w:style>').exec(styles);
    assert.ok(own && !/<w:shd |<w:pBdr>/.test(own[0]), own && own[0]);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a text box is painted as its file says: fill, outline on its edge, its text in the middle, and goes back to Word so', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('frames');
  const saved = path.join(dir, 'frames saved.docx');
  // The writer is what is tried here: an unedited file would go back as it came.
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('Below the VML box') });
  try {
    const { driver } = session;
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const look = (b) => { const c = getComputedStyle(b); const r = b.getBoundingClientRect();
        const t = d.createRange(); t.selectNodeContents(b.querySelector('p')); const tr = t.getBoundingClientRect();
        return { bg: c.backgroundColor, border: c.borderTopWidth, display: c.display, outline: [c.outlineStyle, c.outlineColor, c.outlineWidth, c.outlineOffset],
          width: r.width, height: r.height, textMid: (tr.top + tr.bottom) / 2 - r.top, textTop: tr.top - r.top }; };
      return Array.from(d.querySelectorAll('#flow .s-textbox')).map(look);`);
    const [frame, vml] = seen;
    // 113 by 42 pt, its own yellow and a 2 pt navy line centred on its edge, its text in the middle.
    assert.ok(Math.abs(frame.width - 150.67) < 1.5 && frame.height >= 55 && frame.height < 60, JSON.stringify(frame));
    assert.equal(frame.bg, 'rgb(255, 230, 153)');
    assert.deepEqual([frame.border, frame.outline[0], frame.outline[1]], ['0px', 'solid', 'rgb(31, 78, 121)'], JSON.stringify(frame));
    // The engine draws a line in whole device pixels on screen.
    assert.ok(Math.abs(parseFloat(frame.outline[2]) - 2.67) < 0.7 && Math.abs(parseFloat(frame.outline[3]) + 1.33) < 0.1, JSON.stringify(frame));
    assert.ok(Math.abs(frame.textMid - frame.height / 2) < 2, JSON.stringify(frame));
    // The VML box: its fill colour and stroke, its text from the top.
    assert.equal(vml.bg, 'rgb(198, 224, 180)');
    assert.deepEqual([vml.outline[1], vml.outline[2], vml.display], ['rgb(55, 86, 35)', '2px', 'block'], JSON.stringify(vml));
    await shot(driver, 'word-look-frames-ours.png');
    await editAndSave(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    for (const piece of ['<a:solidFill><a:srgbClr val="FFE699"/></a:solidFill><a:ln w="25400"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln>',
      'anchor="ctr"><a:noAutofit/>', '<a:solidFill><a:srgbClr val="C6E0B4"/></a:solidFill><a:ln w="19050"><a:solidFill><a:srgbClr val="375623"/>'])
      assert.ok(body.includes(piece), piece + ' in ' + body.slice(0, 3000));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('heading numbers in words are spelt in the document\'s language, and in a heading\'s own', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('languages');
  const session = await startEditor({}, { args: [file], ready: shown('The rivers') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`return document.querySelectorAll('#outline-list .outline-item').length >= 32;`), 10000, 'the outline');
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const hs = Array.from(d.querySelectorAll('#flow .s-h1'));
      const items = Array.from(d.querySelectorAll('#flow ol > li')).map((li) => getComputedStyle(li, '::before').content);
      return { items, before: [0, 29, 30, 31].map((i) => getComputedStyle(hs[i], '::before').content),
        outline: Array.from(document.querySelectorAll('#outline-list .outline-item')).map((b) => b.textContent) };`);
    assert.match(seen.before[0], /tvn-ordinalText-fr/, JSON.stringify(seen));
    assert.match(seen.before[1], /tvn-ordinalText-fr/);
    assert.match(seen.before[2], /tvn-ordinalText-de/);
    assert.match(seen.before[3], /tvn-ordinalText\)/);
    // A list's numbers in the document's language too.
    assert.ok(seen.items.length === 2 && seen.items.every((c) => /tvn-ordinalText-fr/.test(c)), JSON.stringify(seen.items));
    const label = (i) => seen.outline.find((t) => t.includes(['Les rivières, partie 1', 'Les rivières, partie 30', 'Die Flüsse', 'The rivers'][i]));
    assert.match(label(0), /^Premier chapitre/);
    assert.match(label(1), /^Trentième chapitre/);
    assert.match(label(2), /^Einunddreißigste chapitre/);
    assert.match(label(3), /^Thirty-second chapitre/);
    // The chapter in a cell, whose number the reader writes as its text, in French too.
    // It counts among the chapters and shows no second number of the page's.
    const cell = await driver.execute(`const td = document.getElementById('doc-frame').contentDocument.querySelector('#flow td');
      return [td.textContent.trim(), getComputedStyle(td.querySelector('.s-h1'), '::before').content];`);
    assert.deepEqual(cell, ['Trente-troisième chapitre Les lacs', 'none']);
    await shot(driver, 'word-look-languages-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a picture\'s effect extent takes room beside it and below it, as the picture does', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('effects');
  const session = await startEditor({}, { args: [file], ready: shown('Below the shadowed picture') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const i = d.querySelectorAll('#flow img[data-wrap]'); return i.length === 2 && Array.from(i).every((x) => x.complete);`), 10000, 'the pictures');
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const [square, between] = Array.from(d.querySelectorAll('#flow img[data-wrap]')).map((i) => i.getBoundingClientRect());
      const ps = Array.from(d.querySelectorAll('#flow p'));
      const around = ps.find((p) => p.textContent.startsWith('Lorem'));
      const below = ps.find((p) => p.textContent.startsWith('Below the shadowed'));
      const range = d.createRange(); range.selectNodeContents(around);
      const lefts = Array.from(range.getClientRects()).filter((r) => r.width > 1 && r.top >= square.top && r.top < square.bottom).map((r) => r.left);
      const t = d.createRange(); t.selectNodeContents(below);
      return { right: square.right, lefts, bottom: between.bottom, belowTop: t.getBoundingClientRect().top,
        room: getComputedStyle(d.querySelectorAll('#flow img[data-wrap]')[1]).marginBottom };`);
    // 10 px of wrap distance and 20 px of shadow on the text's side; 10 px of shadow below.
    assert.ok(seen.lefts.length >= 3, JSON.stringify(seen));
    for (const l of seen.lefts) assert.ok(Math.abs(l - (seen.right + 30)) < 1.5, JSON.stringify(seen));
    assert.equal(seen.room, '10px', JSON.stringify(seen));
    assert.ok(seen.belowTop - seen.bottom >= 6, JSON.stringify(seen));
    await shot(driver, 'word-look-effects-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('an inline picture\'s effect extent takes room on its line beside it and below it, and goes back to Word', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('inline_effects');
  const saved = path.join(dir, 'inline effects saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('The line below the shadow') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`const i = document.getElementById('doc-frame').contentDocument.querySelector('#flow img'); return !!i && i.complete;`), 10000, 'the picture');
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const img = d.querySelector('#flow img').getBoundingClientRect();
      const ps = Array.from(d.querySelectorAll('#flow p'));
      const at = (p, word) => { const t = Array.from(p.childNodes).concat(Array.from(p.querySelectorAll('*'))).map((n) => n.nodeType === 3 ? n : n.firstChild).find((n) => n && n.nodeType === 3 && n.data.includes(word));
        const r = d.createRange(); const i = t.data.indexOf(word); r.setStart(t, i); r.setEnd(t, i + 1); return r.getBoundingClientRect(); };
      const line = ps.find((p) => p.textContent.includes('after the shadow'));
      const below = ps.find((p) => p.textContent.startsWith('The line below'));
      return { right: img.right, bottom: img.bottom, width: img.width, after: at(line, 'after').left, belowTop: at(below, 'The').top };`);
    // 113 px wide; 20 px of shadow and a space before "after"; the shadow's 10 px under it.
    assert.ok(Math.abs(seen.width - 113.33) < 1.5, JSON.stringify(seen));
    assert.ok(seen.after - seen.right >= 20 && seen.after - seen.right < 26, JSON.stringify(seen));
    assert.ok(seen.belowTop - seen.bottom >= 10, JSON.stringify(seen));
    await shot(driver, 'word-look-inline-effects-ours.png');
    await editAndSave(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    assert.ok(body.includes('<wp:effectExtent l="0" t="0" r="190500" b="95250"/>'), body.slice(0, 3000));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('text runs on both sides of a picture with room on both, justified or not, and on one side where a gap is too narrow', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('both_sides');
  const session = await startEditor({}, { args: [file], ready: shown('Second paragraph') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const i = d.querySelectorAll('#flow img[data-wrap]'); return i.length === 2 && Array.from(i).every((x) => x.complete);`), 10000, 'the pictures');
    const seen = await driver.execute(`const g = (function () { ${placed} })();
      const d = document.getElementById('doc-frame').contentDocument;
      const pics = Array.from(d.querySelectorAll('#flow img[data-wrap]')).map((i) => g.box(i));
      const paras = Array.from(d.querySelectorAll('#flow p')).filter((p) => p.textContent.includes('Lorem'));
      const beside = (box, list) => list.flatMap((p) => g.pieces(p).filter((l) => l.top >= box.top && l.top < box.top + box.height));
      return { col: g.col, pics, centred: beside(pics[0], paras.slice(0, 2)), near: beside(pics[1], paras.slice(2)) };`);
    const [centred, near] = seen.pics;
    // 1079500 EMU wide, centred: its gaps 10 px (95250 EMU) off its edges.
    assert.ok(Math.abs(centred.left - (seen.col - centred.width) / 2) < 2, JSON.stringify(centred));
    const cases = [
      { name: 'centred', box: centred, lines: seen.centred, min: 9, both: 7 },
      { name: 'near the left edge', box: near, lines: seen.near, min: 4, both: 0 },
    ];
    for (const c of cases) {
      const left = c.box.left - 10, right = c.box.left + c.box.width + 10;
      assert.ok(c.lines.length >= c.min, c.name + ' ' + JSON.stringify(c.lines));
      // Glyphs stand on whole pixels: a pixel and a half off the gap's edge at most.
      for (const l of c.lines) for (const p of l.parts) assert.ok(p.right <= left + 1.5 || p.left >= right - 1.5, c.name + ' ' + JSON.stringify(l));
      const both = c.lines.filter((l) => l.parts[0].right <= left + 1.5 && l.parts.some((p) => p.left >= right - 1.5));
      assert.ok(c.both ? both.length >= c.both : both.length === 0, c.name + ' ' + JSON.stringify(c.lines));
      // A justified line's text on the right ends at the column's right edge.
      if (c.both) assert.ok(both.filter((l) => Math.abs(l.parts[l.parts.length - 1].right - seen.col) < 1.5).length >= c.both - 2, JSON.stringify(both));
    }
    // Where a gap is too narrow for text the lines run on the other side only, from the picture's right.
    for (const l of seen.near) assert.ok(l.parts[0].left >= near.left + near.width + 9, JSON.stringify(l));
    await shot(driver, 'word-look-both-sides-ours.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a picture\'s outline is drawn on its edge, in a line and floating, and goes back to Word', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('outlines');
  const saved = path.join(dir, 'outlines saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [file], ready: shown('Below the red frame') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`const i = document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow img'); return i.length === 2 && Array.from(i).every((x) => x.complete);`), 10000, 'the pictures');
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return Array.from(d.querySelectorAll('#flow img')).map((i) => { const cs = getComputedStyle(i);
        return [cs.outlineStyle, parseFloat(cs.outlineWidth), cs.outlineColor, parseFloat(cs.outlineOffset), Math.round(i.getBoundingClientRect().width)]; });`);
    // 3 pt of blue and 6 pt of red, each centred on its picture's edge; the pictures keep their size.
    assert.deepEqual(seen, [['solid', 4, 'rgb(31, 78, 121)', -2, 113], ['solid', 8, 'rgb(192, 0, 0)', -4, 113]]);
    await shot(driver, 'word-look-outlines-ours.png');
    await editAndSave(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    assert.ok(body.includes('<a:ln w="38100"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln></pic:spPr>'), body.slice(0, 4000));
    assert.ok(body.includes('<a:ln w="76200"><a:solidFill><a:srgbClr val="C00000"/></a:solidFill></a:ln></pic:spPr>'), body.slice(0, 4000));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a paragraph holding only a floating picture keeps its empty line and its space after, and goes back to Word as one paragraph', { skip: missing, timeout: 240000 }, async () => {
  const { dir, file } = fixture('alone');
  const saved = path.join(dir, 'alone saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: shown('After the tight picture') });
  try {
    const { driver } = session;
    await until(() => driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const i = d.querySelectorAll('#flow img[data-wrap]'); return i.length === 2 && Array.from(i).every((x) => x.complete);`), 10000, 'the pictures');
    // From the foot of each text paragraph's line to the top of the next one's.
    const gaps = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const texts = Array.from(d.querySelectorAll('#flow p')).filter((p) => /\\S/.test(p.textContent));
      const line = (p) => { const r = d.createRange(); r.selectNodeContents(p); const b = r.getClientRects(); return { top: b[0].top, bottom: b[b.length - 1].bottom }; };
      const out = {};
      for (let i = 1; i < texts.length; i++) out[texts[i].textContent] = line(texts[i]).top - line(texts[i - 1]).bottom;
      return out;`);
    const empty = gaps['After the empty line.'];
    assert.ok(empty > 40, 'the empty paragraph of a 24 pt mark and 6 pt after: ' + JSON.stringify(gaps));
    for (const kind of ['square', 'tight']) {
      const gap = gaps[`After the ${kind} picture.`];
      assert.ok(Math.abs(gap - empty) < 1.5, `the paragraph of the ${kind} picture takes the empty line's ${empty}px, not ${gap}px: ${JSON.stringify(gaps)}`);
    }
    await saveAsWord(driver, saved);
    const body = docxPart(saved, 'word/document.xml');
    const paragraphs = body.match(/<w:p[ >](?:(?!<w:p[ >]).)*?<\/w:p>/gs) || [];
    const withPicture = paragraphs.filter((x) => x.includes('<wp:anchor'));
    assert.equal(withPicture.length, 2, 'each picture in a paragraph of its own');
    for (const x of withPicture) assert.ok(!/<w:t[ >]/.test(x), 'no text joins a picture\'s paragraph: ' + x.slice(0, 300));
    assert.equal(paragraphs.length, 7, 'the seven paragraphs go back as seven');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
