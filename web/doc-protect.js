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


  // The SHA family in plain JavaScript, for the spin loop: one platform call per spin is
  // thousands of awaits, far too slow for Word's 100000 spins.
  const K256 = new Uint32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2]);
  const K512 = new Uint32Array([
    0x428a2f98, 0xd728ae22, 0x71374491, 0x23ef65cd, 0xb5c0fbcf, 0xec4d3b2f, 0xe9b5dba5, 0x8189dbbc, 0x3956c25b, 0xf348b538,
    0x59f111f1, 0xb605d019, 0x923f82a4, 0xaf194f9b, 0xab1c5ed5, 0xda6d8118, 0xd807aa98, 0xa3030242, 0x12835b01, 0x45706fbe,
    0x243185be, 0x4ee4b28c, 0x550c7dc3, 0xd5ffb4e2, 0x72be5d74, 0xf27b896f, 0x80deb1fe, 0x3b1696b1, 0x9bdc06a7, 0x25c71235,
    0xc19bf174, 0xcf692694, 0xe49b69c1, 0x9ef14ad2, 0xefbe4786, 0x384f25e3, 0x0fc19dc6, 0x8b8cd5b5, 0x240ca1cc, 0x77ac9c65,
    0x2de92c6f, 0x592b0275, 0x4a7484aa, 0x6ea6e483, 0x5cb0a9dc, 0xbd41fbd4, 0x76f988da, 0x831153b5, 0x983e5152, 0xee66dfab,
    0xa831c66d, 0x2db43210, 0xb00327c8, 0x98fb213f, 0xbf597fc7, 0xbeef0ee4, 0xc6e00bf3, 0x3da88fc2, 0xd5a79147, 0x930aa725,
    0x06ca6351, 0xe003826f, 0x14292967, 0x0a0e6e70, 0x27b70a85, 0x46d22ffc, 0x2e1b2138, 0x5c26c926, 0x4d2c6dfc, 0x5ac42aed,
    0x53380d13, 0x9d95b3df, 0x650a7354, 0x8baf63de, 0x766a0abb, 0x3c77b2a8, 0x81c2c92e, 0x47edaee6, 0x92722c85, 0x1482353b,
    0xa2bfe8a1, 0x4cf10364, 0xa81a664b, 0xbc423001, 0xc24b8b70, 0xd0f89791, 0xc76c51a3, 0x0654be30, 0xd192e819, 0xd6ef5218,
    0xd6990624, 0x5565a910, 0xf40e3585, 0x5771202a, 0x106aa070, 0x32bbd1b8, 0x19a4c116, 0xb8d2d0c8, 0x1e376c08, 0x5141ab53,
    0x2748774c, 0xdf8eeb99, 0x34b0bcb5, 0xe19b48a8, 0x391c0cb3, 0xc5c95a63, 0x4ed8aa4a, 0xe3418acb, 0x5b9cca4f, 0x7763e373,
    0x682e6ff3, 0xd6b2b8a3, 0x748f82ee, 0x5defb2fc, 0x78a5636f, 0x43172f60, 0x84c87814, 0xa1f0ab72, 0x8cc70208, 0x1a6439ec,
    0x90befffa, 0x23631e28, 0xa4506ceb, 0xde82bde9, 0xbef9a3f7, 0xb2c67915, 0xc67178f2, 0xe372532b, 0xca273ece, 0xea26619c,
    0xd186b8c7, 0x21c0c207, 0xeada7dd6, 0xcde0eb1e, 0xf57d4f7f, 0xee6ed178, 0x06f067aa, 0x72176fba, 0x0a637dc5, 0xa2c898a6,
    0x113f9804, 0xbef90dae, 0x1b710b35, 0x131c471b, 0x28db77f5, 0x23047d84, 0x32caab7b, 0x40c72493, 0x3c9ebe0a, 0x15c9bebc,
    0x431d67c4, 0x9c100d4c, 0x4cc5d4be, 0xcb3e42b6, 0x597f299c, 0xfc657e2a, 0x5fcb6fab, 0x3ad6faec, 0x6c44198c, 0x4a475817]);
  const INIT = {
    'SHA-1': [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0],
    'SHA-256': [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19],
    'SHA-384': [0xcbbb9d5d, 0xc1059ed8, 0x629a292a, 0x367cd507, 0x9159015a, 0x3070dd17, 0x152fecd8, 0xf70e5939,
      0x67332667, 0xffc00b31, 0x8eb44a87, 0x68581511, 0xdb0c2e0d, 0x64f98fa7, 0x47b5481d, 0xbefa4fa4],
    'SHA-512': [0x6a09e667, 0xf3bcc908, 0xbb67ae85, 0x84caa73b, 0x3c6ef372, 0xfe94f82b, 0xa54ff53a, 0x5f1d36f1,
      0x510e527f, 0xade682d1, 0x9b05688c, 0x2b3e6c1f, 0x1f83d9ab, 0xfb41bd6b, 0x5be0cd19, 0x137e2179],
  };
  const OUT = { 'SHA-1': 20, 'SHA-256': 32, 'SHA-384': 48, 'SHA-512': 64 };

  // Message padded to whole blocks, big-endian length at the end.
  // One block is the spin loop's every message: its buffer is kept and reused.
  const ONE = { 64: new Uint8Array(64), 128: new Uint8Array(128) };
  const ONE_VIEW = { 64: new DataView(ONE[64].buffer), 128: new DataView(ONE[128].buffer) };
  function padded(msg, block) {
    const lenBytes = block === 128 ? 16 : 8;
    const total = Math.ceil((msg.length + 1 + lenBytes) / block) * block;
    const reuse = total === block;
    const out = reuse ? ONE[block] : new Uint8Array(total);
    if (reuse) out.fill(0);
    out.set(msg);
    out[msg.length] = 0x80;
    const bits = msg.length * 8;
    const dv = reuse ? ONE_VIEW[block] : new DataView(out.buffer);
    dv.setUint32(total - 4, bits >>> 0);
    dv.setUint32(total - 8, Math.floor(bits / 4294967296));
    return dv;
  }

  const W32 = new Uint32Array(80);
  function sha1(msg) {
    const dv = padded(msg, 64);
    const h = INIT['SHA-1'].slice();
    for (let off = 0; off < dv.byteLength; off += 64) {
      for (let i = 0; i < 16; i++) W32[i] = dv.getUint32(off + 4 * i);
      for (let i = 16; i < 80; i++) { const x = W32[i - 3] ^ W32[i - 8] ^ W32[i - 14] ^ W32[i - 16]; W32[i] = (x << 1) | (x >>> 31); }
      let a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
      for (let i = 0; i < 80; i++) {
        let f, k;
        if (i < 20) { f = (b & c) | (~b & d); k = 0x5a827999; } else if (i < 40) { f = b ^ c ^ d; k = 0x6ed9eba1; }
        else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8f1bbcdc; } else { f = b ^ c ^ d; k = 0xca62c1d6; }
        const t = (((a << 5) | (a >>> 27)) + f + e + k + W32[i]) | 0;
        e = d; d = c; c = (b << 30) | (b >>> 2); b = a; a = t;
      }
      h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0; h[4] = (h[4] + e) | 0;
    }
    return words(h, 20);
  }

  function sha256(msg) {
    const dv = padded(msg, 64);
    const h = INIT['SHA-256'].slice();
    for (let off = 0; off < dv.byteLength; off += 64) {
      for (let i = 0; i < 16; i++) W32[i] = dv.getUint32(off + 4 * i);
      for (let i = 16; i < 64; i++) {
        const x = W32[i - 15], y = W32[i - 2];
        const s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        const s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        W32[i] = (W32[i - 16] + s0 + W32[i - 7] + s1) | 0;
      }
      let a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
      for (let i = 0; i < 64; i++) {
        const S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
        const t1 = (hh + S1 + ((e & f) ^ (~e & g)) + K256[i] + W32[i]) | 0;
        const S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
        const t2 = (S0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
        hh = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
      }
      h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
      h[4] = (h[4] + e) | 0; h[5] = (h[5] + f) | 0; h[6] = (h[6] + g) | 0; h[7] = (h[7] + hh) | 0;
    }
    return words(h, 32);
  }

  // SHA-512 and SHA-384 on pairs of 32-bit halves (high, low).
  const WH = new Int32Array(80), WL = new Int32Array(80);
  function sha512(msg, alg) {
    const dv = padded(msg, 128);
    const h = Int32Array.from(INIT[alg]);
    for (let off = 0; off < dv.byteLength; off += 128) {
      for (let i = 0; i < 16; i++) { WH[i] = dv.getUint32(off + 8 * i); WL[i] = dv.getUint32(off + 8 * i + 4); }
      for (let i = 16; i < 80; i++) {
        let xh = WH[i - 15], xl = WL[i - 15];
        const s0h = ((xh >>> 1) | (xl << 31)) ^ ((xh >>> 8) | (xl << 24)) ^ (xh >>> 7);
        const s0l = ((xl >>> 1) | (xh << 31)) ^ ((xl >>> 8) | (xh << 24)) ^ ((xl >>> 7) | (xh << 25));
        xh = WH[i - 2]; xl = WL[i - 2];
        const s1h = ((xh >>> 19) | (xl << 13)) ^ ((xl >>> 29) | (xh << 3)) ^ (xh >>> 6);
        const s1l = ((xl >>> 19) | (xh << 13)) ^ ((xh >>> 29) | (xl << 3)) ^ ((xl >>> 6) | (xh << 26));
        let lo = (s0l >>> 0) + (s1l >>> 0) + (WL[i - 7] >>> 0) + (WL[i - 16] >>> 0);
        WH[i] = (s0h + s1h + WH[i - 7] + WH[i - 16] + ((lo / 4294967296) | 0)) | 0;
        WL[i] = lo | 0;
      }
      let ah = h[0], al = h[1], bh = h[2], bl = h[3], ch = h[4], cl = h[5], dh = h[6], dl = h[7];
      let eh = h[8], el = h[9], fh = h[10], fl = h[11], gh = h[12], gl = h[13], hh = h[14], hl = h[15];
      for (let i = 0; i < 80; i++) {
        const S1h = ((eh >>> 14) | (el << 18)) ^ ((eh >>> 18) | (el << 14)) ^ ((el >>> 9) | (eh << 23));
        const S1l = ((el >>> 14) | (eh << 18)) ^ ((el >>> 18) | (eh << 14)) ^ ((eh >>> 9) | (el << 23));
        const chh = (eh & fh) ^ (~eh & gh), chl = (el & fl) ^ (~el & gl);
        let lo = (hl >>> 0) + (S1l >>> 0) + (chl >>> 0) + K512[2 * i + 1] + (WL[i] >>> 0);
        const t1h = (hh + S1h + chh + K512[2 * i] + WH[i] + ((lo / 4294967296) | 0)) | 0;
        const t1l = lo | 0;
        const S0h = ((ah >>> 28) | (al << 4)) ^ ((al >>> 2) | (ah << 30)) ^ ((al >>> 7) | (ah << 25));
        const S0l = ((al >>> 28) | (ah << 4)) ^ ((ah >>> 2) | (al << 30)) ^ ((ah >>> 7) | (al << 25));
        const mh = (ah & bh) ^ (ah & ch) ^ (bh & ch), ml = (al & bl) ^ (al & cl) ^ (bl & cl);
        lo = (S0l >>> 0) + (ml >>> 0);
        const t2h = (S0h + mh + ((lo / 4294967296) | 0)) | 0;
        const t2l = lo | 0;
        hh = gh; hl = gl; gh = fh; gl = fl; fh = eh; fl = el;
        lo = (dl >>> 0) + (t1l >>> 0);
        eh = (dh + t1h + ((lo / 4294967296) | 0)) | 0; el = lo | 0;
        dh = ch; dl = cl; ch = bh; cl = bl; bh = ah; bl = al;
        lo = (t1l >>> 0) + (t2l >>> 0);
        ah = (t1h + t2h + ((lo / 4294967296) | 0)) | 0; al = lo | 0;
      }
      const add = (k, xh, xl) => { const lo = (h[k + 1] >>> 0) + (xl >>> 0); h[k] = (h[k] + xh + ((lo / 4294967296) | 0)) | 0; h[k + 1] = lo | 0; };
      add(0, ah, al); add(2, bh, bl); add(4, ch, cl); add(6, dh, dl); add(8, eh, el); add(10, fh, fl); add(12, gh, gl); add(14, hh, hl);
    }
    return words(h, OUT[alg]);
  }

  function words(h, n) {
    const out = new Uint8Array(n);
    for (let i = 0; i < n; i++) out[i] = (h[i >> 2] >>> (24 - 8 * (i & 3))) & 255;
    return out;
  }

  function digestSync(alg, bytes) {
    if (alg === 'SHA-1') return sha1(bytes);
    if (alg === 'SHA-256') return sha256(bytes);
    return sha512(bytes, alg);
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
    // The first hash comes from the platform; the spins from the same function in script.
    let h = new Uint8Array(await S.digest(algorithm, first));
    first.fill(0);
    const buf = new Uint8Array(h.length + 4);
    for (let n = 0; n < spins; n++) {
      buf.set(h, 0);
      buf[h.length] = n & 255; buf[h.length + 1] = (n >>> 8) & 255; buf[h.length + 2] = (n >>> 16) & 255; buf[h.length + 3] = (n >>> 24) & 255;
      h = digestSync(algorithm, buf);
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

  const DocProtect = { hash, digestSync, check, make, hasPassword, canCheck, fromBase64, toBase64, locks, DEFAULT_ALGORITHM, DEFAULT_SPINS, MAX_SPINS };
  root.DocProtect = DocProtect;
  if (typeof module === 'object' && module.exports) module.exports = DocProtect;
})(typeof window !== 'undefined' ? window : globalThis);
