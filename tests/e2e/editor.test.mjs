// The editor's main road through the real binary: the page starts with a new document, typing
// marks it unsaved, undo and redo work by key, Ctrl+S writes a package through the save dialog,
// Ctrl+O opens it again through the open dialog with the same flow, byte for byte, and closing
// with unsaved work asks first.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  missing, startEditor, endEditor, flowState, flowMarkup, press, typeText, caretInBody, toasts, question, answer,
  appPid, alive, until, unsavedCopies,
} from './session.mjs';

const QUESTION = 'This document has changes that are not saved. Save them before closing?';

test('typing, undo and redo in a new document', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const start = await flowState(driver);
    assert.equal(start.text, 'Untitled document\nStart writing.');
    assert.equal(start.undo, false);
    assert.equal(start.title, 'Untitled document \u2014 Tavlen');
    const ribbon = await driver.execute(`return [document.querySelectorAll('.ribbon-tab.active').length,
      document.querySelector('.ribbon-panel.active').dataset.tab, document.getElementById('backstage').classList.contains('hidden')];`);
    assert.deepEqual(ribbon, [1, 'home', true]);

    await caretInBody(driver);
    await typeText(driver, 'Hello');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    const typed = await flowState(driver);
    assert.equal(typed.text, 'Untitled document\nHello');
    assert.equal(typed.undo, true);
    assert.equal(typed.title, '\u2022 Untitled document \u2014 Tavlen');

    await press(driver, 'Control+z');
    await driver.waitFor(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText.endsWith('Start writing.');`);
    assert.equal((await flowState(driver)).redo, true);
    await press(driver, 'Control+y');
    await driver.waitFor(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText.endsWith('Hello');`);
    await press(driver, 'Control+Shift+z');
    assert.equal((await flowState(driver)).text, 'Untitled document\nHello', 'nothing left to redo');

    // The document frame runs no script and its links never navigate.
    const guarded = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const meta = d.head.firstElementChild;
      return [meta.getAttribute('http-equiv'), meta.getAttribute('content'), document.getElementById('doc-frame').hasAttribute('sandbox')];`);
    assert.deepEqual(guarded, ['Content-Security-Policy',
      "default-src 'none'; img-src data: blob:; style-src 'unsafe-inline'; font-src data:; form-action 'none'; base-uri 'none'", false]);
    // The program's own body face is served and drawn in the frame.
    const face = await driver.executeAsync(`const done = arguments[0];
      const d = document.getElementById('doc-frame').contentDocument;
      d.fonts.ready.then(() => done([!!d.getElementById('tavlen-bundled-fonts'), d.fonts.check('16px "Noto Sans"'),
        d.getElementById('tavlen-chrome') === d.head.lastElementChild]));`);
    assert.deepEqual(face, [true, true, true]);
  } finally {
    await endEditor(session);
  }
});

test('Ctrl+S writes a package, and Ctrl+O shows its flow again byte for byte', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-save-'));
  const target = path.join(dir, 'Hello.qtvn');
  // The host answers the save and open dialogs with these paths in a WebDriver session.
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target, TAVLEN_TEST_OPEN: target });
  const { driver } = session;
  try {
    await caretInBody(driver);
    await typeText(driver, 'Hello');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    assert.ok((await toasts(driver)).includes('Saved Hello.qtvn'));
    assert.equal((await flowState(driver)).title, 'Untitled document \u2014 Tavlen');
    const written = await flowMarkup(driver);
    assert.match(written, /<p class="s-body"[^>]*>Hello<\/p>/);

    const bytes = fs.readFileSync(target);
    assert.equal(bytes.subarray(0, 4).toString('latin1'), 'PK\u0003\u0004');
    const part = execFileSync('unzip', ['-p', target, 'content/document.html']).toString('utf8');
    assert.ok(part.includes(written), 'the part on disk holds the flow as it was on screen');

    // More typing, then Open: the replace guard asks first, and Don't save gives the file as saved.
    await typeText(driver, ' world');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    await press(driver, 'Control+o');
    const asked = await driver.waitFor(`const d = document.querySelector('dialog.mq-close-guard[open]');
      return d && d.querySelector('p').textContent;`);
    assert.equal(asked, 'This document has changes that are not saved. Save them before opening another document?');
    assert.equal(await answer(driver, "Don't save"), true);
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return d.getElementById('flow').innerText === 'Untitled document\\nHello'
        && document.getElementById('status-saved').textContent === 'Saved' && !document.getElementById('opening');`, 20000);
    assert.ok((await toasts(driver)).includes('Opened Hello.qtvn'));
    assert.equal(await flowMarkup(driver), written);
    const again = await driver.execute('return window.Tavlen.documentHtml(false);');
    assert.equal(again, part, 'the flow part written again is the part read, byte for byte');
    const state = await flowState(driver);
    assert.deepEqual([state.undo, state.redo, state.title], [false, false, 'Untitled document \u2014 Tavlen']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('closing with unsaved work asks: Cancel stays, Don\'t save drops the recovery copy and closes', { skip: missing, timeout: 90000 }, async () => {
  const session = await startEditor();
  const { driver, dataDir } = session;
  try {
    const pid = appPid(driver);
    assert.ok(pid, 'the program runs under the driver');
    // A clean document does not ask (checked last, since it closes); an edited one does.
    await caretInBody(driver);
    await typeText(driver, 'Hello');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    // The same request the caption's Close button makes.
    await driver.execute('window.QueltBridge.window.close(); return true;');
    const q = await until(() => question(driver), 10000, 'the close question');
    assert.deepEqual(q, { heading: 'Unsaved changes', text: QUESTION, buttons: ['Save', "Don't save", 'Cancel'], focused: 'Save' });

    assert.equal(await answer(driver, 'Cancel'), true);
    await until(async () => !(await question(driver)), 5000, 'the question to go');
    assert.equal(alive(pid), true);
    assert.equal((await flowState(driver)).saved, 'Unsaved');

    // The recovery copy written after the pause is removed by Don't save.
    const copy = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the recovery copy');
    await driver.execute('window.QueltBridge.window.close(); return true;');
    await until(() => question(driver), 10000, 'the close question again');
    await answer(driver, "Don't save").catch(() => true);
    await until(() => !alive(pid), 15000, 'the program to end');
    assert.equal(fs.existsSync(copy), false, "Don't save removed the recovery copy");
  } finally {
    await endEditor(session);
  }
});

test('closing with unsaved work and Save writes the file first; a clean window closes at once', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-close-'));
  const target = path.join(dir, 'Closing.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    const pid = appPid(driver);
    await caretInBody(driver);
    await typeText(driver, 'Kept');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    await driver.execute('window.QueltBridge.window.close(); return true;');
    await until(() => question(driver), 10000, 'the close question');
    await answer(driver, 'Save').catch(() => true);
    await until(() => !alive(pid), 20000, 'the program to end');
    const part = execFileSync('unzip', ['-p', target, 'content/document.html']).toString('utf8');
    assert.match(part, />Kept<\/p>/);
  } finally {
    await endEditor(session);
  }
  const clean = await startEditor();
  try {
    const pid = appPid(clean.driver);
    await clean.driver.execute('window.QueltBridge.window.close(); return true;').catch(() => null);
    await until(() => !alive(pid), 15000, 'the clean window to close without asking');
  } finally {
    await endEditor(clean);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
