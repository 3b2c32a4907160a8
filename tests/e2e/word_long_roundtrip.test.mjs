// Long Word files from the shared corpus taken through the window as a person does: File > Open,
// one word of the body changed, Save as Word; the saved file is then opened again and its
// structure counted against the original's (tables and their merged cells, shading, colours,
// revisions) with the corpus's own counting script.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, openThroughDialog, endEditor, press, typeText, shot, until, toasts, question, answer, FRAME } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SHARED = process.env.TAVLEN_SHARED || path.join(here, '..', '..', '..', 'shared');
const PROPS = path.join(SHARED, 'tools', 'docx-props.py');

// Each file, what it is chosen for, and whether the word changed stands in a table cell.
const FILES = [
  { file: 'corpus/docx/open-xml-sdk/v2FxTestFiles/wordprocessing/hyperlink/632399964516872542 1.docx',
    why: '46 pages: 11 tables, cells merged across, coloured text, insertions and deletions', inTable: false },
  { file: 'corpus/word-pdf/Electric_Circuit_Simulat__SRS.docx',
    why: '26 pages: 24 tables, shaded cells, all text coloured', inTable: true },
  { file: 'corpus/word-pdf/TiendaOnline__Informe.docx',
    why: '35 pages: 13 tables, cells merged down, shaded cells', inTable: true },
];
// The counts a save must give back exactly: the text, tables and their cells, colours and
// shading, revisions, sections and what they refer to, fields, links, bookmarks and pictures.
const KEPT = /^(characters|characters with (color|highlight|shd)|tables|table rows|table cells|cells .*|cell .*|revision .*|sections|section .*|distinct header, footer and note parts|(header|footer|footnote|endnote|comment)Reference|hyperlink|bookmarkStart|fldSimple|instrText|drawing|pict|object|sdt)$/;

const skip = missing || (fs.existsSync(PROPS) ? false : 'the shared corpus and its tools are not beside the project');

// The flow on screen holds the file's text and no opening box is left.
const opened = (needle) => `const f = document.getElementById('doc-frame'); const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(needle)}) && !document.getElementById('opening'));`;

// Selects a word of six letters or more in the first paragraph (or cell of one line) of `least`
// words or more, in a table cell or outside tables as `inTable` says, with no fields, links or
// revisions; answers the word.
const pickWord = `${FRAME} const [inTable, least] = arguments;
  for (const p of f.querySelectorAll('p, td, th')) {
    if (p.matches('td, th') && p.querySelector('p, table')) continue;
    if (!!p.closest('table') !== inTable || p.closest('[data-field], [contenteditable=false]')) continue;
    if (p.querySelector('del, ins, a, [data-field], [contenteditable=false]')) continue;
    const text = p.textContent;
    if (text.split(/\\s+/).filter(Boolean).length < least) continue;
    const nodes = []; const w = d.createTreeWalker(p, 4); let n; let total = 0;
    while ((n = w.nextNode())) { nodes.push([n, total]); total += n.data.length; }
    const re = /(^|\\s)([A-Za-z]{6,})(?=[\\s,.;:]|$)/g; let m;
    while ((m = re.exec(text))) {
      const at = m.index + m[1].length;
      const hit = nodes.find(([x, start]) => start <= at && at + m[2].length <= start + x.data.length);
      if (!hit) continue;
      const [node, start] = hit;
      node.parentElement.scrollIntoView({ block: 'center' });
      const s = d.getSelection(); s.setBaseAndExtent(node, at - start, node, at - start + m[2].length);
      document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true });
      return { word: m[2], context: text.slice(Math.max(0, at - 30), at + m[2].length + 30) };
    }
  }
  return null;`;

// A word no corpus file holds, as long as the word it replaces, so that every count of
// characters stays the same.
const newWord = (old) => 'Quokkazebrafinch'.slice(0, old.length);

// Whether a part of a Word file holds a string.
function partHolds(file, part, text) {
  return execFileSync('python3', ['-c', `import sys, zipfile
sys.stdout.write('1' if sys.argv[3] in zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode('utf-8') else '0')`, file, part, text], { encoding: 'utf8' }) === '1';
}

// Save as Word (Ctrl+Shift+S) to `target`; gives back the questions asked on the way, each
// answered with the button that writes the file.
async function saveAsWord(driver, target) {
  await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
  await press(driver, 'Control+Shift+s');
  const asked = [];
  await until(async () => {
    const q = await question(driver);
    if (q && q.buttons) {
      asked.push(await driver.execute(`return document.querySelector('dialog.mq-close-guard[open]').innerText;`));
      const go = q.buttons.find((b) => /^(Save|Keep|Continue|Use Word)/.test(b));
      if (go) await answer(driver, go);
    }
    return fs.existsSync(target) && (await driver.execute(`return document.getElementById('status-saved').textContent;`)) === 'Saved';
  }, 30000, 'the save');
  return asked;
}

// What the counting script does not see: each table's place between the margins (its w:tblPr's
// w:jc), in order, and the line spacings the paragraphs set.
function looks(file) {
  return JSON.parse(execFileSync('python3', ['-c', `import sys, json, zipfile
from xml.etree import ElementTree as ET
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))
places = []
for props in root.iter(W + 'tblPr'):
    jc = props.find(W + 'jc')
    places.append(jc.get(W + 'val') if jc is not None else '')
lines = sorted({(s.get(W + 'line'), s.get(W + 'lineRule') or 'auto') for p in root.iter(W + 'pPr') for s in p.findall(W + 'spacing') if s.get(W + 'line')})
print(json.dumps({'places': places, 'lines': [' '.join(x) for x in lines]}))`, file], { encoding: 'utf8' }));
}

function counts(original, saved) {
  return JSON.parse(execFileSync('python3', [PROPS, original, saved], { encoding: 'utf8' }));
}

for (const { file, why, inTable } of FILES) {
  const original = path.join(SHARED, file);
  const name = path.basename(file, '.docx');
  test(`${name} (${why}) opened, a word changed and saved as Word keeps its structure`, { skip: skip || (fs.existsSync(original) ? false : `${file} is not in the corpus`), timeout: 120000 }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-long-word-'));
    const copy = path.join(dir, 'Original.docx');
    const saved = path.join(dir, 'Saved.docx');
    fs.copyFileSync(original, copy);
    let session = await openThroughDialog(copy, opened(''), 60000, { TAVLEN_TEST_SAVE_AS: saved });
    let picked; let word;
    try {
      const { driver } = session;
      picked = await driver.execute(pickWord, [inTable, inTable ? 5 : 12]);
      assert.ok(picked, 'a word of the body to change');
      word = newWord(picked.word);
      await typeText(driver, word);
      await until(() => driver.execute(`${FRAME} return f.textContent.includes(arguments[0]);`, [word]), 10000, 'the typed word');
      await shot(driver, `long-word-${name}-before.png`);
      const asked = await saveAsWord(driver, saved);
      const said = await toasts(driver);
      console.log(name, 'changed', JSON.stringify(picked));
      assert.deepEqual(asked, [], 'a file that loses nothing is saved without a question');
      assert.ok(said.includes('Saved Saved.docx'), JSON.stringify(said));
      // The window is still at work after the save: typing goes on.
      await typeText(driver, 's');
      await until(() => driver.execute(`${FRAME} return f.textContent.includes(arguments[0]);`, [word + 's']), 10000, 'typing after the save');
    } finally {
      await endEditor(session);
    }
    session = await openThroughDialog(saved, opened(word), 60000);
    try {
      const { driver } = session;
      await driver.execute(`${FRAME} const w = d.createTreeWalker(f, 4); let n;
        while ((n = w.nextNode())) if (n.data.includes(arguments[0])) { n.parentElement.scrollIntoView({ block: 'center' }); return true; }
        return false;`, [word]);
      await shot(driver, `long-word-${name}-reopened.png`);
    } finally {
      await endEditor(session);
    }
    const c = counts(copy, saved);
    const diff = Object.keys({ ...c.orig, ...c.saved }).filter((k) => c.orig[k] !== c.saved[k]).map((k) => [k, c.orig[k], c.saved[k]]);
    console.log(name, 'counts that differ:', JSON.stringify(diff));
    assert.ok(partHolds(saved, 'word/document.xml', word), 'the changed word is in the saved file');
    // A file that tracks changes opens tracking: the word typed over stays as a deletion and
    // the new one is an insertion, so the text is longer by the word and each kind counts one more.
    const tracks = partHolds(copy, 'word/settings.xml', '<w:trackRevisions/>');
    const grown = tracks ? { characters: word.length, 'revision ins': 1, 'revision del': 1 } : {};
    for (const k of Object.keys(c.orig).filter((x) => KEPT.test(x))) assert.equal(c.saved[k] || 0, c.orig[k] + (grown[k] || 0), `${k}: ${c.orig[k]} in the original`);
    const [was, now] = [looks(copy), looks(saved)];
    assert.deepEqual(now.places, was.places, 'each table stands where it stood between the margins');
    assert.deepEqual(now.lines.filter((l) => !was.lines.includes(l)), [], 'no line spacing the file did not have');
    // TAVLEN_E2E_KEEP_DIR keeps the saved files, to print and look at beside the originals.
    if (process.env.TAVLEN_E2E_KEEP_DIR) fs.copyFileSync(saved, path.join(process.env.TAVLEN_E2E_KEEP_DIR, name + '.saved.docx'));
    fs.rmSync(dir, { recursive: true, force: true });
  });
}
