// A Word file opened, edited and saved again through the window: what the question before the
// save names, and what the saved file holds against the original.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, typeText, caretInBody, caretAt, question, answer, sleep, shot, FRAME } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

function fixture(kind) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-roundtrip-'));
  const file = path.join(dir, kind + '.docx');
  execFileSync('python3', [path.join(here, 'word_roundtrip_fixture.py'), kind, file]);
  return { dir, file };
}

// Saves with `chord` and gives back every question asked on the way, answered with the button
// that writes the file.
async function saveCollecting(driver, chord, target) {
  const before = fs.existsSync(target) ? fs.statSync(target).mtimeMs : 0;
  await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
  await press(driver, chord);
  const asked = [];
  const end = Date.now() + 30000;
  while (Date.now() < end) {
    const q = await question(driver);
    if (q && q.buttons) {
      asked.push(q);
      const go = q.buttons.find((b) => /^(Save over|Continue)/.test(b));
      if (go) await answer(driver, go);
    }
    const saved = await driver.execute(`return document.getElementById('status-saved').textContent;`);
    if (saved === 'Saved' && fs.existsSync(target) && fs.statSync(target).mtimeMs !== before) return asked;
    await sleep(100);
  }
  throw new Error('the save did not finish; asked ' + JSON.stringify(asked));
}

test('the question before a Word save names only what is lost, and no replaced file for a new one', { skip: missing, timeout: 120000 }, async () => {
  const { dir, file } = fixture('plain');
  const copy = path.join(dir, 'copy.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: copy }, { args: [file], ready: shown('A letter') });
  try {
    const { driver } = session;
    await caretInBody(driver);
    await typeText(driver, 'Dear Ana, ');
    // The comment in focus carries the editor's own mark.
    await driver.execute(`${FRAME} const s = d.createElement('span'); s.className = 'comment-active'; s.textContent = 'noted';
      f.querySelector('p').appendChild(s); return true;`);
    const over = await saveCollecting(driver, 'Control+s', file);
    assert.deepEqual(over, [], 'an English letter loses nothing and nothing is asked');

    // A reference to something that is gone goes in as its text: a real loss, asked about for the new file.
    await driver.execute(`${FRAME} const x = d.createElement('span'); x.setAttribute('data-field', 'xref'); x.setAttribute('data-xref', 'gone');
      x.textContent = 'see above'; f.querySelector('p').appendChild(x); return true;`);
    const asked = await saveCollecting(driver, 'Control+Shift+s', copy);
    assert.equal(asked.length, 1, JSON.stringify(asked));
    assert.equal(asked[0].heading, 'Before this is saved as Word document (.docx)');
    assert.ok(!/replace/i.test(asked[0].heading + asked[0].text), JSON.stringify(asked[0]));
    assert.ok(!asked[0].buttons.includes('Save over it'), JSON.stringify(asked[0].buttons));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The body's paragraphs of a Word file's main part, as its bytes give them.
function paragraphs(file) {
  const xml = execFileSync('python3', ['-c', 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode())', file]).toString();
  return xml.match(/<w:p[ >].*?<\/w:p>/g);
}

test('words typed at the end of a paragraph go back into its own run: its looks, bookmark and field as they stood', { skip: missing, timeout: 120000 }, async () => {
  const { dir, file } = fixture('kept');
  const before = paragraphs(file);
  const session = await startEditor({}, { args: [file], ready: shown('the river') });
  try {
    const { driver } = session;
    // The caption, at the end of its text.
    await caretAt(driver, '[data-tavlen-source]', -1);
    await typeText(driver, ' and its banks');
    await shot(driver, 'word-roundtrip-typed.png');
    await saveCollecting(driver, 'Control+s', file);
    const after = paragraphs(file);
    assert.equal(after.length, before.length);
    assert.equal(after[0], before[0].replace('<w:t>: the river</w:t>', '<w:t>: the river and its banks</w:t>'));
    assert.equal(after[1], before[1]);
    // The window goes on working after the save.
    await typeText(driver, '.');
    assert.ok(await driver.execute(shown('banks.')));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
