/* WordFonts: open faces with the widths of the fonts Word documents name most (Calibri,
   Cambria, Arial, Times New Roman, Courier New, Consolas, Aptos), served with the page, so such
   a document breaks its lines and pages where it was made to. The installed Word font is tried
   first; nothing is installed and nothing goes into the document. */
(function (root) {
  'use strict';

  const STAND_INS = Object.freeze([
    Object.freeze({ word: 'Calibri', open: 'Carlito', file: 'Carlito' }),
    // Caladea's letters are Cambria's but set about 5% narrower than Word sets Cambria, and
    // Liberation Mono's pitch is 0.60 em where Consolas's is 0.55: the Word name takes a copy
    // of the face with its advances scaled to the Word font's (built beside the program).
    Object.freeze({ word: 'Cambria', open: 'Caladea', file: 'Caladea', wordFile: 'CaladeaCambria' }),
    Object.freeze({ word: 'Arial', open: 'Liberation Sans', file: 'LiberationSans' }),
    Object.freeze({ word: 'Times New Roman', open: 'Liberation Serif', file: 'LiberationSerif' }),
    Object.freeze({ word: 'Courier New', open: 'Liberation Mono', file: 'LiberationMono' }),
    Object.freeze({ word: 'Consolas', open: 'Liberation Mono', file: 'LiberationMono', wordFile: 'LiberationMonoConsolas' }),
    // Aptos's body text is set within 1% of Liberation Sans's widths in Word's PDFs.
    Object.freeze({ word: 'Aptos', open: 'Liberation Sans', file: 'LiberationSans' }),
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

  // An open face several Word fonts share brings in the first of them only: a page's own
  // fallback lists name Liberation Mono, and that alone should not load Consolas's faces.
  function needed(text) {
    const t = String(text || '');
    return STAND_INS.filter((e, i) => names(t, e.word) || (STAND_INS.findIndex((x) => x.open === e.open) === i && names(t, e.open)));
  }

  function fileOf(entry, style, forWord) {
    return 'fonts/' + (forWord && entry.wordFile ? entry.wordFile : entry.file) + '-' + style.name + '.ttf';
  }

  function css(entries, urlOf, options) {
    const local = !(options && options.local === false);
    const rules = [];
    const declared = new Set();  // two Word fonts may share one open face
    for (const e of entries || []) {
      for (const s of STYLES) {
        const plain = urlOf(fileOf(e, s));
        for (const name of [e.word, e.open]) {
          // A build without the scaled copy serves the open face as it is. Where there is a
          // scaled copy neither name is looked for among installed faces: fontconfig answers
          // the Word name with the open face itself, at its own widths.
          const scaled = e.wordFile ? urlOf(fileOf(e, s, true)) : null;
          const url = (name === e.word && scaled) || plain;
          const key = name + '|' + s.name;
          if (!url || declared.has(key)) continue;
          declared.add(key);
          rules.push('@font-face{font-family:"' + name + '";src:' + (local && !scaled ? 'local("' + name + s.local + '"),' : '') +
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
    for (const e of entries) {
      for (const s of STYLES) {
        paths.push(fileOf(e, s));
        if (e.wordFile) paths.push(fileOf(e, s, true));
      }
    }
    const urls = await Promise.all(paths.map(readFace));
    const byPath = new Map(paths.map((p, i) => [p, urls[i]]));
    const out = css(entries, (p) => byPath.get(p) || null, options);
    return { css: out, families: out ? entries.slice() : [] };
  }

  // ---- fonts the program does not carry -------------------------------------------------------

  const CJK = [
    ['simsun|nsimsun|宋体|新宋体|fangsong|仿宋|kaiti|楷体|stsong|华文宋体|simsun-extb', 'Noto Serif CJK SC'],
    ['microsoft yahei|微软雅黑|microsoft yahei ui|dengxian|等线|simhei|黑体|stheiti|华文黑体', 'Noto Sans CJK SC'],
    ['mingliu|pmingliu|細明體|新細明體|dfkai-sb|標楷體', 'Noto Serif CJK TC'],
    ['microsoft jhenghei|微軟正黑體|microsoft jhenghei ui', 'Noto Sans CJK TC'],
    ['ms mincho|ms pmincho|ｍｓ 明朝|ｍｓ p明朝|yu mincho|游明朝', 'Noto Serif CJK JP'],
    ['ms pgothic|ｍｓ pゴシック|yu gothic|游ゴシック|meiryo|メイリオ|meiryo ui', 'Noto Sans CJK JP'],
    ['batang|바탕|gungsuh|궁서', 'Noto Serif CJK KR'],
    ['malgun gothic|맑은 고딕|gulim|굴림|dotum|돋움', 'Noto Sans CJK KR'],
  ];

  // The class of fonts Word documents often name, for when the file's font table says nothing.
  const KNOWN_CLASS = (() => {
    const out = new Map();
    const add = (kind, list) => { for (const n of list.split('|')) out.set(n, kind); };
    add('monospace', 'consolas|courier new|courier|lucida console|lucida sans typewriter|cascadia code|cascadia mono|source code pro|menlo|monaco|fira code|fira mono|dejavu sans mono|liberation mono|ocr a extended|andale mono|sf mono|jetbrains mono|inconsolata|ms gothic|simhei mono');
    add('sans-serif', 'arial|helvetica|verdana|tahoma|segoe ui|calibri|trebuchet ms|century gothic|gill sans|gill sans mt|franklin gothic|franklin gothic book|franklin gothic medium|lucida sans|lucida sans unicode|lucida grande|microsoft yahei|microsoft jhenghei|aptos|open sans|roboto|noto sans|candara|corbel|arial narrow|myriad pro|futura|helvetica neue|source sans pro|lato|ubuntu|dejavu sans|liberation sans|carlito|meiryo|yu gothic|malgun gothic|arial unicode ms|century gothic|avenir|avenir next|bahnschrift|segoe ui light|leelawadee ui|nirmala ui|ebrima|gadugi|tw cen mt');
    add('serif', 'times new roman|times|georgia|cambria|garamond|book antiqua|palatino|palatino linotype|century schoolbook|century|constantia|bookman old style|minion pro|baskerville|baskerville old face|noto serif|simsun|mingliu|pmingliu|ms mincho|yu mincho|batang|dejavu serif|liberation serif|caladea|sylfaen|bell mt|goudy old style|perpetua|rockwell|cambria math|high tower text|californian fb|charter|bitstream charter|utopia|adobe garamond pro|sabon|didot|bodoni mt|elephant');
    for (const [names, kind] of CJK) for (const n of names.split('|')) if (!out.has(n)) out.set(n, kind.startsWith('Noto Sans') ? 'sans-serif' : 'serif');
    return out;
  })();

  // East Asian fonts by their English and their own names: every ideograph of them is one em
  // wide, so a Noto CJK face of the same script and kind sets their lines.
  const CJK_FACES = {};
  for (const [names, face] of CJK) for (const n of names.split('|')) CJK_FACES[n] = [face];

  // Installed or served faces of close widths, best first, then the class's own stand-ins.
  const CLOSE_FACES = Object.freeze({
    ...CJK_FACES,
    verdana: ['DejaVu Sans'], tahoma: ['DejaVu Sans Condensed'], 'segoe ui': ['Noto Sans Display', 'Noto Sans'],
    helvetica: ['Liberation Sans'], 'helvetica neue': ['Liberation Sans'], 'arial narrow': ['Liberation Sans Narrow', 'DejaVu Sans Condensed'],
    georgia: ['DejaVu Serif'], consolas: ['Liberation Mono', 'DejaVu Sans Mono'], 'lucida console': ['DejaVu Sans Mono', 'Liberation Mono'],
    courier: ['Liberation Mono'], times: ['Liberation Serif'],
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
  // A name written as a list ("Liberation Sans;Arial") takes its first installed face: each
  // font of it comes in turn with its own stand-ins, then the first known class. A font the
  // file's font table sets in another face (`alts`, Word's w:altName) has that face and its
  // stand-ins after its own: Word sets the text in it where the font is missing.
  function familyCss(name, classes, rest, alts) {
    const names = String(name || '').split(/[;,]/).map((n) => n.trim()).filter(Boolean);
    if (!names.length) return '';
    const out = [];
    const add = (f) => { const q = quoted(f); if (q !== "''" && !out.includes(q)) out.push(q); };
    let cls = '';
    const withStandIns = (n) => {
      add(n);
      const w = weightOf(n);
      if (w) add(w.family);
      const base = (w ? w.family : n).toLowerCase();
      const carried = STAND_INS.find((e) => e.word.toLowerCase() === base);
      if (carried) add(carried.open);
      for (const f of CLOSE_FACES[base] || []) add(f);
    };
    for (const n of names) {
      withStandIns(n);
      const alt = alts && typeof alts === 'object' && Object.prototype.hasOwnProperty.call(alts, n) ? String(alts[n]).split(/[;,]/)[0].trim() : '';
      if (alt) withStandIns(alt);
      if (!cls) cls = fontClass(n, classes) || (alt ? fontClass(alt, classes) : '');
    }
    for (const f of cls ? CLASS_FACES[cls] : []) add(f);
    out.push(cls || rest || 'inherit');
    return out.join(', ');
  }

  const WordFonts = { STAND_INS, STYLES, needed, fileOf, css, loads, load, names, servedAs, fontClass, familyCss, weightOf };
  root.WordFonts = WordFonts;
  if (typeof module === 'object' && module.exports) module.exports = WordFonts;
})(typeof globalThis !== 'undefined' ? globalThis : this);
