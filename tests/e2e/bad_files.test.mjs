// A file named on the command line that the program refuses: once the window is up the person
// still reads why (the toast is long gone by then), and the new document in its place is usable.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { missing, startEditor, endEditor, toasts, typeText, caretInBody, sleep, until, FRAME, shot } from './session.mjs';

function png() {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type), data])));
    return Buffer.concat([len, Buffer.from(type), data, crc]);
  };
  const ihdr = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.from([0, 255, 0, 0]))), chunk('IEND', Buffer.alloc(0))]);
}

const NO_END = 'i/o error: not a readable zip package: there is no end-of-directory record at its end';
const cases = [
  { name: 'report.docx', bytes: 'Dear Sir, this is a plain letter.\n', says: 'report.docx could not be opened: not a .docx: ' + NO_END },
  { name: 'empty.docx', bytes: '', says: 'empty.docx could not be opened: not a .docx: i/o error: not a readable zip package: the file is too short' },
  { name: 'picture.qtvn', bytes: png(), says: 'picture.qtvn could not be opened: not a document: ' + NO_END },
  { name: 'notes.txt', bytes: 'notes\n', says: 'notes.txt was not opened: Tavlen opens .qtvn documents and Word .docx files' },
];

const dialog = (driver) => driver.execute(`const m = document.getElementById('modal-not-opened');
  return m && !m.classList.contains('hidden') ? { heading: m.querySelector('h3').textContent, text: document.getElementById('not-opened-text').textContent,
    focused: document.activeElement && document.activeElement.id } : null;`);

for (const c of cases) {
  test(`${c.name} named on the command line: the refusal stays on screen, and the window works`, { skip: missing, timeout: 90000 }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bad-file-'));
    const file = path.join(dir, c.name);
    fs.writeFileSync(file, c.bytes);
    const session = await startEditor({}, { args: [file] });
    const { driver } = session;
    try {
      // Past the toast's lifetime: what is left on screen is the dialog.
      await sleep(4200);
      assert.deepEqual((await toasts(driver)).filter((t) => c.says.endsWith(t)), [], 'the toast has gone by now');
      assert.deepEqual(await dialog(driver), { heading: 'The file was not opened', text: c.says, focused: 'not-opened-ok' });
      if (c.name === 'report.docx') await shot(driver, 'bad-file-from-command-line.png');
      await driver.execute(`document.getElementById('not-opened-ok').click(); return true;`);
      assert.equal(await dialog(driver), null);
      assert.equal(await driver.execute(`return document.getElementById('status-saved').textContent;`), 'Not saved yet');
      await caretInBody(driver);
      await typeText(driver, 'Still usable');
      await until(() => driver.execute(`${FRAME} return f.innerText.includes('Still usable');`), 10000, 'the typed text');
    } finally {
      await endEditor(session);
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
