// Recovery copies through the real binary: a copy is written once typing pauses for two seconds,
// and after the program is killed the next start offers it back; Recover puts the typing back
// on screen, Discard removes the copy for good.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  missing, startEditor, endEditor, folders, flowState, typeText, caretInBody, toasts, appPid, alive, until, sleep,
  unsavedCopies,
} from './session.mjs';

const OFFER = /^Tavlen has a copy of Untitled document from (.+) that was never saved\. Recover it, or discard it and open the file as it is on disk\.$/;

function offer(driver) {
  return driver.execute(`const m = document.getElementById('modal-recover');
    return m && !m.classList.contains('hidden') ? {
      heading: m.querySelector('h3').textContent, text: document.getElementById('recover-detail').textContent,
      buttons: Array.from(m.querySelectorAll('.modal-footer button')).map((b) => b.textContent) } : null;`);
}

// Types in a new document, waits for its copy, then kills the program as a crash would.
async function typeAndCrash(home, words) {
  const session = await startEditor({}, { home });
  const { driver, dataDir } = session;
  const pid = appPid(driver);
  assert.ok(pid);
  await caretInBody(driver);
  await typeText(driver, words);
  const copy = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');
  assert.match(fs.readFileSync(copy, 'utf8'), new RegExp(`>${words}</p>`));
  process.kill(pid, 'SIGKILL');
  await until(() => !alive(pid), 10000, 'the program to die');
  await session.driver.quit();
  return copy;
}

test('a copy is written after a two-second pause in typing, not while typing goes on', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver, dataDir } = session;
  try {
    const pid = appPid(driver);
    await caretInBody(driver);
    // Each key comes within two seconds of the last, for more than two seconds in all.
    for (const ch of 'Hell') {
      await typeText(driver, ch);
      await sleep(1200);
    }
    assert.deepEqual(unsavedCopies(dataDir), [], 'no copy while typing goes on');
    await typeText(driver, 'o');
    const typedAt = Date.now();
    const copy = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');
    assert.ok(Date.now() - typedAt >= 1500, 'the copy waited for the pause');
    const text = fs.readFileSync(copy, 'utf8');
    assert.match(text, />Hello<\/p>/);
    assert.equal(await driver.execute(`return document.getElementById('status-saved').title;`), '', 'no write failure reported');
    // The copy names no picture and carries the working state beside the manifest.
    const record = JSON.parse(text);
    assert.equal(record.manifest.workingFormat, 'qtvn');
    assert.deepEqual(Object.keys(record.manifest.workingState).sort(),
      ['carried', 'carriedAssetNames', 'carriedAssets', 'changes', 'comments', 'sectionFurniture']);
  } finally {
    await endEditor(session);
  }
});

test('after a kill the next start offers the never-saved copy, and Recover puts it back', { skip: missing, timeout: 90000 }, async () => {
  const { home } = folders();
  await typeAndCrash(home, 'Hello');
  const session = await startEditor({}, { home });
  const { driver } = session;
  try {
    const shown = await until(() => offer(driver), 10000, 'the offer');
    assert.equal(shown.heading, 'Unsaved changes were found');
    assert.deepEqual(shown.buttons, ['Discard', 'Recover']);
    assert.match(shown.text, OFFER);
    // The new, empty document is on screen under the offer.
    assert.equal((await flowState(driver)).text, 'Untitled document\nStart writing.');
    await driver.execute(`document.getElementById('recover-open').click(); return true;`);
    await driver.waitFor(`return document.getElementById('modal-recover').classList.contains('hidden');`);
    const state = await flowState(driver);
    assert.equal(state.text, 'Untitled document\nHello');
    assert.equal(state.saved, 'Unsaved');
    assert.ok((await toasts(driver)).includes('Recovered unsaved changes'));
  } finally {
    await endEditor(session);
  }
});

test('Discard on the offer removes the copy, and the start after that offers nothing', { skip: missing, timeout: 90000 }, async () => {
  const { home } = folders();
  const copy = await typeAndCrash(home, 'Lost');
  let session = await startEditor({}, { home });
  try {
    await until(() => offer(session.driver), 10000, 'the offer');
    await session.driver.execute(`document.getElementById('recover-discard').click(); return true;`);
    await until(() => !fs.existsSync(copy), 10000, 'the copy to go');
    assert.equal((await flowState(session.driver)).text, 'Untitled document\nStart writing.');
    await session.driver.quit();
    session = await startEditor({}, { home });
    await sleep(1000);
    assert.equal(await offer(session.driver), null);
  } finally {
    await endEditor(session);
  }
});
