// The folders the program makes for the account under HOME are the account's alone (0700,
// as the XDG base directory rules ask), and HOME itself keeps the mode it had.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, typeText, caretInBody, until, unsavedCopies, baseFolders, IDENTIFIER } from './session.mjs';

const mode = (p) => fs.statSync(p).mode & 0o7777;

test('the base folders and the program\'s own folders are made 0700', { skip: missing, timeout: 90000 }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-home-'));
  fs.chmodSync(home, 0o755);
  const session = await startEditor({}, { home });
  const { driver } = session;
  try {
    // An edit makes the recovery copy, in the data folder made on first use.
    await caretInBody(driver);
    await typeText(driver, 'A letter');
    const base = baseFolders(home);
    await until(() => unsavedCopies(path.join(base.data, IDENTIFIER)).length > 0, 15000, 'a recovery copy');
    const made = [base.data, path.join(base.data, IDENTIFIER), base.cache, path.join(base.cache, IDENTIFIER)];
    if (base.data.endsWith(path.join('.local', 'share'))) made.push(path.dirname(base.data));
    const modes = Object.fromEntries(made.map((p) => [path.relative(home, p), mode(p).toString(8)]));
    assert.deepEqual(modes, Object.fromEntries(made.map((p) => [path.relative(home, p), '700'])));
    assert.equal(mode(home).toString(8), '755', 'HOME is left as it was');
  } finally {
    await endEditor(session);
  }
});
