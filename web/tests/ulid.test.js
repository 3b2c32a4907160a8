'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const Ulid = load('shell/ulid.js');

test('ULIDs encode the time in the first ten characters, most significant first', () => {
  const cases = [
    [0, '0000000000'],
    [281474976710655, '7ZZZZZZZZZ'],
    [1, '0000000001'],
    [32, '0000000010'],
  ];
  for (const [time, head] of cases) {
    const id = Ulid.ulid(time);
    assert.equal(id.length, 26);
    assert.equal(id.slice(0, 10), head, 'time ' + time);
    assert.ok(Ulid.isUlid(id));
  }
});

test('isUlid accepts only 26 characters of the upper-case alphabet', () => {
  const cases = [
    ['01K4G7QZ8B2XN6VRJ0T3YWMDPE', true],
    ['01k4g7qz8b2xn6vrj0t3ywmdpe', false],
    ['01K4G7QZ8B2XN6VRJ0T3YWMDP', false],
    ['01K4G7QZ8B2XN6VRJ0T3YWMDPEA', false],
    ['01K4G7QZ8B2XN6VRJ0T3YWMDPI', false],
    [42, false],
  ];
  for (const [value, ok] of cases) assert.equal(Ulid.isUlid(value), ok, String(value));
});

test('times outside the 48 bits or not numbers are refused', () => {
  const cases = [[-1, 'a ULID needs a real time'], [NaN, 'a ULID needs a real time'], ['5', 'a ULID needs a real time'],
    [281474976710656, 'time past the 48 bits a ULID has']];
  for (const [time, message] of cases) assert.throws(() => Ulid.ulid(time), { message });
});

test('without a cryptographic source minting refuses with NO_SECURE_RANDOM, never falls back', (t) => {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true });
  t.after(() => Object.defineProperty(globalThis, 'crypto', saved));
  assert.throws(() => Ulid.ulid(0), (e) => e.code === 'NO_SECURE_RANDOM' &&
    e.message === 'no crypto.getRandomValues here, so a unique id cannot be minted');
});

test('two ids minted in the same millisecond differ in their random half', () => {
  const a = Ulid.ulid(1000), b = Ulid.ulid(1000);
  assert.equal(a.slice(0, 10), b.slice(0, 10));
  assert.notEqual(a, b);
});
