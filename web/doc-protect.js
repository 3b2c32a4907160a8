/* DocProtect: a Word form's password lock, hashed and checked exactly as Word does it (the
   password as UTF-16LE units, hashed once with the salt in front, then once per spin with the
   spin's number after it, least significant byte first). No password is kept: each one is
   used for one hash and dropped. */
(function (root) {
  'use strict';

  const DEFAULT_ALGORITHM = 'SHA-512';
  const DEFAULT_SPINS = 100000;
  const MAX_SPINS = 5000000;
  const ALGORITHMS = ['SHA-1', 'SHA-256', 'SHA-384', 'SHA-512'];
  const NO_CRYPTO = 'This window cannot check passwords.';

  function subtle() {
    const c = root.crypto;
    return c && c.subtle && typeof c.subtle.digest === 'function' ? c.subtle : null;
  }

  const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

  function toBase64(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    let out = '';
    for (let i = 0; i < b.length; i += 3) {
      const n = (b[i] << 16) | ((i + 1 < b.length ? b[i + 1] : 0) << 8) | (i + 2 < b.length ? b[i + 2] : 0);
      out += B64[(n >> 18) & 63] + B64[(n >> 12) & 63] + (i + 1 < b.length ? B64[(n >> 6) & 63] : '=') + (i + 2 < b.length ? B64[n & 63] : '=');
    }
    return out;
  }

  // Standard base64 with its "=" fill; anything else fails.
  function fromBase64(text) {
    const s = String(text);
    if (s.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(s)) throw new Error('not base64');
    const pad = s.endsWith('==') ? 2 : s.endsWith('=') ? 1 : 0;
    const out = new Uint8Array((s.length / 4) * 3 - pad);
    let o = 0;
    for (let i = 0; i < s.length; i += 4) {
      const v = [0, 1, 2, 3].map((k) => (s[i + k] === '=' ? 0 : B64.indexOf(s[i + k])));
      const n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
      if (o < out.length) out[o++] = (n >> 16) & 255;
      if (o < out.length) out[o++] = (n >> 8) & 255;
      if (o < out.length) out[o++] = n & 255;
    }
    return out;
  }

  function utf16le(text) {
    const s = String(text);
    const out = new Uint8Array(s.length * 2);
    for (let i = 0; i < s.length; i++) { const u = s.charCodeAt(i); out[2 * i] = u & 255; out[2 * i + 1] = u >> 8; }
    return out;
  }

  function validSpins(n) { return Number.isInteger(n) && n >= 0 && n <= MAX_SPINS; }

  async function hash(password, salt, algorithm, spins) {
    if (!ALGORITHMS.includes(algorithm) || !validSpins(spins)) throw new Error('unsupported');
    const S = subtle();
    if (!S) throw new Error(NO_CRYPTO);
    const saltBytes = salt instanceof Uint8Array ? salt : new Uint8Array(salt || []);
    const pw = utf16le(password);
    const first = new Uint8Array(saltBytes.length + pw.length);
    first.set(saltBytes, 0);
    first.set(pw, saltBytes.length);
    pw.fill(0);
    let h = new Uint8Array(await S.digest(algorithm, first));
    first.fill(0);
    const buf = new Uint8Array(h.length + 4);
    for (let n = 0; n < spins; n++) {
      buf.set(h, 0);
      buf[h.length] = n & 255; buf[h.length + 1] = (n >>> 8) & 255; buf[h.length + 2] = (n >>> 16) & 255; buf[h.length + 3] = (n >>> 24) & 255;
      h = new Uint8Array(await S.digest(algorithm, buf));
    }
    return toBase64(h);
  }

  function kept(record, name) {
    const pairs = record && Array.isArray(record.kept) ? record.kept : [];
    for (const p of pairs) if (Array.isArray(p) && p[0] === name) return typeof p[1] === 'string' ? p[1] : '';
    return null;
  }

  function hasPassword(record) { return !!(kept(record, 'w:hashValue') || kept(record, 'w:hash')); }

  function spinsOf(record) {
    const t = kept(record, 'w:spinCount');
    if (t === null) return 0;
    return /^\d{1,8}$/.test(t) ? Number(t) : NaN;
  }

  function canCheck(record) {
    if (!hasPassword(record)) return true;
    return !!kept(record, 'w:hashValue') && kept(record, 'w:saltValue') !== null && ALGORITHMS.includes(kept(record, 'w:algorithmName'))
      && validSpins(spinsOf(record));
  }

  async function check(record, password) {
    if (!hasPassword(record)) return 'none';
    if (!canCheck(record)) return 'unsupported';
    try {
      const got = await hash(password || '', fromBase64(kept(record, 'w:saltValue')), kept(record, 'w:algorithmName'), spinsOf(record));
      return got === kept(record, 'w:hashValue') ? 'ok' : 'wrong';
    } catch (e) { return 'unsupported'; }
  }

  async function make(password, options) {
    if (!password) return [];
    const spins = options && options.spins !== undefined ? options.spins : DEFAULT_SPINS;
    const c = root.crypto;
    if (!c || typeof c.getRandomValues !== 'function') throw new Error(NO_CRYPTO);
    const salt = c.getRandomValues(new Uint8Array(16));
    const value = await hash(password, salt, DEFAULT_ALGORITHM, spins);
    return [['w:algorithmName', DEFAULT_ALGORITHM], ['w:hashValue', value], ['w:saltValue', toBase64(salt)], ['w:spinCount', String(spins)]];
  }

  // The lock is on: forms, enforced, and not unlocked in this window.
  function locks(record, unlocked) { return !!(record && record.edit === 'forms' && record.enforced === true && !unlocked); }

  const DocProtect = { hash, check, make, hasPassword, canCheck, fromBase64, toBase64, locks, DEFAULT_ALGORITHM, DEFAULT_SPINS, MAX_SPINS };
  root.DocProtect = DocProtect;
  if (typeof module === 'object' && module.exports) module.exports = DocProtect;
})(typeof window !== 'undefined' ? window : globalThis);
