/* EmbeddedFonts: the fonts a Word file carries (word/fontTable.xml and word/fonts/), drawn in
   the document's frame. A font from a document is untrusted: it is drawn only when its
   structure is sound, its size within limits and its own permission allows a print. Nothing
   here throws; every face left out is listed with its reason. */
(function (root) {
  'use strict';

  const MIN_FILE = 12;
  const MAX_FILE = 16 * 1024 * 1024;
  const MAX_TOTAL = 48 * 1024 * 1024;
  const MAX_FACES = 200;
  const MAX_FAMILY = 100;
  const MAX_PATH = 200;
  const MAX_TABLES = 64;
  const MAX_BASE64 = 22369628;
  const TABLE = 'docx-parts/word/fontTable.xml';
  const RELS = 'docx-parts/word/_rels/fontTable.xml.rels';

  const KINDS = Object.freeze([
    Object.freeze({ tag: 'embedRegular', weight: 400, style: 'normal' }),
    Object.freeze({ tag: 'embedBold', weight: 700, style: 'normal' }),
    Object.freeze({ tag: 'embedItalic', weight: 400, style: 'italic' }),
    Object.freeze({ tag: 'embedBoldItalic', weight: 700, style: 'italic' }),
  ]);

  const TOO_MUCH = "the document's fonts come to more than 48 MiB";
  const empty = () => ({ css: '', printCss: '', families: [], refused: [], listed: [] });

  function bytesOf(url) {
    if (typeof url !== 'string') return null;
    const m = /^data:[^,;]*((?:;[^,;]*)*?);base64,/i.exec(url);
    if (!m || !url.startsWith('data:')) return null;
    const data = url.slice(m[0].length);
    if (data.length > MAX_BASE64) return null;
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(data)) return null;
    try {
      if (typeof root.atob === 'function') {
        const bin = root.atob(data);
        const out = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
        return out;
      }
      if (data.length % 4 === 1) return null;
      return new Uint8Array(Buffer.from(data, 'base64'));
    } catch (e) {
      return null; // not base64 after all
    }
  }

  function textOf(url) {
    const b = bytesOf(url);
    if (!b) return null;
    try { return new TextDecoder('utf-8').decode(b); } catch (e) { return null; }
  }

  function attr(tag, name) {
    const re = new RegExp('\\s' + name.replace(':', '\\:') + '\\s*=\\s*(?:"([^"]*)"|\'([^\']*)\')');
    const m = re.exec(tag);
    if (!m) return null;
    const v = m[1] !== undefined ? m[1] : m[2];
    return v.replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  }

  function resolveTarget(target) {
    if (!target || /[:\\\u0000-\u001f\u007f]/.test(target)) return null;
    const segs = target.startsWith('/') ? [] : ['word'];
    for (const s of target.split('/')) {
      if (s === '' || s === '.') continue;
      if (s === '..') { if (!segs.length) return null; segs.pop(); continue; }
      segs.push(s);
    }
    const path = segs.join('/');
    return path.startsWith('word/fonts/') && path.length <= MAX_PATH ? path : null;
  }

  function parseRels(xml) {
    const map = new Map();
    const re = /<Relationship\b[^>]*>/g;
    let m;
    while ((m = re.exec(String(xml || '')))) {
      const tag = m[0];
      const id = attr(tag, 'Id');
      const type = attr(tag, 'Type') || '';
      const mode = attr(tag, 'TargetMode') || '';
      if (!id || !type.endsWith('/font') || mode.toLowerCase() === 'external') continue;
      const path = resolveTarget(attr(tag, 'Target') || '');
      if (path) map.set(id, path);
    }
    return map;
  }

  // The w:font elements in one pass: each start tag ends at its first ">", and the element
  // at its "/>" or the next end tag. Once an element has no end tag, only empty ones remain.
  function fontBlocks(xml) {
    const s = String(xml || '');
    const out = [];
    const re = /<w:font\b/g;
    let unclosed = false;
    let m;
    while ((m = re.exec(s))) {
      const gt = s.indexOf('>', m.index);
      if (gt < 0) break;
      if (s[gt - 1] === '/') { out.push(s.slice(m.index, gt + 1)); re.lastIndex = gt + 1; continue; }
      if (unclosed) { re.lastIndex = gt + 1; continue; }
      const end = s.indexOf('</w:font>', gt);
      if (end < 0) { unclosed = true; re.lastIndex = gt + 1; continue; }
      out.push(s.slice(m.index, end + 9));
      re.lastIndex = end + 9;
    }
    return out;
  }

  function safeFamily(name) {
    if (typeof name !== 'string' || name.length < 1 || name.length > MAX_FAMILY) return null;
    if (/[\u0000-\u001f\u007f"'\\<>{};]/.test(name)) return null;
    const t = name.trim();
    return t || null;
  }

  function parseTable(xml) {
    const faces = [];
    for (const block of fontBlocks(xml)) {
      const open = block.slice(0, block.indexOf('>') + 1);
      const family = safeFamily(attr(open, 'w:name'));
      if (!family) continue;
      for (const k of KINDS) {
        const m = new RegExp('<w:' + k.tag + '\\b[^>]*>').exec(block);
        if (!m) continue;
        const rid = attr(m[0], 'r:id');
        if (!rid) continue;
        const raw = (attr(m[0], 'w:fontKey') || '').replace(/[{}-]/g, '');
        faces.push({ family, tag: k.tag, weight: k.weight, style: k.style, rid, key: /^[0-9A-Fa-f]{32}$/.test(raw) ? raw : null });
        if (faces.length >= MAX_FACES) return faces;
      }
    }
    return faces;
  }

  function deobfuscate(bytes, key) {
    if (typeof key !== 'string' || !/^[0-9A-Fa-f]{32}$/.test(key)) return null;
    const k = new Uint8Array(16);
    for (let i = 0; i < 16; i++) k[i] = parseInt(key.substr(30 - 2 * i, 2), 16);
    const out = new Uint8Array(bytes);
    for (let i = 0; i < Math.min(32, out.length); i++) out[i] ^= k[i % 16];
    return out;
  }

  const u16 = (b, o) => (b[o] << 8) | b[o + 1];
  const u32 = (b, o) => ((b[o] << 24) >>> 0) + (b[o + 1] << 16) + (b[o + 2] << 8) + b[o + 3];
  const tagAt = (b, o) => String.fromCharCode(b[o], b[o + 1], b[o + 2], b[o + 3]);

  function tagList(bytes) {
    const n = u16(bytes, 4);
    const out = [];
    for (let i = 0; i < n && 12 + 16 * i + 16 <= bytes.length; i++) out.push(tagAt(bytes, 12 + 16 * i));
    return out;
  }

  function sfntProblem(bytes) {
    if (!bytes || bytes.length < 12) return 'the font file is too short';
    const count = u16(bytes, 4);
    if (count < 1 || count > MAX_TABLES) return 'the font has ' + count + ' tables';
    const dirEnd = 12 + 16 * count;
    if (dirEnd > bytes.length) return "the font's table directory runs past the end of the file";
    const seen = new Map();
    for (let i = 0; i < count; i++) {
      const r = 12 + 16 * i;
      const tag = tagAt(bytes, r);
      const name = tag.replace(/ +$/, '');
      if (seen.has(tag)) return 'the font lists the table ' + name + ' twice';
      const offset = u32(bytes, r + 8);
      const length = u32(bytes, r + 12);
      if (offset < dirEnd || offset + length > bytes.length) return "the font's " + name + ' table is not inside the file';
      seen.set(tag, length);
    }
    for (const [tag, least] of [['head', 54], ['hhea', 36], ['maxp', 6], ['hmtx', 4], ['cmap', 4]]) {
      if (!seen.has(tag)) return 'the font has no ' + tag + ' table';
      if (seen.get(tag) < least) return "the font's " + tag + ' table is too short';
    }
    if (!(seen.has('glyf') && seen.has('loca')) && !seen.has('CFF ') && !seen.has('CFF2')) return 'the font has no outlines';
    return '';
  }

  function judge(bytes, family) {
    const FE = root.FontEmbed;
    if (!FE) return { ok: false, reason: 'the font permission reader is not loaded' };
    if (!bytes || bytes.length < MIN_FILE || bytes.length > MAX_FILE) return { ok: false, reason: 'the font file is not between 12 bytes and 16 MiB' };
    const magic = u32(bytes, 0);
    if (magic !== 0x00010000 && magic !== 0x74727565 && magic !== 0x4F54544F) return { ok: false, reason: 'the file is not a single TrueType or OpenType font' };
    const problem = sfntProblem(bytes);
    if (problem) return { ok: false, reason: problem };
    try {
      let v;
      if (family) v = FE.mayEmbed(bytes, { mode: FE.MODE.PRINT, family });
      else {
        const f = FE.faces(bytes)[0];
        v = FE.permits(FE.permission(f.fsType, f.version), { mode: FE.MODE.PRINT });
      }
      return { ok: !!v.allowed, reason: v.reason };
    } catch (e) {
      return { ok: false, reason: "the font's permission cannot be read" };
    }
  }

  function uses(text, family) {
    const WF = root.WordFonts;
    if (WF && WF.names) return WF.names(String(text || ''), family);
    const esc = family.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    return new RegExp('(?:^|[\\s,:;"\'(]|&quot;)' + esc + '(?=\\s*(?:$|["\',;)}!]|&quot;))', 'i').test(String(text || ''));
  }

  function base64Of(bytes) {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return typeof root.btoa === 'function' ? root.btoa(bin) : Buffer.from(bin, 'binary').toString('base64');
  }

  function build(assets, text) {
    const a = assets || {};
    const out = empty();
    if (typeof a[TABLE] !== 'string' || typeof a[RELS] !== 'string') return out;
    const tableXml = textOf(a[TABLE]);
    const relsXml = textOf(a[RELS]);
    if (tableXml === null || relsXml === null) return out;
    const rels = parseRels(relsXml);
    const faces = parseTable(tableXml);
    const files = new Map();     // path + key -> bytes, or a refusal reason
    const verdicts = new Map();  // path + key + family -> { draw, write }
    const declared = new Set();
    const css = [], printCss = [];
    let total = 0, drawn = 0, exceeded = false;
    const refuse = (f, reason) => out.refused.push({ family: f.family, tag: f.tag, reason });
    for (const f of faces) {
      if (exceeded) { refuse(f, TOO_MUCH); continue; }
      if (!uses(text, f.family)) continue;
      const path = rels.get(f.rid);
      const url = path ? a['docx-parts/' + path] : undefined;
      if (!path || typeof url !== 'string') { refuse(f, 'the font table points at a file that is not kept'); continue; }
      const fileKey = path + '\u0000' + (f.key || '');
      if (!files.has(fileKey)) {
        const estimate = Math.floor(url.length * 3 / 4);
        let entry;
        if (total + estimate > MAX_TOTAL + 4096) entry = { exceeded: true };
        else {
          let bytes = bytesOf(url);
          if (!bytes) entry = { reason: 'the font file is not readable' };
          else if (/\.odttf$/i.test(path)) {
            bytes = f.key ? deobfuscate(bytes, f.key) : null;
            if (!bytes) entry = { reason: 'the obfuscated font has no valid key' };
          }
          if (!entry) {
            if (total + bytes.length > MAX_TOTAL) entry = { exceeded: true };
            else { total += bytes.length; entry = { bytes }; }
          }
        }
        files.set(fileKey, entry);
      }
      const file = files.get(fileKey);
      if (file.exceeded) { exceeded = true; refuse(f, TOO_MUCH); continue; }
      if (file.reason) { refuse(f, file.reason); continue; }
      const vKey = fileKey + '\u0000' + f.family;
      if (!verdicts.has(vKey)) verdicts.set(vKey, { draw: judge(file.bytes), write: judge(file.bytes, f.family) });
      const v = verdicts.get(vKey);
      if (!v.draw.ok) { refuse(f, v.draw.reason); continue; }
      const same = f.family.toLowerCase() + '|' + f.weight + '|' + f.style;
      if (declared.has(same)) continue;
      if (drawn + file.bytes.length > MAX_TOTAL) { exceeded = true; refuse(f, TOO_MUCH); continue; }
      drawn += file.bytes.length;
      declared.add(same);
      if (!file.url) file.url = 'data:font/ttf;base64,' + base64Of(file.bytes);
      const rule = '@font-face{font-family:"' + f.family + '";src:url("' + file.url + '") format("truetype");font-weight:' +
        f.weight + ';font-style:' + f.style + ';font-display:block}';
      css.push(rule);
      if (v.write.ok) printCss.push(rule);
      else out.listed.push({ family: f.family, tag: f.tag, reason: v.write.reason });
      out.families.push({ family: f.family, weight: f.weight, style: f.style });
    }
    out.css = css.join('\n');
    out.printCss = printCss.join('\n');
    return out;
  }

  function loads(families) {
    return (families || []).map((f) => (f.style === 'italic' ? 'italic ' : '') + f.weight + ' 16px "' + f.family + '"');
  }

  function pdfNote(listed, standIns) {
    const fams = [];
    for (const l of listed || []) if (l && l.family && !fams.includes(l.family)) fams.push(l.family);
    if (!fams.length) return '';
    const table = standIns || (root.WordFonts ? root.WordFonts.STAND_INS : []);
    const by = (fam) => { const e = table.find((s) => s.word.toLowerCase() === fam.toLowerCase()); return e ? e.open : 'another font'; };
    const parts = fams.map((fam, i) => fam + (i === 0 ? ' was replaced by ' : ' by ') + by(fam));
    const joined = parts.length === 1 ? parts[0] : parts.slice(0, -1).join(', ') + ' and ' + parts[parts.length - 1];
    return joined + ' in the PDF, since ' + (fams.length === 1 ? 'its licence does not allow it' : 'their licences do not allow them') + ' to be passed on.';
  }

  const EmbeddedFonts = {
    build, loads, pdfNote, parseTable, parseRels, deobfuscate, bytesOf, judge, uses, sfntProblem, fontBlocks, tagList,
    KINDS, MAX_TOTAL, MAX_FILE,
  };
  root.EmbeddedFonts = EmbeddedFonts;
  if (typeof module === 'object' && module.exports) module.exports = EmbeddedFonts;
})(typeof globalThis !== 'undefined' ? globalThis : this);
