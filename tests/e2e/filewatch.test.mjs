// Another program changes the open file: the bar under the ribbon says so, Reload reads the file
// again, and a save over an unanswered change asks first.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, flowState, press, typeText, caretInBody, until } from './session.mjs';

// What another program does: rewrites the package with one text replaced, atomically, entries in
// their order and the mimetype stored first.
function rewrite(file, from, to) {
  execFileSync('python3', ['-c', `
import os, sys, zipfile
src, old, new = sys.argv[1], sys.argv[2], sys.argv[3]
tmp = src + '.other'
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(tmp, 'w') as zout:
    for info in zin.infolist():
        data = zin.read(info.filename)
        if info.filename == 'content/document.html':
            data = data.replace(old.encode(), new.encode())
        zout.writestr(info, data, compress_type=info.compress_type)
os.replace(tmp, src)
`, file, from, to]);
}

const bar = (driver) => driver.execute(`const b = document.querySelector('.mq-file-bar');
  return b && !b.hidden ? { text: b.querySelector('.mq-file-bar-text').textContent,
    buttons: Array.from(b.querySelectorAll('button')).map((x) => x.textContent), after: b.previousElementSibling.className } : null;`);

test('a change by another program: the bar, Reload, and a save over it asked first', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-watch-'));
  const target = path.join(dir, 'Watched.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  const onDisk = () => execFileSync('unzip', ['-p', target, 'content/document.html']).toString('utf8');
  try {
    await caretInBody(driver);
    await typeText(driver, 'Mine');
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);

    rewrite(target, '>Mine<', '>Theirs<');
    const shown = await until(() => bar(driver), 10000, 'the bar');
    assert.deepEqual(shown, { text: '\u201cWatched.qtvn\u201d was changed by another program.', buttons: ['Reload', 'Keep this version'], after: 'ribbon' });
    await driver.execute(`document.querySelector('.mq-file-bar button[data-action="reload"]').click(); return true;`);
    await driver.waitFor(`return document.getElementById('doc-frame').contentDocument.getElementById('flow').innerText === 'Untitled document\\nTheirs';`, 20000);
    assert.equal(await bar(driver), null);
    assert.equal((await flowState(driver)).saved, 'Saved');

    // With unsaved edits the bar says what Reload would cost; the save then asks first.
    await caretInBody(driver);
    await typeText(driver, 'Edited');
    rewrite(target, '>Theirs<', '>Again<');
    const dirty = await until(() => bar(driver), 10000, 'the bar again');
    assert.equal(dirty.text, '\u201cWatched.qtvn\u201d was changed by another program. Reload discards your unsaved changes.');
    assert.deepEqual(dirty.buttons, ['Reload', 'Keep this version']);

    await press(driver, 'Control+s');
    const confirm = await driver.waitFor(`const d = document.querySelector('dialog.mq-file-confirm[open]');
      return d && { heading: d.querySelector('h2').textContent, text: d.querySelector('p').textContent,
        buttons: Array.from(d.querySelectorAll('button')).map((b) => b.textContent), focused: document.activeElement.textContent };`, 10000);
    assert.deepEqual(confirm, {
      heading: 'Changed by another program',
      text: '\u201cWatched.qtvn\u201d was changed by another program after you opened it. Saving replaces that version with yours.',
      buttons: ['Save over it', 'Cancel'], focused: 'Cancel',
    });
    await driver.execute(`document.querySelector('dialog.mq-file-confirm button[data-value="cancel"]').click(); return true;`);
    await until(async () => !(await driver.execute(`return !!document.querySelector('dialog.mq-file-confirm');`)), 5000, 'the question to go');
    assert.equal((await flowState(driver)).saved, 'Unsaved');
    assert.match(onDisk(), />Again</, 'Cancel wrote nothing');

    await press(driver, 'Control+s');
    await driver.waitFor(`return !!document.querySelector('dialog.mq-file-confirm[open]');`, 10000);
    await driver.execute(`document.querySelector('dialog.mq-file-confirm button[data-value="save"]').click(); return true;`);
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    assert.match(onDisk(), />Edited</);
    assert.equal(await bar(driver), null, 'the question went with the save over it');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
