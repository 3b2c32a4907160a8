// The editor's main road through the real binary: the page starts with a new document, typing
// marks it unsaved, undo and redo work by key, and (when the host's file commands answer) Ctrl+S
// writes a package that opens again with the same text.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { binary, startEditor, flowState, press, typeText, caretInBody } from './session.mjs';

const missing = fs.existsSync(binary) ? false : `the binary ${binary} is not built`;

test('typing, undo and redo in a new document', { skip: missing, timeout: 120000 }, async () => {
  const { driver } = await startEditor();
  try {
    const start = await flowState(driver);
    assert.equal(start.text, 'Untitled document\nStart writing.');
    assert.equal(start.undo, false);
    const ribbon = await driver.execute(`return [document.querySelectorAll('.ribbon-tab.active').length,
      document.querySelector('.ribbon-panel.active').dataset.tab, document.getElementById('backstage').classList.contains('hidden')];`);
    assert.deepEqual(ribbon, [1, 'home', true]);

    await caretInBody(driver);
    await typeText(driver, 'Hello');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    const typed = await flowState(driver);
    assert.equal(typed.text, 'Untitled document\nHello');
    assert.equal(typed.undo, true);
    const title = await driver.execute('return document.title;');
    assert.equal(title, '\u2022 Untitled document \u2014 Tavlen');

    await press(driver, 'Control+z');
    await driver.waitFor(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText.endsWith('Start writing.');`);
    assert.equal((await flowState(driver)).redo, true);
    await press(driver, 'Control+y');
    await driver.waitFor(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText.endsWith('Hello');`);

    // The document frame runs no script and its links never navigate.
    const guarded = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const meta = d.head.firstElementChild;
      return [meta.getAttribute('http-equiv'), meta.getAttribute('content')];`);
    assert.equal(guarded[0], 'Content-Security-Policy');
    assert.match(guarded[1], /^default-src 'none'/);
  } finally {
    await driver.quit();
  }
});

test('Ctrl+S writes a package that opens again', { skip: missing, timeout: 120000 }, async (t) => {
  const home = fs.mkdtempSync('/tmp/tavlen-save-');
  const target = home + '/Hello.qtvn';
  // The save dialog is answered by the host's test hook with this path.
  const { driver } = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  try {
    const answer = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      window.QueltBridge.invoke('save_document', {}).then(() => done('ok'), (e) => done(String(e && e.message || e)));`);
    if (/not found/.test(answer)) { t.skip('the host has no save_document command yet'); return; }
    await caretInBody(driver);
    await typeText(driver, 'Hello');
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    assert.ok(fs.existsSync(target));
    const reopened = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      window.QueltBridge.invoke('open_document', { id: window.Tavlen.path(), large: false }).then((r) => done(Object.keys(r.parts)), (e) => done(String(e)));`);
    assert.ok(Array.isArray(reopened) && reopened.includes('content/document.html'));
  } finally {
    await driver.quit();
  }
});
