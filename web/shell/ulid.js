/* Ulid: 26-character ids of Crockford base 32, 48 bits of milliseconds then 80 random bits from
   the platform's cryptographic source. There is no weaker fallback. */
(function (root) {
  'use strict';

  const ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
  const MAX_TIME = 281474976710655; // 2^48 - 1

  function refusal(message, code) {
    const err = new Error(message);
    err.code = code;
    return err;
  }

  function randomBytes(n) {
    const c = root.crypto;
    if (!c || typeof c.getRandomValues !== 'function') {
      throw refusal('no crypto.getRandomValues here, so a unique id cannot be minted', 'NO_SECURE_RANDOM');
    }
    return c.getRandomValues(new Uint8Array(n));
  }

  function ulid(time) {
    let t = time === undefined ? Date.now() : time;
    if (typeof t !== 'number' || !isFinite(t) || t < 0) throw refusal('a ULID needs a real time', 'BAD_TIME');
    if (t > MAX_TIME) throw refusal('time past the 48 bits a ULID has', 'BAD_TIME');
    t = Math.floor(t);
    const chars = new Array(26);
    for (let i = 9; i >= 0; i--) {
      chars[i] = ALPHABET[t % 32];
      t = Math.floor(t / 32);
    }
    const bytes = randomBytes(16);
    for (let i = 0; i < 16; i++) chars[10 + i] = ALPHABET[bytes[i] & 31];
    return chars.join('');
  }

  function isUlid(value) {
    if (typeof value !== 'string' || value.length !== 26) return false;
    for (let i = 0; i < 26; i++) if (ALPHABET.indexOf(value[i]) < 0) return false;
    return true;
  }

  const Ulid = { ulid, isUlid, ALPHABET };
  root.Ulid = Ulid;
  if (typeof module === 'object' && module.exports) module.exports = Ulid;
})(typeof window !== 'undefined' ? window : globalThis);
