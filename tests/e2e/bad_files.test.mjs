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

// A stored ZIP of the given entries: a sound package that is no Word document.
function zip(entries) {
  const locals = []; const central = []; let at = 0;
  for (const [name, text] of entries) {
    const n = Buffer.from(name); const d = Buffer.from(text); const crc = zlib.crc32(d);
    const head = Buffer.alloc(30); head.writeUInt32LE(0x04034b50, 0); head.writeUInt16LE(20, 4);
    head.writeUInt32LE(crc, 14); head.writeUInt32LE(d.length, 18); head.writeUInt32LE(d.length, 22); head.writeUInt16LE(n.length, 26);
    const dir = Buffer.alloc(46); dir.writeUInt32LE(0x02014b50, 0); dir.writeUInt16LE(20, 4); dir.writeUInt16LE(20, 6);
    dir.writeUInt32LE(crc, 16); dir.writeUInt32LE(d.length, 20); dir.writeUInt32LE(d.length, 24); dir.writeUInt16LE(n.length, 28); dir.writeUInt32LE(at, 42);
    locals.push(head, n, d); central.push(dir, n); at += 30 + n.length + d.length;
  }
  const dir = Buffer.concat(central);
  const end = Buffer.alloc(22); end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12); end.writeUInt32LE(at, 16);
  return Buffer.concat([...locals, dir, end]);
}

const ole = Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(1024)]);
// The dialog says what the file is, in words; the host's sentence stays in the toast.
const cases = [
  { name: 'report.docx', bytes: 'Dear Sir, this is a plain letter.\n', says: 'report.docx is not a Word document: it is a plain text file.' },
  { name: 'empty.docx', bytes: '', says: 'empty.docx is not a Word document: it is empty.' },
  { name: 'old.docx', bytes: ole, says: 'old.docx is not a Word document: it is an older Word document (.doc), or one protected with a password.' },
  { name: 'book.docx', bytes: zip([['mimetype', 'application/epub+zip'], ['OEBPS/a.xhtml', '<p/>']]), says: 'book.docx is not a Word document: it is a ZIP package of another kind.' },
  { name: 'picture.qtvn', bytes: png(), says: 'picture.qtvn is not a Tavlen document: it is a PNG picture.' },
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
      assert.deepEqual((await toasts(driver)).filter((t) => /not a |not opened|could not/.test(t)), [], 'the toast has gone by now');
      assert.deepEqual(await dialog(driver), { heading: 'The file was not opened', text: c.says, focused: 'not-opened-ok' });
      if (c.name === 'report.docx' || c.name === 'picture.qtvn') await shot(driver, 'bad-file-from-command-line-' + c.name.replace('.', '-') + '.png');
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
