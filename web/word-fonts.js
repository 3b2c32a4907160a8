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

  // ---- fonts the program does not carry -------------------------------------------------------

  // The class of fonts Word documents often name, for when the file's font table says nothing.
  const KNOWN_CLASS = (() => {
    const out = new Map();
    const add = (kind, list) => { for (const n of list.split('|')) out.set(n, kind); };
    add('monospace', 'consolas|courier new|courier|lucida console|lucida sans typewriter|cascadia code|cascadia mono|source code pro|menlo|monaco|fira code|fira mono|dejavu sans mono|liberation mono|ocr a extended|andale mono|sf mono|jetbrains mono|inconsolata|ms gothic|simhei mono');
    add('sans-serif', 'arial|helvetica|verdana|tahoma|segoe ui|calibri|trebuchet ms|century gothic|gill sans|gill sans mt|franklin gothic|franklin gothic book|franklin gothic medium|lucida sans|lucida sans unicode|lucida grande|microsoft yahei|microsoft jhenghei|aptos|open sans|roboto|noto sans|candara|corbel|arial narrow|myriad pro|futura|helvetica neue|source sans pro|lato|ubuntu|dejavu sans|liberation sans|carlito|meiryo|yu gothic|malgun gothic|arial unicode ms|century gothic|avenir|avenir next|bahnschrift|segoe ui light|leelawadee ui|nirmala ui|ebrima|gadugi|tw cen mt');
    add('serif', 'times new roman|times|georgia|cambria|garamond|book antiqua|palatino|palatino linotype|century schoolbook|century|constantia|bookman old style|minion pro|baskerville|baskerville old face|noto serif|simsun|mingliu|pmingliu|ms mincho|yu mincho|batang|dejavu serif|liberation serif|caladea|sylfaen|bell mt|goudy old style|perpetua|rockwell|cambria math|high tower text|californian fb|charter|bitstream charter|utopia|adobe garamond pro|sabon|didot|bodoni mt|elephant');
    return out;
  })();

  // Installed or served faces of close widths, best first, then the class's own stand-ins.
  const CLOSE_FACES = Object.freeze({
    verdana: ['DejaVu Sans'], tahoma: ['DejaVu Sans Condensed'], 'segoe ui': ['Noto Sans'],
    helvetica: ['Liberation Sans'], 'helvetica neue': ['Liberation Sans'], 'arial narrow': ['Liberation Sans Narrow', 'DejaVu Sans Condensed'],
    georgia: ['DejaVu Serif'], consolas: ['Liberation Mono', 'DejaVu Sans Mono'], 'lucida console': ['DejaVu Sans Mono', 'Liberation Mono'],
    courier: ['Liberation Mono'], times: ['Liberation Serif'], 'microsoft yahei': ['Noto Sans CJK SC', 'Noto Sans'],
  });
  // A sans or serif font of unknown widths takes no metric stand-in (whose widths are Arial's
  // or Times's); any fixed-pitch face keeps a fixed-pitch column.
  const CLASS_FACES = Object.freeze({ monospace: ['Liberation Mono', 'DejaVu Sans Mono'], 'sans-serif': ['DejaVu Sans'], serif: ['DejaVu Serif'] });

  // A family name that carries a weight ("Calibri Light", "Segoe UI Semibold"): its base family and the weight.
  const WEIGHTS = [['thin', 100], ['hairline', 100], ['extralight', 200], ['ultralight', 200], ['semilight', 350], ['light', 300],
    ['medium', 500], ['semibold', 600], ['demibold', 600], ['extrabold', 800], ['ultrabold', 800], ['black', 900], ['heavy', 900]];
  function weightOf(name) {
    const m = /^(.+?)\s+(Extra\s?Light|Ultra\s?Light|Semi\s?Light|Semi\s?Bold|Demi\s?Bold|Extra\s?Bold|Ultra\s?Bold|Thin|Hairline|Light|Medium|Black|Heavy)$/i.exec(String(name || '').trim());
    if (!m) return null;
    const key = m[2].replace(/\s/g, '').toLowerCase();
    const found = WEIGHTS.find((w) => w[0] === key);
    return found ? { family: m[1], weight: found[1] } : null;
  }

  // The class of a family: the file's own word (fontTable), else the known table, else its name.
  function fontClass(name, classes) {
    const n = String(name || '').trim();
    const own = classes && typeof classes === 'object' ? classes[n] : undefined;
    if (own === 'monospace' || own === 'sans-serif' || own === 'serif') return own;
    const lower = n.toLowerCase();
    const w = weightOf(n);
    const known = KNOWN_CLASS.get(lower) || (w && KNOWN_CLASS.get(w.family.toLowerCase()));
    if (known) return known;
    if (/\b(mono|code|console|typewriter|courier)\b/i.test(n)) return 'monospace';
    if (/\bsans\b|gothic|grotesk/i.test(n)) return 'sans-serif';
    if (/\bserif\b|roman|mincho|antiqua/i.test(n)) return 'serif';
    return '';
  }

  const quoted = (n) => "'" + n.replace(/[^\p{L}\p{N}_ .-]/gu, '').trim() + "'";

  // The font-family list for a Word font: the font itself, its base family for a weighted
  // name, a face of close widths, the class's stand-ins and the class; `rest` (the page's
  // own font variable) when the class is unknown. A Word font the program carries a stand-in
  // for comes through its own @font-face rules.
  function familyCss(name, classes, rest) {
    const n = String(name || '').trim();
    if (!n) return '';
    const out = [quoted(n)];
    const w = weightOf(n);
    if (w) out.push(quoted(w.family));
    const base = (w ? w.family : n).toLowerCase();
    const carried = STAND_INS.find((e) => e.word.toLowerCase() === base);
    if (carried) out.push(quoted(carried.open));
    const cls = fontClass(n, classes);
    for (const f of (CLOSE_FACES[base] || []).concat(cls ? CLASS_FACES[cls] : [])) if (!out.includes(quoted(f))) out.push(quoted(f));
    out.push(cls || rest || 'inherit');
    return out.filter((f) => f !== "''").join(', ');
  }

  const WordFonts = { STAND_INS, STYLES, needed, fileOf, css, loads, load, names, servedAs, fontClass, familyCss, weightOf };
  root.WordFonts = WordFonts;
  if (typeof module === 'object' && module.exports) module.exports = WordFonts;
})(typeof globalThis !== 'undefined' ? globalThis : this);
