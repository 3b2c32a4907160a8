/* WordFonts: open faces with the widths of the fonts Word documents name most (Calibri,
   Cambria, Arial, Times New Roman, Courier New), served with the page, so such a document
   breaks its lines and pages where it was made to. The installed Word font is tried first;
   nothing is installed and nothing goes into the document. */
(function (root) {
  'use strict';

  const STAND_INS = Object.freeze([
    Object.freeze({ word: 'Calibri', open: 'Carlito', file: 'Carlito' }),
    Object.freeze({ word: 'Cambria', open: 'Caladea', file: 'Caladea' }),
    Object.freeze({ word: 'Arial', open: 'Liberation Sans', file: 'LiberationSans' }),
    Object.freeze({ word: 'Times New Roman', open: 'Liberation Serif', file: 'LiberationSerif' }),
    Object.freeze({ word: 'Courier New', open: 'Liberation Mono', file: 'LiberationMono' }),
  ]);

  const STYLES = Object.freeze([
    Object.freeze({ name: 'Regular', weight: 400, style: 'normal', local: '' }),
    Object.freeze({ name: 'Bold', weight: 700, style: 'normal', local: ' Bold' }),
    Object.freeze({ name: 'Italic', weight: 400, style: 'italic', local: ' Italic' }),
    Object.freeze({ name: 'BoldItalic', weight: 700, style: 'italic', local: ' Bold Italic' }),
  ]);

  const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

  // A family counts only when named whole: "Arial Narrow" does not name Arial, and a
  // family inside a style attribute (font-family:Arial;) does.
  function namePattern(name) {
    return new RegExp('(?:^|[\\s,:;"\'(]|&quot;)' + escapeRe(name) + '(?=\\s*(?:$|["\',;)}!]|&quot;))', 'i');
  }
  const patterns = new Map();
  function names(text, name) {
    let re = patterns.get(name);
    if (!re) { re = namePattern(name); patterns.set(name, re); }
    return re.test(text);
  }

  function needed(text) {
    const t = String(text || '');
    return STAND_INS.filter((e) => names(t, e.word) || names(t, e.open));
  }

  function fileOf(entry, style) {
    return 'fonts/' + entry.file + '-' + style.name + '.ttf';
  }

  function css(entries, urlOf, options) {
    const local = !(options && options.local === false);
    const rules = [];
    for (const e of entries || []) {
      for (const s of STYLES) {
        const url = urlOf(fileOf(e, s));
        if (!url) continue;
        for (const name of [e.word, e.open]) {
          rules.push('@font-face{font-family:"' + name + '";src:' + (local ? 'local("' + name + s.local + '"),' : '') +
            'url("' + url + '") format("truetype");font-weight:' + s.weight + ';font-style:' + s.style + ';font-display:block}');
        }
      }
    }
    return rules.join('\n');
  }

  function loads(entries) {
    const out = [];
    for (const e of entries || []) {
      for (const s of STYLES) out.push((s.style === 'italic' ? 'italic ' : '') + s.weight + ' 16px "' + e.word + '"');
    }
    return out;
  }

  function base64Of(bytes) {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return typeof root.btoa === 'function' ? root.btoa(bin) : Buffer.from(bin, 'binary').toString('base64');
  }

  // Each face file is read once per page; a failed read is remembered as no face.
  const faces = new Map();
  // The served file each face's data URL was made from (a print names the file instead).
  const served = new Map();
  function servedAs(url) { return served.get(url) || null; }
  function readFace(path) {
    if (!faces.has(path)) {
      const fetcher = root.fetch;
      const p = typeof fetcher !== 'function' ? Promise.resolve(null) : Promise.resolve()
        .then(() => fetcher(path))
        .then((r) => (r && r.ok ? r.arrayBuffer() : null))
        .then((buf) => {
          if (!buf) return null;
          const url = 'data:font/ttf;base64,' + base64Of(new Uint8Array(buf));
          served.set(url, path);
          return url;
        })
        .catch(() => null /* not served: the face is left out */);
      faces.set(path, p);
    }
    return faces.get(path);
  }

  async function load(text, options) {
    const entries = needed(text);
    if (!entries.length) return { css: '', families: [] };
    const paths = [];
    for (const e of entries) for (const s of STYLES) paths.push(fileOf(e, s));
    const urls = await Promise.all(paths.map(readFace));
    const byPath = new Map(paths.map((p, i) => [p, urls[i]]));
    const out = css(entries, (p) => byPath.get(p) || null, options);
    return { css: out, families: out ? entries.slice() : [] };
  }

  const WordFonts = { STAND_INS, STYLES, needed, fileOf, css, loads, load, names, servedAs };
  root.WordFonts = WordFonts;
  if (typeof module === 'object' && module.exports) module.exports = WordFonts;
})(typeof globalThis !== 'undefined' ? globalThis : this);
