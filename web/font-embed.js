/* FontEmbed: whether a font may be embedded, read from the font file itself (the fsType field of
   its OS/2 table, per face), with one policy function deciding. A permission that cannot be read
   is never taken as one: every path that cannot produce a permission refuses with a code. Every
   read checks its bounds first, so a damaged file refuses rather than throwing a range error. */
(function (root) {
  'use strict';

  const TTCF = 0x74746366;
  const OTTO = 0x4F54544F;
  const TRUE = 0x74727565;
  const TYP1 = 0x74797031;
  const SFNT_1_0 = 0x00010000;
  const WOFF = 0x774F4646;
  const WOFF2 = 0x774F4632;
  const RESTRICTED = 0x0002;
  const PREVIEW_PRINT = 0x0004;
  const EDITABLE = 0x0008;
  const NO_SUBSETTING = 0x0100;
  const BITMAP_ONLY = 0x0200;
  const RESERVED = 0xFCF1;
  const MODE = Object.freeze({ DOCUMENT: 'document', PRINT: 'print' });
  const REQUIRED = Object.freeze(['cmap', 'head', 'hhea', 'hmtx', 'maxp']);
  const KNOWN_RESTRICTED = Object.freeze(['andale mono', 'aptos', 'aptos display', 'arial', 'arial black', 'calibri', 'cambria',
    'cambria math', 'candara', 'comic sans ms', 'consolas', 'constantia', 'corbel', 'courier new', 'georgia', 'impact', 'segoe ui',
    'sitka', 'times new roman', 'trebuchet ms', 'verdana', 'webdings', 'wingdings', 'sf pro', 'sf pro display', 'sf pro text',
    'sf mono', 'new york']);

  function refusal(code, message) {
    const e = new Error(message);
    e.code = code;
    return e;
  }

  function view(bytes) {
    if (bytes instanceof ArrayBuffer) return new DataView(bytes);
    if (ArrayBuffer.isView(bytes)) return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const type = bytes === null ? 'null' : Array.isArray(bytes) ? 'Array' : typeof bytes === 'object' ? (bytes.constructor && bytes.constructor.name) || 'object' : typeof bytes;
    throw refusal('NOT_BYTES', 'a font has to be given as bytes, not as ' + type);
  }

  function u16(v, at) {
    if (at < 0 || at + 2 > v.byteLength) throw refusal('TRUNCATED', 'the font ends inside a field at ' + at);
    return v.getUint16(at);
  }
  function u32(v, at) {
    if (at < 0 || at + 4 > v.byteLength) throw refusal('TRUNCATED', 'the font ends inside a field at ' + at);
    return v.getUint32(at);
  }
  function tagAt(v, at) {
    if (at < 0 || at + 4 > v.byteLength) throw refusal('TRUNCATED', 'the font ends inside a table tag at ' + at);
    return String.fromCharCode(v.getUint8(at), v.getUint8(at + 1), v.getUint8(at + 2), v.getUint8(at + 3));
  }

  // The offsets of the faces' table directories.
  function offsets(v) {
    const first = u32(v, 0);
    if (first === WOFF || first === WOFF2) {
      throw refusal('COMPRESSED_FORMAT', 'this is a WOFF' + (first === WOFF2 ? '2' : '') + ', whose tables are compressed. Read fsType from the .ttf, .otf or .ttc the subset is cut from, which is the file the vendor\'s terms are attached to anyway.');
    }
    if (first === TTCF) {
      const count = u32(v, 8);
      if (count === 0) throw refusal('EMPTY_COLLECTION', 'a font collection holding no fonts');
      const out = [];
      for (let i = 0; i < count; i++) out.push(u32(v, 12 + 4 * i));
      return out;
    }
    if (first === SFNT_1_0 || first === OTTO || first === TRUE || first === TYP1) return [0];
    throw refusal('NOT_A_FONT', 'no sfnt or collection header here: the file begins 0x' + first.toString(16).padStart(8, '0'));
  }

  function directory(v, offset) {
    const n = u16(v, offset + 4);
    const out = [];
    for (let i = 0; i < n; i++) {
      const at = offset + 12 + 16 * i;
      out.push({ tag: tagAt(v, at), offset: u32(v, at + 8), length: u32(v, at + 12) });
    }
    return out;
  }

  function faceOffset(v, faceIndex) {
    const all = offsets(v);
    const i = faceIndex || 0;
    if (!(i >= 0 && i < all.length)) throw refusal('NO_SUCH_FACE', 'face ' + i + ' is not in this file');
    return all[i];
  }

  function find(v, offset, tag) { return directory(v, offset).find((t) => t.tag === tag) || null; }

  function faces(bytes) {
    const v = view(bytes);
    return offsets(v).map((offset, index) => {
      const os2 = find(v, offset, 'OS/2');
      if (!os2) throw refusal('NO_OS2', 'this font has no OS/2 table, so it makes no embedding declaration at all. That is not permission; it is the absence of one.');
      if (os2.length < 10) throw refusal('SHORT_OS2', 'the OS/2 table is ' + os2.length + ' bytes, too short to hold fsType');
      return { index, version: u16(v, os2.offset), fsType: u16(v, os2.offset + 8) };
    });
  }

  function fsType(bytes) {
    const all = faces(bytes);
    if (all.length !== 1) throw refusal('COLLECTION', 'this file holds ' + all.length + ' faces; ask for faces() and pick one');
    return all[0].fsType;
  }

  function family(bytes, faceIndex) {
    const v = view(bytes);
    const offset = faceOffset(v, faceIndex);
    const name = find(v, offset, 'name');
    if (!name) throw refusal('NO_NAME', 'this font has no name table');
    const count = u16(v, name.offset + 2);
    const strings = name.offset + u16(v, name.offset + 4);
    const firsts = {};
    for (let i = 0; i < count; i++) {
      const at = name.offset + 6 + 12 * i;
      const platform = u16(v, at);
      const id = u16(v, at + 6);
      if ((platform !== 3 && platform !== 1) || (id !== 1 && id !== 16)) continue;
      const key = (platform === 3 ? 'w' : 'm') + id;
      if (key in firsts) continue;
      const length = u16(v, at + 8);
      const start = strings + u16(v, at + 10);
      let text = '';
      if (platform === 3) {
        for (let k = 0; k + 1 < length; k += 2) text += String.fromCharCode(u16(v, start + k));
      } else {
        for (let k = 0; k < length; k++) {
          if (start + k >= v.byteLength) throw refusal('TRUNCATED', 'the font ends inside a field at ' + (start + k));
          text += String.fromCharCode(v.getUint8(start + k));
        }
      }
      firsts[key] = text;
    }
    for (const key of ['w16', 'w1', 'm16', 'm1']) if (key in firsts) return firsts[key];
    throw refusal('NO_FAMILY_NAME', 'the name table carries no family name for this face');
  }

  function permission(value, version) {
    const ver = version === undefined || version === null ? 3 : version;
    const bitField = ver >= 3;
    const legal = bitField || value === 0 || value === 2 || value === 4 || value === 8;
    const reserved = value & (bitField ? RESERVED : 0xFFF1);
    const restricted = !!(value & RESTRICTED);
    const previewPrint = !!(value & PREVIEW_PRINT);
    return {
      value, version: ver, restricted, previewPrint,
      editable: !!(value & EDITABLE) && !restricted && !previewPrint,
      installable: !(value & (RESTRICTED | PREVIEW_PRINT | EDITABLE)),
      noSubsetting: bitField && !!(value & NO_SUBSETTING),
      bitmapOnly: bitField && !!(value & BITMAP_ONLY),
      reserved,
      established: reserved === 0 && legal,
    };
  }

  function knownRestriction(name) {
    const key = String(name || '').trim().toLowerCase();
    return KNOWN_RESTRICTED.includes(key) ? 'we hold no licence to redistribute ' + name + ', whatever its fsType says' : null;
  }

  function permits(p, options) {
    const mode = (options && options.mode) || MODE.DOCUMENT;
    const fam = options && options.family;
    const no = (reason) => ({ allowed: false, subset: false, mode, reason });
    if (p.restricted) return no("the font's own OS/2 fsType declares Restricted License embedding");
    if (!p.established) {
      return no('fsType is 0x' + p.value.toString(16).padStart(4, '0') + ' in an OS/2 version ' + p.version +
        ' table, which does not define it, so the font\'s permission cannot be read. Absence of a restriction is not a permission.');
    }
    if (fam) { const r = knownRestriction(fam); if (r) return no(r); }
    if (p.bitmapOnly) return no('the font permits bitmap embedding only, and what we embed is outlines');
    if (p.previewPrint && mode === MODE.DOCUMENT) return no('the font permits preview and print embedding, which is not permission to put it in a document somebody else can edit');
    const reason = p.installable ? 'installable embedding' : p.editable ? 'editable embedding' : 'preview and print embedding, into a print';
    return { allowed: true, subset: !p.noSubsetting, mode, reason };
  }

  function mayEmbed(bytes, options) {
    const o = options || {};
    const all = faces(bytes);
    const index = o.face || 0;
    const face = all[index];
    if (!face) throw refusal('NO_SUCH_FACE', 'face ' + index + ' of ' + all.length);
    let fam = o.family;
    if (!fam) { try { fam = family(bytes, index); } catch (e) { fam = ''; /* judged on its bits alone */ } }
    const p = permission(face.fsType, face.version);
    return Object.assign({ family: fam, fsType: face.fsType, version: face.version, permission: p }, permits(p, { mode: o.mode, family: fam }));
  }

  function tables(bytes, faceIndex) {
    const v = view(bytes);
    return directory(v, faceOffset(v, faceIndex)).map((t) => t.tag);
  }

  function outlines(bytes, faceIndex) {
    const tags = tables(bytes, faceIndex);
    if (tags.includes('glyf')) return 'truetype';
    if (tags.includes('CFF ')) return 'cff';
    if (tags.includes('CFF2')) return 'cff2';
    return '';
  }

  function features(bytes, faceIndex) {
    const v = view(bytes);
    const offset = faceOffset(v, faceIndex);
    const out = new Set();
    for (const tag of ['GSUB', 'GPOS']) {
      const t = find(v, offset, tag);
      if (!t) continue;
      const list = t.offset + u16(v, t.offset + 6);
      const count = u16(v, list);
      for (let i = 0; i < count; i++) out.add(tagAt(v, list + 2 + 6 * i));
    }
    return Array.from(out).sort();
  }

  function readback(bytes, options) {
    const o = options || {};
    let tags;
    try { tags = tables(bytes, 0); } catch (e) {
      return { ok: false, code: e.code || 'UNREADABLE', reason: "the subsetter's output is not a font at all: " + e.message };
    }
    if (!tags.includes('glyf') && !tags.includes('CFF ') && !tags.includes('CFF2')) {
      return { ok: false, code: 'NO_OUTLINES', tables: tags, reason: 'the subset has no outline table, so it carries no glyphs to draw. It has ' + tags.length + ' tables and none of glyf, CFF or CFF2.' };
    }
    const missing = REQUIRED.filter((t) => !tags.includes(t));
    if (missing.length) return { ok: false, code: 'MISSING_REQUIRED', tables: tags, reason: 'the subset is missing ' + missing.join(', ') + ', which a face cannot be laid out without' };
    if (!o.source) return { ok: true, compared: false, tables: tags, note: 'no source was given, so only the floor checks ran and nothing compared the output against what it was cut from' };
    let source;
    try { source = tables(o.source, o.sourceFace || 0); } catch (e) {
      return { ok: false, code: 'UNREADABLE_SOURCE', tables: tags, reason: 'the source font could not be read, so nothing can be compared: ' + e.message };
    }
    const declared = Array.isArray(o.intendedLoss) ? o.intendedLoss : [];
    const lost = source.filter((t) => !tags.includes(t) && !declared.includes(t));
    if (lost.length) {
      return { ok: false, code: 'UNDECLARED_LOSS', tables: tags, lost, reason: 'the source carried ' + lost.join(', ') + ' and the output does not, and the producer did not declare ' + (lost.length === 1 ? 'it' : 'them') + ' as an intended loss' };
    }
    return { ok: true, compared: true, tables: tags, declared: declared.filter((t) => source.includes(t)) };
  }

  const FontEmbed = {
    faces, fsType, family, permission, permits, knownRestriction, mayEmbed, outlines, tables, features, readback,
    REQUIRED, MODE, KNOWN_RESTRICTED, RESTRICTED, PREVIEW_PRINT, EDITABLE, NO_SUBSETTING, BITMAP_ONLY, RESERVED,
  };
  root.FontEmbed = FontEmbed;
  if (typeof module === 'object' && module.exports) module.exports = FontEmbed;
})(typeof window !== 'undefined' ? window : globalThis);
