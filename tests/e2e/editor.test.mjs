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
import { createRequire } from 'node:module';
import {
  missing, startEditor, endEditor, flowState, flowMarkup, press, typeText, caretInBody, toasts, question, answer,
  appPid, alive, until, sleep, unsavedCopies,
} from './session.mjs';

const FontProducer = createRequire(import.meta.url)('../../web/font-producer.js');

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

    // A new document opens with its prompt selected: the first keys replace it, with no caret
    // put anywhere first.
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
    // Undone back to the start, the prompt is selected again: the next keys replace it too.
    await press(driver, 'Control+z');
    await driver.waitFor(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText.endsWith('Start writing.');`);
    await typeText(driver, 'Hi');
    assert.equal((await flowState(driver)).text, 'Untitled document\nHi');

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

test('the File page takes the keys while it is open and gives them back to the text when it is left', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const text = () => driver.execute(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText;`);
  const file = () => driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click(); return true;`);
  try {
    await typeText(driver, 'Hello');
    // Typing on the File page went into the document behind it, over its selection.
    await file();
    await typeText(driver, 'zz');
    assert.equal(await text(), 'Untitled document\nHello');
    // Each way of leaving it: Escape, the back arrow.
    await press(driver, 'Escape');
    await typeText(driver, '!');
    await file();
    await driver.execute(`document.getElementById('backstage-back').click(); return true;`);
    await typeText(driver, '?');
    assert.equal(await text(), 'Untitled document\nHello!?');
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

    // More typing, then Open: the replace guard asks first, and Don't save gives the file as saved
    // and removes the copy of the typing given up.
    await typeText(driver, ' world');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    await until(() => fs.existsSync(target + '.recover'), 10000, 'the copy of the saved document');
    await press(driver, 'Control+o');
    const asked = await driver.waitFor(`const d = document.querySelector('dialog.mq-close-guard[open]');
      return d && d.querySelector('p').textContent;`);
    assert.equal(asked, 'This document has changes that are not saved. Save them before opening another document?');
    assert.equal(await answer(driver, "Don't save"), true);
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return d.getElementById('flow').innerText === 'Untitled document\\nHello'
        && document.getElementById('status-saved').textContent === 'Saved' && !document.getElementById('opening');`, 20000);
    assert.ok((await toasts(driver)).includes('Opened Hello.qtvn'));
    await until(() => !fs.existsSync(target + '.recover'), 10000, 'the copy of the typing given up to go');
    assert.equal(await driver.execute(`return document.getElementById('modal-recover').classList.contains('hidden');`), true);
    assert.equal(await flowMarkup(driver), written);
    const again = await driver.execute('return window.Tavlen.documentHtml(false);');
    // The save carries the selected font as one generated rule, added again at every save.
    assert.equal((part.match(/data-tavlen-embedded-font="selected"/g) || []).length, 1, 'the part carries its font once');
    // The file keeps the face under assets/ and the reopened page holds it as a data URL again.
    assert.equal(FontProducer.withoutGeneratedFont(again), FontProducer.withoutGeneratedFont(part), 'the flow part written again is the part read, byte for byte');
    const state = await flowState(driver);
    assert.deepEqual([state.undo, state.redo, state.title], [false, false, 'Untitled document \u2014 Tavlen']);

    // Ctrl+Shift+S asks for a file even though the document has one.
    await driver.execute(RECORDER, [{}]);
    await press(driver, 'Control+Shift+s');
    await driver.waitFor(`return window.__calls.some((c) => c.name === 'pick_save' && c.done);`, 20000);
    assert.equal(await driver.execute(`return window.__calls.find((c) => c.name === 'pick_save').args.defaultName;`), 'Untitled document.qtvn');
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

// Records the page's calls of the host: each call's name and arguments, and, for the names in
// `held`, holds the reply back until window.__release(name) is called.
const RECORDER = `if (!window.__calls) {
    window.__calls = []; window.__held = {}; window.__waiting = {};
    const io = window.DocIO; const invoke = io.invoke;
    io.invoke = (name, args) => {
      window.__calls.push({ name, args: JSON.parse(JSON.stringify(args || {})), at: performance.now(), done: null });
      const entry = window.__calls[window.__calls.length - 1];
      const go = () => invoke.call(io, name, args).then((v) => { entry.done = performance.now(); return v; },
        (e) => { entry.done = performance.now(); throw e; });
      if (!window.__held[name]) return go();
      return new Promise((resolve) => { (window.__waiting[name] = window.__waiting[name] || []).push(resolve); }).then(go);
    };
    window.__release = (name) => { const w = window.__waiting[name] || []; window.__waiting[name] = []; w.forEach((r) => r()); return w.length; };
  }
  window.__held = arguments[0] || {};
  return true;`;

test('Save on a new document asks for a file by its title, with the formats and copy types as filters', { skip: missing, timeout: 60000 }, async () => {
  // No answer in the environment: the host cancels the pick.
  const session = await startEditor();
  const { driver } = session;
  try {
    await driver.execute(RECORDER, [{}]);
    await press(driver, 'Control+s');
    await driver.waitFor(`return window.__calls.some((c) => c.name === 'pick_save' && c.done);`);
    const pick = await driver.execute(`return window.__calls.find((c) => c.name === 'pick_save').args;`);
    assert.deepEqual(pick, {
      name: 'Tavlen or Word document',
      extensions: ['qtvn', 'docx', 'pdf', 'md', 'html'],
      defaultName: 'Untitled document.qtvn',
      filters: [
        { name: 'Tavlen document (.qtvn)', extensions: ['qtvn'] },
        { name: 'Word document (.docx)', extensions: ['docx'] },
        { name: 'PDF document (.pdf)', extensions: ['pdf'] },
        { name: 'Markdown (.md)', extensions: ['md'] },
        { name: 'HTML page (.html)', extensions: ['html'] },
      ],
    });
    // A cancelled chooser changes nothing; saveBeforeUpdate with nothing unsaved asks for nothing.
    assert.equal((await flowState(driver)).saved, 'Not saved yet');
    // The spelling checker asks the host in the background on its own clock; only other calls count.
    const hostCalls = `return window.__calls.filter((c) => c.name !== 'spell_check_words').length;`;
    const before = await driver.execute(hostCalls);
    assert.equal(await driver.executeAsync(`const done = arguments[0];
      window.Tavlen.saveBeforeUpdate().then(() => done('ok'), (e) => done(String(e.message)));`), 'ok');
    assert.equal(await driver.execute(hostCalls), before);
    // With unsaved typing and a cancelled chooser it refuses.
    await caretInBody(driver);
    await typeText(driver, 'x');
    assert.equal(await driver.executeAsync(`const done = arguments[0];
      window.Tavlen.saveBeforeUpdate().then(() => done('ok'), (e) => done(String(e.message)));`), 'the document was not saved');
  } finally {
    await endEditor(session);
  }
});

// Holds each native save at its font step until the test lets it go (the font step is the last
// the page takes before it hands the package to the host).
const HOLD_SAVES = `window.__prepared = [];
  window.FontProducer = { prepare: (o) => new Promise((resolve) => window.__prepared.push(() => resolve({ html: o.html }))) };
  window.__releaseSave = () => { const go = window.__prepared.shift(); if (go) go(); return !!go; };
  return true;`;

test('saves run one at a time in order, and typing during a save keeps the document unsaved with its copy', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-queue-'));
  const target = path.join(dir, 'Queue.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver, dataDir } = session;
  const onDisk = () => (fs.existsSync(target) ? execFileSync('unzip', ['-p', target, 'content/document.html']).toString('utf8') : '');
  try {
    const pid = appPid(driver);
    await caretInBody(driver);
    await typeText(driver, 'One');
    // The never-saved copy exists before the first save.
    const unsaved = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');

    await driver.execute(HOLD_SAVES);
    await press(driver, 'Control+s');
    await driver.waitFor(`return window.__prepared.length === 1;`, 20000);
    // More typing while the first save is under way, then a second save, which waits.
    await typeText(driver, ' two');
    await press(driver, 'Control+s');
    await sleep(300);
    assert.equal(await driver.execute(`return window.__prepared.length;`), 1, 'the second save waits for the first');

    await driver.execute(`return window.__releaseSave();`);
    await until(async () => (await toasts(driver)).includes('Saved Queue.qtvn, but not what you typed while it was saving. Save again to include it.'), 20000, 'the first save');
    assert.match(onDisk(), />One<\/p>/, 'the first save wrote what was there when it started');
    assert.equal((await flowState(driver)).saved, 'Unsaved');
    // The copy follows the file: written under the new id, and the never-saved one removed.
    await until(() => fs.existsSync(target + '.recover') && !fs.existsSync(unsaved), 10000, 'the copy to follow the file');
    assert.match(fs.readFileSync(target + '.recover', 'utf8'), />One two<\/p>/);

    await driver.waitFor(`return window.__prepared.length === 1;`, 20000);
    await driver.execute(`return window.__releaseSave();`);
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    assert.match(onDisk(), />One two<\/p>/);
    assert.ok((await toasts(driver)).includes('Saved Queue.qtvn'));
    await until(() => !fs.existsSync(target + '.recover'), 10000, "the saved document's copy to go");
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the replace guard: Cancel keeps the edited document; a failed open after Don\'t save keeps it and its copy', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-guard-'));
  const broken = path.join(dir, 'Broken.qtvn');
  fs.writeFileSync(broken, 'this is not a package');
  const session = await startEditor({ TAVLEN_TEST_OPEN: broken });
  const { driver, dataDir } = session;
  try {
    const pid = appPid(driver);
    await caretInBody(driver);
    await typeText(driver, 'Mine');
    const copy = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');

    await press(driver, 'Control+o');
    await until(() => question(driver), 10000, 'the question');
    await answer(driver, 'Cancel');
    await until(async () => !(await question(driver)), 5000, 'the question to go');
    let state = await flowState(driver);
    assert.deepEqual([state.text, state.saved], ['Untitled document\nMine', 'Unsaved']);

    const written = fs.statSync(copy).mtimeMs;
    await press(driver, 'Control+o');
    await until(() => question(driver), 10000, 'the question again');
    await answer(driver, "Don't save");
    const error = await driver.waitFor(`const t = document.querySelector('#toast-container .toast.error'); return t && t.textContent;`, 20000);
    assert.ok(error.length > 0);
    state = await flowState(driver);
    assert.deepEqual([state.text, state.saved], ['Untitled document\nMine', 'Unsaved'], 'the edited document stays');
    assert.equal(await driver.execute(`return !!document.getElementById('opening');`), false, 'the opening box is gone');
    // Its copy stays, and the recovery timer runs again.
    assert.equal(fs.existsSync(copy), true);
    await until(() => fs.statSync(copy).mtimeMs > written, 10000, 'the copy to be written again');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('when the copy cannot follow the file after a save that missed some typing, the earlier copy stays', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-follow-'));
  const target = path.join(dir, 'Follow.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver, dataDir } = session;
  try {
    const pid = appPid(driver);
    await caretInBody(driver);
    await typeText(driver, 'One');
    const unsaved = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');
    await driver.execute(HOLD_SAVES);
    await press(driver, 'Control+s');
    await driver.waitFor(`return window.__prepared.length === 1;`, 20000);
    await typeText(driver, ' two');
    // Nothing can be written where the saved document's copy goes.
    fs.mkdirSync(target + '.recover');
    fs.writeFileSync(path.join(target + '.recover', 'keep'), '');
    await driver.execute(`return window.__releaseSave();`);
    await until(async () => (await toasts(driver)).some((t) => t.endsWith('Save again to include it.')), 20000, 'the save');
    const title = await driver.waitFor(`const t = document.getElementById('status-saved').title; return t.startsWith('Recovery copy could not be written: ') && t;`, 10000);
    assert.ok(title.length > 'Recovery copy could not be written: '.length);
    await sleep(500);
    assert.equal(fs.existsSync(unsaved), true, 'the never-saved copy, the only one with the typing, stays');
    assert.match(fs.readFileSync(unsaved, 'utf8'), />One<\/p>/);
    assert.equal((await flowState(driver)).saved, 'Unsaved');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('New from the File page: the replace guard asks first, the chosen format holds for one New only', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const blankCard = `Array.from(document.querySelectorAll('#template-grid .template-card')).find((b) => b.querySelector('strong').textContent === 'Blank')`;
  try {
    assert.ok((await toasts(driver)).includes('New document'), 'the start-up document is a new one');
    await caretInBody(driver);
    await typeText(driver, 'Draft');
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="new"]').click(); return true;`);
    await driver.execute(`${blankCard}.click(); return true;`);
    const q = await until(() => question(driver), 10000, 'the question');
    assert.equal(q.text, 'This document has changes that are not saved. Save them before starting a new document?');
    await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
    await answer(driver, 'Cancel');
    await sleep(300);
    assert.deepEqual(await toasts(driver), [], 'a cancelled New says nothing');
    assert.equal((await flowState(driver)).text, 'Untitled document\nDraft');

    // The Word format chosen on the New page, then Don't save: a new Word document.
    await driver.execute(`document.querySelector('#format-picker .mq-format-card[data-format="docx"]').click(); ${blankCard}.click(); return true;`);
    await until(() => question(driver), 10000, 'the question again');
    await answer(driver, "Don't save");
    await driver.waitFor(`return document.getElementById('backstage').classList.contains('hidden')
      && document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText === 'Untitled document\\nStart writing.';`, 10000);
    assert.ok((await toasts(driver)).includes('New document'));
    const word = await driver.execute(`return [document.getElementById('status-format').textContent,
      document.querySelector('#format-picker .mq-format-card.selected').dataset.format, document.getElementById('status-saved').textContent];`);
    assert.equal(word[1], 'qtvn', 'the New page is back on the own format');
    assert.equal(word[2], 'Not saved yet');
    assert.match(word[0], /Word/);
    // The next New is the own format again.
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click(); ${blankCard}.click(); return true;`);
    await driver.waitFor(`return document.getElementById('backstage').classList.contains('hidden');`, 10000);
    assert.match(await driver.execute(`return document.getElementById('status-format').textContent;`), /Tavlen/);
  } finally {
    await endEditor(session);
  }
});

// A package whose one picture unpacks to more than opening allows at first: a ZIP written by
// hand with the picture stored, its bytes a hole in a sparse file, so nothing large is written.
function largePackage(file) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => { let c = 0xffffffff; for (const x of buf) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const BIG = 33 * 16 * 1048576; // 528 MiB of zero bytes
  const bigCrc = Number(execFileSync('python3', ['-c',
    'import zlib\nc = 0\nb = bytes(1 << 24)\nfor _ in range(33): c = zlib.crc32(b, c)\nprint(c)']).toString().trim());
  const entries = [
    ['mimetype', Buffer.from('application/vnd.morsund.tavlen')],
    ['manifest.json', Buffer.from(JSON.stringify({ format: 'morsund/tavlen', version: '1.2.0', title: 'Big', parts: [{ file: 'content/document.html', role: 'flow' }] }))],
    ['content/document.html', Buffer.from('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Big</title></head><body><article class="flow" id="flow"><p class="s-body">Big</p></article></body></html>')],
    ['assets/' + 'a'.repeat(64) + '.bin', null],
  ];
  const fd = fs.openSync(file, 'w');
  let at = 0;
  const central = [];
  for (const [name, data] of entries) {
    const size = data ? data.length : BIG;
    const sum = data ? crc(data) : bigCrc;
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0); head.writeUInt16LE(20, 4); head.writeUInt16LE(0, 6); head.writeUInt16LE(0, 8);
    head.writeUInt16LE(0, 10); head.writeUInt16LE(0x21, 12); head.writeUInt32LE(sum, 14);
    head.writeUInt32LE(size, 18); head.writeUInt32LE(size, 22); head.writeUInt16LE(name.length, 26); head.writeUInt16LE(0, 28);
    const offset = at;
    fs.writeSync(fd, Buffer.concat([head, Buffer.from(name)]), 0, 30 + name.length, at);
    at += 30 + name.length;
    if (data) fs.writeSync(fd, data, 0, data.length, at);
    at += size;
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0); entry.writeUInt16LE(20, 4); entry.writeUInt16LE(20, 6); entry.writeUInt16LE(0, 8);
    entry.writeUInt16LE(0, 10); entry.writeUInt16LE(0, 12); entry.writeUInt16LE(0x21, 14); entry.writeUInt32LE(sum, 16);
    entry.writeUInt32LE(size, 20); entry.writeUInt32LE(size, 24); entry.writeUInt16LE(name.length, 28);
    entry.writeUInt32LE(offset, 42);
    central.push(Buffer.concat([entry, Buffer.from(name)]));
  }
  const dir = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12); end.writeUInt32LE(at, 16);
  fs.writeSync(fd, Buffer.concat([dir, end]), 0, dir.length + 22, at);
  fs.closeSync(fd);
}

test('a package over the opening limit asks first; Cancel (or Escape) leaves the document on screen', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-large-'));
  const big = path.join(dir, 'Big.qtvn');
  largePackage(big);
  const session = await startEditor({ TAVLEN_TEST_OPEN: big });
  const { driver } = session;
  try {
    await press(driver, 'Control+o');
    const asked = await driver.waitFor(`const d = document.querySelector('dialog.mq-close-guard[open]');
      return d && { heading: d.querySelector('h2').textContent, text: d.querySelector('p').textContent,
        buttons: Array.from(d.querySelectorAll('button')).map((b) => b.textContent), focused: document.activeElement.textContent,
        box: !!document.getElementById('opening') };`, 20000);
    assert.equal(asked.heading, 'This document is large');
    assert.match(asked.text, /^The part assets\/a{64}\.bin unpacks to .+\. Opening it anyway may be slow and use a lot of memory, and a part over 1 GB is still refused\.$/);
    assert.deepEqual(asked.buttons, ['Open anyway', 'Cancel']);
    assert.equal(asked.focused, 'Cancel');
    assert.equal(asked.box, false, 'the opening box steps aside for the question');
    await press(driver, 'Escape');
    await until(async () => (await toasts(driver)).includes('Opening Big.qtvn was cancelled'), 10000, 'the cancelled toast');
    const state = await flowState(driver);
    assert.deepEqual([state.text, state.saved], ['Untitled document\nStart writing.', 'Not saved yet']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the recent list: empty at first, then the saved document, which a click opens again', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-recent-'));
  const target = path.join(dir, 'Recent.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  const recent = () => driver.execute(`return Array.from(document.getElementById('recent-list').children).map((e) => [e.className, e.textContent]);`);
  try {
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="open"]').click(); return true;`);
    await until(async () => (await recent()).length, 10000, 'the recent list');
    assert.deepEqual(await recent(), [['outline-empty', 'Nothing yet.']]);
    await driver.execute(`document.getElementById('backstage-back').click(); return true;`);

    await caretInBody(driver);
    await typeText(driver, 'Remembered');
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    await typeText(driver, ' and more');
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="open"]').click(); return true;`);
    await until(async () => (await recent())[0][0] === 'recent-item', 10000, 'the saved document in the list');
    assert.deepEqual(await recent(), [['recent-item', 'Untitled documentRecent.qtvn']]);
    await driver.execute(`document.querySelector('#recent-list .recent-item').click(); return true;`);
    await until(() => question(driver), 10000, 'the question');
    await answer(driver, "Don't save");
    await driver.waitFor(`return document.getElementById('backstage').classList.contains('hidden')
      && document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText === 'Untitled document\\nRemembered'
      && document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    assert.ok((await toasts(driver)).includes('Opened Recent.qtvn'));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
