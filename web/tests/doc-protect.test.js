'use strict';
// The form lock's password hash against a plain hashlib reading of Word's loop, and the
// checks of what a lock can and cannot verify.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { load, WEB } = require('./helpers');
const P = load('doc-protect.js');

const PY = path.join(WEB, '..', 'tools', 'word_lock_hash.py');
const python = spawnSync('python3', ['--version']).status === 0 ? false : 'python3 is not installed';

test('the hash equals hashlib for every algorithm, spin count and kind of password', { skip: python }, async () => {
  const salt = P.toBase64(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255]));
  const cases = [];
  for (const alg of ['SHA-1', 'SHA-256', 'SHA-384', 'SHA-512'])
    for (const spins of [0, 1, 1000])
      for (const pw of ['', 'Secret', 'Ünïcödé', 'a\u{1F600}b']) cases.push([alg, spins, salt, pw]);
  // Word's default lock, once per algorithm.
  for (const alg of ['SHA-1', 'SHA-512']) cases.push([alg, 100000, salt, 'Secret']);
  const out = spawnSync('python3', [PY], { input: cases.map((c) => [c[0], c[1], c[2], JSON.stringify(c[3])].join('\t')).join('\n') + '\n' });
  assert.equal(out.status, 0, String(out.stderr));
  const want = String(out.stdout).trim().split('\n');
  const got = await Promise.all(cases.map((c) => P.hash(c[3], P.fromBase64(c[2]), c[0], c[1])));
  assert.deepEqual(got, want);
  // Case matters.
  assert.notEqual(await P.hash('secret', P.fromBase64(salt), 'SHA-1', 1), await P.hash('Secret', P.fromBase64(salt), 'SHA-1', 1));
});

const lock = (pairs) => ({ edit: 'forms', enforced: true, kept: pairs });

test('check: none, ok, wrong, and the locks that cannot be verified', async () => {
  const made = await P.make('pw', { spins: 10 });
  assert.deepEqual(made.map((p) => p[0]), ['w:algorithmName', 'w:hashValue', 'w:saltValue', 'w:spinCount']);
  assert.equal(made[0][1], 'SHA-512');
  assert.equal(P.fromBase64(made[2][1]).length, 16);
  assert.deepEqual(await P.make(''), []);
  const salt = made[2][1];
  const cases = [
    ['no password', lock([]), 'anything', 'none'],
    ['made here, right', lock(made), 'pw', 'ok'],
    ['made here, wrong', lock(made), 'PW', 'wrong'],
    ['older hash only', lock([['w:hash', 'ABCD'], ['w:salt', 'EFGH']]), 'pw', 'unsupported'],
    ['unknown algorithm', lock([['w:algorithmName', 'MD5'], ['w:hashValue', 'x'], ['w:saltValue', salt]]), 'pw', 'unsupported'],
    ['too many spins', lock([['w:algorithmName', 'SHA-1'], ['w:hashValue', 'x'], ['w:saltValue', salt], ['w:spinCount', '5000001']]), 'pw', 'unsupported'],
    ['negative spins', lock([['w:algorithmName', 'SHA-1'], ['w:hashValue', 'x'], ['w:saltValue', salt], ['w:spinCount', '-1']]), 'pw', 'unsupported'],
    ['salt not base64', lock([['w:algorithmName', 'SHA-1'], ['w:hashValue', 'x'], ['w:saltValue', '@@']]), 'pw', 'unsupported'],
  ];
  for (const [name, rec, pw, want] of cases) assert.equal(await P.check(rec, pw), want, name);
  // Spin count absent hashes once, as 0.
  const once = await P.hash('pw', P.fromBase64(salt), 'SHA-256', 0);
  assert.equal(await P.check(lock([['w:algorithmName', 'SHA-256'], ['w:hashValue', once], ['w:saltValue', salt]]), 'pw'), 'ok');
  assert.equal(P.canCheck(lock([['w:hash', 'AB']])), false);
  assert.equal(P.hasPassword(lock([['w:hashValue', '']])), false);
  await assert.rejects(P.hash('a', new Uint8Array(0), 'SHA-1', 1.5), /unsupported/);
});

test('base64 both ways, with its fill', () => {
  for (const n of [0, 1, 2, 3, 4, 5, 16]) {
    const bytes = new Uint8Array(n).map((_, i) => (i * 77 + 3) & 255);
    assert.equal(P.toBase64(bytes), Buffer.from(bytes).toString('base64'));
    assert.deepEqual(Array.from(P.fromBase64(P.toBase64(bytes))), Array.from(bytes));
  }
  assert.throws(() => P.fromBase64('abc'));
  assert.equal(P.locks({ edit: 'forms', enforced: true }, false), true);
  assert.equal(P.locks({ edit: 'forms', enforced: true }, true), false);
  assert.equal(P.locks({ edit: 'readOnly', enforced: true }, false), false);
});

test('the script hash equals the platform one for every length of message', async () => {
  const sub = globalThis.crypto.subtle;
  for (const alg of ['SHA-1', 'SHA-256', 'SHA-384', 'SHA-512'])
    for (const n of [0, 1, 55, 56, 63, 64, 68, 111, 112, 127, 128, 200]) {
      const bytes = new Uint8Array(n).map((_, i) => (i * 31 + n) & 255);
      assert.equal(P.toBase64(P.digestSync(alg, bytes)), P.toBase64(new Uint8Array(await sub.digest(alg, bytes))), alg + ' ' + n);
    }
});
