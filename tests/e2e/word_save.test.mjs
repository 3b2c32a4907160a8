// Saving over a Word file keeps the file as it was beside itself, once, before the export
// replaces it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, press, typeText, caretInBody, toasts, question, answer, until, sleep } from './session.mjs';

const savedText = (driver) => driver.execute(`return document.getElementById('status-saved').textContent;`);

// Answers any question a save over a Word file asks (what the Word file cannot hold) with the
// choice that writes it.
async function saveAndWait(driver) {
  await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
  await press(driver, 'Control+s');
  const end = Date.now() + 20000;
  while (Date.now() < end) {
    if ((await savedText(driver)) === 'Saved') return;
    const q = await question(driver);
    if (q && q.buttons) {
      const go = q.buttons.find((b) => /^(Save|Keep|Continue|Use Word)/.test(b));
      if (go) await answer(driver, go);
    }
    await sleep(100);
  }
  const open = await driver.execute(`return Array.from(document.querySelectorAll('dialog[open], [role=dialog]:not([hidden])')).map((d) => d.className + ': ' + d.textContent.slice(0, 300));`);
  throw new Error('the save did not finish: ' + (await savedText(driver)) + ' ' + JSON.stringify(await toasts(driver)) + ' ' + JSON.stringify(open));
}

test('a save over a Word file keeps the original once, then writes the Word file', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-'));
  const target = path.join(dir, 'Report.docx');
  const before = Buffer.from('the bytes another program wrote');
  fs.writeFileSync(target, before);
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  const copy = path.join(dir, 'Report.original.docx');
  try {
    // Where this build has no flow-to-model conversion yet, a plain one stands in: the test is of
    // the calls around it.
    await driver.execute(`if (!window.DocModel) window.DocModel = { fromFlow: (flow) => ({ title: 'Report',
      blocks: Array.from(flow.querySelectorAll('p')).map((p) => ({ kind: 'p', style: 'Body', runs: [{ text: p.textContent }] })) }) };
      return true;`);
    await caretInBody(driver);
    await typeText(driver, 'First');
    await saveAndWait(driver);
    assert.ok((await toasts(driver)).includes('Kept a copy of the original as Report.original.docx'), JSON.stringify(await toasts(driver)));
    assert.deepEqual(fs.readFileSync(copy), before, 'the copy holds the file as it was');
    assert.equal(fs.readFileSync(target).subarray(0, 2).toString('latin1'), 'PK', 'the target is now a Word package');

    // The next save over the same file leaves the kept copy alone and says nothing of it.
    await caretInBody(driver);
    await typeText(driver, 'Second');
    await until(async () => (await savedText(driver)) !== 'Saved', 10000, 'the edit to show');
    await saveAndWait(driver);
    assert.ok(!(await toasts(driver)).some((t) => t.startsWith('Kept a copy')), JSON.stringify(await toasts(driver)));
    assert.deepEqual(fs.readFileSync(copy), before);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['Report.docx', 'Report.original.docx']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
