/* DocModel: the page's side of the interchange model. `fromFlow` reads the live flow and the
   manifest into one Document record, `toFlow` writes a Document back as flow markup, and the
   routines around them carry the manifest-side records, pictures, tables, lists, kept Word
   fields, headers and footers and the document's own stylesheet across. Everything read from a
   file or an attribute is tested against its form and dropped, never mended; nothing here
   throws on bad data. */
(function (root) {
  'use strict';

  // ---- shared forms ---------------------------------------------------------------------------

  // List and heading numbers take every Word format; the formats CSS lacks are written out.
  const WordNumbers = root.WordNumbers || (typeof require === 'function' ? require('./word-numbers.js') : null);
  // Fonts the program does not carry fall back by their class (the file's font table, else a
  // table of known fonts); WordFonts loads after this module, so it is looked up when used.
  const wordFonts = () => root.WordFonts || (typeof require === 'function' ? require('./word-fonts.js') : null);
  let fontClasses = {};
  let fontAlts = {};  // the faces Word sets in place of the file's fonts it lacks
  function classesOf(model) {
    const out = {};
    fontAlts = {};
    for (const c of Array.isArray(model && model.fontClasses) ? model.fontClasses.slice(0, 512) : []) {
      if (c && isText(c.name) && ['monospace', 'sans-serif', 'serif'].includes(c.kind)) out[c.name] = c.kind;
      if (c && isText(c.name) && isText(c.alt) && c.alt && c.alt.length <= 128) fontAlts[c.name] = c.alt;
    }
    return out;
  }
  function fontCss(name, rest) {
    const W = wordFonts();
    return W ? W.familyCss(name, fontClasses, rest, fontAlts) : "'" + name + "', " + rest;
  }
  // The lighter weight a family name carries ("Calibri Light": 300); bolder ones are left to bold.
  function lightWeight(name) {
    const W = wordFonts();
    const w = W ? W.weightOf(name) : null;
    return w && w.weight < 600 ? w.weight : 0;
  }

  const STYLES = [
    { cls: 's-title', style: 'Title', tag: 'h1' },
    { cls: 's-subtitle', style: 'Subtitle', tag: 'p' },
    { cls: 's-h1', style: 'Heading1', tag: 'h1' },
    { cls: 's-h2', style: 'Heading2', tag: 'h2' },
    { cls: 's-h3', style: 'Heading3', tag: 'h3' },
    { cls: 's-h4', style: 'Heading4', tag: 'h4' },
    { cls: 's-h5', style: 'Heading5', tag: 'h5' },
    { cls: 's-h6', style: 'Heading6', tag: 'h6' },
    { cls: 's-quote', style: 'Quote', tag: 'blockquote' },
    { cls: 's-code', style: 'Code', tag: 'pre' },
    { cls: 's-caption', style: 'Caption', tag: 'p' },
    { cls: 's-body', style: 'Body', tag: 'p' },
  ];
  const BODY_ROW = STYLES[STYLES.length - 1];

  const SDT_ID = /^[A-Za-z0-9_-]{1,40}$/;
  // eslint-disable-next-line no-control-regex
  const SDT_PR = /^<w:sdtPr(?:[ >/])[^\x00-\x08\x0B\x0C\x0E-\x1F]{0,16000}$/;
  const MARK_NAME = /^[A-Za-z_][A-Za-z0-9_]{0,39}$/;
  // eslint-disable-next-line no-control-regex
  const FIELD_CODE = /^[^\x00-\x08\x0A-\x1F]{1,1000}$/;
  // eslint-disable-next-line no-control-regex
  const FIELD_FORM = /^<w:ffData>[^\x00-\x08\x0B\x0C\x0E-\x1F]{0,16000}<\/w:ffData>$/;
  // Kept Word properties; a font name may hold spaces, and an East Asian one its own script.
  const VALIGNS = ['', 'center', 'bottom']; // a merged cell's rows' own vertical alignments
  const underShadeList = (l) => l.every((v) => v === '' || /^[0-9A-Fa-f]{6}$/.test(v)); // and shadings
  const KEPT_OK = /^[A-Za-z0-9 :=,;._\u00A0-\uFEFE\uFF00-\uFFEF-]{1,600}$/;
  // A caption's own label: the name its Word number counts by.
  const CAPTION_LABEL = /^[\p{L}\p{N}._-]{1,40}$/u;
  // Word's tracked changes of a table kept as read on its cells: their elements, which the
  // writer reads again and checks.
  // eslint-disable-next-line no-control-regex
  const REV_OK = /^<w:[A-Za-z]{2,20}[ />][^\x00-\x08\x0B\x0C\x0E-\x1F]{0,65000}$/;
  const LANG_TAG = /^[A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8}){0,2}$/;
  const SHAPE_ID = /^[A-Za-z0-9_-]{1,64}$/;
  // On a block inside columns: a column break stands before it.
  const COLUMN_BREAK = 'data-tavlen-column-break';
  const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;
  const TOC_MARK = /^_Toc[A-Za-z0-9_]{0,36}$/;
  const CITE_KEY = /^[A-Za-z0-9_.:-]+$/;
  const XREF_SHOW = ['label', 'number', 'text', 'page', 'position', 'hnumber'];
  const FURNITURE_FIELDS = ['page', 'pages', 'title', 'author', 'date', 'heading'];
  const HEADING_STYLES = ['Heading1', 'Heading2', 'Heading3', 'Heading4', 'Heading5', 'Heading6'];

  // Tracked changes: text inserted or deleted, or moved away from or to a place (drawn as a
  // deletion and an insertion, written back as a move).
  const CHANGE_KINDS = ['ins', 'del', 'moveFrom', 'moveTo'];
  const DELETING = ['del', 'moveFrom'];
  // eslint-disable-next-line no-control-regex
  const MOVE_NAME = /^[^\x00-\x1F<>&"]{1,255}$/;
  const isText = (v) => typeof v === 'string';
  const isNum = (v) => typeof v === 'number' && isFinite(v);
  const isInt = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;
  const tenth = (v) => Math.round(v * 10) / 10;
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const pass = (re, v) => isText(v) && re.test(v);
  const has = (o, k) => !!o && Object.prototype.hasOwnProperty.call(o, k);
  // A number as CSS writes it: shortest form, no exponent for the ranges used here.
  const num = (v) => String(Number(v.toFixed(4)));

  function esc(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function styleForClass(el) {
    const list = el && el.classList;
    if (list) for (const row of STYLES) if (list.contains(row.cls)) return row;
    return BODY_ROW;
  }

  function styleByName(name) {
    for (const row of STYLES) if (row.style === name) return row;
    return BODY_ROW;
  }

  // Six upper-case hex digits from an rgb(a) or hash colour; empty for anything else.
  function hex(colour) {
    const s = String(colour == null ? '' : colour).trim();
    let m = /^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*[\d.]+%?\s*)?\)$/i.exec(s);
    if (m) {
      const parts = [m[1], m[2], m[3]].map(Number);
      if (parts.some((p) => p > 255)) return '';
      return parts.map((p) => p.toString(16).padStart(2, '0')).join('').toUpperCase();
    }
    m = /^#([0-9a-f]{3})$/i.exec(s);
    if (m) return m[1].split('').map((c) => c + c).join('').toUpperCase();
    m = /^#([0-9a-f]{6})$/i.exec(s);
    if (m) return m[1].toUpperCase();
    return '';
  }

  // ---- per-call state -------------------------------------------------------------------------

  let call = null; // toFlow's state: note kinds, id map, changes, kept table styles, sections
  let drawings = null; // fromFlow's pictures of inline drawings, held for one call
  let struckDeletions = false; // fromFlow: tracked deletions read as struck text (Markdown)
  let printing = false; // a block's source print: a chart or drawing reads as itself, not as the picture drawn of it

  function idFor(id) {
    if (!call || !isText(id) || !id) return id;
    if (call.ids.has(id)) return call.ids.get(id);
    const B = root.BlockIds;
    const fresh = B && typeof B.mint === 'function' ? B.mint() : id;
    call.ids.set(id, fresh);
    return fresh;
  }

  // ---- reading the flow: runs -----------------------------------------------------------------

  const MARK_TAGS = { B: 'b', STRONG: 'b', I: 'i', EM: 'i', U: 'u', S: 'strike', STRIKE: 'strike', DEL: 'strike', SUP: 'sup', SUB: 'sub', CODE: 'mono' };
  const FLAGS = [
    ['data-tavlen-noproof', 'noProof'], ['data-tavlen-hidden', 'hidden'], ['data-tavlen-rtl', 'rtl'],
    ['data-tavlen-caps', 'caps'], ['data-tavlen-smallcaps', 'smallCaps'],
  ];
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const isSvg = (el) => el.namespaceURI === SVG_NS;
  const generated = (el) => el.hasAttribute && el.hasAttribute('data-tavlen-generated');

  function sizeFrom(value) {
    const m = /^(-?\d+(?:\.\d+)?)(pt|px)$/.exec(String(value || '').trim());
    if (!m) return null;
    const n = Number(m[1]);
    return m[2] === 'pt' ? n : Math.round(n * 0.75);
  }

  // A keyword such as "inherit" names no font.
  function firstFamily(value) {
    const first = (String(value || '').split(',')[0] || '').replace(/["']/g, '').trim();
    return /^(inherit|initial|unset|revert|revert-layer)$/i.test(first) ? '' : first;
  }

  // A browser draws no line for one break at the end of a block; the model must not either, or
  // every empty paragraph would come back from Word two lines high. A break of the document's
  // own there is written with one more (see runsHtml), so only that one goes.
  function dropTrailingBreak(runs) {
    if (runs.length && runs[runs.length - 1].br) runs.pop();
    return runs;
  }

  function runsOf(el, options) {
    options = options || {};
    const seed = {};
    const lang = el.getAttribute && el.getAttribute('lang');
    if (pass(LANG_TAG, lang)) seed.lang = lang;
    const out = [];
    const state = { fld: 0 };
    for (const child of Array.from(el.childNodes)) walkRun(child, seed, out, options, state);
    return finishRuns(out);
  }

  function walkRun(node, marks, out, options, state) {
    if (node.nodeType === 3) {
      if (node.data) out.push(Object.assign({ text: node.data }, marks));
      return;
    }
    if (node.nodeType !== 1) return;
    const el = node;
    const tag = el.tagName.toUpperCase();
    if (generated(el) || isSvg(el)) return;
    if (options.skipLists && (tag === 'UL' || tag === 'OL')) return;
    const m = Object.assign({}, marks);
    // A tracked deletion is a change, not struck text: struck, it would come back struck
    // when the deletion is rejected in Word. Markdown, which has no changes, asks for it.
    if (MARK_TAGS[tag] && !(tag === 'DEL' && el.hasAttribute('data-change') && !struckDeletions)) m[MARK_TAGS[tag]] = true;
    if (tag === 'BR') { out.push(Object.assign({}, m, { text: '', br: true })); return; }
    if (tag === 'IMG') { const r = inlinePictureRun(el); if (r) out.push(r); return; }
    if (tag === 'SUP' && el.classList.contains('footnote-ref') && el.hasAttribute('data-note-id')) {
      out.push({ text: '', noteId: el.getAttribute('data-note-id') });
      return;
    }
    const field = el.getAttribute('data-field');
    if (field === 'caption-label') return;
    if (field === 'xref' && el.getAttribute('data-xref')) {
      const show = el.getAttribute('data-xref-show');
      out.push(Object.assign({}, marks, { text: el.textContent, xref: el.getAttribute('data-xref'), xrefShow: XREF_SHOW.includes(show) ? show : 'label' }));
      return;
    }
    if (FURNITURE_FIELDS.includes(field)) {
      const run = field === 'date' ? { text: el.textContent, field } : { text: '', field };
      // The instruction Word had (a date's picture, a page number's format) goes back with it.
      const own = el.getAttribute('data-tavlen-field-code');
      if (pass(FIELD_CODE, own)) run.fldCode = own;
      const lang = el.getAttribute('lang');
      if (pass(LANG_TAG, lang)) run.lang = lang;
      out.push(run);
      return;
    }
    if (field === 'cite') { out.push(citationRun(el, marks)); return; }
    if (el.classList.contains('s-math')) {
      out.push({ text: '', math: el.getAttribute('data-tex') || '', omml: ommlOf(el, false) });
      return;
    }
    if (tag === 'A' && el.hasAttribute('href')) m.link = el.getAttribute('href');
    if ((tag === 'INS' || tag === 'DEL') && el.hasAttribute('data-change') && el.hasAttribute('data-tavlen-para-mark')) {
      out.push({ text: '', paraMark: true, change: el.getAttribute('data-change') });
      return;
    }
    if ((tag === 'INS' || tag === 'DEL') && el.hasAttribute('data-change')) m.change = el.getAttribute('data-change');
    if (el.hasAttribute('data-comment')) {
      const ids = (m.comments || []).slice();
      for (const id of el.getAttribute('data-comment').split(/\s+/)) if (id && !ids.includes(id)) ids.push(id);
      m.comments = ids;
    }
    const sdt = el.getAttribute('data-tavlen-sdt');
    if (pass(SDT_ID, sdt)) {
      m.sdt = sdt;
      const pr = el.getAttribute('data-tavlen-sdt-pr');
      if (pass(SDT_PR, pr)) m.sdtPr = pr;
    }
    const mark = el.getAttribute('data-tavlen-bookmark');
    if (pass(MARK_NAME, mark)) m.mark = mark;
    const code = el.getAttribute('data-tavlen-field-code');
    if (pass(FIELD_CODE, code)) {
      state.fld += 1;
      m.fld = 'fld' + state.fld;
      m.fldCode = code;
      delete m.fldForm;
      const form = el.getAttribute('data-tavlen-field-form');
      if (pass(FIELD_FORM, form)) m.fldForm = form;
    }
    const lang = el.getAttribute('lang');
    if (pass(LANG_TAG, lang)) m.lang = lang;
    for (const [attr, key] of FLAGS) if (el.hasAttribute(attr)) m[key] = true;
    const kept = el.getAttribute('data-tavlen-kept');
    if (pass(KEPT_OK, kept)) m.kept = kept;
    const st = el.style;
    if (st) {
      const w = st.fontWeight;
      if (w === 'bold' || (Number(w) >= 600)) m.b = true;
      if (st.fontStyle === 'italic') m.i = true;
      const deco = st.textDecorationLine || st.textDecoration || '';
      if (deco.includes('underline')) m.u = true;
      if (m.u && st.textDecorationColor && hex(st.textDecorationColor)) m.underlineColor = hex(st.textDecorationColor);
      if (deco.includes('line-through')) m.strike = true;
      if (st.color) m.color = hex(st.color);
      if (st.backgroundColor) m.highlight = hex(st.backgroundColor);
      const size = sizeFrom(st.fontSize);
      if (size !== null) m.sizePt = size;
      const font = firstFamily(st.fontFamily);
      if (font) m.font = font;
    }
    // Past this depth of nesting the text comes with the marks gathered so far: a run cannot
    // hold more, and each level costs a frame of the stack.
    if ((state.depth || 0) >= MAX_RUN_DEPTH) {
      if (el.textContent) out.push(Object.assign({ text: el.textContent }, m));
      return;
    }
    state.depth = (state.depth || 0) + 1;
    for (const child of Array.from(el.childNodes)) walkRun(child, m, out, options, state);
    state.depth -= 1;
  }

  const MAX_RUN_DEPTH = 200;

  const OBJECT_KEYS = ['br', 'math', 'noteId', 'field', 'picture', 'xref', 'paraMark'];
  const MARK_KEYS = ['b', 'i', 'u', 'strike', 'sup', 'sub', 'mono', 'color', 'highlight', 'sizePt', 'font', 'link', 'change', 'cite',
    'sdt', 'sdtPr', 'mark', 'fld', 'fldCode', 'fldForm', 'lang', 'noProof', 'hidden', 'caps', 'smallCaps', 'rtl', 'kept', 'underlineColor'];
  const isObject = (r) => OBJECT_KEYS.some((k) => r[k] !== undefined && r[k] !== false);
  const sameMarks = (a, b) => MARK_KEYS.every((k) => (a[k] === undefined ? undefined : a[k]) === (b[k] === undefined ? undefined : b[k]))
    && (a.comments || []).join(' ') === (b.comments || []).join(' ');

  function finishRuns(runs) {
    const merged = [];
    for (const r of runs) {
      const prev = merged[merged.length - 1];
      if (prev && !isObject(prev) && !isObject(r) && !prev.cite && !r.cite && sameMarks(prev, r)) prev.text += r.text;
      else merged.push(r);
    }
    const kept = merged.filter((r) => r.text !== '' || isObject(r));
    for (let i = 1; i < kept.length; i++) {
      if (kept[i].sdt && kept[i].sdt === kept[i - 1].sdt) delete kept[i].sdtPr;
      if (kept[i].fld && kept[i].fld === kept[i - 1].fld) { delete kept[i].fldCode; delete kept[i].fldForm; }
    }
    return kept;
  }

  function renderOmml(tex, display) {
    const E = root.Equations;
    if (!E || typeof E.render !== 'function' || !tex) return '';
    try {
      const r = E.render(tex, { display, omml: true });
      return r && isText(r.omml) ? r.omml : '';
    } catch (e) {
      return ''; // the equation keeps its source; Word gets no OMML for it
    }
  }

  // ---- reading the flow: blocks ---------------------------------------------------------------

  function spacingOf(el, value) {
    const m = /^(-?\d+(?:\.\d+)?)(pt|px|em)$/.exec(String(value || '').trim());
    if (!m) return null;
    const n = Number(m[1]);
    if (m[2] === 'pt') return tenth(n);
    if (m[2] === 'px') return tenth(n * 0.75);
    let px = 16;
    const view = el.ownerDocument && el.ownerDocument.defaultView;
    if (view && typeof view.getComputedStyle === 'function') {
      const s = parseFloat(view.getComputedStyle(el).fontSize);
      if (s > 0) px = s;
    }
    return tenth(n * px * 0.75);
  }

  function lineHeightOf(el, value) {
    const s = String(value || '').trim();
    if (/^\d+(?:\.\d+)?$/.test(s)) { const n = Number(s); return n >= 0.5 && n <= 5 ? String(n) : null; }
    const pct = /^(\d+(?:\.\d+)?)%$/.exec(s);
    if (pct) return String(Math.round(Number(pct[1])) / 100);
    const pt = spacingOf(el, s);
    return pt !== null && pt >= 4 && pt <= 200 ? pt + 'pt' : null;
  }

  function alignOf(el) {
    const a = el.style ? el.style.textAlign : '';
    if (!a || a === 'start') return '';
    if (el.getAttribute('dir') === 'rtl') {
      if (a === 'left' || a === 'end') return 'right';
      if (a === 'center' || a === 'justify') return a;
      return '';
    }
    return a;
  }

  // A paragraph's left indent in the model's ems of 12 pt: a Word paragraph's is drawn in points.
  function indentEmOf(value) {
    const n = parseFloat(value);
    if (!isNum(n)) return 0;
    return /pt$/.test(String(value).trim()) ? Math.round(n / 12 * 100) / 100 : n;
  }

  function paragraphBlock(el, row) {
    row = row || styleForClass(el);
    const st = el.style || {};
    const indent = indentEmOf(st.marginLeft);
    const b = { kind: 'p', style: row.style, align: alignOf(el), indentEm: indent,
      keepNext: el.hasAttribute('data-keep-with-next'), keepTogether: el.hasAttribute('data-keep-together'), runs: dropTrailingBreak(runsOf(el)) };
    const before = spacingOf(el, st.marginTop);
    if (before !== null && before >= 0 && before <= 200) b.spaceBeforePt = before;
    const after = spacingOf(el, st.marginBottom);
    if (after !== null && after >= 0 && after <= 200) b.spaceAfterPt = after;
    const first = spacingOf(el, st.textIndent);
    if (first !== null && first >= -200 && first <= 200) b.firstLinePt = first;
    // In twips, as Word has it: points to the tenth would move 85 twips to 86.
    const rightPt = /^-?\d+(?:\.\d+)?pt$/.test(String(st.marginRight || '').trim()) ? parseFloat(st.marginRight) : spacingOf(el, st.marginRight);
    if (rightPt !== null && rightPt !== 0 && rightPt >= -200 && rightPt <= 200) b.indentRightTwips = Math.round(rightPt * 20);
    const lh = lineHeightOf(el, st.lineHeight);
    if (lh) b.lineHeight = lh;
    const shade = hex(st.backgroundColor);
    if (shade) b.shade = shade;
    const auto = el.getAttribute('data-tavlen-space-auto');
    if (auto === 'before' || auto === 'after' || auto === 'both') {
      const keepB = (auto === 'before' || auto === 'both') && before === 14;
      const keepA = (auto === 'after' || auto === 'both') && after === 14;
      if (keepB && keepA) b.spaceAuto = 'both'; else if (keepB) b.spaceAuto = 'before'; else if (keepA) b.spaceAuto = 'after';
    }
    const id = el.getAttribute('data-block-id');
    if (id) b.id = id;
    if (row.style === 'Caption' && el.hasAttribute('data-caption-kind')) b.captionKind = el.getAttribute('data-caption-kind');
    const captionLabel = b.captionKind ? el.getAttribute('data-tavlen-caption-label') : null;
    readNumbering(el, b);
    const marks = (el.getAttribute('data-tavlen-toc-marks') || '').split(' ').filter((n) => TOC_MARK.test(n));
    if (marks.length >= 1 && marks.length <= 4) b.tocMarks = marks;
    const outline = el.getAttribute('data-tavlen-outline');
    if (/^[0-8]$/.test(outline || '') && outlineFits(row.style, Number(outline))) b.outline = Number(outline);
    if (el.hasAttribute('data-tavlen-no-line-number')) b.noLineNumbers = true;
    if (el.hasAttribute('data-tavlen-no-widow-control')) b.noWidowControl = true;
    if (el.getAttribute('dir') === 'rtl') b.rtl = true;
    const kept = el.getAttribute('data-tavlen-kept');
    if (pass(KEPT_OK, kept)) b.kept = kept;
    if (CAPTION_LABEL.test(captionLabel || '')) {
      const others = (b.kept || '').split(';').filter((t) => t && !t.startsWith('captionLabel='));
      b.kept = others.concat('captionLabel=' + captionLabel).join(';');
    }
    const tabs = tabsOf(el.getAttribute('data-tavlen-tabs'));
    if (tabs.length) b.tabs = tabs;
    const size = sizeFrom(st.fontSize);
    if (size !== null) for (const r of b.runs) if (r.sizePt === undefined && !r.br) r.sizePt = size;
    const font = firstFamily(st.fontFamily);
    if (font) for (const r of b.runs) if (r.font === undefined && !r.br) r.font = font;
    return b;
  }

  function readNumbering(el, b) {
    const level = HEADING_STYLES.indexOf(b.style) + 1;
    if (level > 0) {
      if (el.hasAttribute('data-tavlen-nonumber')) { b.numberOff = true; return; }
      const at = el.getAttribute('data-tavlen-number-at');
      if (/^\d{1,6}$/.test(at || '')) b.numberAt = Number(at);
      const list = el.getAttribute('data-tavlen-number-list');
      if (/^\d{1,2}$/.test(list || '') && Number(list) >= 1 && Number(list) <= 11) b.numberList = Number(list);
      const lv = el.getAttribute('data-tavlen-number-level');
      if (/^[1-6]$/.test(lv || '') && Number(lv) !== level) b.numberLevel = Number(lv);
      return;
    }
    const step = el.getAttribute('data-tavlen-number-step');
    if (!/^[1-6]$/.test(step || '')) return;
    b.numberStep = Number(step);
    const list = el.getAttribute('data-tavlen-number-list');
    if (/^\d{1,2}$/.test(list || '') && Number(list) >= 1 && Number(list) <= 11) b.numberList = Number(list);
  }

  function gapMm(value) {
    const m = /^(\d+(?:\.\d+)?)mm$/.exec(String(value || '').trim());
    return m && Number(m[1]) > 0 ? Number(m[1]) : 6;
  }

  // The flow's own blocks, through the layout wrappers of the flow (see Paginate).
  function flowChildren(container) {
    const children = [];
    const add = (el) => { for (const c of Array.from(el.children)) { if (c.hasAttribute('data-tavlen-group')) add(c); else children.push(c); } };
    add(container);
    return children;
  }

  // `sourceKey` (the top level only): a block that reads as it read when its Word file was
  // opened names the body children it came from, so that the save gives them back as they came.
  function collect(container, passOver, sourceKey) {
    const blocks = [];
    const groups = [];
    for (const child of flowChildren(container)) {
      if (child === passOver) continue;
      const start = blocks.length;
      readBlock(child, blocks);
      if (sourceKey && blocks.length > start) claimSource(child, blocks.slice(start), sourceKey);
      // Edited columns: their blocks that read as they came still name their own children.
      if (sourceKey && blocks.length === start + 1 && blocks[start].kind === 'columns' && !blocks[start].sourceTo && !child.hasAttribute('data-sidebar')) {
        blocks[start].blocks = collect(child, null, sourceKey);
      }
      const sdt = child.getAttribute('data-tavlen-sdt');
      if (pass(SDT_ID, sdt) && blocks.length > start) groups.push([child, start, blocks.length, sdt]);
    }
    for (const [child, start, end, sdt] of groups) {
      const pr = child.getAttribute('data-tavlen-sdt-pr');
      const firstHadOwn = !!blocks[start].sdt;
      for (let i = start; i < end; i++) if (!blocks[i].sdt) blocks[i].sdt = sdt;
      if (!firstHadOwn && pass(SDT_PR, pr)) blocks[start].sdtPr = pr;
    }
    return blocks;
  }

  // ---- reading the flow: the Word source of a block --------------------------------------------

  const SOURCE_RANGE = /^(\d{1,9})-(\d{1,9})-(\d{1,9})$/;
  const SOURCE_PRINT = /^[0-9a-f]{16}$/;

  // A quick 64-bit print of a text (two 32-bit FNV-1a lanes): it tells whether a block still
  // reads as it did, so it must be fast on a long document, not secret.
  function quickPrint(text) {
    let a = 0x811c9dc5, b = 0x050c5d1f;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      a = Math.imul(a ^ c, 0x01000193);
      b = Math.imul(b ^ c, 0x01000193) ^ (b >>> 15);
    }
    return (a >>> 0).toString(16).padStart(8, '0') + (b >>> 0).toString(16).padStart(8, '0');
  }

  // The print of the blocks one flow element reads as, under the document's source key.
  // A block's id is the page's own name for it (given again on every opening), not its content.
  function sourcePrint(key, blocks) {
    const content = (Array.isArray(blocks) ? blocks : [blocks]).map((b) => {
      if (!b || typeof b !== 'object' || !has(b, 'id')) return b;
      const copy = Object.assign({}, b);
      delete copy.id;
      return copy;
    });
    return quickPrint(String(key) + '\n' + JSON.stringify(content));
  }

  function sourceRange(el) {
    const m = SOURCE_RANGE.exec(el.getAttribute('data-tavlen-source') || '');
    if (!m) return null;
    const from = Number(m[1]), to = Number(m[2]), count = Number(m[3]);
    return to > from && count >= 1 ? { from, to, count } : null;
  }

  // A paragraph printed without its content: whether its own properties still read as they came.
  function framePrint(key, blocks) {
    if (blocks.length !== 1 || !blocks[0] || blocks[0].kind !== 'p') return '';
    const copy = Object.assign({}, blocks[0]);
    delete copy.runs;
    return sourcePrint(key + '\nframe', copy);
  }

  // A block with every row of runs of one look as that look alone, their text left out: what
  // stays the same when an edit changed only text. A tracked change is left out too: the
  // writer tells a typing or deletion under tracking from the rest; and a line break is
  // text of the looks around it, which the writer puts into the file's own run.
  function looksOf(value) {
    if (Array.isArray(value)) return value.map(looksOf);
    if (!value || typeof value !== 'object') return value;
    const out = {};
    for (const k of Object.keys(value)) {
      if (k !== 'runs' || !Array.isArray(value.runs)) {
        out[k] = looksOf(value[k]);
        continue;
      }
      const looks = [];
      for (const r of value.runs) {
        const copy = Object.assign({}, r);
        delete copy.text;
        delete copy.change;
        delete copy.br;
        const look = JSON.stringify(looksOf(copy));
        if (looks[looks.length - 1] !== look) looks.push(look);
      }
      out.runs = looks;
    }
    return out;
  }

  // A paragraph's own properties as they read on opening, its runs' place kept (the prints
  // follow the order of its members).
  function propsOf(blocks) {
    if (blocks.length !== 1 || !blocks[0] || blocks[0].kind !== 'p') return '';
    const copy = Object.assign({}, blocks[0]);
    delete copy.id;
    copy.runs = [];
    return JSON.stringify(copy);
  }

  // They are the file's only where its frame print, made under the file's key, says so.
  function openedProps(el, read, key) {
    const frame = el.getAttribute('data-tavlen-frame');
    if (read.length !== 1 || !read[0] || read[0].kind !== 'p' || !pass(SOURCE_PRINT, frame)) return null;
    let opened;
    try {
      opened = JSON.parse(el.getAttribute('data-tavlen-props') || '');
    } catch (e) {
      return null;
    }
    if (!opened || typeof opened !== 'object' || Array.isArray(opened) || opened.kind !== 'p' || !Array.isArray(opened.runs)) return null;
    return framePrint(key, [opened]) === frame ? opened : null;
  }

  // The print of the blocks an element reads as by their looks: whether an edit changed only
  // the text of runs, which the writer can then put into the file's own.
  function looksPrint(key, blocks) {
    return blocks.length ? sourcePrint(key + '\nlooks', blocks.map(looksOf)) : '';
  }

  // A list printed without its items, then each item whole, by its looks and without its
  // runs, so that an edit in some items leaves the others their own source paragraphs.
  const ITEM_PRINTS = /^[0-9a-f]{16}( [0-9a-f]{16}\.[0-9a-f]{16}\.[0-9a-f]{16}){1,10000}$/;
  function itemPrints(key, list) {
    if (!list || list.kind !== 'list' || !Array.isArray(list.items) || !list.items.length || list.items.length > 10000) return '';
    const frame = Object.assign({}, list);
    delete frame.items;
    return [sourcePrint(key + '\nlist', frame)].concat(list.items.map((it) => {
      const bare = Object.assign({}, it);
      delete bare.runs;
      return [sourcePrint(key + '\nitem', it), sourcePrint(key + '\nlooks', looksOf(it)), sourcePrint(key + '\nframe', bare)].join('.');
    })).join(' ');
  }

  // Per item of an edited list whose own properties read as they came: 1 the item reads as
  // it came, 2 only the text of its runs changed, 3 its content changed and its own
  // properties read as they came, 0 edited; none when the items no longer pair with the
  // ones it came with, or every one of them was edited.
  function itemStates(key, list, stamped) {
    if (!pass(ITEM_PRINTS, stamped)) return null;
    const was = stamped.split(' ');
    const now = itemPrints(key, list).split(' ');
    if (now.length !== was.length || now[0] !== was[0]) return null;
    const states = now.slice(1).map((p, i) => {
      const [whole, looks, frame] = p.split('.');
      const [wasWhole, wasLooks, wasFrame] = was[i + 1].split('.');
      return whole === wasWhole ? 1 : looks === wasLooks ? 2 : frame === wasFrame ? 3 : 0;
    });
    return states.some((s) => s !== 0) ? states : null;
  }

  // The blocks an element reads as, for its source print: a chart is printed by its spec and a
  // drawing by its markup, as the file gave them, since a save sends the pictures drawn of
  // them (after the file opened) in their place.
  function printedRead(el, read) {
    if (!el.classList.contains('s-chart') && !el.querySelector('.s-chart') && !drawingsOf(el).length && !el.querySelector('img') && el.tagName !== 'IMG') return read;
    const out = [];
    printing = true;
    try { readBlock(el, out); } finally { printing = false; }
    return out;
  }

  function claimSource(el, read, key) {
    const range = sourceRange(el);
    const print = el.getAttribute('data-tavlen-print');
    if (!range || !pass(SOURCE_PRINT, print)) return;
    const printed = printedRead(el, read);
    if (sourcePrint(key, printed) !== print) {
      // Only the text of its runs changed: the writer puts that into the file's own, also
      // where a paragraph shares its source with drawings beside it, and in a table or list.
      // Edited columns go by their own blocks instead.
      const looks = el.getAttribute('data-tavlen-looks');
      const textOnly = read.length === 1 && read[0].kind !== 'columns' && pass(SOURCE_PRINT, looks) && looksPrint(key, printed) === looks;
      // An edited paragraph whose own properties are as they came keeps those.
      const frame = el.getAttribute('data-tavlen-frame');
      const framed = range.count === 1 && pass(SOURCE_PRINT, frame) && framePrint(key, read) === frame;
      // Else a paragraph whose own properties changed, its runs' looks as they came or not:
      // the writer changes just those properties in the file's own.
      const opened = !textOnly && !framed && range.count === 1 ? openedProps(el, read, key) : null;
      if (opened) {
        const rebuilt = Object.assign({}, opened, { runs: printed[0].runs });
        const runsAsCame = pass(SOURCE_PRINT, looks) && looksPrint(key, [rebuilt]) === looks;
        delete opened.runs;
        read[0].sourceFrom = range.from;
        read[0].sourceTo = range.to;
        read[0].sourceCount = 1;
        if (runsAsCame) read[0].sourceLooks = true;
        read[0].sourceProps = opened;
        return;
      }
      if (!textOnly && !framed) {
        // A list edited in some of its items: the rest keep their own paragraphs.
        const states = read.length === 1 && printed.length === 1 && range.count === 1 ? itemStates(key, printed[0], el.getAttribute('data-tavlen-items')) : null;
        if (!states) return;
        read[0].sourceFrom = range.from;
        read[0].sourceTo = range.to;
        states.forEach((s, i) => { if (s && read[0].items[i]) read[0].items[i].sourceState = s; });
        return;
      }
      read[0].sourceFrom = range.from;
      read[0].sourceTo = range.to;
      // A count of 1, which a Word file's reader never gives, says so to the writer.
      if (framed) read[0].sourceCount = 1;
      else if (range.count > 1) read[0].sourceCount = range.count;
      if (textOnly) read[0].sourceLooks = true;
      return;
    }
    for (const b of read) {
      b.sourceFrom = range.from;
      b.sourceTo = range.to;
      if (range.count > 1) b.sourceCount = range.count;
    }
  }

  // The flow markup of a Word file with each block that names its source printed as it reads
  // now; the save compares (`fromFlow` with `sourceKey`).
  function stampSources(html, key) {
    if (!key || typeof root.DOMParser !== 'function' || !/data-tavlen-source=/.test(html)) return html;
    const body = new root.DOMParser().parseFromString('<!DOCTYPE html><html><body>' + html + '</body></html>', 'text/html').body;
    const inColumns = (el) => (el.classList.contains('s-columns') && !el.hasAttribute('data-sidebar') ? flowChildren(el) : []);
    for (const el of flowChildren(body).flatMap((el) => [el].concat(inColumns(el)))) {
      if (!sourceRange(el)) continue;
      const read = [];
      readBlock(el, read);
      const printed = read.length ? printedRead(el, read) : read;
      if (read.length) el.setAttribute('data-tavlen-print', sourcePrint(key, printed));
      else el.removeAttribute('data-tavlen-source');
      const frame = read.length ? framePrint(key, read) : '';
      if (frame) el.setAttribute('data-tavlen-frame', frame);
      const looks = read.length === 1 ? looksPrint(key, printed) : '';
      if (looks) el.setAttribute('data-tavlen-looks', looks);
      const items = read.length === 1 && printed.length === 1 ? itemPrints(key, printed[0]) : '';
      if (items) el.setAttribute('data-tavlen-items', items);
      const props = propsOf(read);
      if (props) el.setAttribute('data-tavlen-props', props);
    }
    return body.innerHTML;
  }

  function withSource(b, html) {
    // The model leaves out a range's start of 0.
    const from = b.sourceFrom === undefined ? 0 : b.sourceFrom;
    if (!html || !isInt(b.sourceTo, 1, 999999999) || !isInt(from, 0, b.sourceTo - 1)) return html;
    const count = isInt(b.sourceCount, 2, 999999999) ? b.sourceCount : 1;
    return html.replace(/^(\s*<[A-Za-z0-9]+)/, '$1 data-tavlen-source="' + from + '-' + b.sourceTo + '-' + count + '"');
  }

  function readBlock(el, blocks) {
    const tag = el.tagName.toUpperCase();
    const cls = el.classList;
    if (cls.contains('s-columns') && el.hasAttribute('data-sidebar')) {
      const side = Array.from(el.children).find((c) => c.classList.contains('s-side'));
      const sideBlocks = side ? collect(side) : [];
      const rest = collect(el, side);
      const right = el.getAttribute('data-sidebar') === 'right';
      blocks.push({ kind: 'columns', count: 2, sidebar: right ? 'right' : 'left', sideBlocks: sideBlocks.length, sideWidthPct: 30,
        gapMm: gapMm(el.style.getPropertyValue('--side-gap')), rule: el.hasAttribute('data-rule'),
        blocks: right ? rest.concat(sideBlocks) : sideBlocks.concat(rest) });
      return;
    }
    if (cls.contains('s-columns')) {
      const n = parseInt(el.getAttribute('data-columns'), 10);
      // Where a column break stands: the place, among the blocks, of the first one its child gives.
      const breaks = [];
      if (flowChildren(el).some((c) => c.hasAttribute(COLUMN_BREAK))) {
        const inner = [];
        for (const child of flowChildren(el)) {
          if (child.hasAttribute(COLUMN_BREAK) && inner.length > 0 && breaks[breaks.length - 1] !== inner.length) breaks.push(inner.length);
          readBlock(child, inner);
        }
      }
      const c = { kind: 'columns', count: isNum(n) ? clamp(n, 2, 4) : 2, gapMm: gapMm(el.style.columnGap), rule: el.hasAttribute('data-rule'), blocks: collect(el) };
      for (const k of breaks) if (c.blocks[k]) c.blocks[k].columnBreak = true;
      blocks.push(c);
      return;
    }
    if (generated(el)) return;
    if (cls.contains('s-shape')) {
      const id = el.getAttribute('data-tavlen-shape');
      if (!pass(SHAPE_ID, id)) return;
      const b = { kind: 'shape', shape: { id }, widthPx: parseFloat(el.style.width) || 0, heightPx: parseFloat(el.style.height) || 0 };
      const wrap = wrapOf(el);
      if (wrap) b.wrap = wrap;
      blocks.push(b);
      return;
    }
    if (cls.contains('s-textbox')) {
      const b = { kind: 'textbox', blocks: collect(el), widthPx: parseFloat(el.style.width) || 0, heightPx: el.getBoundingClientRect ? el.getBoundingClientRect().height || 0 : 0 };
      const wrap = wrapOf(el);
      if (wrap) b.wrap = wrap;
      Object.assign(b, boxLookOf(el));
      // A fixed box keeps the height it came with; the laid-out one is not there in a copy.
      const kept = b.boxFit === 'fixed' ? parseFloat(el.style.minHeight) : NaN;
      if (kept > 0 && !(b.heightPx > kept)) b.heightPx = kept;
      blocks.push(b);
      return;
    }
    if (tag === 'NAV' && cls.contains('s-contents')) { blocks.push(contentsBlock(el)); return; }
    if (tag === 'OL' && cls.contains('s-footnotes')) return;
    if (tag === 'SECTION' && el.hasAttribute('data-cite-bibliography')) { readBibliography(el, blocks); return; }
    if (el.hasAttribute('data-tavlen-continuous')) {
      if (el.hasAttribute('data-section')) blocks.push({ kind: 'sectionmark', section: el.getAttribute('data-section') });
      return;
    }
    if (el.hasAttribute('data-page-break')) {
      const b = { kind: 'pagebreak' };
      if (el.hasAttribute('data-section')) b.section = el.getAttribute('data-section');
      blocks.push(b);
      return;
    }
    if (tag === 'HR') {
      const st = el.style || {};
      const colour = hex(st.borderTopColor);
      const b = colour ? { kind: 'rule', borderColor: colour } : { kind: 'rule' };
      const pt = (v) => { const m = /^(\d+(?:\.\d+)?)pt$/.exec(v || ''); return m ? Number(m[1]) : null; };
      const width = pt(st.borderTopWidth), before = pt(st.marginTop), after = pt(st.marginBottom);
      if (width !== null && width >= 0.25 && width <= 12) b.ruleEighths = Math.round(width * 8);
      if (before !== null && before <= 200) b.spaceBeforePt = before;
      if (after !== null && after <= 200) b.spaceAfterPt = after;
      blocks.push(b);
      return;
    }
    if (tag === 'UL' || tag === 'OL') { blocks.push(listBlock(el)); return; }
    if (tag === 'TABLE') { blocks.push(tableBlock(el)); return; }
    if (tag === 'DETAILS') {
      for (const c of Array.from(el.children)) {
        if (c.tagName.toUpperCase() === 'SUMMARY') {
          blocks.push({ kind: 'p', style: 'Body', align: '', indentEm: 0, keepNext: true, keepTogether: false, runs: runsOf(c).map((r) => Object.assign(r, { b: true })) });
        } else {
          blocks.push({ kind: 'p', style: styleForClass(c).style, align: alignOf(c), indentEm: 0, keepNext: false, keepTogether: false, runs: runsOf(c) });
        }
      }
      return;
    }
    if (cls.contains('s-equation')) {
      const tex = el.getAttribute('data-tex') || '';
      blocks.push({ kind: 'equation', tex, omml: ommlOf(el, true) });
      return;
    }
    if (cls.contains('s-chart')) { blocks.push(chartBlock(el)); return; }
    if (cls.contains('s-gallery')) { for (const img of Array.from(el.querySelectorAll('img'))) blocks.push(imageBlock(img)); return; }
    if (tag === 'IMG') { blocks.push(imageBlock(el)); return; }
    const img = el.querySelector('img');
    if (img && !(img !== el && !cls.contains('s-figure') && /\S/.test(el.textContent))) { blocks.push(imageBlock(img)); return; }
    if (isSvg(el)) { for (const d of drawingsOf(el)) blocks.push(drawingBlock(d)); return; }
    const ds = drawingsOf(el);
    const b = paragraphBlock(el);
    const content = b.runs.some((r) => (r.text && /\S/.test(r.text)) || r.picture || r.field || r.noteId);
    if (ds.length && !content) { for (const d of ds) blocks.push(drawingBlock(d)); return; }
    blocks.push(b);
    for (const d of ds) blocks.push(drawingBlock(d));
  }

  function wrapOf(el) {
    const W = root.TavlenWrap;
    if (!W || typeof W.fromImg !== 'function') return null;
    try { return W.fromImg(el) || null; } catch (e) { return null; } // an unreadable wrap is no wrap
  }

  function chartBlock(el) {
    let spec = {};
    try { spec = JSON.parse(el.getAttribute('data-chart') || '{}') || {}; } catch (e) { spec = {}; } // not JSON: an empty spec
    if (printing) {
      return { kind: 'chart', spec: el.getAttribute('data-chart') || '', part: el.getAttribute('data-tavlen-chart') || '',
        size: el.getAttribute('data-tavlen-size') || '', style: el.getAttribute('style') || '' };
    }
    const name = isText(spec.title) && spec.title ? spec.title : 'Chart';
    const png = el.getAttribute('data-png');
    if (png && BASE64.test(png)) {
      const C = root.TavlenCharts;
      const size = C && typeof C.sizeOf === 'function' ? C.sizeOf(el) : { width: 560, height: 300 };
      const b = { kind: 'image', align: '', mime: 'image/png', data: png, alt: name, widthPx: size.width, heightPx: size.height };
      const wrap = wrapOf(el);
      if (wrap) b.wrap = wrap;
      const part = el.getAttribute('data-tavlen-chart');
      if (pass(SHAPE_ID, part)) b.chartPart = { id: part };
      if (C && typeof C.wordChart === 'function' && C.wordChart(spec)) b.chart = C.normalise(spec);
      return b;
    }
    return captionParagraph('[' + name + ']');
  }

  function captionParagraph(text) {
    return { kind: 'p', style: 'Caption', align: 'center', indentEm: 0, keepNext: false, keepTogether: false, runs: [{ text }] };
  }

  function drawingsOf(el) {
    if (isSvg(el)) return [el];
    return Array.from(el.querySelectorAll('svg')).filter((s) => !s.closest('.s-chart') && !s.closest('[data-tavlen-generated]'));
  }

  function drawingName(svg) {
    const t = Array.from(svg.children).find((c) => c.tagName.toLowerCase() === 'title');
    if (t && t.textContent.trim()) return t.textContent.trim();
    return svg.getAttribute('aria-label') || '';
  }

  function drawingBlock(svg) {
    if (printing) return { kind: 'drawing', markup: svg.outerHTML };
    const name = drawingName(svg);
    const drawn = drawings && drawings.get(svg);
    if (drawn && isText(drawn.data) && BASE64.test(drawn.data) && drawn.data) {
      return { kind: 'image', align: '', mime: 'image/png', data: drawn.data, alt: name, widthPx: drawn.widthPx || 0, heightPx: drawn.heightPx || 0 };
    }
    return captionParagraph('[' + (name || 'Drawing') + ']');
  }

  function readBibliography(el, blocks) {
    if (el.getAttribute('data-tavlen-cont') === '1') return;
    const heading = Array.from(el.children).find((c) => /^H[1-4]$/.test(c.tagName.toUpperCase()));
    if (heading && /\S/.test(heading.textContent)) {
      blocks.push({ kind: 'p', style: 'Heading' + heading.tagName[1], align: '', indentEm: 0, keepNext: true, keepTogether: false, runs: runsOf(heading) });
    }
    const items = [];
    for (const c of Array.from(el.children)) {
      if (c === heading || c.classList.contains('cite-bibliography-empty') || !/\S/.test(c.textContent)) continue;
      items.push({ level: 0, runs: runsOf(c) });
    }
    const b = { kind: 'bibliography', items };
    readKeptBibliography(el, b);
    blocks.push(b);
  }

  // ---- pictures -------------------------------------------------------------------------------

  const UNSHOWN = /^image\/(x-emf|x-wmf|tiff|vnd\.ms-photo)$/i;
  const PLACEHOLDER = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120" viewBox="0 0 240 120">'
    + '<rect x="1" y="1" width="238" height="118" fill="#f2f2f2" stroke="#999"/>'
    + '<text x="120" y="56" font-family="sans-serif" font-size="13" fill="#555" text-anchor="middle">A picture Tavlen</text>'
    + '<text x="120" y="76" font-family="sans-serif" font-size="13" fill="#555" text-anchor="middle">cannot show</text></svg>');
  const VALID_PREVIEW = /^data:image\/(png|svg\+xml);base64,[A-Za-z0-9+/]*={0,2}$/;
  const ATTR = 'data-tavlen-crop';
  const TURN_ATTR = 'data-tavlen-rotate';
  const FLIP_ATTR = 'data-tavlen-flip';
  const PROPS = ['transform-origin', 'transform', 'clip-path'];
  const FULL_TURN = 21600000;

  function cropValue(c) {
    if (!Array.isArray(c) || c.length !== 4) return null;
    const v = c.map((x) => Math.round(Number(x)));
    if (v.some((x) => !isFinite(x) || Math.abs(x) > 1000000)) return null;
    if (v.every((x) => x === 0)) return null;
    if (v[0] + v[2] >= 99000 || v[1] + v[3] >= 99000) return null;
    return v;
  }

  function turnValue(t) {
    if (!t || typeof t !== 'object') return null;
    let rot = Math.round(Number(t.rot));
    if (!isFinite(rot)) rot = isNaN(rot) ? 0 : NaN;
    if (!isFinite(rot) || Math.abs(rot) > 1e12) return null;
    rot = ((rot % FULL_TURN) + FULL_TURN) % FULL_TURN;
    const out = { rot };
    if (t.flipH === true) out.flipH = true;
    if (t.flipV === true) out.flipV = true;
    if (rot === 0 && !out.flipH && !out.flipV) return null;
    return out;
  }

  const trimZeros = (s) => (s.includes('.') ? s.replace(/0+$/, '').replace(/\.$/, '') : s);

  // Word's effect extent of an inline picture, in EMU: the room its shadow, glow or turn takes
  // beyond its edges (left, top, right, bottom).
  const EFFECT_ATTR = 'data-tavlen-effect';
  function effectValue(e) {
    if (!Array.isArray(e) || e.length !== 4) return null;
    if (!e.every((x) => Number.isInteger(x) && x >= 0 && x <= 20000 * 9525) || e.every((x) => x === 0)) return null;
    return e.slice();
  }
  function effectOf(img) {
    const parts = String(img.getAttribute(EFFECT_ATTR) || '').split(',');
    return parts.length === 4 && parts.every((x) => /^\d{1,9}$/.test(x)) ? effectValue(parts.map(Number)) : null;
  }
  function effectMargin(e) {
    const px = (i) => num(Math.round(e[i] / 9525 * 100) / 100) + 'px';
    return 'margin:' + [1, 2, 3, 0].map(px).join(' ');
  }

  // A picture's outline: six hex digits and its width in CSS pixels, drawn centred on its edge
  // as Word draws a picture's line. On the element as "RRGGBB WIDTH".
  const LINE_ATTR = 'data-tavlen-line';
  const PICTURE_LINE = /^([0-9A-Fa-f]{6}) (\d{1,3}(?:\.\d+)?)$/;
  function lineValue(hex, width) {
    if (!isText(hex) || !/^[0-9A-Fa-f]{6}$/.test(hex) || !isNum(width) || !(width > 0 && width < 200)) return null;
    return { hex: hex.toUpperCase(), width: Math.round(width * 100) / 100 };
  }
  function lineOf(img) {
    const m = PICTURE_LINE.exec(img.getAttribute(LINE_ATTR) || '');
    return m ? lineValue(m[1], Number(m[2])) : null;
  }
  // A picture's own line (`line`, `lineWidth`), or a picture block's (`boxLine`, `boxLineWidth`).
  const pictureLine = (p) => (p.kind === 'image' ? lineValue(p.boxLine, p.boxLineWidth) : lineValue(p.line, p.lineWidth));

  function cropOf(img) {
    const parts = String(img.getAttribute(ATTR) || '').trim().split(/\s+/);
    if (parts.length !== 4 || !parts.every((p) => /^-?\d+(?:\.\d+)?$/.test(p))) return null;
    return cropValue(parts.map((p) => Number(p) * 1000));
  }

  function turnOf(img) {
    const a = String(img.getAttribute(TURN_ATTR) || '').trim();
    const rot = /^-?\d+(?:\.\d+)?$/.test(a) ? Math.round(Number(a) * 60000) : 0;
    const flips = String(img.getAttribute(FLIP_ATTR) || '').split(/\s+/);
    return turnValue({ rot, flipH: flips.includes('h'), flipV: flips.includes('v') });
  }

  function cropAttr(c) { return c.map((v) => trimZeros((v / 1000).toFixed(3))).join(' '); }

  function turnAttrs(t) {
    const out = [];
    if (t.rot) out.push([TURN_ATTR, trimZeros((t.rot / 60000).toFixed(6))]);
    const f = [t.flipH ? 'h' : '', t.flipV ? 'v' : ''].filter(Boolean).join(' ');
    if (f) out.push([FLIP_ATTR, f]);
    return out;
  }

  function pictureCss(crop, turn) {
    crop = cropValue(crop);
    turn = turnValue(turn);
    if (!crop && !turn) return '';
    const steps = [];
    if (turn) {
      steps.push('translate(50%, 50%)');
      if (turn.rot) steps.push('rotate(' + num(turn.rot / 60000) + 'deg)');
      if (turn.flipH || turn.flipV) steps.push('scale(' + (turn.flipH ? -1 : 1) + ', ' + (turn.flipV ? -1 : 1) + ')');
      steps.push('translate(-50%, -50%)');
    }
    let clip = '';
    if (crop) {
      const [l, t, r, b] = crop.map((v) => v / 100000);
      const kw = 1 - l - r, kh = 1 - t - b;
      steps.push('translate(' + num(-l / kw * 100) + '%, ' + num(-t / kh * 100) + '%)');
      steps.push('scale(' + num(1 / kw) + ', ' + num(1 / kh) + ')');
      clip = 'clip-path:inset(' + [t, r, b, l].map((v) => num(Math.max(0, v) * 100) + '%').join(' ') + ')';
    }
    return 'transform-origin:0 0;transform:' + steps.join(' ') + (clip ? ';' + clip : '');
  }

  function cropCss(c) { return cropValue(c) ? pictureCss(c, null) : ''; }

  function redraw(img) {
    for (const p of PROPS) img.style.removeProperty(p);
    const css = pictureCss(cropOf(img), turnOf(img));
    for (const decl of css.split(';')) {
      const i = decl.indexOf(':');
      if (i > 0) img.style.setProperty(decl.slice(0, i), decl.slice(i + 1));
    }
    if (!img.getAttribute('style')) img.removeAttribute('style');
    return img;
  }

  function setCrop(img, crop) {
    const c = cropValue(crop);
    if (c) img.setAttribute(ATTR, cropAttr(c)); else img.removeAttribute(ATTR);
    return redraw(img);
  }

  function setTurn(img, turn) {
    const t = turnValue(turn);
    img.removeAttribute(TURN_ATTR);
    img.removeAttribute(FLIP_ATTR);
    if (t) for (const [k, v] of turnAttrs(t)) img.setAttribute(k, v);
    return redraw(img);
  }

  function pictureStyle(w, h) {
    if (!(w > 0 && w < 20000)) return '';
    let s = 'width:' + Math.round(w) + 'px';
    if (h > 0 && h < 20000) s += ';aspect-ratio:' + Math.round(w) + ' / ' + Math.round(h);
    return s;
  }

  function aspectOf(img) {
    const m = /^\s*([\d.]+)\s*(?:\/\s*([\d.]+))?\s*$/.exec(img.style ? img.style.aspectRatio || '' : '');
    if (!m) return 0;
    const a = Number(m[1]), b = m[2] === undefined ? 1 : Number(m[2]);
    return a > 0 && b > 0 ? a / b : 0;
  }

  function drawnWidth(img) {
    const w = img.style ? img.style.width : '';
    if (/^[\d.]+px$/.test(w)) return parseFloat(w);
    if (/%$/.test(w) && img.getBoundingClientRect) return img.getBoundingClientRect().width || 0;
    return 0;
  }

  // The picture's bytes: its original when it carries one, else its own data URL.
  function sourceOf(img) {
    const P = root.DocxPayload;
    const src = img.getAttribute('data-tavlen-original') || img.getAttribute('src') || '';
    if (P && typeof P.pictureSource === 'function') {
      const r = P.pictureSource(src);
      return r && r.data ? { mime: r.mime, data: r.data } : null;
    }
    const m = /^data:([a-z0-9.+/-]+)(?:;[a-z-]+=[^;,]*)*;base64,([A-Za-z0-9+/=\s]*)$/i.exec(src.trim());
    return m ? { mime: m[1].toLowerCase(), data: m[2].replace(/\s+/g, '') } : null;
  }

  function isPlaceholder(img) {
    return img.hasAttribute('data-tavlen-original');
  }

  function pictureExtras(img, into) {
    const crop = cropOf(img);
    if (crop) into.crop = crop;
    const turn = turnOf(img);
    if (turn) into.turn = turn;
    const effect = effectOf(img);
    if (effect) into.effect = effect;
    const line = lineOf(img);
    if (line) { into.line = line.hex; into.lineWidth = line.width; }
    // The preview is the page's drawing of the file's picture, in whatever form a load gave it.
    if (img.hasAttribute('data-tavlen-original') && !printing) {
      const src = img.getAttribute('src') || '';
      if (VALID_PREVIEW.test(src)) into.preview = src;
    }
  }

  function imageBlock(img) {
    const src = sourceOf(img);
    const b = { kind: 'image', align: '', mime: src ? src.mime : 'image/png', data: src ? src.data : '', alt: img.getAttribute('alt') || '', widthPx: 0, heightPx: 0 };
    const placeholder = isPlaceholder(img);
    // A picture's loaded size is the page's, not the file's: the source print leaves it out.
    const loaded = !placeholder && !printing;
    let w = loaded ? (img.naturalWidth || img.width || 0) : 0;
    let h = loaded ? (img.naturalHeight || img.height || 0) : 0;
    const set = drawnWidth(img);
    const aspect = aspectOf(img);
    if (placeholder) {
      w = set;
      h = set && aspect ? set / aspect : (parseFloat(img.style.height) || 0);
    } else if (set > 0) {
      h = aspect ? set / aspect : (w && h ? set * h / w : h);
      w = set;
    }
    b.widthPx = Math.round(w) || 0;
    b.heightPx = Math.round(h) || 0;
    pictureExtras(img, b);
    // The model keeps an effect extent for a picture in a line only; a block's line is its box's.
    delete b.effect;
    if (b.line) { b.boxLine = b.line; b.boxLineWidth = b.lineWidth; delete b.line; delete b.lineWidth; }
    const chart = img.getAttribute('data-tavlen-chart');
    if (/^chartex\d{1,6}$/.test(chart || '')) b.chartPart = { id: chart };
    const ml = img.style ? img.style.marginLeft : '', mr = img.style ? img.style.marginRight : '';
    if (ml === '0px' && mr === 'auto') b.align = 'left';
    else if (ml === 'auto' && mr === '0px') b.align = 'right';
    const fig = img.parentElement;
    if (fig && fig.hasAttribute('data-keep-with-next')) b.keepNext = true;
    const wrap = wrapOf(img);
    if (wrap) { b.wrap = wrap; b.align = ''; }
    else if (fig && fig.classList && fig.classList.contains('s-figure') && fig.style && (fig.style.marginTop || fig.style.marginBottom)) {
      const before = spacingOf(fig, fig.style.marginTop), after = spacingOf(fig, fig.style.marginBottom);
      if (before !== null && before >= 0 && before <= 200) b.spaceBeforePt = before;
      if (after !== null && after >= 0 && after <= 200) b.spaceAfterPt = after;
    }
    return b;
  }

  function inlinePictureRun(img) {
    const src = sourceOf(img);
    if (!src || !src.data) return null;
    const placeholder = isPlaceholder(img);
    const nw = placeholder || printing ? 0 : (img.naturalWidth || 0), nh = placeholder || printing ? 0 : (img.naturalHeight || 0);
    const width = drawnWidth(img) || Number(img.getAttribute('width')) || nw || 0;
    const aspect = aspectOf(img);
    let height = width && aspect ? width / aspect : (parseFloat(img.style.height) || Number(img.getAttribute('height')) || 0);
    if (!height && !placeholder && nw) height = Math.round(width * nh / nw);
    const picture = { mime: src.mime, data: src.data, widthPx: Math.round(width), heightPx: Math.round(height), alt: img.getAttribute('alt') || '' };
    pictureExtras(img, picture);
    return { text: '', picture };
  }

  function srcAttrs(mime, data, preview) {
    const url = 'data:' + mime + ';base64,' + data;
    if (!UNSHOWN.test(mime)) return ' src="' + esc(url) + '"';
    const shown = isText(preview) && VALID_PREVIEW.test(preview) ? preview : PLACEHOLDER;
    return ' src="' + esc(shown) + '" data-tavlen-original="' + esc(url) + '"';
  }

  function pictureAttrs(p) {
    let out = '';
    const crop = cropValue(p.crop);
    if (crop) out += ' ' + ATTR + '="' + esc(cropAttr(crop)) + '"';
    const turn = turnValue(p.turn);
    if (turn) for (const [k, v] of turnAttrs(turn)) out += ' ' + k + '="' + esc(v) + '"';
    const effect = effectValue(p.effect);
    if (effect) out += ' ' + EFFECT_ATTR + '="' + effect.join(',') + '"';
    const line = pictureLine(p);
    if (line) out += ' ' + LINE_ATTR + '="' + line.hex + ' ' + num(line.width) + '"';
    return out;
  }

  function baseStyle(p) {
    // In line, the effect takes room on the picture's line as the picture does.
    const effect = p.wrap ? null : effectValue(p.effect);
    const line = pictureLine(p);
    const lineCss = line ? '--pic-line:' + num(line.width) + 'px solid #' + line.hex + ';--pic-line-at:' + num(-Math.round(line.width * 50) / 100) + 'px' : '';
    return [pictureStyle(p.widthPx, p.heightPx), pictureCss(p.crop, p.turn), effect ? effectMargin(effect) : '', lineCss].filter(Boolean).join(';');
  }

  // ---- text boxes: how they keep or fit their size

  const BOX_INSETS = /^-?\d+(\.\d+)?(,-?\d+(\.\d+)?){3}$/;
  const boxSide = (v) => isNum(v) && v >= 0 && v < 20000;

  // A text box's look from its element: `boxFit`, `boxNoWrap` and `boxInsets` where it has them.
  function boxLookOf(el) {
    const out = {};
    if (el.getAttribute('data-tavlen-box-fit') === 'fixed') out.boxFit = 'fixed';
    if (el.hasAttribute('data-tavlen-box-nowrap')) out.boxNoWrap = true;
    const insets = el.getAttribute('data-tavlen-box-insets') || '';
    if (BOX_INSETS.test(insets)) {
      const four = insets.split(',').map(Number);
      if (four.every(boxSide)) out.boxInsets = four;
    }
    const fill = el.getAttribute('data-tavlen-box-fill') || '';
    const line = BOX_LINE.exec(el.getAttribute('data-tavlen-box-line') || '');
    if (BOX_PAINT.test(fill) && line) {
      out.boxFill = fill;
      out.boxLine = line[1] || line[2];
      if (!line[1]) out.boxLineWidth = Number(line[3]);
    }
    const anchor = el.getAttribute('data-tavlen-box-anchor');
    if (anchor === 'ctr' || anchor === 'b') out.boxAnchor = anchor;
    return out;
  }

  // A Word box's own fill and outline: six hex digits or "none"; an outline with its width.
  const BOX_PAINT = /^([0-9A-Fa-f]{6}|none)$/;
  const BOX_LINE = /^(none)$|^([0-9A-Fa-f]{6}) (\d{1,3}(?:\.\d+)?)$/;
  function boxPaint(b) {
    if (!BOX_PAINT.test(b.boxFill || '') || !BOX_PAINT.test(b.boxLine || '')) return null;
    const width = b.boxLine !== 'none' && isNum(b.boxLineWidth) && b.boxLineWidth > 0 && b.boxLineWidth < 200 ? Math.round(b.boxLineWidth * 100) / 100 : 0;
    const line = width ? b.boxLine.toUpperCase() : 'none';
    return { fill: b.boxFill === 'none' ? 'none' : b.boxFill.toUpperCase(), line, width };
  }

  // The attributes of a text box's look, and the style that draws it: a fixed box its height
  // (as its least, so lines that come out longer here than in Word never run over the text
  // below it), a box whose lines do not wrap at least as wide as its longest line, the insets
  // as padding.
  function boxLook(b, heightPx) {
    const fixed = b.boxFit === 'fixed';
    const noWrap = b.boxNoWrap === true;
    const insets = Array.isArray(b.boxInsets) && b.boxInsets.length === 4 && b.boxInsets.every(boxSide) ? b.boxInsets : null;
    const r2 = (v) => num(Math.round(v * 100) / 100);
    let attrs = '';
    let style = '';
    if (fixed) {
      attrs += ' data-tavlen-box-fit="fixed"';
      if (boxSide(heightPx) && heightPx > 0) style += ';min-height:' + r2(heightPx) + 'px';
    }
    if (noWrap) {
      attrs += ' data-tavlen-box-nowrap="1"';
      if (!fixed) style += ';min-width:max-content';
    }
    if (insets) {
      attrs += ' data-tavlen-box-insets="' + insets.map(r2).join(',') + '"';
      style += ';padding:' + [1, 2, 3, 0].map((i) => r2(insets[i]) + 'px').join(' ');
    }
    // The file's own fill and outline, the line centred on the box's edge as Word draws it.
    const paint = boxPaint(b);
    if (paint) {
      attrs += ' data-tavlen-box-fill="' + paint.fill + '" data-tavlen-box-line="' + (paint.width ? paint.line + ' ' + num(paint.width) : 'none') + '"';
      if (paint.fill !== 'none') style += ';background-color:#' + paint.fill;
      if (paint.width) style += ';outline:' + num(paint.width) + 'px solid #' + paint.line + ';outline-offset:' + num(-paint.width / 2) + 'px';
    }
    if (b.boxAnchor === 'ctr' || b.boxAnchor === 'b') attrs += ' data-tavlen-box-anchor="' + b.boxAnchor + '"';
    return { attrs, style };
  }

  function placement(base, wrap, width) {
    const W = root.TavlenWrap;
    if (wrap && W && typeof W.markup === 'function') {
      try {
        const top = call && call.stackTops ? call.stackTops.get(wrap) : undefined;
        const clear = call && call.stackClears ? call.stackClears.get(wrap) : undefined;
        const m = W.markup(wrap, base, Object.assign({ width }, (call && call.geometry) || {}, top === undefined ? {} : { top }, clear ? { clear } : {}));
        if (m && isText(m.attrs)) return m.attrs + (m.style || base ? ' style="' + esc([base, m.style].filter(Boolean).join(';')) + '"' : '');
        if (isText(m)) return m;
      } catch (e) { /* an unreadable wrap places the picture in line */ }
    }
    return base ? ' style="' + esc(base) + '"' : '';
  }

  function imageHtml(b) {
    const mime = isText(b.mime) && b.mime ? b.mime : 'image/png';
    let img = '<img alt="' + esc(b.alt || '') + '"' + pictureAttrs(b);
    if (b.chartPart && /^chartex\d{1,6}$/.test(b.chartPart.id || '')) img += ' data-tavlen-chart="' + esc(b.chartPart.id) + '"';
    // A picture from Word stands with its paragraph's space above and below, and no more.
    const spaced = !b.wrap && (isNum(b.spaceBeforePt) || isNum(b.spaceAfterPt));
    const space = (v) => clamp(tenth(isNum(v) ? v : 0), 0, 200) + 'pt';
    const base = spaced ? [baseStyle(b), 'margin-top:0', 'margin-bottom:0'].filter(Boolean).join(';') : baseStyle(b);
    img += placement(base, b.wrap, b.widthPx) + srcAttrs(mime, b.data || '', b.preview) + '>';
    return '<p class="s-figure"' + (spaced ? ' style="margin-top:' + space(b.spaceBeforePt) + ';margin-bottom:' + space(b.spaceAfterPt) + '"' : '') +
      (b.keepNext ? ' data-keep-with-next="1"' : '') + '>' + img + '</p>';
  }

  function inlinePictureHtml(p) {
    if (!p || !/^image\/[A-Za-z0-9_.+-]+$/.test(p.mime || '')) return '';
    const data = String(p.data || '').replace(/\s+/g, '');
    if (!data || !BASE64.test(data)) return '';
    const style = baseStyle(p);
    return '<img class="doc-inline-picture" alt="' + esc(p.alt || '') + '"' + pictureAttrs(p) + (style ? ' style="' + esc(style) + '"' : '') + srcAttrs(p.mime, data, p.preview) + '>';
  }

  // Every img start tag of an HTML text, read as a browser reads its attributes.
  function imgTags(html) {
    const out = [];
    const s = String(html);
    const re = /<img(?=[\s/>])/gi;
    let m;
    while ((m = re.exec(s))) {
      let i = m.index + 4;
      const attrs = {};
      const ws = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
      for (;;) {
        while (i < s.length && (ws(s[i]) || s[i] === '/')) i++;
        if (i >= s.length || s[i] === '>') break;
        let j = i;
        while (j < s.length && !ws(s[j]) && s[j] !== '/' && s[j] !== '>' && s[j] !== '=') j++;
        if (j === i) j++;
        const name = s.slice(i, j).toLowerCase();
        let k = j;
        while (k < s.length && ws(s[k])) k++;
        if (s[k] !== '=') {
          if (!has(attrs, name)) attrs[name] = { value: '', at: j, end: j, quoted: false, bare: true };
          i = j;
          continue;
        }
        k++;
        while (k < s.length && ws(s[k])) k++;
        let value, at, end, quoted = false;
        if (s[k] === '"' || s[k] === "'") {
          const q = s[k];
          at = k + 1;
          end = s.indexOf(q, at);
          if (end < 0) end = s.length;
          value = s.slice(at, end);
          quoted = true;
          i = Math.min(s.length, end + 1);
        } else {
          at = k;
          end = k;
          while (end < s.length && !ws(s[end]) && s[end] !== '>') end++;
          value = s.slice(at, end);
          i = end;
        }
        if (!has(attrs, name)) attrs[name] = { value, at, end, quoted };
      }
      const endTag = Math.min(s.length, i + 1);
      out.push({ start: m.index, end: endTag, attrs });
      re.lastIndex = endTag;
    }
    return out;
  }

  // A preview in place of each placeholder picture whose picture the host can draw.
  async function fillPreviews(html, ask) {
    const tags = imgTags(html).filter((t) => t.attrs['data-tavlen-original'] && t.attrs.src && t.attrs.src.value.startsWith('data:image/svg+xml;charset=utf-8,'));
    if (!tags.length) return { html, made: 0 };
    const asked = new Map();
    for (const t of tags) {
      const original = t.attrs['data-tavlen-original'].value.replace(/&amp;/g, '&');
      const w = /(?:^|;)\s*width:\s*(\d+(?:\.\d+)?)px/.exec(t.attrs.style ? t.attrs.style.value : '');
      // a refused or failed preview leaves the placeholder
      if (!asked.has(original)) asked.set(original, Promise.resolve().then(() => ask(original, w ? Math.round(Number(w[1])) : 0)).catch(() => null));
    }
    let out = '';
    let from = 0;
    let made = 0;
    for (const t of tags) {
      const original = t.attrs['data-tavlen-original'].value.replace(/&amp;/g, '&');
      const preview = await asked.get(original);
      if (!isText(preview) || !VALID_PREVIEW.test(preview)) continue;
      const a = t.attrs.src;
      out += html.slice(from, a.at) + (a.quoted ? '' : '"') + esc(preview) + (a.quoted ? '' : '"');
      from = a.end;
      made++;
    }
    return { html: out + html.slice(from), made };
  }

  // ---- tables ---------------------------------------------------------------------------------

  const BORDER_ENTRY = /^(?:|nil|(?:single|double|dashed|dotted):\d{1,2}:(?:auto|[0-9A-Fa-f]{6}))$/;
  const validEntry = (e) => isText(e) && BORDER_ENTRY.test(e) && (!/:(\d{1,2}):/.test(e) || Number(/:(\d{1,2}):/.exec(e)[1]) <= 96);
  const borderList = (list) => Array.isArray(list) && list.length >= 4 && list.length <= 6 && list.every(validEntry) && list.some((e) => e);
  const marginList = (m) => Array.isArray(m) && m.length === 4 && m.every((v) => isInt(v, -1, 31680)) && m.some((v) => v >= 0);
  const TABLE_STYLE_ID = /^[\p{L}\p{N}_.-]{1,64}$/u;
  const FLOAT_RULES = [
    ['leftFromText', /^-?\d{1,6}$/], ['rightFromText', /^-?\d{1,6}$/], ['topFromText', /^-?\d{1,6}$/], ['bottomFromText', /^-?\d{1,6}$/],
    ['vertAnchor', /^(text|margin|page)$/], ['horzAnchor', /^(text|margin|page)$/], ['tblpXSpec', /^(left|center|right|inside|outside)$/],
    ['tblpX', /^-?\d{1,6}$/], ['tblpYSpec', /^(inline|top|center|bottom|inside|outside)$/], ['tblpY', /^-?\d{1,6}$/], ['overlap', /^(never|overlap)$/],
  ];

  function floatPairs(pairs) {
    const out = [];
    for (const [name, re] of FLOAT_RULES) {
      const hit = pairs.find((p) => Array.isArray(p) && p[0] === name && isText(p[1]) && re.test(p[1])
        && (!/^-?\d+$/.test(p[1]) || Math.abs(Number(p[1])) <= 31680));
      if (hit) out.push([name, hit[1]]);
    }
    return out;
  }

  function layersOf(text) {
    if (!isText(text) || text.length > 70000) return [];
    let v;
    try { v = JSON.parse(text); } catch (e) { return []; } // not JSON: no layers
    if (!Array.isArray(v) || v.length < 1 || v.length > 4) return [];
    const out = [];
    for (const l of v) {
      if (!Array.isArray(l) || !pass(SDT_ID, l[0]) || !pass(SDT_PR, l[1])) return [];
      out.push({ id: l[0], pr: l[1] });
    }
    return out;
  }

  const layersAttr = (layers) => (Array.isArray(layers) && layers.length >= 1 && layers.length <= 4
    && layers.every((l) => l && pass(SDT_ID, l.id) && pass(SDT_PR, l.pr)) ? JSON.stringify(layers.map((l) => [l.id, l.pr])) : '');

  function rowsOf(table, section) {
    const part = Array.from(table.children).find((c) => c.tagName.toUpperCase() === section);
    return part ? Array.from(part.children).filter((r) => r.tagName.toUpperCase() === 'TR') : [];
  }

  function twipsOfLength(value) {
    const m = /^(\d+(?:\.\d+)?)(pt|px)$/.exec(String(value || '').trim());
    if (!m) return 0;
    const t = Math.round(Number(m[1]) * (m[2] === 'pt' ? 20 : 15));
    return t >= 1 && t <= 31680 ? t : 0;
  }

  function cellBorders(cell) {
    const sides = ['Top', 'Left', 'Bottom', 'Right'];
    const st = cell.style;
    const drawn = sides.map((side) => {
      const style = st['border' + side + 'Style'];
      if (!style) return '';
      if (style === 'none' || style === 'hidden') return 'nil';
      const kind = { solid: 'single', double: 'double', dashed: 'dashed', dotted: 'dotted' }[style];
      if (!kind) return '';
      const w = st['border' + side + 'Width'];
      const m = /^(\d+(?:\.\d+)?)(px|pt)$/.exec(w || '');
      const pt = m ? (m[2] === 'px' ? Number(m[1]) * 0.75 : Number(m[1])) : 0;
      return kind + ':' + clamp(Math.round(pt * 8), 0, 96) + ':' + (hex(st['border' + side + 'Color']) || '000000');
    });
    const listed = (cell.getAttribute('data-tavlen-borders') || '').split('|');
    let out = drawn;
    if (borderList(listed)) {
      const same = (a, b) => a && b && a.toLowerCase().replace(/auto$/, '000000') === b.toLowerCase().replace(/auto$/, '000000');
      out = drawn.map((d, i) => (same(d, listed[i]) ? listed[i] : d));
      out.push(listed[4] || '', listed[5] || '');
    }
    if (out.length > 4 && !out[4] && !out[5]) out = out.slice(0, 4);
    return out.some((e) => e) ? out : null;
  }

  const PARA_KINDS = ['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE'];

  function cellOf(td) {
    const cell = { runs: [], head: td.tagName.toUpperCase() === 'TH', align: alignOf(td),
      colspan: Math.max(1, parseInt(td.getAttribute('colspan'), 10) || 1), rowspan: Math.max(1, parseInt(td.getAttribute('rowspan'), 10) || 1) };
    const st = td.style;
    if (st.backgroundColor && hex(st.backgroundColor)) cell.shade = hex(st.backgroundColor);
    const borders = cellBorders(td);
    if (borders) cell.borders = borders;
    const under = (td.getAttribute('data-tavlen-under') || '').split(';').filter(Boolean).map((l) => l.split('|'));
    if (under.length && under.every(borderList)) cell.underBorders = under;
    const underValign = td.hasAttribute('data-tavlen-under-valign') ? td.getAttribute('data-tavlen-under-valign').split(',') : [];
    if (underValign.length && underValign.length < cell.rowspan && underValign.every((v) => VALIGNS.includes(v))) cell.underValign = underValign;
    const underShade = td.hasAttribute('data-tavlen-under-shade') ? td.getAttribute('data-tavlen-under-shade').split(',') : [];
    if (underShade.length && underShade.length < cell.rowspan && underShadeList(underShade)) cell.underShade = underShade;
    if (st.verticalAlign === 'middle') cell.valign = 'center'; else if (st.verticalAlign === 'bottom') cell.valign = 'bottom';
    const mar = (td.getAttribute('data-tavlen-mar') || '').split(',').map((v) => (/^-?\d+$/.test(v) ? Number(v) : NaN));
    if (marginList(mar)) cell.margins = mar;
    const ragged = td.getAttribute('data-tavlen-ragged');
    if (ragged === 'before' || ragged === 'after') cell.ragged = ragged;
    if (td.hasAttribute('data-tavlen-nowrap')) cell.noWrap = true;
    const dir = td.getAttribute('data-tavlen-text-direction');
    if (['tbRl', 'btLr', 'lrTbV', 'tbRlV', 'tbLrV'].includes(dir)) cell.textDirection = dir;
    const kept = td.getAttribute('data-tavlen-kept');
    if (pass(KEPT_OK, kept)) cell.kept = kept;
    const rev = td.getAttribute('data-tavlen-rev');
    if (pass(REV_OK, rev)) cell.rev = rev;
    if (td.hasAttribute('data-tavlen-hide-mark')) cell.hideMark = true;
    const layers = layersOf(td.getAttribute('data-tavlen-sdt-wrap'));
    if (layers.length) cell.sdtWrap = layers;
    const kids = Array.from(td.children);
    const tagOf = (c) => c.tagName.toUpperCase();
    // A chart from Word may stand in a cell among its paragraphs.
    const isChart = (c) => c.classList.contains('s-chart');
    // One paragraph with a look of its own (its spacing, line, indents, style, kept Word
    // properties) stays a block: as runs the cell would lose it.
    const ownLook = (c) => PARA_KINDS.includes(tagOf(c)) && (/\S/.test(c.getAttribute('style') || '')
      || Array.from(c.classList).some((k) => k !== 's-body') || c.hasAttribute('data-tavlen-kept') || c.hasAttribute('data-tavlen-tabs'));
    const structured = kids.some((c) => ['UL', 'OL', 'TABLE'].includes(tagOf(c)) || isChart(c))
      || kids.filter((c) => PARA_KINDS.includes(tagOf(c))).length > 1
      || kids.some(ownLook)
      || kids.some((c) => (PARA_KINDS.includes(tagOf(c)) || ['UL', 'OL', 'TABLE'].includes(tagOf(c)))
        && (pass(SDT_ID, c.getAttribute('data-tavlen-sdt')) || /^[0-8]$/.test(c.getAttribute('data-tavlen-outline') || '')));
    if (!structured) {
      cell.runs = dropTrailingBreak(runsOf(td));
      return cell;
    }
    const blocks = [];
    let loose = null;
    const flushLoose = () => {
      if (loose) {
        const runs = runsOf(loose);
        if (runs.some((r) => (r.text && /\S/.test(r.text)) || r.picture)) blocks.push({ kind: 'p', style: 'Body', align: '', indentEm: 0, keepNext: false, keepTogether: false, runs });
      }
      loose = null;
    };
    for (const node of Array.from(td.childNodes)) {
      if (node.nodeType === 1 && (PARA_KINDS.includes(tagOf(node)) || ['UL', 'OL', 'TABLE', 'HR', 'NAV', 'SECTION'].includes(tagOf(node)) || isChart(node))) {
        flushLoose();
        const start = blocks.length;
        readBlock(node, blocks);
        const sdt = node.getAttribute('data-tavlen-sdt');
        if (pass(SDT_ID, sdt) && blocks.length > start) {
          const own = !!blocks[start].sdt;
          for (let i = start; i < blocks.length; i++) if (!blocks[i].sdt) blocks[i].sdt = sdt;
          const pr = node.getAttribute('data-tavlen-sdt-pr');
          if (!own && pass(SDT_PR, pr)) blocks[start].sdtPr = pr;
        }
      } else {
        if (!loose) loose = td.ownerDocument.createElement('div');
        loose.appendChild(node.cloneNode(true));
      }
    }
    flushLoose();
    cell.blocks = blocks;
    return cell;
  }

  function tableBlock(table) {
    let head = rowsOf(table, 'THEAD');
    let body = rowsOf(table, 'TBODY');
    if (!head.length && !body.length) body = Array.from(table.children).filter((r) => r.tagName.toUpperCase() === 'TR');
    const cellsOf = (tr) => Array.from(tr.children).map(cellOf);
    const b = { kind: 'table', head: head.map(cellsOf), rows: body.map(cellsOf), borderColor: '' };
    const all = head.concat(body);
    const first = all.length ? all[0].children[0] : null;
    const style = table.getAttribute('data-tavlen-table-style');
    const styleOk = isText(style) && TABLE_STYLE_ID.test(style);
    if (first) {
      const st = first.style;
      if (st.borderStyle === 'none' || st.borderTopStyle === 'none' || /(^|;)\s*border\s*:\s*none/.test(first.getAttribute('style') || '')) b.borderColor = 'none';
      else if (st.borderTopColor && hex(st.borderTopColor)) b.borderColor = hex(st.borderTopColor);
      else {
        const guess = table.getAttribute('data-tavlen-style-border');
        if (styleOk && /^[0-9A-Fa-f]{6}$/.test(guess || '')) b.borderColor = guess.toUpperCase();
      }
    }
    // rows
    const heights = all.map((tr) => twipsOfLength(tr.style.height));
    if (heights.some((h) => h > 0)) b.rowHeights = heights;
    const exact = [], noSplit = [], kept = [], sdts = [];
    all.forEach((tr, i) => {
      if (heights[i] > 0 && tr.getAttribute('data-tavlen-row-exact') === '1') exact.push(i);
      if (tr.hasAttribute('data-tavlen-cantsplit')) noSplit.push(i);
      const k = tr.getAttribute('data-tavlen-kept');
      if (pass(KEPT_OK, k)) kept.push([i, k]);
      sdts.push(layersOf(tr.getAttribute('data-tavlen-sdt-wrap')));
    });
    if (exact.length) b.rowExact = exact;
    if (noSplit.length) b.rowNoSplit = noSplit;
    if (kept.length) b.rowKept = kept;
    if (sdts.some((l) => l.length)) b.rowSdt = sdts;
    // table members
    const widths = columnWidths(table, all);
    if (widths) b.colWidths = widths;
    const indent = table.getAttribute('data-tavlen-indent');
    if (/^-?\d+$/.test(indent || '') && Number(indent) !== 0 && Number(indent) >= -2880 && Number(indent) <= 14400) b.tableIndent = Number(indent);
    const cm = (table.getAttribute('data-tavlen-cell-mar') || '').split(',').map((v) => (/^-?\d+$/.test(v) ? Number(v) : NaN));
    if (marginList(cm)) b.cellMargins = cm;
    const tw = table.getAttribute('data-tavlen-table-width');
    if (/^pct:\d{1,5}$/.test(tw || '') && Number(tw.slice(4)) >= 1 && Number(tw.slice(4)) <= 10000) b.tableWidth = 'pct:' + Number(tw.slice(4));
    if (table.getAttribute('data-tavlen-layout') === 'fixed') b.tableLayout = 'fixed';
    const look = table.getAttribute('data-tavlen-look');
    if (/^\d{1,5}$/.test(look || '') && Number(look) <= 65535) b.tableLook = Number(look);
    if (styleOk) {
      b.tableStyle = style;
      const guess = table.getAttribute('data-tavlen-style-border');
      if (/^[0-9A-Fa-f]{6}$/.test(guess || '')) b.tableStyleBorder = guess;
      const tb = (table.getAttribute('data-tavlen-table-borders') || '').split('|');
      if (tb.length === 6 && tb.every(validEntry) && tb.some((e) => e)) b.tableBorders = tb;
    }
    const fl = (table.getAttribute('data-tavlen-float') || '').split(/\s+/).filter(Boolean).map((p) => { const i = p.indexOf(':'); return [p.slice(0, i), p.slice(i + 1)]; });
    const floats = floatPairs(fl);
    if (floats.length) b.tableFloat = floats;
    if (table.hasAttribute('data-tavlen-table-rtl')) b.tableRtl = true;
    const tk = table.getAttribute('data-tavlen-table-kept');
    if (pass(KEPT_OK, tk)) b.tableKept = tk;
    for (const [attr, key] of [['data-tavlen-table-caption', 'tableCaption'], ['data-tavlen-table-description', 'tableDescription']]) {
      // eslint-disable-next-line no-control-regex
      const v = (table.getAttribute(attr) || '').replace(/[\x00-\x1F\x7F-\x9F]/g, '').slice(0, 1000).trim();
      if (v) b[key] = v;
    }
    return b;
  }

  function columnWidths(table, rows) {
    const group = Array.from(table.children).find((c) => c.tagName.toUpperCase() === 'COLGROUP');
    if (!group) return null;
    const cols = Array.from(group.children).filter((c) => c.tagName.toUpperCase() === 'COL');
    const m = /^(\d+(?:\.\d+)?)(pt|px)$/.exec(table.style.width || '');
    if (!cols.length || !m) return null;
    const pt = m[2] === 'px' ? Number(m[1]) * 0.75 : Number(m[1]);
    if (!(pt > 0)) return null;
    const total = Math.round(pt * 20);
    const shares = cols.map((c) => {
      const w = c.style.width || '';
      const p = /^(\d+(?:\.\d+)?)%$/.exec(w);
      if (p) return total * Number(p[1]) / 100;
      const l = /^(\d+(?:\.\d+)?)(pt|px)$/.exec(w);
      return l ? Number(l[1]) * (l[2] === 'px' ? 0.75 : 1) * 20 : 0;
    });
    if (shares.some((s) => !(s > 0))) return null;
    const widths = shares.map((s) => Math.max(1, Math.round(s)));
    widths[widths.length - 1] = Math.max(1, total - widths.slice(0, -1).reduce((a, v) => a + v, 0));
    const widest = rows.reduce((mx, tr) => Math.max(mx, Array.from(tr.children).reduce((n, c) => n + Math.max(1, parseInt(c.getAttribute('colspan'), 10) || 1), 0)), 0);
    return widths.length >= widest ? widths : null;
  }

  function borderCss(entry) {
    if (entry === 'nil') return 'none';
    const [kind, size, colour] = entry.split(':');
    return num(Number(size) / 8) + 'pt ' + (kind === 'single' ? 'solid' : kind) + ' ' + (colour === 'auto' ? '#000000' : '#' + colour);
  }

  function diagonalCss(list) {
    const lines = [];
    [[4, '0', '0', '100', '100'], [5, '100', '0', '0', '100']].forEach(([i, x1, y1, x2, y2]) => {
      const e = list[i];
      if (!e || e === 'nil' || !validEntry(e)) return;
      const [kind, size, colour] = e.split(':');
      const width = Math.max(1, tenth(Number(size) / 8 * 96 / 72));
      const dash = kind === 'dashed' ? ' stroke-dasharray="6 3"' : kind === 'dotted' ? ' stroke-dasharray="1.5 2"' : '';
      lines.push('<line x1="' + x1 + '" y1="' + y1 + '" x2="' + x2 + '" y2="' + y2 + '" stroke="' + (colour === 'auto' ? '#000000' : '#' + colour)
        + '" stroke-width="' + width + '"' + dash + ' vector-effect="non-scaling-stroke"/>');
    });
    if (!lines.length) return '';
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" preserveAspectRatio="none">' + lines.join('') + '</svg>';
    return 'background-image:url("data:image/svg+xml,' + encodeURIComponent(svg) + '");background-size:100% 100%;background-repeat:no-repeat';
  }

  function tableFontSize(b) {
    const count = new Map();
    let totalChars = 0;
    const visit = (runs) => { for (const r of runs || []) { const n = (r.text || '').replace(/\s+/g, '').length; if (!n) continue; totalChars += n; const k = isNum(r.sizePt) ? r.sizePt : null; count.set(k, (count.get(k) || 0) + n); } };
    for (const row of (b.head || []).concat(b.rows || [])) for (const c of row || []) { visit(c.runs); for (const blk of c.blocks || []) visit(blk.runs); }
    let best = null, bestN = 0;
    for (const [k, n] of count) if (n > bestN) { best = k; bestN = n; }
    return best !== null && best >= 4 && best <= 96 && bestN * 10 >= totalChars * 9 ? tenth(best) : null;
  }

  function tableHtml(b) {
    const kept = call ? call.tableStyles : new Set();
    const style = isText(b.tableStyle) && TABLE_STYLE_ID.test(b.tableStyle) ? b.tableStyle : '';
    const styleKept = style && kept.has(style);
    const guess = /^[0-9A-Fa-f]{6}$/.test(b.tableStyleBorder || '') ? b.tableStyleBorder : '';
    let edge = '';
    if (!(styleKept && guess && String(b.borderColor || '').toUpperCase() === guess.toUpperCase())) {
      if (b.borderColor === 'none') edge = 'border:none';
      else if (/^[0-9A-Fa-f]{6}$/.test(b.borderColor || '')) edge = 'border-color:#' + b.borderColor;
    }
    const heights = Array.isArray(b.rowHeights) ? b.rowHeights : [];
    const has = (list, i) => Array.isArray(list) && list.includes(i);
    const rowKept = new Map((Array.isArray(b.rowKept) ? b.rowKept : []).filter((p) => Array.isArray(p)).map((p) => [p[0], p[1]]));
    let index = 0;
    const rowHtml = (cells, headRow) => {
      const i = index++;
      let attrs = '';
      const h = heights[i];
      if (isInt(h, 1, 31680)) {
        attrs += ' style="height:' + trimZeros((h / 20).toFixed(2)) + 'pt"';
        if (has(b.rowExact, i)) attrs += ' data-tavlen-row-exact="1"';
      }
      const layers = layersAttr(Array.isArray(b.rowSdt) ? b.rowSdt[i] : null);
      if (layers) attrs += ' data-tavlen-sdt-wrap="' + esc(layers) + '"';
      if (has(b.rowNoSplit, i)) attrs += ' data-tavlen-cantsplit="1"';
      if (pass(KEPT_OK, rowKept.get(i))) attrs += ' data-tavlen-kept="' + esc(rowKept.get(i)) + '"';
      return '<tr' + attrs + '>' + (cells || []).map((c) => cellHtml(c, headRow || c.head, b, edge)).join('') + '</tr>';
    };
    let out = '';
    const widths = Array.isArray(b.colWidths) && b.colWidths.length && b.colWidths.every((w) => isNum(w) && w > 0) ? b.colWidths : null;
    const total = widths ? widths.reduce((a, v) => a + v, 0) : 0;
    if (widths) out += '<colgroup>' + widths.map((w) => '<col style="width:' + trimZeros((w / total * 100).toFixed(3)) + '%">').join('') + '</colgroup>';
    if ((b.head || []).length) out += '<thead>' + b.head.map((r) => rowHtml(r, true)).join('') + '</thead>';
    out += '<tbody>' + (b.rows || []).map((r) => rowHtml(r, false)).join('') + '</tbody>';
    const css = [];
    const share = /^pct:(\d{1,5})$/.exec(b.tableWidth || '');
    if (share && Number(share[1]) >= 1 && Number(share[1]) <= 10000) css.push('width:' + num(Number(share[1]) / 50) + '%');
    else if (widths) css.push('width:' + trimZeros((total / 20).toFixed(2)) + 'pt');
    if (widths) css.push('table-layout:fixed');
    const size = tableFontSize(b);
    if (size !== null) css.push('font-size:' + size + 'pt');
    const indentOk = isInt(b.tableIndent, -2880, 14400) && b.tableIndent !== 0;
    if (indentOk) css.push('margin-left:' + num(b.tableIndent / 20) + 'pt');
    const tb = Array.isArray(b.tableBorders) && b.tableBorders.length === 6 && b.tableBorders.every(validEntry) ? b.tableBorders : null;
    if (styleKept && !b.borderColor && tb) {
      ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].forEach((e, i) => { if (tb[i]) css.push('--tvb-' + e + ':' + borderCss(tb[i])); });
    }
    let attrs = css.length ? ' style="' + esc(css.join(';')) + '"' : '';
    if (indentOk) attrs += ' data-tavlen-indent="' + b.tableIndent + '"';
    if (marginList(b.cellMargins)) attrs += ' data-tavlen-cell-mar="' + b.cellMargins.join(',') + '"';
    if (share && Number(share[1]) >= 1 && Number(share[1]) <= 10000) attrs += ' data-tavlen-table-width="pct:' + Number(share[1]) + '"';
    if (b.tableLayout === 'fixed') attrs += ' data-tavlen-layout="fixed"';
    if (isInt(b.tableLook, 0, 65535)) attrs += ' data-tavlen-look="' + b.tableLook + '"';
    if (style) attrs += ' data-tavlen-table-style="' + esc(style) + '"';
    if (style && guess) attrs += ' data-tavlen-style-border="' + esc(guess) + '"';
    if (style && tb && tb.some((e) => e)) {
      attrs += ' data-tavlen-table-borders="' + esc(tb.join('|')) + '" data-tavlen-tb-edges="'
        + ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].filter((e, i) => tb[i]).join(' ') + '"';
    }
    const floats = floatPairs(Array.isArray(b.tableFloat) ? b.tableFloat : []);
    if (floats.length) attrs += ' data-tavlen-float="' + esc(floats.map((p) => p[0] + ':' + p[1]).join(' ')) + '"';
    if (b.tableRtl === true) attrs += ' data-tavlen-table-rtl="1"';
    if (pass(KEPT_OK, b.tableKept)) attrs += ' data-tavlen-table-kept="' + esc(b.tableKept) + '"';
    for (const [attr, key] of [['data-tavlen-table-caption', 'tableCaption'], ['data-tavlen-table-description', 'tableDescription']]) {
      // eslint-disable-next-line no-control-regex
      const v = isText(b[key]) ? b[key].replace(/[\x00-\x1F\x7F-\x9F]/g, '').slice(0, 1000).trim() : '';
      if (v) attrs += ' ' + attr + '="' + esc(v) + '"';
    }
    return '<table' + attrs + '>' + out + '</table>';
  }

  function cellHtml(c, headCell, table, edge) {
    c = c || {};
    const tag = headCell ? 'th' : 'td';
    const css = [];
    if (['left', 'center', 'right', 'justify'].includes(c.align)) css.push('text-align:' + c.align);
    if (edge) css.push(edge);
    if (/^[0-9A-Fa-f]{6}$/.test(c.shade || '')) css.push('background-color:#' + c.shade);
    if (c.valign === 'center') css.push('vertical-align:middle'); else if (c.valign === 'bottom') css.push('vertical-align:bottom');
    const borders = Array.isArray(c.borders) && c.borders.length >= 4 && c.borders.length <= 6 ? c.borders.map((e) => (validEntry(e) ? e : '')) : null;
    if (borders) {
      ['top', 'left', 'bottom', 'right'].forEach((side, i) => { if (borders[i]) css.push('border-' + side + ':' + borderCss(borders[i])); });
      const diag = diagonalCss(borders);
      if (diag) css.push(diag);
    }
    const mar = marginList(c.margins) ? c.margins : marginList(table.cellMargins) ? table.cellMargins : null;
    if (mar) ['top', 'left', 'bottom', 'right'].forEach((side, i) => { if (mar[i] >= 0) css.push('padding-' + side + ':' + num(mar[i] / 20) + 'pt'); });
    let attrs = css.length ? ' style="' + esc(css.join(';')) + '"' : '';
    if (marginList(c.margins)) attrs += ' data-tavlen-mar="' + c.margins.join(',') + '"';
    if (borders && (borders.length > 4 && (borders[4] || borders[5]) || borders.some((e) => /:auto$/.test(e)))) attrs += ' data-tavlen-borders="' + esc(borders.join('|')) + '"';
    if (Array.isArray(c.underBorders) && c.underBorders.some(borderList)) {
      attrs += ' data-tavlen-under="' + esc(c.underBorders.map((l) => (borderList(l) ? l.join('|') : '')).join(';')) + '"';
    }
    const span = (v) => clamp(Math.round(Number(v)) || 1, 1, 1000);
    if (span(c.colspan) > 1) attrs += ' colspan="' + span(c.colspan) + '"';
    if (span(c.rowspan) > 1) attrs += ' rowspan="' + span(c.rowspan) + '"';
    if (span(c.rowspan) > 1 && Array.isArray(c.underValign) && c.underValign.length && c.underValign.length < span(c.rowspan) && c.underValign.every((v) => VALIGNS.includes(v))) {
      attrs += ' data-tavlen-under-valign="' + c.underValign.join(',') + '"';
    }
    if (span(c.rowspan) > 1 && Array.isArray(c.underShade) && c.underShade.length && c.underShade.length < span(c.rowspan) && underShadeList(c.underShade)) {
      attrs += ' data-tavlen-under-shade="' + c.underShade.join(',') + '"';
    }
    if (c.ragged === 'before' || c.ragged === 'after') attrs += ' data-tavlen-ragged="' + c.ragged + '"';
    if (c.noWrap === true) attrs += ' data-tavlen-nowrap="1"';
    if (['tbRl', 'btLr', 'lrTbV', 'tbRlV', 'tbLrV'].includes(c.textDirection)) attrs += ' data-tavlen-text-direction="' + c.textDirection + '"';
    if (pass(KEPT_OK, c.kept)) attrs += ' data-tavlen-kept="' + esc(c.kept) + '"';
    if (pass(REV_OK, c.rev)) attrs += ' data-tavlen-rev="' + esc(c.rev) + '"';
    if (c.hideMark === true) attrs += ' data-tavlen-hide-mark="1"';
    const layers = layersAttr(c.sdtWrap);
    if (layers) attrs += ' data-tavlen-sdt-wrap="' + esc(layers) + '"';
    let content;
    if (Array.isArray(c.blocks) && c.blocks.length) {
      content = c.blocks.map((blk) => {
        let html = withSdt(blk, blockHtml(blk));
        if (blk.kind === 'p' && !(blk.runs || []).length && !blk.captionKind) html = html.replace(/<br>(<\/[a-z0-9]+>)$/, '<br>$1');
        return html;
      }).join('');
    } else {
      content = runsHtml(c.runs || []);
      attrs += spacesAttr(c.runs);
    }
    return '<' + tag + attrs + '>' + content + '</' + tag + '>';
  }

  // ---- lists and tab stops --------------------------------------------------------------------

  const TAB_KINDS = ['left', 'center', 'right', 'decimal', 'bar'];
  const TAB_LEADERS = ['dot', 'hyphen', 'underscore', 'heavy', 'middleDot'];

  function tabsOf(attr) {
    const out = [];
    for (const tok of String(attr || '').split(/\s+/)) {
      if (!tok || out.length >= 64) continue;
      const [kind, pos, leader] = tok.split(':');
      if (!TAB_KINDS.includes(kind) || !/^-?\d{1,5}$/.test(pos || '') || Math.abs(Number(pos)) > 31680) continue;
      const stop = { pos: Number(pos), kind };
      if (TAB_LEADERS.includes(leader)) stop.leader = leader;
      out.push(stop);
    }
    return out;
  }

  function tabsAttr(tabs) {
    if (!Array.isArray(tabs)) return '';
    const toks = [];
    for (const t of tabs) {
      if (toks.length >= 64) break;
      if (!t || !TAB_KINDS.includes(t.kind) || !isInt(t.pos, -31680, 31680)) continue;
      toks.push(t.kind + ':' + t.pos + (TAB_LEADERS.includes(t.leader) ? ':' + t.leader : ''));
    }
    return toks.length ? ' data-tavlen-tabs="' + esc(toks.join(' ')) + '"' : '';
  }

  const LEVEL_MARK = /^(|left|center|right):(|tab|space|nothing):(|\d)$/;
  const LEVEL_KEPT = /^[A-Za-z0-9:=,;._-]{0,300}$/;
  const LEVEL_BULLET = /^[0-9A-F]{1,6}(?:,[0-9A-F]{1,6}){0,3}:[A-Za-z0-9 ._-]{0,40}$/;
  // A level's Word format and level text ("lowerLetter:(%2)", "custom=001, 002, ...:%1.").
  const LEVEL_NUMBER = /^(?:[A-Za-z][A-Za-z0-9]{0,63}|custom=[^:]{1,64}):[^]{0,256}$/;
  const FORMAT_TYPES = { a: 'lowerLetter', A: 'upperLetter', i: 'lowerRoman', I: 'upperRoman' };
  const TYPE_OF = { lowerLetter: 'a', upperLetter: 'A', lowerRoman: 'i', upperRoman: 'I' };
  const HANG_FORMAT = { lowerLetter: 'lower-alpha', upperLetter: 'upper-alpha', lowerRoman: 'lower-roman', upperRoman: 'upper-roman' };

  function levelList(attr, re, marks) {
    if (!isText(attr) || !attr) return [];
    const out = attr.split('|').slice(0, 9).map((e) => (re.test(e) ? e : ''));
    while (out.length && (out[out.length - 1] === '' || (marks && out[out.length - 1] === '::'))) out.pop();
    return out;
  }

  // The level numbers stand as a JSON array: their level texts may hold any separator.
  function levelNumbers(attr) {
    let list = [];
    try { list = isText(attr) && attr ? JSON.parse(attr) : []; } catch (e) { list = []; }
    if (!Array.isArray(list)) return [];
    const out = list.slice(0, 9).map((e) => (isText(e) && LEVEL_NUMBER.test(e) ? e : ''));
    while (out.length && out[out.length - 1] === '') out.pop();
    return out;
  }

  function levelNumbersAttr(list) {
    const out = levelNumbers(Array.isArray(list) ? JSON.stringify(list) : '');
    return out.length ? ' data-tavlen-level-numbers="' + esc(JSON.stringify(out)) + '"' : '';
  }

  // A Word list that goes on counting on a deeper level: per level, the number its first
  // item shows there (0: the level's own start). Kept for the file, not drawn.
  function levelStarts(list) {
    const out = (Array.isArray(list) ? list.slice(0, 9) : []).map((n) => (isInt(n, 0, 2147483647) ? n : 0));
    while (out.length && out[out.length - 1] === 0) out.pop();
    return out;
  }

  function pictureBullet(mime, data) {
    if (!['image/png', 'image/jpeg', 'image/gif'].includes(mime) || !isText(data) || data.length < 1 || data.length > 87400 || !BASE64.test(data)) return false;
    if (mime === 'image/png') return data.startsWith('iVBORw0KGgo');
    if (mime === 'image/jpeg') return data.startsWith('/9j/');
    return /^R0lGOD[dl]/.test(data);
  }

  function hangOf(el) {
    const v = Number(el.getAttribute('data-tavlen-hang'));
    return el.hasAttribute('data-tavlen-hang') && v > 0.5 && v <= 200 ? tenth(v) : null;
  }

  function listBlock(el) {
    const ordered = el.tagName.toUpperCase() === 'OL';
    const start = parseInt(el.getAttribute('start'), 10);
    const b = { kind: 'list', ordered, start: isNum(start) ? start : 0, items: [] };
    const fmt = FORMAT_TYPES[el.getAttribute('type')];
    if (ordered && fmt) b.listFormat = fmt;
    const marks = levelList(el.getAttribute('data-tavlen-level-marks'), LEVEL_MARK, true);
    if (marks.length) b.levelMarks = marks;
    const kept = levelList(el.getAttribute('data-tavlen-level-kept'), LEVEL_KEPT, false);
    if (kept.length) b.levelKept = kept;
    const bullets = levelList(el.getAttribute('data-tavlen-level-bullets'), LEVEL_BULLET, false);
    if (bullets.length) b.levelBullets = bullets;
    const numbers = levelNumbers(el.getAttribute('data-tavlen-level-numbers'));
    if (numbers.length) b.levelNumbers = numbers;
    const starts = counts(b) ? levelStarts((el.getAttribute('data-tavlen-level-starts') || '').split('|').map(Number)) : [];
    if (starts.length) b.levelStarts = starts;
    const bm = el.getAttribute('data-tavlen-bullet'), bd = el.getAttribute('data-tavlen-bullet-data');
    if (!ordered && pictureBullet(bm, bd)) { b.bulletMime = bm; b.bulletData = bd; }
    readItems(el, 0, b.items);
    const outer = hangOf(el);
    if (outer !== null) for (const it of b.items) it.hangPt = outer;
    return b;
  }

  function readItems(list, depth, items) {
    const hang = hangOf(list);
    for (const li of Array.from(list.children)) {
      if (li.tagName.toUpperCase() !== 'LI') continue;
      // An empty item that only holds a deeper level is the drawing's, not the file's.
      const ownText = Array.from(li.childNodes).filter((n) => !(n.nodeType === 1 && /^(UL|OL)$/i.test(n.tagName))).map((n) => n.textContent).join('');
      if (li.hasAttribute('data-tavlen-wrap') && !ownText.trim()) {
        for (const sub of Array.from(li.children)) {
          const t = sub.tagName.toUpperCase();
          if (t === 'UL' || t === 'OL') readItems(sub, depth + 1, items);
        }
        continue;
      }
      const blockKids = Array.from(li.children).filter((c) => /^(H[1-6]|P|DIV)$/.test(c.tagName.toUpperCase()));
      const headingKid = blockKids.some((c) => /^H[1-6]$/.test(c.tagName.toUpperCase()));
      const level = Math.min(depth, 8);
      const item = { level };
      const extra = [];
      if (headingKid) {
        const first = blockKids[0];
        item.runs = dropTrailingBreak(runsOf(first, { skipLists: true }));
        if (/^H[1-6]$/.test(first.tagName.toUpperCase())) item.style = 'Heading' + first.tagName[1];
        for (const c of blockKids.slice(1)) {
          const x = { level, runs: runsOf(c, { skipLists: true }) };
          if (/^H[1-6]$/.test(c.tagName.toUpperCase())) x.style = 'Heading' + c.tagName[1];
          if (hang !== null) x.hangPt = hang;
          extra.push(x);
        }
      } else {
        item.runs = dropTrailingBreak(runsOf(li, { skipLists: true }));
      }
      const st = li.style;
      const before = spacingOf(li, st.marginTop);
      if (before !== null && before >= 0 && before <= 200) item.spaceBeforePt = before;
      const after = spacingOf(li, st.marginBottom);
      if (after !== null && after >= 0 && after <= 200) item.spaceAfterPt = after;
      const lh = lineHeightOf(li, st.lineHeight);
      if (lh) item.lineHeight = lh;
      const indent = spacingOf(li, st.marginLeft);
      if (indent !== null && indent !== 0 && Math.abs(indent) <= 400) item.indentPt = indent;
      if (hang !== null) item.hangPt = hang;
      if (li.hasAttribute('data-tavlen-nomarker')) item.markerHidden = true;
      if (li.hasAttribute('data-tavlen-no-line-number')) item.noLineNumbers = true;
      if (li.getAttribute('dir') === 'rtl') item.rtl = true;
      const kept = li.getAttribute('data-tavlen-kept');
      if (pass(KEPT_OK, kept)) item.kept = kept;
      const tabs = tabsOf(li.getAttribute('data-tavlen-tabs'));
      if (tabs.length) item.tabs = tabs;
      items.push(item);
      for (const x of extra) items.push(x);
      for (const sub of Array.from(li.children)) {
        const t = sub.tagName.toUpperCase();
        if (t === 'UL' || t === 'OL') readItems(sub, depth + 1, items);
      }
    }
  }

  const SYMBOL_BULLETS = { B7: 0x2022, A7: 0x2663, A8: 0x2666, A9: 0x2665, AA: 0x2660, AE: 0x2192 };
  const WINGDINGS_BULLETS = { A7: 0x25AA, D8: 0x27A2, FC: 0x2713, FB: 0x2717, FD: 0x2612, FE: 0x2611, 76: 0x2756, '6C': 0x25CF, '6E': 0x25A0,
    '6F': 0x25A1, 71: 0x2751, 72: 0x2752, 75: 0x25C6, A8: 0x25FB, E8: 0x2794, '9F': 0x2022 };

  function drawnBullet(entry) {
    if (!LEVEL_BULLET.test(entry || '')) return null;
    const colon = entry.indexOf(':');
    const codes = entry.slice(0, colon).split(',').map((h) => parseInt(h, 16));
    const font = entry.slice(colon + 1).toLowerCase();
    const table = font === 'symbol' ? SYMBOL_BULLETS : font === 'wingdings' ? WINGDINGS_BULLETS : null;
    const out = [];
    for (let c of codes) {
      if (table) {
        if (!(c <= 0xFF || (c >= 0xF000 && c <= 0xF0FF))) return null;
        const mapped = table[(c & 0xFF).toString(16).toUpperCase().padStart(2, '0')];
        if (!mapped) return null;
        c = mapped;
      }
      if (c === 0 || c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xF8FF) || c > 0x10FFFF) return null;
      out.push(c);
    }
    return '"' + out.map((c) => '\\' + c.toString(16).toUpperCase() + ' ').join('') + '"';
  }

  // A level of a Word list numbers or bullets on its own: a bulleted list may number its
  // second level and a numbered one bullet it.
  function levelOrdered(b, level) {
    if (level === 0) return b.ordered === true;
    const lv = WordNumbers.levelEntry(levelNumbers(JSON.stringify(b.levelNumbers || []))[level]);
    if (!lv) return b.ordered === true;
    return lv.fmt !== 'bullet' && lv.fmt !== 'none';
  }

  // Whether any level of the list numbers its items.
  function counts(b) {
    if (b.ordered === true) return true;
    return levelNumbers(JSON.stringify(b.levelNumbers || [])).some((e, i) => i > 0 && levelOrdered(b, i));
  }

  // `firstNumber`: the number the level's first item shows, where a Word list goes on counting there.
  function hangAttrs(b, level, firstNumber) {
    const items = b.items || [];
    const first = items.find((it) => Math.min(8, Math.max(0, Math.round(Number(it.level)) || 0)) === level && isNum(it.hangPt) && it.hangPt > 0.5 && it.hangPt <= 200);
    const hang = first ? tenth(first.hangPt) : null;
    let attrs = '';
    const props = [];
    if (hang !== null) { attrs += ' data-tavlen-hang="' + hang + '"'; props.push('--hang:' + hang + 'pt'); }
    const ordered = levelOrdered(b, level);
    if (level === 0) {
      const start = Math.round(Number(b.start)) || 0;
      if (b.ordered && start > 1 && (hang !== null || start > 99)) props.push('--hang-start:' + start);
      else if (b.ordered && start <= 1 && firstNumber > 1) props.push('--hang-start:' + firstNumber);
      if (b.ordered && hang !== null && HANG_FORMAT[b.listFormat]) props.push('--hang-format:' + HANG_FORMAT[b.listFormat]);
      if (!b.ordered) {
        (Array.isArray(b.levelBullets) ? b.levelBullets.slice(0, 9) : []).forEach((e, i) => { const d = drawnBullet(e); if (d) props.push('--bullet-' + i + ':' + d); });
        if (pictureBullet(b.bulletMime, b.bulletData)) {
          attrs += ' data-tavlen-bullet="' + esc(b.bulletMime) + '" data-tavlen-bullet-data="' + esc(b.bulletData) + '"';
          props.push('--bullet-picture:url(data:' + b.bulletMime + ';base64,' + b.bulletData + ')');
        }
      }
    } else if (ordered && firstNumber > 1) {
      props.push('--hang-start:' + firstNumber);
    }
    // The level's number as Word writes it ("(a)", "1.2.", "Article I"), when the file said.
    // What follows the level's number: a space or nothing stands the text right after it.
    const mark = Array.isArray(b.levelMarks) && isText(b.levelMarks[level]) && LEVEL_MARK.test(b.levelMarks[level]) ? b.levelMarks[level].split(':')[1] : '';
    if (mark === 'space' || mark === 'nothing') attrs += ' data-tavlen-suff="' + mark + '"';
    const label = ordered ? WordNumbers.listLabelContent(levelNumbers(JSON.stringify(b.levelNumbers || [])), level, listLang(b, call && call.lang)) : '';
    if (label) props.push('--tavlen-label:' + label);
    if (props.length) attrs += ' style="' + esc(props.join(';')) + '"';
    return attrs;
  }

  function levelAttr(name, list, re, marks) {
    if (!Array.isArray(list)) return '';
    const out = list.slice(0, 9).map((e) => (isText(e) && re.test(e) ? e : ''));
    while (out.length && (out[out.length - 1] === '' || (marks && out[out.length - 1] === '::'))) out.pop();
    return out.length ? ' ' + name + '="' + esc(out.join('|')) + '"' : '';
  }

  function listHtml(b) {
    const tag = b.ordered ? 'ol' : 'ul';
    let open = '<' + tag;
    const start = Math.round(Number(b.start)) || 0;
    if (b.ordered && start > 1) open += ' start="' + start + '"';
    // The format also as a data attribute: the page's CSS matches "type" regardless of case.
    if (b.ordered && TYPE_OF[b.listFormat]) open += ' type="' + TYPE_OF[b.listFormat] + '" data-tavlen-format="' + b.listFormat + '"';
    const starts = counts(b) ? levelStarts(b.levelStarts) : [];
    // The numbers a list that goes on counting on deeper levels shows first there, until an
    // item on a shallower level starts them again.
    const goingOn = starts.slice();
    const firstAt = (d) => { const n = goingOn[d] || 0; goingOn[d] = 0; return n; };
    const items = b.items || [];
    // A list of right-to-left items stands from the right, its numbers hanging at the right.
    const rtl = items.length > 0 && items.every((it) => it.rtl === true) ? ' dir="rtl"' : '';
    open += rtl;
    open += hangAttrs(b, 0, items.length && Number(items[0].level) > 0 ? firstAt(0) : 0);
    open += levelAttr('data-tavlen-level-marks', b.levelMarks, LEVEL_MARK, true);
    open += levelAttr('data-tavlen-level-kept', b.levelKept, LEVEL_KEPT, false);
    open += levelAttr('data-tavlen-level-bullets', b.levelBullets, LEVEL_BULLET, false);
    open += levelNumbersAttr(b.levelNumbers);
    if (starts.length) open += ' data-tavlen-level-starts="' + starts.join('|') + '"';
    let out = open + '>';
    const tags = [tag];
    let depth = 0;
    let itemOpen = false;
    for (const it of items) {
      const level = clamp(Math.round(Number(it.level)) || 0, 0, 8);
      for (let d = level + 1; d < goingOn.length; d++) goingOn[d] = 0;
      // An item deeper than the one before stands at its own depth: where no item holds the
      // level between, an empty item without a number does (Word shows the deeper item alone).
      while (depth < level) {
        if (!itemOpen) out += '<li data-tavlen-wrap="1">';
        depth++;
        const t = levelOrdered(b, depth) ? 'ol' : 'ul';
        tags[depth] = t;
        out += '<' + t + rtl + hangAttrs(b, depth, firstAt(depth)) + '>';
        itemOpen = false;
      }
      while (depth > level) { out += (itemOpen ? '</li>' : '') + '</' + tags[depth] + '>'; depth--; itemOpen = true; }
      if (itemOpen) out += '</li>';
      out += '<li' + itemAttrs(it, levelSize(b, level)) + spacesAttr(it.runs) + '>';
      const h = HEADING_STYLES.indexOf(it.style) + 1;
      const content = runsHtml(it.runs || []);
      out += h ? '<h' + h + '>' + content + '</h' + h + '>' : content;
      itemOpen = true;
    }
    if (itemOpen) out += '</li>';
    while (depth > 0) { out += '</' + tags[depth] + '></li>'; depth--; }
    return out + '</' + tag + '>';
  }

  // A level's own size for its number ("sz" among its kept run properties, in half-points).
  function levelSize(b, level) {
    const kept = Array.isArray(b.levelKept) && isText(b.levelKept[level]) && LEVEL_KEPT.test(b.levelKept[level]) ? b.levelKept[level] : '';
    const m = /(?:^|;)sz=(\d+)(?:;|$)/.exec(kept);
    const pt = m ? Number(m[1]) / 2 : null;
    return pt !== null && pt >= 4 && pt <= 96 ? pt : null;
  }

  function itemAttrs(it, markPt) {
    const css = [];
    if (isNum(it.spaceBeforePt) && it.spaceBeforePt >= 0 && it.spaceBeforePt <= 200) css.push('margin-top:' + tenth(it.spaceBeforePt) + 'pt');
    if (isNum(it.spaceAfterPt) && it.spaceAfterPt >= 0 && it.spaceAfterPt <= 200) css.push('margin-bottom:' + tenth(it.spaceAfterPt) + 'pt');
    const lh = lineHeightCss(it.lineHeight);
    if (lh) css.push('line-height:' + lh);
    // As a paragraph's: an item wholly in one font of its own, on a line set in points, takes
    // that font, its lines not grown by the body font's line box beside its text's.
    const own = /pt$/.test(lh) ? sharedRunFont(it.runs) : '';
    if (own) css.push('font-family:' + fontCss(own, 'var(--body-font)'));
    const size = /pt$/.test(lh) ? sharedRunSize(it.runs) : null;
    if (size !== null) css.push('font-size:' + size + 'pt');
    if (heldLine(lh, it.runs)) css.push(HELD_LINE);
    if (isNum(it.indentPt) && it.indentPt !== 0 && Math.abs(it.indentPt) <= 400) css.push('margin-left:' + tenth(it.indentPt) + 'pt');
    // Word draws the number in the item's own font and size (its paragraph mark's, most often
    // its first words'); the item's lines stay as they are.
    const lead = (Array.isArray(it.runs) ? it.runs : []).find((r) => r && isText(r.text) && r.text.trim() && !r.sup && !r.sub);
    const markFont = lead ? fontName(lead.font) : '';
    if (markFont) css.push('--mark-font:' + fontCss(markFont, 'var(--body-font)'));
    // A level's own size overrides the item's.
    if (isNum(markPt)) css.push('--mark-size:' + tenth(markPt) + 'pt');
    else if (lead && isNum(lead.sizePt) && lead.sizePt >= 4 && lead.sizePt <= 96) css.push('--mark-size:' + tenth(lead.sizePt) + 'pt');
    let attrs = css.length ? ' style="' + esc(css.join(';')) + '"' : '';
    if (it.rtl === true) attrs += ' dir="rtl"';
    if (pass(KEPT_OK, it.kept)) attrs += ' data-tavlen-kept="' + esc(it.kept) + '"';
    if (it.markerHidden === true) attrs += ' data-tavlen-nomarker="1"';
    if (it.noLineNumbers === true) attrs += ' data-tavlen-no-line-number="1"';
    return attrs + tabsAttr(it.tabs);
  }

  // A line Word sets in points (exactly, at least, or on the section's line grid) is as tall as
  // its setting whatever faces its runs are in. The page's engine stood each run's face on the
  // baseline with the line's height about it, and runs of two faces (code in a monospace face,
  // Chinese in its Noto stand-in) grew the line by their faces' difference: a 15.6 pt line of
  // a listing took 16.5 pt. The runs then take no height of their own, unless one is set larger
  // than the line holds (an at-least line grows for it, as Word's does).
  const HELD_LINE = '--tavlen-run-line:0';
  function heldLine(lh, runs) {
    const m = /^(\d+(?:\.\d+)?)pt$/.exec(lh || '');
    if (!m) return false;
    for (const r of Array.isArray(runs) ? runs : []) {
      if (r && isNum(r.sizePt) && r.sizePt * 1.2 > Number(m[1])) return false;
    }
    return true;
  }

  function lineHeightCss(v) {
    if (!isText(v)) return '';
    let m = /^(\d+(?:\.\d+)?)pt$/.exec(v);
    if (m) return Number(m[1]) >= 4 && Number(m[1]) <= 200 ? v : '';
    m = /^\d+(?:\.\d+)?$/.exec(v);
    return m && Number(v) >= 0.5 && Number(v) <= 5 ? v : '';
  }

  // ---- kept Word fields: citations, reference lists, contents lists -------------------------

  // eslint-disable-next-line no-control-regex
  const FIELD_INSTR = /^ADDIN\b[^\x00-\x08\x0A-\x1F]{0,65000}$/;
  const PRINT = /^[0-9a-f]{16}$/;
  // EndNote's data: base64, whole or in pieces each padded on its own (as Word splits it).
  const CITE_DATA = /^(?=[A-Za-z0-9+/=]{1,200000}$)[A-Za-z0-9+/]+(?:={1,2}[A-Za-z0-9+/]+)*={0,2}$/;
  const TOC_PAGEREF = /^PAGEREF _Toc[A-Za-z0-9_]{0,31} \\h$/;
  const WEB_LINK = /^https?:\/\/[^\s"<>]{1,500}$/i;
  const LOCATOR_LABEL = /^[a-z-]{1,24}$/;

  const encoder = typeof root.TextEncoder === 'function' ? new root.TextEncoder() : null;
  function utf8(text) {
    if (encoder) return encoder.encode(text);
    return Buffer.from(text, 'utf8');
  }

  function fnvHex(parts) {
    let h = 0xcbf29ce484222325n;
    const prime = 0x100000001b3n;
    const add = (bytes) => { for (const b of bytes) { h ^= BigInt(b); h = (h * prime) & 0xffffffffffffffffn; } };
    for (const p of parts) { add(utf8(String(p))); add([0]); }
    return h.toString(16).padStart(16, '0');
  }

  const citeKeys = (cite) => String(cite || '').split(/\s+/).filter((k) => k && CITE_KEY.test(k));

  function locatorsFor(keys, map) {
    if (!map || typeof map !== 'object' || Array.isArray(map)) return null;
    const out = {};
    let any = false;
    for (const k of keys) {
      const entry = has(map, k) ? map[k] : null;
      if (!entry || !isText(entry.locator)) continue;
      const where = Array.from(entry.locator.trim()).slice(0, 64).join('');
      if (!where) continue;
      out[k] = { locator: where, label: isText(entry.label) && LOCATOR_LABEL.test(entry.label) ? entry.label : 'page' };
      any = true;
    }
    return any ? out : null;
  }

  function citePrint(style, keys, located) {
    const byKey = new Map(Object.entries(located || {}));
    const ids = Array.from(byKey.keys()).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    const loc = ids.map((k) => k + '=' + byKey.get(k).locator + '/' + byKey.get(k).label).join(';');
    return fnvHex(['cite', style || 'apa', (Array.isArray(keys) ? keys : citeKeys(keys)).join(' '), loc]);
  }

  function bibPrint(style, ids) {
    const set = Array.from(new Set(ids || [])).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return fnvHex(['bib', style || 'apa', set.join(' ')]);
  }

  function parseJson(text, fallback) {
    try { return JSON.parse(text); } catch (e) { return fallback; } // not JSON: the caller's empty value
  }

  function citationRun(el, marks) {
    const keys = citeKeys(el.getAttribute('data-cite'));
    const text = el.hasAttribute('data-cite-note') ? el.getAttribute('data-cite-note') : el.textContent;
    if (!keys.length) return Object.assign({}, marks, { text });
    const run = Object.assign({}, marks, { text, cite: keys.join(' ') });
    const loc = locatorsFor(keys, parseJson(el.getAttribute('data-cite-locators') || '{}', {}));
    if (loc) run.citeLocators = loc;
    const original = el.getAttribute('data-tavlen-cite-original');
    const print = el.getAttribute('data-tavlen-cite-print');
    if (pass(FIELD_INSTR, original) && pass(PRINT, print)) {
      run.citeOriginal = original;
      run.citeShown = Array.from(el.getAttribute('data-tavlen-cite-shown') || '').slice(0, 2000).join('');
      run.citePrint = print;
      const data = el.getAttribute('data-tavlen-cite-data');
      if (pass(CITE_DATA, data) && /^ADDIN\s+EN\.CITE(?!\.DATA)/i.test(original)) run.citeData = data;
    }
    return run;
  }

  function citationHtml(r) {
    const keys = citeKeys(r.cite);
    if (!keys.length) return null;
    let attrs = ' class="doc-field" data-field="cite" data-cite="' + esc(keys.join(' ')) + '"';
    const loc = locatorsFor(keys, r.citeLocators);
    if (loc) attrs += ' data-cite-locators="' + esc(JSON.stringify(loc)) + '"';
    if (pass(FIELD_INSTR, r.citeOriginal) && pass(PRINT, r.citePrint)) {
      attrs += ' data-tavlen-cite-original="' + esc(r.citeOriginal) + '"';
      attrs += ' data-tavlen-cite-shown="' + esc(Array.from(r.citeShown || '').slice(0, 2000).join('')) + '"';
      attrs += ' data-tavlen-cite-print="' + esc(r.citePrint) + '"';
      if (pass(CITE_DATA, r.citeData) && /^ADDIN\s+EN\.CITE(?!\.DATA)/i.test(r.citeOriginal)) attrs += ' data-tavlen-cite-data="' + esc(r.citeData) + '"';
    }
    return '<span' + attrs + '>' + esc(r.text || '') + '</span>';
  }

  function citeFits(field, style) {
    const print = field.getAttribute('data-tavlen-cite-print');
    if (!pass(PRINT, print) || !field.hasAttribute('data-tavlen-cite-original')) return false;
    const keys = citeKeys(field.getAttribute('data-cite'));
    const loc = locatorsFor(keys, parseJson(field.getAttribute('data-cite-locators') || '{}', {})) || {};
    return citePrint(style, keys, loc) === print;
  }

  const FLAG_MARKS = [['b', 'b'], ['i', 'i'], ['u', 'u'], ['p', 'sup'], ['q', 'sub']];

  function bibEntries(text) {
    const v = parseJson(text, null);
    if (!Array.isArray(v) || v.length < 1 || v.length > 2000) return null;
    const items = [];
    for (const entry of v) {
      if (!Array.isArray(entry)) return null;
      const runs = [];
      for (const run of entry) {
        if (!Array.isArray(run) || !isText(run[0]) || run[0].length > 5000) return null;
        const r = { text: run[0] };
        const flags = isText(run[1]) ? run[1] : '';
        for (const [f, key] of FLAG_MARKS) if (flags.includes(f)) r[key] = true;
        if (isText(run[2]) && WEB_LINK.test(run[2])) r.link = run[2];
        runs.push(r);
      }
      items.push({ level: 0, runs });
    }
    return items;
  }

  function readKeptBibliography(el, b) {
    const original = el.getAttribute('data-tavlen-bib-original');
    const print = el.getAttribute('data-tavlen-bib-print');
    const items = bibEntries(el.getAttribute('data-tavlen-bib-entries'));
    if (pass(FIELD_INSTR, original) && original.length <= 4096 && pass(PRINT, print) && items) {
      b.bibOriginal = original;
      b.bibItems = items;
      b.bibPrint = print;
    }
  }

  function keptBibliography(section) {
    const items = bibEntries(section.getAttribute('data-tavlen-bib-entries'));
    const print = section.getAttribute('data-tavlen-bib-print');
    if (!pass(FIELD_INSTR, section.getAttribute('data-tavlen-bib-original')) || !pass(PRINT, print) || !items) return null;
    return {
      print,
      entries: items.map((it) => ({
        text: it.runs.map((r) => r.text).join(''),
        html: it.runs.map((r) => {
          let h = esc(r.text);
          if (r.sup) h = '<sup>' + h + '</sup>';
          if (r.sub) h = '<sub>' + h + '</sub>';
          if (r.i) h = '<i>' + h + '</i>';
          if (r.b) h = '<b>' + h + '</b>';
          return h;
        }).join(''),
      })),
    };
  }

  function bibliographyAttrs(b) {
    const items = Array.isArray(b.bibItems) ? b.bibItems : [];
    if (!pass(FIELD_INSTR, b.bibOriginal) || b.bibOriginal.length > 4096 || !pass(PRINT, b.bibPrint) || items.length < 1 || items.length > 2000) return '';
    const rows = items.map((it) => (it.runs || []).filter((r) => isText(r.text) && r.text.length <= 5000).map((r) => {
      const flags = FLAG_MARKS.filter(([, key]) => r[key]).map(([f]) => f).join('');
      if (isText(r.link) && WEB_LINK.test(r.link)) return [r.text, flags, r.link];
      return flags ? [r.text, flags] : [r.text];
    }));
    return ' data-tavlen-bib-original="' + esc(b.bibOriginal) + '" data-tavlen-bib-entries="' + esc(JSON.stringify(rows)) + '" data-tavlen-bib-print="' + esc(b.bibPrint) + '"';
  }

  // eslint-disable-next-line no-control-regex
  const TOC_INSTR = (v) => isText(v) && /^TOC\b/i.test(v.trim()) && v.trim().length <= 399 && !/[\x00-\x1F\uFFFE\uFFFF]/.test(v.trim());
  // eslint-disable-next-line no-control-regex
  const PLACEHOLDER_TEXT = (v) => isText(v) && v.trim().length >= 1 && v.trim().length <= 300 && !/[\x00-\x1F\x7F\uFFFE\uFFFF]/.test(v.trim());

  function tocRows(text) {
    const v = parseJson(text, null);
    if (!Array.isArray(v) || v.length < 1 || v.length > 500) return null;
    const lines = [];
    for (const row of v) {
      if (!Array.isArray(row) || !isInt(row[0], 1, 9) || !isText(row[1]) || row[1].length > 1000) return null;
      const line = { level: row[0], text: row[1] };
      if (isText(row[2]) && TOC_MARK.test(row[2])) line.anchor = row[2];
      if (isText(row[3]) && TOC_PAGEREF.test(row[3])) line.pageref = row[3];
      if (row[4] === 1) line.breakBefore = true;
      // The line's own tab stops and bold, where Word gave them: [pos, kind, leader] each.
      const look = row[5];
      if (look && typeof look === 'object' && !Array.isArray(look)) {
        const tabs = Array.isArray(look.t) ? look.t.slice(0, 64).filter((t) => Array.isArray(t) && isInt(t[0], -31680, 31680) && TAB_KINDS.includes(t[1]))
          .map((t) => (TAB_LEADERS.includes(t[2]) ? { pos: t[0], kind: t[1], leader: t[2] } : { pos: t[0], kind: t[1] })) : [];
        if (tabs.length) line.tabs = tabs;
        if (look.b === 1) line.bold = true;
      }
      lines.push(line);
    }
    return lines;
  }

  function contentsBlock(el) {
    const b = { kind: 'contents' };
    const levels = el.getAttribute('data-levels');
    if (/^[1-9]$/.test(levels || '')) b.levels = Number(levels);
    if (el.getAttribute('data-unpopulated') === '1') b.unpopulated = true;
    const instr = el.getAttribute('data-tavlen-toc-instr');
    if (TOC_INSTR(instr)) b.tocInstr = instr.trim();
    const ph = el.getAttribute('data-tavlen-toc-placeholder');
    if (PLACEHOLDER_TEXT(ph)) b.tocPlaceholder = ph.trim();
    const print = el.getAttribute('data-tavlen-toc-print');
    const lines = tocRows(el.getAttribute('data-tavlen-toc-result'));
    if (pass(PRINT, print) && lines) {
      b.tocLines = lines;
      b.tocPrint = print;
      if (el.getAttribute('data-tavlen-toc-break-end') === '1') b.tocBreakEnd = true;
    }
    return b;
  }

  function contentsAttrs(b) {
    if (!TOC_INSTR(b.tocInstr)) return '';
    let attrs = ' data-tavlen-toc-instr="' + esc(b.tocInstr.trim()) + '"';
    const lines = Array.isArray(b.tocLines) ? b.tocLines : [];
    const ok = lines.length >= 1 && lines.length <= 500 && lines.every((l) => l && isInt(l.level, 1, 9) && isText(l.text) && l.text.length <= 1000);
    if (ok && pass(PRINT, b.tocPrint)) {
      const rows = lines.map((l) => {
        const anchor = isText(l.anchor) && TOC_MARK.test(l.anchor) ? l.anchor : '';
        const pageref = isText(l.pageref) && TOC_PAGEREF.test(l.pageref) ? l.pageref : '';
        const tabs = Array.isArray(l.tabs) ? l.tabs.slice(0, 64).filter((t) => t && isInt(t.pos, -31680, 31680) && TAB_KINDS.includes(t.kind))
          .map((t) => (TAB_LEADERS.includes(t.leader) ? [t.pos, t.kind, t.leader] : [t.pos, t.kind])) : [];
        if (tabs.length || l.bold === true) {
          const look = {};
          if (tabs.length) look.t = tabs;
          if (l.bold === true) look.b = 1;
          return [l.level, l.text, anchor, pageref, l.breakBefore ? 1 : 0, look];
        }
        if (l.breakBefore) return [l.level, l.text, anchor, pageref, 1];
        if (anchor || pageref) return [l.level, l.text, anchor, pageref];
        return [l.level, l.text];
      });
      attrs += ' data-tavlen-toc-result="' + esc(JSON.stringify(rows)) + '" data-tavlen-toc-print="' + esc(b.tocPrint) + '"';
      if (b.tocBreakEnd === true) attrs += ' data-tavlen-toc-break-end="1"';
    }
    if (b.unpopulated === true && PLACEHOLDER_TEXT(b.tocPlaceholder)) attrs += ' data-tavlen-toc-placeholder="' + esc(b.tocPlaceholder.trim()) + '"';
    return attrs;
  }

  // ---- writing the flow: runs -----------------------------------------------------------------

  function runHtml(r) {
    if (!r) return '';
    if (r.paraMark) {
      // The paragraph's end inserted or deleted: a mark of no text, drawn as a pilcrow.
      const change = call && isText(r.change) ? call.changes.get(r.change) : null;
      if (!change) return '';
      const tag = DELETING.includes(change.kind) ? 'del' : 'ins';
      return '<' + tag + ' data-change="' + esc(r.change) + '" data-author="' + esc(change.author || '') + '" data-tavlen-para-mark="1" contenteditable="false"></' + tag + '>';
    }
    if (r.br) return '<br>';
    if (isText(r.xref) && r.xref) {
      const show = XREF_SHOW.includes(r.xrefShow) ? r.xrefShow : 'label';
      return '<span data-field="xref" data-xref="' + esc(idFor(r.xref)) + '" data-xref-show="' + show + '" contenteditable="false" class="doc-field">' + esc(r.text || '') + '</span>';
    }
    if (r.picture) return inlinePictureHtml(r.picture);
    if (r.cite) { const c = citationHtml(r); if (c !== null) return c; }
    if (r.field) {
      if (!FURNITURE_FIELDS.includes(r.field)) return '';
      let own = pass(FIELD_CODE, r.fldCode) ? ' data-tavlen-field-code="' + esc(r.fldCode) + '"' : '';
      // A date without a picture is shown in its run's language.
      if (pass(LANG_TAG, r.lang)) own += ' lang="' + esc(r.lang) + '"';
      return '<span data-field="' + r.field + '"' + own + '></span>';
    }
    if (isText(r.math) && r.math) return '<span class="s-math" data-tex="' + esc(r.math) + '"' + keptOmml(r.omml) + ' contenteditable="false">' + mathHtml(r.math, false) + '</span>';
    if (r.noteId) {
      const foot = call && call.notes.get(r.noteId) === 'foot';
      return '<sup class="footnote-ref" data-note-id="' + esc(r.noteId) + '"' + (foot ? ' data-note-kind="foot"' : '') + ' contenteditable="false">*</sup>';
    }
    let h = esc(r.text || '').replace(/\t/g, '<span class="doc-tab">\t</span>');
    const css = [];
    if (/^[0-9A-Fa-f]{6}$/.test(r.color || '')) css.push('color:#' + r.color);
    if (/^[0-9A-Fa-f]{6}$/.test(r.highlight || '')) css.push('background-color:#' + r.highlight);
    if (isNum(r.sizePt) && r.sizePt > 0) css.push('font-size:' + r.sizePt + 'pt');
    if (isText(r.font) && r.font) {
      css.push('font-family:' + fontCss(r.font, 'var(--body-font)'));
      if (!r.b && lightWeight(r.font)) css.push('font-weight:' + lightWeight(r.font));
    }
    if (css.length) h = '<span style="' + esc(css.join(';')) + '">' + h + '</span>';
    let flags = '';
    if (pass(LANG_TAG, r.lang)) flags += ' lang="' + esc(r.lang) + '"';
    if (r.noProof) flags += ' data-tavlen-noproof="1"';
    if (r.hidden) flags += ' data-tavlen-hidden="1"';
    if (r.rtl) flags += ' data-tavlen-rtl="1"';
    if (pass(KEPT_OK, r.kept)) flags += ' data-tavlen-kept="' + esc(r.kept) + '"';
    if (r.caps) flags += ' data-tavlen-caps="1"';
    else if (r.smallCaps) flags += ' data-tavlen-smallcaps="1"';
    if (flags) h = '<span' + flags + '>' + h + '</span>';
    if (r.mono) h = '<code>' + h + '</code>';
    if (r.sup) h = '<sup>' + h + '</sup>';
    if (r.sub) h = '<sub>' + h + '</sub>';
    if (r.strike) h = '<s>' + h + '</s>';
    if (r.u) h = /^[0-9A-Fa-f]{6}$/.test(r.underlineColor || '') ? '<u style="text-decoration-color:#' + r.underlineColor + '">' + h + '</u>' : '<u>' + h + '</u>';
    if (r.i) h = '<em>' + h + '</em>';
    if (r.b) h = '<strong>' + h + '</strong>';
    if (isText(r.link) && r.link) h = '<a href="' + esc(r.link) + '">' + h + '</a>';
    const change = call && isText(r.change) ? call.changes.get(r.change) : null;
    if (change) {
      const tag = DELETING.includes(change.kind) ? 'del' : 'ins';
      h = '<' + tag + ' data-change="' + esc(r.change) + '" data-author="' + esc(change.author || '') + '">' + h + '</' + tag + '>';
    }
    const comments = Array.isArray(r.comments) ? r.comments.filter((c) => isText(c) && c) : [];
    if (comments.length) h = '<span data-comment="' + esc(comments.join(' ')) + '">' + h + '</span>';
    return h;
  }

  // An equation too long to draw comes from Word as its text with its own OMML, which goes
  // back as it came until the equation is changed (a change writes a new source).
  function keptOmml(omml) {
    return isText(omml) && omml ? ' data-omml="' + esc(omml) + '"' : '';
  }

  function ommlOf(el, display) {
    const kept = el.getAttribute('data-omml');
    return kept || renderOmml(el.getAttribute('data-tex') || '', display);
  }

  function mathHtml(tex, display) {
    const E = root.Equations;
    if (E && typeof E.render === 'function') {
      try {
        const r = E.render(tex, { display });
        if (r && isText(r.mathml)) return r.mathml;
        if (isText(r)) return r;
      } catch (e) { /* shown as its source below */ }
    }
    return esc(tex);
  }

  // Text that holds spaces the engine would fold (two in a row, or at its start or end) is set
  // with every space standing, as Word sets it; other text keeps the ordinary white space,
  // which breaks its lines alike and lays a long document out in half the time.
  function spacesAttr(runs) {
    const text = (runs || []).map((r) => (r && isText(r.text) ? r.text : '')).join('');
    return / {2}|^ | $/.test(text) ? ' data-tavlen-spaces="1"' : '';
  }

  function runsHtml(runs) {
    let out = '';
    let control = null, field = null;
    for (const r of runs || []) {
      const group = pass(SDT_ID, r.sdt) ? r.sdt : null;
      const fgroup = pass(SDT_ID, r.fld) ? r.fld : null;
      if (field !== null && (fgroup !== field || group !== control)) { out += '</span>'; field = null; }
      if (group !== control) {
        if (control !== null) out += '</span>';
        control = group;
        if (group !== null) out += '<span data-tavlen-sdt="' + esc(group) + '"' + (pass(SDT_PR, r.sdtPr) ? ' data-tavlen-sdt-pr="' + esc(r.sdtPr) + '"' : '') + '>';
      }
      if (fgroup !== null && field === null && pass(FIELD_CODE, r.fldCode)) {
        out += '<span data-tavlen-field-code="' + esc(r.fldCode) + '"' + (pass(FIELD_FORM, r.fldForm) ? ' data-tavlen-field-form="' + esc(r.fldForm) + '"' : '') + '>';
        field = fgroup;
      }
      const one = runHtml(r);
      out += pass(MARK_NAME, r.mark) && fgroup === null ? '<span data-tavlen-bookmark="' + esc(r.mark) + '">' + one + '</span>' : one;
    }
    if (field !== null) out += '</span>';
    if (control !== null) out += '</span>';
    // A browser draws no line for a break that ends a block, Word does: the break gets one
    // more, which the reader drops again as the block's own.
    if (out && runs[runs.length - 1] && runs[runs.length - 1].br) out += '<br>';
    // A paragraph that holds only its end's mark still needs its line.
    if (out && (runs || []).every((r) => r && r.paraMark)) out += '<br>';
    return out || '<br>';
  }

  function withSdt(block, html) {
    if (!block || !pass(SDT_ID, block.sdt)) return html;
    const attrs = ' data-tavlen-sdt="' + esc(block.sdt) + '"' + (pass(SDT_PR, block.sdtPr) ? ' data-tavlen-sdt-pr="' + esc(block.sdtPr) + '"' : '');
    return html.replace(/^(\s*<[A-Za-z0-9]+)/, '$1' + attrs);
  }

  // ---- writing the flow: blocks ---------------------------------------------------------------

  function numberingAttrs(b, cls) {
    const level = /^s-h([1-6])$/.exec(cls);
    if (b.numberOff === true) return level ? ' data-tavlen-nonumber="1"' : '';
    let out = '';
    if (level && isInt(b.numberAt, 0, 100000)) out += ' data-tavlen-number-at="' + b.numberAt + '"';
    const stepped = !level && isInt(b.numberStep, 1, 6);
    if (isInt(b.numberList, 1, 11) && (level || stepped)) out += ' data-tavlen-number-list="' + b.numberList + '"';
    if (level && isInt(b.numberLevel, 1, 6) && b.numberLevel !== Number(level[1])) out += ' data-tavlen-number-level="' + b.numberLevel + '"';
    if (stepped) out += ' data-tavlen-number-step="' + b.numberStep + '"';
    return out;
  }

  // The language every run with text names, or '' when one names none or another: a run names
  // one only where it is not the document's.
  function sharedRunLang(runs) {
    let lang = '';
    for (const r of Array.isArray(runs) ? runs : []) {
      if (!r || !isText(r.text) || !r.text.trim()) continue;
      if (!pass(LANG_TAG, r.lang) || (lang && r.lang !== lang)) return '';
      lang = r.lang;
    }
    return lang;
  }

  // The language a list's numbers are spelt in: its items' own, else the document's.
  function listLang(b, docLang) {
    const own = sharedRunLang((b.items || []).flatMap((it) => (it && Array.isArray(it.runs) ? it.runs : [])));
    return own || (isText(docLang) ? docLang : '');
  }

  // The font every run with text names, or '' when one names none or another.
  // A line of spaces alone (a blank line of a listing) is as tall as its spaces' font: then they count.
  function shown(r, blank) { return r && isText(r.text) && (blank ? r.text.length > 0 : !!r.text.trim()); }
  function blankLine(runs) { return !(Array.isArray(runs) ? runs : []).some((r) => shown(r, false)); }

  function sharedRunFont(runs) {
    let font = '';
    const blank = blankLine(runs);
    for (const r of Array.isArray(runs) ? runs : []) {
      if (!shown(r, blank)) continue;
      const f = fontName(r.font);
      if (!f || (font && f !== font)) return '';
      font = f;
    }
    return font;
  }

  // The size every run with text names, or null when one names none or another (raised and
  // lowered runs apart).
  function sharedRunSize(runs) {
    let size = null;
    const blank = blankLine(runs);
    for (const r of Array.isArray(runs) ? runs : []) {
      if (!shown(r, blank) || r.sup || r.sub) continue;
      if (!isNum(r.sizePt) || r.sizePt < 4 || r.sizePt > 96 || (size !== null && r.sizePt !== size)) return null;
      size = r.sizePt;
    }
    return size === null ? null : tenth(size);
  }

  function paragraphStyleGroup(b, cls) {
    const css = [];
    if (isText(b.align) && b.align) css.push('text-align:' + (b.rtl === true && b.align === 'right' ? 'left' : b.align));
    // The model's em is the Word file's 240 twips, whatever the paragraph's own size: drawn in
    // points, an indented 11 pt (or 26 pt) paragraph stands where Word puts it.
    if (isNum(b.indentEm) && b.indentEm !== 0) css.push('margin-left:' + tenth(b.indentEm * 12) + 'pt');
    if (isNum(b.indentRightTwips) && b.indentRightTwips !== 0) css.push('margin-right:' + clamp(b.indentRightTwips / 20, -200, 200) + 'pt');
    if (isNum(b.spaceBeforePt)) css.push('margin-top:' + clamp(tenth(b.spaceBeforePt), 0, 200) + 'pt');
    if (isNum(b.spaceAfterPt)) css.push('margin-bottom:' + clamp(tenth(b.spaceAfterPt), 0, 200) + 'pt');
    const lh = lineHeightCss(b.lineHeight);
    if (lh) css.push('line-height:' + lh);
    if (/^[0-9A-Fa-f]{6}$/.test(b.shade || '')) {
      const c = '#' + b.shade.toUpperCase();
      css.push('background-color:' + c);
      // Paragraphs of one shading are one band, the space between them shaded too: a copy of
      // the box moved down by that space fills it, and the layout stays as it is.
      const gap = call && call.bands ? call.bands.get(b) : 0;
      if (gap > 0) css.push('box-shadow:0 ' + gap + 'pt 0 0 ' + c);
    }
    // A paragraph set wholly in one font of its own, with the line of that font (the import gives
    // it one), takes that font itself: its lines are then that font's, as Word draws them, not
    // grown by the style font's line box beside the text's.
    const own = /pt$/.test(lh) ? sharedRunFont(b.runs) : '';
    if (own) css.push('font-family:' + fontCss(own, 'var(--body-font)'));
    const size = /pt$/.test(lh) ? sharedRunSize(b.runs) : null;
    if (size !== null) css.push('font-size:' + size + 'pt');
    if (heldLine(lh, b.runs)) css.push(HELD_LINE);
    if (isNum(b.firstLinePt)) {
      const f = clamp(tenth(b.firstLinePt), -200, 200);
      const noIndent = !(isNum(b.indentEm) && b.indentEm !== 0);
      if (f !== 0) {
        css.push('text-indent:' + f + 'pt');
        if (f < 0 && noIndent) css.push('padding-left:' + -f + 'pt');
      } else {
        css.push('text-indent:0pt');
        if (noIndent) css.push('padding-left:0pt');
      }
    }
    let attrs = css.length ? ' style="' + esc(css.join(';')) + '"' : '';
    if (b.rtl === true) attrs += ' dir="rtl"';
    if (pass(KEPT_OK, b.kept)) attrs += ' data-tavlen-kept="' + esc(b.kept) + '"';
    if (['before', 'after', 'both'].includes(b.spaceAuto)) attrs += ' data-tavlen-space-auto="' + b.spaceAuto + '"';
    attrs += numberingAttrs(b, cls);
    // A heading in a language of its own spells its number in it.
    const lang = /^s-h[1-6]$/.test(cls) ? sharedRunLang(b.runs) : '';
    if (lang) attrs += ' lang="' + esc(lang) + '"';
    const marks = Array.isArray(b.tocMarks) ? b.tocMarks.filter((n) => isText(n) && TOC_MARK.test(n)).slice(0, 4) : [];
    if (marks.length) attrs += ' data-tavlen-toc-marks="' + esc(marks.join(' ')) + '"';
    if (isInt(b.outline, 0, 8) && outlineFits(b.style, b.outline)) attrs += ' data-tavlen-outline="' + b.outline + '"';
    return attrs;
  }

  // A paragraph's own outline level stays beside its style: on body text, or on a heading it
  // made (Word's Normal with level 1 shows as Heading 2); a heading given another level by the
  // person is that heading.
  function outlineFits(style, level) {
    const m = /^Heading([1-6])$/.exec(style || '');
    return !m || Number(m[1]) === Math.min(level + 1, 6);
  }

  function paragraphHtml(b) {
    const row = styleByName(b.style);
    const id = isText(b.id) && b.id ? ' data-block-id="' + esc(idFor(b.id)) + '"' : '';
    if (['figure', 'table', 'equation'].includes(b.captionKind)) {
      // The file's own label ("Abbildung") where it has one, else the kind's word.
      const own = /(?:^|;)captionLabel=([^;]*)/.exec(isText(b.kept) ? b.kept : '');
      const mine = own && CAPTION_LABEL.test(own[1]) ? own[1] : '';
      const label = mine || { figure: 'Figure', table: 'Table', equation: 'Equation' }[b.captionKind];
      return '<p class="s-caption" data-caption-kind="' + b.captionKind + '"' + (mine ? ' data-tavlen-caption-label="' + esc(mine) + '"' : '') + id
        + paragraphStyleGroup(b, 's-caption') + '>'
        + '<span data-field="caption-label" contenteditable="false">' + label + '</span>' + (b.runs || []).map(runHtml).join('') + '</p>';
    }
    let attrs = ' class="' + row.cls + '"' + id;
    if (b.keepNext === true) attrs += ' data-keep-with-next="1"';
    if (b.keepTogether === true) attrs += ' data-keep-together="1"';
    if (b.noLineNumbers === true) attrs += ' data-tavlen-no-line-number="1"';
    if (b.noWidowControl === true) attrs += ' data-tavlen-no-widow-control="1"';
    attrs += tabsAttr(b.tabs) + spacesAttr(b.runs);
    attrs += paragraphStyleGroup(b, row.cls);
    return '<' + row.tag + attrs + '>' + runsHtml(b.runs) + '</' + row.tag + '>';
  }

  const EMPTY_BODY = '<p class="s-body"><br></p>';

  function innerBlocks(blocks, skip) {
    const html = (blocks || []).filter((b) => b && !skip.includes(b.kind)).map(blockHtml).filter(Boolean).join('');
    return html || EMPTY_BODY;
  }

  function blockHtml(b) {
    if (!b || typeof b !== 'object') return '';
    switch (b.kind) {
      case 'pagebreak': {
        if (isText(b.section) && b.section) {
          const brk = call && call.sections.get(b.section);
          return '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="' + esc(b.section) + '"'
            + (brk === 'oddPage' || brk === 'evenPage' ? ' data-break="' + brk + '"' : '') + ' contenteditable="false"></div>';
        }
        return '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
      }
      case 'sectionmark':
        return isText(b.section) && b.section ? '<div class="s-sectionmark" data-section="' + esc(b.section) + '" data-tavlen-continuous="1" contenteditable="false"></div>' : '';
      case 'rule': return ruleHtml(b);
      case 'bibliography': return '<section data-cite-bibliography="" contenteditable="false"' + bibliographyAttrs(b) + '></section>';
      case 'contents':
        return '<nav class="s-contents" contenteditable="false"' + (isInt(b.levels, 1, 9) ? ' data-levels="' + b.levels + '"' : '')
          + (b.unpopulated === true ? ' data-unpopulated="1"' : '') + contentsAttrs(b) + '><ol></ol></nav>';
      case 'columns': return columnsHtml(b);
      case 'textbox': {
        const w = isNum(b.widthPx) && b.widthPx > 0 && b.widthPx < 20000 ? Math.round(b.widthPx) : 288;
        const look = boxLook(b, b.heightPx);
        return '<div class="s-textbox"' + look.attrs + placement('width:' + w + 'px' + look.style, b.wrap, w) + '>' + innerBlocks(b.blocks, ['textbox', 'columns']) + '</div>';
      }
      case 'shape': {
        const id = b.shape && b.shape.id;
        const svg = b.shape && b.shape.svg;
        if (!pass(SHAPE_ID, id) || !isText(svg) || !/^data:image\/svg\+xml;base64,[A-Za-z0-9+/]*={0,2}$/.test(svg)) return '';
        const side = (v) => (isNum(v) && v > 0 && v < 20000 ? num(Math.round(v * 100) / 100) : '96');
        const base = 'width:' + side(b.widthPx) + 'px;height:' + side(b.heightPx) + 'px';
        return '<div class="s-shape" contenteditable="false" data-keep-together="1" data-tavlen-shape="' + esc(id) + '"' + placement(base, b.wrap, b.widthPx)
          + '><img alt="" draggable="false" style="display:block;width:100%;height:100%" src="' + esc(svg) + '"></div>';
      }
      case 'equation':
        return '<div class="s-equation" data-keep-together="1" contenteditable="false" data-tex="' + esc(b.tex || '') + '"' + keptOmml(b.omml) + '>' + mathHtml(b.tex || '', true) + '</div>';
      case 'image': return imageHtml(b);
      case 'list': return listHtml(b);
      case 'table': return tableHtml(b);
      case 'chart': return chartHtml(b);
      default: return paragraphHtml(b);
    }
  }

  function columnsHtml(b) {
    const blocks = (b.blocks || []).filter((x) => x && x.kind !== 'columns');
    const rule = b.rule === true ? ' data-rule="1"' : '';
    const gap = isNum(b.gapMm) && b.gapMm > 0 && b.gapMm !== 6 ? b.gapMm : null;
    if (b.sidebar === 'left' || b.sidebar === 'right') {
      const k = clamp(Math.round(Number(b.sideBlocks)) || 0, 0, blocks.length);
      const side = b.sidebar === 'left' ? blocks.slice(0, k) : blocks.slice(blocks.length - k);
      const main = b.sidebar === 'left' ? blocks.slice(k) : blocks.slice(0, blocks.length - k);
      const draw = (list) => list.map(blockHtml).join('') || EMPTY_BODY;
      return '<div class="s-columns" data-sidebar="' + b.sidebar + '"' + rule + (gap !== null ? ' style="--side-gap:' + gap + 'mm"' : '') + '>'
        + '<div class="s-side">' + draw(side) + '</div>' + draw(main) + '</div>';
    }
    const count = isNum(Number(b.count)) && b.count !== undefined ? clamp(Math.round(Number(b.count)), 2, 4) : 2;
    // The first block begins the first column whatever it says.
    const inner = (x, k) => {
      const html = withSource(x, blockHtml(x));
      return k > 0 && x.columnBreak === true ? html.replace(/^(\s*<[A-Za-z0-9]+)/, '$1 ' + COLUMN_BREAK + '="1"') : html;
    };
    return '<div class="s-columns" data-columns="' + count + '"' + rule + (gap !== null ? ' style="column-gap:' + gap + 'mm"' : '') + '>'
      + (blocks.map(inner).join('') || EMPTY_BODY) + '</div>';
  }

  function chartHtml(b) {
    const C = root.TavlenCharts;
    if (!C || !b.chart || typeof C.normalise !== 'function') return '';
    let spec;
    try { spec = C.normalise(b.chart); } catch (e) { return ''; } // a chart the module cannot read is left out
    const side = (v) => (isNum(v) && Math.round(v) >= 24 && Math.round(v) <= 4000 ? Math.round(v) : null);
    const w = side(b.widthPx), h = side(b.heightPx);
    const sized = w !== null && h !== null && !(w === 560 && h === 300);
    let attrs = ' class="s-chart" data-keep-together="1" contenteditable="false"';
    if (b.chartPart && pass(SHAPE_ID, b.chartPart.id)) attrs += ' data-tavlen-chart="' + esc(b.chartPart.id) + '"';
    if (sized) attrs += ' data-tavlen-size="' + w + ',' + h + '"';
    if (b.wrap) attrs += placement(sized ? 'width:' + w + 'px' : 'width:560px', b.wrap, sized ? w : 560);
    else if (sized) attrs += ' style="width:' + w + 'px"';
    attrs += ' data-chart="' + esc(JSON.stringify(spec)) + '"';
    let svg = '';
    try { svg = typeof C.toSvg === 'function' ? C.toSvg(spec, sized ? { width: w, height: h } : undefined) || '' : ''; } catch (e) { svg = ''; } // drawn later by the editor
    return '<div' + attrs + '>' + svg + '</div>';
  }

  // Continuous sections: the room a section that continues on a page takes from its margins.
  function regionMargins(model) {
    const sections = new Map((model.sections || []).filter((s) => s && isText(s.id)).map((s) => [s.id, s]));
    const four = (m) => Array.isArray(m) && m.length === 4 && m.every(isNum);
    const docMargins = model.page && four(model.page.margins) ? model.page.margins : null;
    let base = docMargins;
    let region = null;
    return (model.blocks || []).map((b) => {
      if (b && (b.kind === 'pagebreak' || b.kind === 'sectionmark') && sections.has(b.section)) {
        const s = sections.get(b.section);
        const own = s.page && four(s.page.margins) ? s.page.margins : docMargins;
        if (b.kind === 'pagebreak') { base = own; region = null; } else if (!own || !base) region = null;
        else {
          const left = Math.round((own[3] - base[3]) * 100) / 100;
          const right = Math.round((own[1] - base[1]) * 100) / 100;
          region = Math.abs(left) < 0.15 && Math.abs(right) < 0.15 ? null : { id: b.section, left, right };
        }
        return null;
      }
      return region;
    });
  }

  function withRegion(region, html) {
    if (!region || !html) return html;
    const props = '--region-left:' + region.left + 'mm;--region-right:' + region.right + 'mm';
    const m = /^(\s*<[A-Za-z0-9]+)([^>]*)>/.exec(html);
    if (!m) return html;
    let attrs = m[2];
    const styleAt = /\sstyle="([^"]*)"/.exec(attrs);
    if (styleAt) attrs = attrs.replace(styleAt[0], ' style="' + props + ';' + styleAt[1] + '"');
    else attrs += ' style="' + props + '"';
    return m[1] + ' data-tavlen-region="' + esc(region.id) + '"' + attrs + '>' + html.slice(m[0].length);
  }

  // The first page's column and margins in pixels, which place a floating drawing across the column.
  function pageGeometry(page) {
    const p = page && typeof page === 'object' ? page : {};
    const m = Array.isArray(p.margins) && p.margins.length === 4 && p.margins.every(isNum) ? p.margins : null;
    if (!m || !isNum(p.widthMm) || p.widthMm <= 0) return null;
    const mm = (v) => v * 96 / 25.4;
    const colWidth = mm(p.widthMm - m[1] - m[3]);
    if (!(colWidth > 0)) return null;
    return { colWidth, marginLeft: mm(m[3]), marginRight: mm(m[1]), pageWidth: mm(p.widthMm) };
  }

  // Each shaded paragraph followed by one of the same shading, with the space between them in
  // points (the larger of the two, as their margins fold into one).
  function shadeBands(blocks) {
    const bands = new Map();
    const list = Array.isArray(blocks) ? blocks : [];
    const shade = (b) => b && b.kind === 'p' && /^[0-9A-Fa-f]{6}$/.test(b.shade || '') ? b.shade.toUpperCase() : '';
    const space = (v) => isNum(v) ? clamp(tenth(v), 0, 200) : 0;
    for (let i = 0; i + 1 < list.length; i++) {
      const a = list[i], b = list[i + 1];
      if (!shade(a) || shade(a) !== shade(b)) continue;
      const gap = Math.max(space(a.spaceAfterPt), space(b.spaceBeforePt));
      if (gap > 0) bands.set(a, gap);
    }
    return bands;
  }

  // Drawings one paragraph places above and below its text each stand at their own offset from
  // the paragraph's top, as Word places them, not one offset below the other: in the flow they
  // go in the order of their offsets, each its offset's distance below the paragraph's top.
  // Their heights must be known, but for the last. Answers the blocks in that order and the
  // gap above each drawing moved. Drawings the text runs beside are moved so only where each
  // stands wholly below the one before (a float would otherwise stand no higher than the one
  // before it and drop below it): the first keeps its place, the others clear it.
  const STACKED_KINDS = new Set(['textbox', 'shape', 'image']);
  function stackAnchors(blocks, geometry) {
    const W = root.TavlenWrap;
    const tops = new Map();
    const clears = new Map(); // a float moved -> the side of the one above it, which it clears
    if (!W || typeof W.stacked !== 'function') return { order: blocks, tops, clears };
    const key = (b) => (b.sourceFrom || 0) + '-' + b.sourceTo;
    const of = (b) => (b && STACKED_KINDS.has(b.kind) && b.wrap && isInt(b.sourceTo, 1, 999999999) ? W.stacked(b.wrap) : null);
    const order = [];
    for (let i = 0; i < blocks.length;) {
      let j = i;
      while (j < blocks.length && of(blocks[j]) && key(blocks[j]) === key(blocks[i])) j++;
      if (j - i < 2) { order.push(blocks[i]); i = Math.max(j, i + 1); continue; }
      const run = blocks.slice(i, j).map((b) => ({ b, s: W.stacked(b.wrap) })).sort((x, y) => x.s.offset - y.s.offset);
      const known = run.slice(0, -1).every((x) => isNum(x.b.heightPx) && x.b.heightPx > 0);
      const floats = run.some((x) => x.s.float);
      const apart = known && run.every((x, k) => k === 0 || x.s.offset >= run[k - 1].s.offset + run[k - 1].b.heightPx + run[k - 1].s.below);
      if (known && (!floats || apart)) {
        let end = 0;
        run.forEach((x, k) => {
          if (!(x.s.float && k === 0)) tops.set(x.b.wrap, x.s.offset - end);
          const above = k > 0 ? run[k - 1] : null;
          if (x.s.float && above && above.s.float && typeof W.floatSide === 'function') {
            clears.set(x.b.wrap, W.floatSide(above.b.wrap, Object.assign({ width: above.b.widthPx }, geometry || {})));
          }
          end = Math.max(end, x.s.offset + (x.b.heightPx || 0) + x.s.below);
          order.push(x.b);
        });
      } else {
        order.push(...blocks.slice(i, j));
      }
      i = j;
    }
    return { order, tops, clears };
  }

  function toFlow(model) {
    model = model && typeof model === 'object' ? model : {};
    fontClasses = classesOf(model);
    call = {
      notes: new Map((model.notes || []).filter((n) => n && isText(n.id)).map((n) => [n.id, n.kind === 'foot' ? 'foot' : 'end'])),
      ids: new Map(),
      changes: new Map((model.changes || []).filter((c) => c && isText(c.id)).map((c) => [c.id, c])),
      tableStyles: new Set((tableStylesOf({ tableStyles: model.tableStyles }).tableStyles || []).map((p) => p[0])),
      sections: new Map((model.sections || []).filter((s) => s && isText(s.id)).map((s) => [s.id, s.break])),
      geometry: pageGeometry(model.page),
      bands: shadeBands(model.blocks),
      lang: model.lang,
    };
    try {
      const regions = regionMargins(model);
      const parts = [];
      const blocks = model.blocks || [];
      const at = new Map(blocks.map((b, i) => [b, i]));
      const stack = stackAnchors(blocks, call.geometry);
      call.stackTops = stack.tops;
      call.stackClears = stack.clears;
      for (const b of stack.order) {
        const html = withRegion(regions[at.get(b)], withSource(b, withSdt(b, blockHtml(b))));
        if (html) parts.push(html);
      }
      for (const kind of ['foot', 'end']) {
        const notes = (model.notes || []).filter((n) => n && isText(n.id) && (n.kind === 'foot' ? 'foot' : 'end') === kind);
        if (!notes.length) continue;
        parts.push('<ol class="s-footnotes"' + (kind === 'foot' ? ' data-note-kind="foot"' : '') + '>'
          + notes.map((n) => '<li data-note-id="' + esc(n.id) + '">' + runsHtml(n.runs) + '</li>').join('') + '</ol>');
      }
      return parts.join('\n');
    } finally {
      call = null;
    }
  }

  // ---- reading the flow: the document ---------------------------------------------------------

  function fromFlow(flow, manifest, options) {
    options = options || {};
    manifest = manifest && typeof manifest === 'object' ? manifest : {};
    drawings = options.drawings instanceof Map ? options.drawings : null;
    struckDeletions = options.struckDeletions === true;
    try {
      const blocks = flow ? collect(flow, null, isText(options.sourceKey) ? options.sourceKey : '') : [];
      const notes = [];
      if (flow) {
        for (const ol of Array.from(flow.querySelectorAll('ol.s-footnotes'))) {
          if (ol.closest('[data-tavlen-generated]')) continue;
          const kind = ol.getAttribute('data-note-kind') === 'foot' ? 'foot' : 'end';
          for (const li of Array.from(ol.children)) if (li.hasAttribute('data-note-id')) notes.push({ id: li.getAttribute('data-note-id'), kind, runs: dropTrailingBreak(runsOf(li)) });
        }
      }
      const sections = [];
      const ms = manifest.sections && typeof manifest.sections === 'object' ? manifest.sections : {};
      // In the order the flow begins them: the manifest read back from the package has its
      // keys sorted, which puts "ws10" before "ws2".
      const begun = new Map();
      for (const b of blocks) if (isText(b.section) && !begun.has(b.section)) begun.set(b.section, begun.size);
      const at = (id) => (begun.has(id) ? begun.get(id) : begun.size);
      const ids = Object.keys(ms).map((id, i) => [id, i]).sort((x, y) => at(x[0]) - at(y[0]) || x[1] - y[1]).map((x) => x[0]);
      for (const id of ids) {
        const e = ms[id] || {};
        const s = { id, break: ['oddPage', 'evenPage', 'continuous'].includes(e.break) ? e.break : 'nextPage' };
        const n = e.numbering || {};
        if (isNum(n.restart)) s.restart = n.restart;
        s.format = isText(n.format) ? n.format : '';
        const f = e.furniture || {};
        s.differentFirstPage = f.differentFirstPage === true;
        s.hidden = f.hidden === true;
        if (e.page) s.page = modelPage(e.page);
        if (e.lineNumbers && typeof e.lineNumbers === 'object') s.lineNumbers = cleanLineNumbers(e.lineNumbers);
        if (e.noLineNumbers === true) s.noLineNumbers = true;
        if (e.direction && typeof e.direction === 'object') s.direction = cleanDirection(e.direction, true);
        sections.push(s);
      }
      const f = manifest.furniture || {};
      const doc = {
        title: isText(manifest.title) && manifest.title ? manifest.title : 'Untitled document',
        author: manifest.author && isText(manifest.author.name) ? manifest.author.name : '',
        created: isText(manifest.created) ? manifest.created : '',
        page: modelPage(manifest.page || {}),
        header: isText(f.header) ? f.header : '',
        footer: isText(f.footer) ? f.footer : '',
        pageNumbers: f.pageNumbers !== false,
        numberFrom: isInt(f.numberFrom, 0, 1e9) ? f.numberFrom : 0,
        differentFirstPage: f.differentFirstPage === true,
        differentOddEven: f.differentOddEven === true,
        blocks,
        notes,
        sections,
      };
      if (f.numberFormat === 'lowerRoman' || f.numberFormat === 'upperRoman') doc.numberFormat = f.numberFormat;
      Object.assign(doc, protectionOf(manifest), wordSettingsOf(manifest), tableStylesOf(manifest), paragraphStylesOf(manifest), widowDefaultOf(manifest), fontClassesOf(manifest));
      return doc;
    } finally {
      drawings = null;
      struckDeletions = false;
    }
  }

  // ---- manifest-side records ------------------------------------------------------------------

  const LANGUAGES = ['en', 'en-GB', 'en-US', 'fr', 'de', 'es', 'pt', 'it', 'nl'];
  const NAMED_PAPER = { A4: [210, 297], A5: [148, 210], Letter: [215.9, 279.4], Legal: [215.9, 355.6] };
  const MARGIN_DEFAULT = [25, 25, 25, 25];

  function protectionOf(o) {
    const p = o && o.protection;
    if (!p || !['readOnly', 'comments', 'trackedChanges', 'forms'].includes(p.edit)) return {};
    const out = { edit: p.edit, enforced: p.enforced === true };
    const kept = (Array.isArray(p.kept) ? p.kept : []).filter((kv) => Array.isArray(kv) && /^w:[A-Za-z]{2,40}$/.test(kv[0] || '') && /^[A-Za-z0-9+/=_.-]{0,600}$/.test(isText(kv[1]) ? kv[1] : '-')).slice(0, 20);
    if (kept.length) out.kept = kept.map((kv) => [kv[0], kv[1]]);
    return { protection: out };
  }

  const PREFIXED = /^[A-Za-z][A-Za-z0-9_.-]*:[A-Za-z][A-Za-z0-9_.-]*$/;

  function settingsOf(o) {
    const s = o && o.settings;
    if (!s || !Array.isArray(s.attrs) || !Array.isArray(s.items)) return {};
    const attrs = s.attrs.filter((kv) => Array.isArray(kv) && isText(kv[0]) && isText(kv[1]) && kv[1].length <= 600
      && (kv[0] === 'xmlns' || /^xmlns:[A-Za-z][A-Za-z0-9_.-]*$/.test(kv[0]) || PREFIXED.test(kv[0]))).slice(0, 40);
    const items = s.items.filter((kv) => Array.isArray(kv) && isText(kv[0]) && PREFIXED.test(kv[0]) && isText(kv[1]) && kv[1].length <= 65536).slice(0, 300);
    if (!attrs.length || !items.length || items.reduce((n, kv) => n + kv[1].length, 0) > 262144) return {};
    return { settings: { attrs: attrs.map((kv) => [kv[0], kv[1]]), items: items.map((kv) => [kv[0], kv[1]]) } };
  }

  const WORD_MAIN = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const TRACK_ITEM = 'w:trackRevisions';

  // The settings a Word save writes: those kept from the file, with w:trackRevisions added
  // while the document tracks, so a reviewer opens it in Word tracking. Tracking turned off
  // takes the file's own switch out, or the file would open tracking again; a document that
  // never said (made before the switch was read from Word files) keeps the file's settings.
  function wordSettingsOf(manifest) {
    const kept = settingsOf(manifest);
    const s = kept.settings;
    if (manifest && manifest.trackChanges === false && tracksRevisions(s)) {
      const items = s.items.filter((kv) => kv[0] !== TRACK_ITEM);
      return items.length ? { settings: { attrs: s.attrs, items } } : {};
    }
    if (!(manifest && manifest.trackChanges)) return kept;
    if (!s) return { settings: { attrs: [['xmlns:w', WORD_MAIN]], items: [[TRACK_ITEM, '<w:trackRevisions/>']] } };
    if (tracksRevisions(s)) return kept;
    // A switch the file set to false is said again as on, where it stood.
    const items = s.items.filter((kv) => kv[0] !== TRACK_ITEM);
    const at = s.items.findIndex((kv) => kv[0] === TRACK_ITEM);
    items.splice(at < 0 ? items.length : at, 0, [TRACK_ITEM, '<w:trackRevisions/>']);
    return { settings: { attrs: s.attrs, items } };
  }

  // Whether a Word file's settings switch tracking on: w:trackRevisions with no value or a true one.
  function tracksRevisions(settings) {
    const item = settings && Array.isArray(settings.items) ? settings.items.find((kv) => kv[0] === TRACK_ITEM) : null;
    if (!item) return false;
    const val = /^<w:trackRevisions\b[^>]*\sw:val\s*=\s*["']([^"']*)["']/.exec(item[1]);
    return !val || !['false', '0', 'off'].includes(val[1].trim().toLowerCase());
  }

  function tableStylesOf(o) {
    const list = o && o.tableStyles;
    if (!Array.isArray(list)) return {};
    const kept = list.filter((kv) => Array.isArray(kv) && isText(kv[0]) && TABLE_STYLE_ID.test(kv[0]) && isText(kv[1]) && kv[1].length <= 32768 && kv[1].startsWith('<w:style ')).slice(0, 100);
    if (!kept.length || kept.reduce((n, kv) => n + kv[1].length, 0) > 262144) return {};
    return { tableStyles: kept.map((kv) => [kv[0], kv[1]]) };
  }

  // The Word file's own paragraph defaults and paragraph styles, kept in the manifest so
  // that the save gives them back as the file had them (the writer checks them again).
  function paragraphStylesOf(o) {
    const out = {};
    const d = o && o.paragraphDefaults;
    if (isText(d) && d.length <= 32768 && d.startsWith('<w:pPrDefault')) out.paragraphDefaults = d;
    const list = o && o.paragraphStyles;
    if (Array.isArray(list)) {
      const kept = list.filter((kv) => Array.isArray(kv) && isText(kv[0]) && TABLE_STYLE_ID.test(kv[0]) && isText(kv[1]) && kv[1].length <= 32768 && kv[1].startsWith('<w:style ')).slice(0, 100);
      if (kept.length && kept.reduce((n, kv) => n + kv[1].length, 0) <= 262144) out.paragraphStyles = kept.map((kv) => [kv[0], kv[1]]);
    }
    return out;
  }

  // The Word file's font classes and the faces Word sets in their place (w:altName), kept in
  // the manifest: the save divides a line height by the line of the face it was read with.
  function fontClassesOf(o) {
    const out = [];
    for (const c of Array.isArray(o && o.fontClasses) ? o.fontClasses.slice(0, 512) : []) {
      if (!c || !isText(c.name) || !c.name || c.name.length > 128) continue;
      const kind = ['monospace', 'sans-serif', 'serif'].includes(c.kind) ? c.kind : '';
      const alt = isText(c.alt) && c.alt.length <= 128 ? c.alt : '';
      // What the table said of the face, in Word's own forms, for the save to say again.
      const said = {};
      if (isText(c.charset) && /^[0-9A-Fa-f]{2}$/.test(c.charset)) said.charset = c.charset;
      if (['roman', 'swiss', 'modern', 'script', 'decorative', 'auto'].includes(c.family)) said.family = c.family;
      if (['fixed', 'variable', 'default'].includes(c.pitch)) said.pitch = c.pitch;
      if (isText(c.panose) && /^[0-9A-Fa-f]{20}$/.test(c.panose)) said.panose = c.panose;
      if (!kind && !alt && !Object.keys(said).length) continue;
      out.push(Object.assign(alt ? { name: c.name, kind, alt } : { name: c.name, kind }, said));
    }
    return out.length ? { fontClasses: out } : {};
  }

  function widowDefaultOf(o) {
    return o && ['on', 'off', 'unset'].includes(o.widowDefault) ? { widowDefault: o.widowDefault } : {};
  }

  function cleanLineNumbers(n) {
    const out = { countBy: isInt(n.countBy, 1, 31680) ? n.countBy : 1 };
    if (isInt(n.start, 0, 31680)) out.start = n.start;
    if (isInt(n.distance, 0, 31680)) out.distance = n.distance;
    if (['newPage', 'newSection', 'continuous'].includes(n.restart)) out.restart = n.restart;
    return out;
  }

  function lineNumbersOf(o) {
    const n = o && o.lineNumbers;
    return n && typeof n === 'object' && !Array.isArray(n) ? { lineNumbers: cleanLineNumbers(n) } : {};
  }

  function cleanDirection(d, keepEmpty) {
    const out = {};
    if (d.bidi === true) out.bidi = true;
    if (['lrTb', 'tbRl', 'btLr', 'lrTbV', 'tbRlV', 'tbLrV'].includes(d.textDirection)) out.textDirection = d.textDirection;
    if (pass(KEPT_OK, d.kept)) out.kept = d.kept;
    return Object.keys(out).length || keepEmpty ? out : null;
  }

  function sectionDirectionOf(o) {
    const d = o && o.sectionDirection;
    const c = d && typeof d === 'object' ? cleanDirection(d, false) : null;
    return c ? { sectionDirection: c } : {};
  }

  function headingNumbersOf(o) {
    const six = (l) => Array.isArray(l) && l.length === 6 && l.every((x) => x && typeof x === 'object');
    if (!o || !six(o.headingNumbers)) return {};
    const out = { headingNumbers: o.headingNumbers };
    const lists = (Array.isArray(o.headingLists) ? o.headingLists : []).filter(six).slice(0, 11);
    if (lists.length) out.headingLists = lists;
    return out;
  }

  function nearestLanguage(tag) {
    if (!pass(LANG_TAG, tag)) return '';
    const exact = LANGUAGES.find((l) => l.toLowerCase() === tag.toLowerCase());
    if (exact) return exact;
    const first = tag.split('-')[0].toLowerCase();
    return LANGUAGES.includes(first) ? first : '';
  }

  function wordLanguage(manifest) {
    const m = manifest || {};
    const lang = isText(m.lang) && m.lang ? m.lang : 'en';
    if (pass(LANG_TAG, m.wordLang) && nearestLanguage(m.wordLang) === lang) return m.wordLang;
    return pass(LANG_TAG, m.lang) ? m.lang : '';
  }

  function paperOf(page) {
    const P = root.Paginate;
    if (P && typeof P.paperMm === 'function') return P.paperMm(page).mm;
    const named = NAMED_PAPER[page && page.size];
    if (named) return named.slice();
    const ok = (v) => isNum(v) && v >= 50 && v <= 2000;
    if (page && page.size === 'Custom' && ok(page.widthMm) && ok(page.heightMm)) return [Math.min(page.widthMm, page.heightMm), Math.max(page.widthMm, page.heightMm)];
    return NAMED_PAPER.A4.slice();
  }

  function modelPage(page) {
    page = page || {};
    const [w, h] = paperOf(page);
    const landscape = page.orientation === 'landscape';
    const margins = Array.isArray(page.margins) && page.margins.length === 4 && page.margins.every(isNum) ? page.margins.slice() : MARGIN_DEFAULT.slice();
    return { widthMm: landscape ? h : w, heightMm: landscape ? w : h, margins, landscape };
  }

  function manifestPage(page) {
    page = page || {};
    const w = isNum(page.widthMm) ? page.widthMm : 210;
    const h = isNum(page.heightMm) ? page.heightMm : 297;
    const landscape = typeof page.landscape === 'boolean' ? page.landscape : w > h;
    const pw = landscape ? h : w, ph = landscape ? w : h;
    const key = tenth(pw) + 'x' + tenth(ph);
    const out = {};
    const named = Object.keys(NAMED_PAPER).find((n) => NAMED_PAPER[n][0] + 'x' + NAMED_PAPER[n][1] === key);
    if (named) out.size = named;
    else if (isNum(w) && isNum(h) && w >= 50 && w <= 2000 && h >= 50 && h <= 2000) {
      out.size = 'Custom';
      out.widthMm = Math.min(w, h);
      out.heightMm = Math.max(w, h);
    } else out.size = 'A4';
    out.orientation = landscape ? 'landscape' : 'portrait';
    out.margins = Array.isArray(page.margins) && page.margins.length === 4 && page.margins.every(isNum) ? page.margins.slice() : MARGIN_DEFAULT.slice();
    return out;
  }

  function sectionsOf(model) {
    const out = {};
    let any = false;
    for (const s of model.sections || []) {
      if (!s || !isText(s.id) || !s.id) continue;
      const e = { break: ['oddPage', 'evenPage', 'continuous'].includes(s.break) ? s.break : 'nextPage' };
      const numbering = {};
      if (isNum(s.restart)) numbering.restart = Math.max(0, s.restart);
      if (['decimal', 'lowerRoman', 'upperRoman'].includes(s.format)) numbering.format = s.format;
      if (Object.keys(numbering).length) e.numbering = numbering;
      const furniture = {};
      if (s.differentFirstPage === true) furniture.differentFirstPage = true;
      if (s.hidden === true) furniture.hidden = true;
      if (Object.keys(furniture).length) e.furniture = furniture;
      if (s.page) e.page = manifestPage(s.page);
      if (s.lineNumbers && typeof s.lineNumbers === 'object') e.lineNumbers = cleanLineNumbers(s.lineNumbers);
      if (s.noLineNumbers === true) e.noLineNumbers = true;
      if (s.direction && typeof s.direction === 'object') e.direction = cleanDirection(s.direction, true);
      out[s.id] = e;
      any = true;
    }
    return any ? out : null;
  }

  function toManifest(model, now) {
    model = model || {};
    now = isText(now) ? now : '';
    const m = {
      format: 'morsund/tavlen',
      version: '1.2.0',
      title: isText(model.title) && model.title ? model.title : 'Untitled document',
      author: { name: isText(model.author) ? model.author : '' },
      created: isText(model.created) && model.created ? model.created : now,
      modified: now,
      tags: [],
      page: manifestPage(model.page || {}),
      fontEmbedding: { embedSelected: true },
    };
    const from = Math.round(Number(model.numberFrom));
    const furniture = {
      header: isText(model.header) ? model.header : '',
      footer: isText(model.footer) ? model.footer : '',
      pageNumbers: model.pageNumbers !== false,
      numberFrom: isFinite(from) && from > 0 ? from : 1,
    };
    if (model.numberFormat === 'lowerRoman' || model.numberFormat === 'upperRoman') furniture.numberFormat = model.numberFormat;
    Object.assign(furniture, { differentFirstPage: model.differentFirstPage === true, differentOddEven: model.differentOddEven === true, printBackgrounds: false, parts: {} });
    m.furniture = furniture;
    m.parts = [{ file: 'content/document.html', role: 'flow' }];
    const sections = sectionsOf(model);
    if (sections) m.sections = sections;
    Object.assign(m, headingNumbersOf(model), lineNumbersOf(model), sectionDirectionOf(model));
    const lang = nearestLanguage(model.lang);
    if (lang) { m.lang = lang; m.wordLang = model.lang; }
    Object.assign(m, protectionOf(model), settingsOf(model), tableStylesOf(model), paragraphStylesOf(model), widowDefaultOf(model), fontClassesOf(model));
    if (tracksRevisions(m.settings)) m.trackChanges = true;
    return m;
  }

  const WORD_PARA = (p) => isText(p) && /^[0-9A-Fa-f]{8}$/.test(p) && parseInt(p, 16) < 0x80000000;

  function reviewOf(model) {
    const t = (v) => (isText(v) ? v : '');
    const comments = [];
    for (const th of (model && model.comments) || []) {
      if (!th || !isText(th.id)) continue;
      const c = { id: th.id, author: t(th.author), at: t(th.at), text: t(th.text), resolved: th.resolved === true };
      if (WORD_PARA(th.para)) c.para = th.para;
      c.replies = (th.replies || []).filter((r) => r && isText(r.id)).map((r) => {
        const x = { id: r.id, author: t(r.author), at: t(r.at), text: t(r.text) };
        if (WORD_PARA(r.para)) x.para = r.para;
        return x;
      });
      comments.push(c);
    }
    const changes = {};
    for (const ch of (model && model.changes) || []) {
      if (!ch || !isText(ch.id)) continue;
      const c = { id: ch.id, kind: CHANGE_KINDS.includes(ch.kind) ? ch.kind : 'ins', author: t(ch.author), at: t(ch.at) };
      if (MOVE_NAME.test(t(ch.move)) && c.kind.startsWith('move')) c.move = ch.move;
      changes[ch.id] = c;
    }
    return { comments, changes };
  }

  // ---- headers and footers as furniture parts --------------------------------------------------

  const ROLES = ['header', 'footer', 'headerFirst', 'footerFirst', 'headerEven', 'footerEven'];

  function furnitureCss(model) {
    const look = bodyLook(model || {});
    const font = look.bodyFont || "'Noto Sans', 'Segoe UI', sans-serif";
    // Word's header and footer styles take the body's size (their lines its font's single line):
    // drawn smaller, a header of several lines ended above the margin where Word's pushed the
    // text down.
    return [
      '.furniture { font-family: ' + font + '; font-size: ' + (look.bodySize || '9pt') + '; color: #16181d }',
      '.furniture .line { display: flex; align-items: baseline; gap: 12px }',
      '.furniture .line > span { flex: 1 1 0; min-width: 0 }',
      // Text before a right tab, with nothing centred, runs on past the middle while the line holds it, as in Word.
      '.furniture .line > .left:first-child:nth-last-child(2), .furniture .line > .left:first-child:nth-last-child(2) + .right,'
        + ' .furniture .line > .left:has(+ .center:empty), .furniture .line > .center:empty + .right { flex: 1 1 auto }',
      '.furniture .line > .center:empty { flex: 0 0 0 }',
      '.furniture .line > .center { text-align: center }',
      '.furniture .line > .right { text-align: right }',
      '.furniture img { vertical-align: middle; max-height: 25mm }',
      // Word's cells: no room between them, none above and below the text, 5.4 pt at its sides.
      '.furniture table { border-collapse: collapse; border-spacing: 0 }',
      '.furniture td, .furniture th { padding: 0 5.4pt; vertical-align: top; text-align: left; font-weight: normal }',
      '.furniture .s-shape { position: relative; display: inline-block; vertical-align: middle }',
      '.furniture .s-shape img { max-height: none }',
      '.furniture .s-shape + .s-shape { margin-left: .25em }',
    ].join('\n');
  }

  function pagePx(model) {
    const p = (model && model.page) || {};
    const mm = (v) => v * 96 / 25.4;
    const m = Array.isArray(p.margins) && p.margins.length === 4 && p.margins.every(isNum) ? p.margins : MARGIN_DEFAULT;
    return { width: mm(p.widthMm > 0 ? p.widthMm : 210), height: mm(p.heightMm > 0 ? p.heightMm : 297), top: mm(m[0]), right: mm(m[1]), bottom: mm(m[2]), left: mm(m[3]) };
  }

  // A Word section's header and footer distances from the paper's edge (w:pgMar's w:header and
  // w:footer, kept with the section), in px; null for a document that gives none. `kept` is the
  // section's kept properties ("pgMar=header:720,footer:720,gutter:0;docGrid=...").
  function furnitureDistances(kept) {
    const hit = /(?:^|;)pgMar=([^;]*)/.exec(isText(kept) ? kept : '');
    if (!hit) return null;
    const out = {};
    for (const pair of hit[1].split(',')) {
      const [k, v] = pair.split(':');
      if ((k === 'header' || k === 'footer') && /^\d+$/.test(v || '') && Number(v) <= 31680) out[k] = Number(v) / 15;
    }
    return Object.keys(out).length ? out : null;
  }

  function shapePlace(b, model, footer) {
    const wrap = b.wrap;
    if (!wrap || !wrap.mode) return '';
    const pg = pagePx(model);
    const column = pg.width - pg.left - pg.right;
    // Where the page sets the header's and footer's boxes, which hold the shape.
    const dist = furnitureDistances(model && model.sectionDirection && model.sectionDirection.kept) || {};
    const headerTop = isNum(dist.header) ? dist.header : Math.max(8, pg.top / 2.4);
    const footerDist = isNum(dist.footer) ? dist.footer : Math.max(8, pg.bottom / 2.4);
    const w = isNum(b.widthPx) ? b.widthPx : 0, h = isNum(b.heightPx) ? b.heightPx : 0;
    const at = (pos, base, extent, size, near, far) => {
      if (!pos) return base;
      if (pos.align === 'center') return base + (extent - size) / 2;
      if (far.includes(pos.align)) return base + extent - size;
      if (near.includes(pos.align)) return base;
      return base + (isNum(pos.offset) ? pos.offset : 0);
    };
    const hp = wrap.h || wrap.horizontal || {};
    const vp = wrap.v || wrap.vertical || {};
    const across = { page: [-pg.left, pg.width], leftMargin: [-pg.left, pg.left], insideMargin: [-pg.left, pg.left], rightMargin: [column, pg.right], outsideMargin: [column, pg.right] }[hp.from] || [0, column];
    const x = at(hp, across[0], across[1], w, ['left', 'inside'], ['right', 'outside']);
    const down = { page: [0, pg.height], margin: [pg.top, pg.height - pg.top - pg.bottom], topMargin: [0, pg.top], bottomMargin: [pg.height - pg.bottom, pg.bottom] }[vp.from];
    let top;
    if (!down) top = num(Math.round(at(vp, 0, 0, h, ['top', 'inside'], ['bottom', 'outside']) * 100) / 100) + 'px';
    else {
      const y = at(vp, down[0], down[1], h, ['top', 'inside'], ['bottom', 'outside']);
      top = footer ? 'calc(100% + ' + num(Math.round((y - (pg.height - footerDist)) * 100) / 100) + 'px)' : num(Math.round((y - headerTop) * 100) / 100) + 'px';
    }
    return 'position:absolute;left:' + num(Math.round(x * 100) / 100) + 'px;top:' + top + ';' + (wrap.mode === 'front' ? 'z-index:1;' : '');
  }

  function furnitureShape(b, model, footer) {
    const id = b.shape && b.shape.id, svg = b.shape && b.shape.svg;
    if (!pass(SHAPE_ID, id) || !isText(svg) || !/^data:image\/svg\+xml;base64,[A-Za-z0-9+/]*={0,2}$/.test(svg)) return null;
    const side = (v) => (isNum(v) && v > 0 && v < 20000 ? num(Math.round(v * 100) / 100) : '96');
    const place = shapePlace(b, model, footer);
    const tag = place ? 'div' : 'span';
    let inner = '<img alt="" draggable="false" style="display:block;width:100%;height:100%" src="' + esc(svg) + '">';
    const pb = b.pageBox;
    if (pb && typeof pb === 'object') {
      const css = ['position:absolute', 'top:0', 'right:0', 'bottom:0', 'left:0', 'display:flex', 'line-height:1',
        'justify-content:' + (pb.align === 'center' ? 'center' : pb.align === 'right' ? 'flex-end' : 'flex-start'),
        'align-items:' + (pb.valign === 'middle' ? 'center' : pb.valign === 'bottom' ? 'flex-end' : 'flex-start')];
      if (isNum(pb.sizePt) && pb.sizePt > 0 && pb.sizePt < 1000) css.push('font-size:' + pb.sizePt + 'pt');
      if (/^[0-9A-Fa-f]{6}$/.test(pb.color || '')) css.push('color:#' + pb.color);
      if (pb.bold === true) css.push('font-weight:bold');
      inner += '<span class="shape-page" style="' + esc(css.join(';')) + '"><span data-field="page"></span></span>';
    }
    return { anchored: !!place, html: '<' + tag + ' class="s-shape" contenteditable="false" data-tavlen-shape="' + esc(id) + '" style="'
      + esc('width:' + side(b.widthPx) + 'px;height:' + side(b.heightPx) + 'px;' + place) + '">' + inner + '</' + tag + '>' };
  }

  function splitPieces(runs) {
    const pieces = [[]];
    for (const r of runs || []) {
      if (isText(r.text) && r.text.includes('\t') && !r.br && !r.field && !r.math) {
        const parts = r.text.split('\t');
        parts.forEach((part, i) => {
          if (i > 0) pieces.push([]);
          if (part) pieces[pieces.length - 1].push(Object.assign({}, r, { text: part }));
        });
      } else pieces[pieces.length - 1].push(r);
    }
    return pieces;
  }

  function furnitureLine(b, model, footer) {
    // A header's table stands as a table, its cells side by side as in Word.
    if (b.kind === 'table') return { html: tableHtml(b) };
    if (b.kind === 'shape') {
      const s = furnitureShape(b, model, footer);
      if (!s) return null;
      if (s.anchored) return { html: s.html, anchored: true };
      const cls = b.align === 'center' || b.align === 'right' ? b.align : 'left';
      return { html: '<div class="line"><span class="' + cls + '">' + s.html + '</span></div>', shape: true, img: s.html };
    }
    if (b.kind === 'image') {
      const cls = b.align === 'center' || b.align === 'right' ? b.align : 'left';
      const css = [];
      if (b.widthPx > 0) css.push('width:' + Math.round(b.widthPx) + 'px;');
      if (b.heightPx > 0) css.push('height:' + Math.round(b.heightPx) + 'px;');
      const pc = pictureCss(b.crop, b.turn);
      // A floating picture stands where its anchor puts it, as a floating shape does, and keeps its wrap.
      const W = root.TavlenWrap;
      const place = b.wrap && W && typeof W.attrsOf === 'function' ? shapePlace(b, model, footer) : '';
      let wrapAttrs = '';
      if (place) for (const [k, v] of Object.entries(W.attrsOf(b.wrap))) wrapAttrs += ' ' + k + '="' + esc(v) + '"';
      const style = css.join('') + pc + (place ? 'max-height:none;' + place : '');
      const img = '<img alt="' + esc(b.alt || '') + '"' + pictureAttrs(b) + wrapAttrs + srcAttrs(isText(b.mime) && b.mime ? b.mime : 'image/png', b.data || '', b.preview) + (style ? ' style="' + esc(style) + '"' : '') + '>';
      if (place) return { html: img, anchored: true };
      // On lines of a multiple, Word's line is that many times the picture: the rest stands above it.
      const times = lineHeightCss(b.lineHeight);
      const above = times && !times.endsWith('pt') && Number(times) > 1 && b.heightPx > 0 ? Math.round((Number(times) - 1) * b.heightPx * 100) / 100 : 0;
      return { html: '<div class="line"' + (above ? ' style="padding-top:' + num(above) + 'px"' : '') + '><span class="' + cls + '">' + img + '</span></div>', picture: true, img };
    }
    let pieces = splitPieces(b.runs);
    const stops = Array.isArray(b.tabs) && tabsOf(tabsAttr(b.tabs).replace(/^ data-tavlen-tabs="|"$/g, '')).length > 0;
    if (!stops) while (pieces.length > 1 && !pieces[0].length) pieces.shift();
    // A break that ends the paragraph starts a line of its own in Word; an empty paragraph is a line.
    const span = (cls, runs) => '<span class="' + cls + '">' + runs.map(runHtml).join('')
      + ((runs.length && runs[runs.length - 1].br) || !(b.runs || []).length ? '<br>' : '') + '</span>';
    let inner;
    if (pieces.length === 1) inner = span(b.align === 'center' || b.align === 'right' ? b.align : 'left', pieces[0]);
    else if (pieces.length === 2) inner = span('left', pieces[0]) + span('right', pieces[1]);
    else {
      const right = [];
      pieces.slice(2).forEach((p, i) => { if (i > 0 && stops) right.push({ text: '\t' }); right.push(...p); });
      inner = span('left', pieces[0]) + span('center', pieces[1]) + span('right', right);
    }
    let attrs = ' class="line"' + tabsAttr(b.tabs);
    if (pass(KEPT_OK, b.kept)) attrs += ' data-tavlen-kept="' + esc(b.kept) + '"';
    if (b.rtl === true) attrs += ' data-tavlen-para-rtl="1"';
    // Word adds one paragraph's space after to the next one's before: padding, which does not collapse.
    const css = [];
    if (isNum(b.spaceBeforePt) && b.spaceBeforePt > 0) css.push('padding-top:' + clamp(tenth(b.spaceBeforePt), 0, 200) + 'pt');
    if (isNum(b.spaceAfterPt) && b.spaceAfterPt > 0) css.push('padding-bottom:' + clamp(tenth(b.spaceAfterPt), 0, 200) + 'pt');
    const lh = lineHeightCss(b.lineHeight);
    if (lh) css.push('line-height:' + lh);
    if (css.length) attrs += ' style="' + esc(css.join(';')) + '"';
    return { html: '<div' + attrs + '>' + inner + '</div>' };
  }

  function partsFrom(model, furniture) {
    const D = root.TavlenDoc;
    const out = {};
    if (!D || typeof D.buildFurniture !== 'function') return out;
    const done = new Set();
    for (const f of furniture || []) {
      if (!f || !ROLES.includes(f.role) || done.has(f.role)) continue;
      done.add(f.role);
      const footer = f.role.startsWith('footer');
      const lines = [];
      // Pictures, and shapes in line, that stood one after another share a line, as in Word.
      let last = '';
      for (const b of f.blocks || []) {
        const line = furnitureLine(b, model, footer);
        if (!line) { last = ''; continue; }
        const kind = line.picture ? 'picture' : line.shape ? 'shape' : '';
        if (kind && kind === last && lines.length) {
          lines[lines.length - 1] = lines[lines.length - 1].replace(/<\/span><\/div>$/, line.img + '</span></div>');
          continue;
        }
        lines.push(line.html);
        last = kind;
      }
      if (!lines.length && f.role !== 'headerFirst' && f.role !== 'footerFirst') continue;
      const call0 = call;
      out[f.role] = D.buildFurniture({ title: f.role.startsWith('header') ? 'Header' : 'Footer', css: furnitureCss(model), body: '<div class="furniture">' + lines.join('') + '</div>' });
      call = call0;
    }
    return out;
  }

  function furnitureFromModel(model) {
    if (!model || !Array.isArray(model.furniture) || !model.furniture.some((f) => f && (f.blocks || []).length)) return {};
    return partsFrom(model, model.furniture);
  }

  function sectionFurnitureFromModel(model) {
    const D = root.TavlenDoc;
    const out = {};
    if (!model || !D) return out;
    for (const s of model.sections || []) {
      if (!s || !isText(s.id) || !Array.isArray(s.furniture) || !s.furniture.length) continue;
      const parts = partsFrom(model, s.furniture);
      for (const f of s.furniture) {
        if (f && ROLES.includes(f.role) && !parts[f.role]) parts[f.role] = D.buildFurniture({ title: f.role.startsWith('header') ? 'Header' : 'Footer', css: '', body: '' });
      }
      if (Object.keys(parts).length) out[s.id] = parts;
    }
    return out;
  }

  function furnitureToModel(parts, parse) {
    const D = root.TavlenDoc;
    const out = [];
    if (!D || typeof D.parseFurniture !== 'function' || !parts || typeof parse !== 'function') return out;
    for (const role of ROLES) {
      if (!isText(parts[role])) continue;
      const doc = parse(D.parseFurniture(parts[role]).body || '');
      const rootEl = doc.querySelector('.furniture') || doc.body;
      const blocks = [];
      const shapeBlock = (el) => {
        const b = { kind: 'shape', shape: { id: el.getAttribute('data-tavlen-shape') }, widthPx: parseFloat(el.style.width) || 0, heightPx: parseFloat(el.style.height) || 0 };
        const pc = el.parentElement && el.parentElement.classList;
        if (pc && (pc.contains('right') || pc.contains('center'))) b.align = pc.contains('right') ? 'right' : 'center';
        return b;
      };
      for (const el of Array.from(rootEl.querySelectorAll('.s-shape[data-tavlen-shape]'))) {
        if (el.closest('.line')) continue;
        blocks.push(shapeBlock(el));
        el.remove();
      }
      for (const img of Array.from(rootEl.querySelectorAll('img[data-wrap]'))) {
        if (img.closest('.line') || img.closest('.s-shape')) continue;
        const pic = imageBlock(img);
        if (parseFloat(img.style.width) > 0) pic.widthPx = parseFloat(img.style.width);
        if (parseFloat(img.style.height) > 0) pic.heightPx = parseFloat(img.style.height);
        if (pic.data) blocks.push(pic);
        img.remove();
      }
      // Lines and tables in the order they stand.
      const lines = Array.from(rootEl.querySelectorAll('.line, table')).filter((el) => !el.parentElement.closest('table'));
      for (const line of lines.length ? lines : [rootEl]) {
        if (line.tagName.toUpperCase() === 'TABLE') { blocks.push(tableBlock(line)); continue; }
        const shapes = Array.from(line.querySelectorAll('.s-shape[data-tavlen-shape]'));
        for (const el of shapes) { blocks.push(shapeBlock(el)); el.remove(); }
        const drawn = shapes.length > 0 || line.querySelector('img') !== null;
        const spans = {};
        for (const c of Array.from(line.children)) {
          if (c.tagName.toUpperCase() !== 'SPAN') continue;
          for (const cls of ['left', 'center', 'right']) if (c.classList.contains(cls)) spans[cls] = c;
        }
        // The break drawn after a paragraph's own last break is not the paragraph's.
        const read = (cls) => (spans[cls] ? dropTrailingBreak(runsOf(spans[cls])) : []);
        const tab = () => ({ text: '\t' });
        let runs, align = '';
        const named = ['left', 'center', 'right'].filter((c) => spans[c]);
        if (!named.length) runs = runsOf(line);
        else if (line.hasAttribute('data-tavlen-tabs')) {
          if (named.length === 1) { runs = read(named[0]); if (named[0] !== 'left') align = named[0]; }
          else if (named.length === 2) runs = read(named[0]).concat([tab()], read(named[1]));
          else runs = read('left').concat([tab()], read('center'), [tab()], read('right'));
        } else {
          const l = read('left'), c = read('center'), r = read('right');
          runs = l.slice();
          if (c.length || r.length) runs.push(tab());
          runs.push(...c);
          if (r.length) runs.push(tab(), ...r);
        }
        runs = runs.filter((r) => !r.picture);
        const visible = runs.some((r) => (isText(r.text) && /\S/.test(r.text)) || r.field);
        // An empty line is Word's empty paragraph, which takes its height in the part (a footer's
        // page number stands above it); a line that held only a drawing was the drawing's.
        if (visible || (!drawn && line !== rootEl)) {
          const p = { kind: 'p', style: 'Body', align, indentEm: 0, keepNext: false, keepTogether: false, runs: visible ? runs : [] };
          const st = line.style || {};
          const before = spacingOf(line, st.paddingTop), after = spacingOf(line, st.paddingBottom);
          if (before !== null && before > 0 && before <= 200) p.spaceBeforePt = before;
          if (after !== null && after > 0 && after <= 200) p.spaceAfterPt = after;
          const lh = lineHeightOf(line, st.lineHeight);
          if (lh) p.lineHeight = lh;
          const tabs = tabsOf(line.getAttribute('data-tavlen-tabs'));
          if (tabs.length) p.tabs = tabs;
          const kept = line.getAttribute('data-tavlen-kept');
          if (pass(KEPT_OK, kept)) p.kept = kept;
          if (line.hasAttribute('data-tavlen-para-rtl')) p.rtl = true;
          blocks.push(p);
        }
        for (const img of Array.from(line.querySelectorAll('img'))) {
          const pic = imageBlock(img);
          if (parseFloat(img.style.width) > 0) pic.widthPx = parseFloat(img.style.width);
          if (parseFloat(img.style.height) > 0) pic.heightPx = parseFloat(img.style.height);
          const pc = img.parentElement && img.parentElement.classList;
          pic.align = pc && pc.contains('right') ? 'right' : pc && pc.contains('center') ? 'center' : 'left';
          if (pic.data) blocks.push(pic);
        }
      }
      out.push({ role, blocks });
    }
    return out;
  }

  // ---- style looks and heading numbering as CSS -----------------------------------------------

  const LOOK_CLASS = { Body: 's-body', Title: 's-title', Subtitle: 's-subtitle', Quote: 's-quote', Code: 's-code', Caption: 's-caption',
    Heading1: 's-h1', Heading2: 's-h2', Heading3: 's-h3', Heading4: 's-h4', Heading5: 's-h5', Heading6: 's-h6' };
  const STYLE_KEPT = KEPT_OK;

  const fontName = (f) => (isText(f) ? f.replace(/[^\p{L}\p{N}_ .-]/gu, '').trim() : '');
  const sizeOk = (v, lo, hi) => (isNum(v) && v >= lo && v <= hi ? tenth(v) : null);
  const isHeadingLook = (name) => /^(Heading|Title|Subtitle)/.test(name);

  function bodyLook(model) {
    const out = {};
    const font = fontName(model.bodyFont);
    if (font) out.bodyFont = "'" + font + "', 'Noto Sans', sans-serif";
    if (isNum(model.bodySizePt) && model.bodySizePt >= 4 && model.bodySizePt <= 72) out.bodySize = Math.round(model.bodySizePt * 2) / 2 + 'pt';
    const body = (model.looks || []).find((l) => l && l.style === 'Body');
    const lh = body ? lineHeightCss(body.lineHeight) : '';
    if (lh && !lh.endsWith('pt')) out.bodyLeading = lh;
    return out;
  }

  function rule(selector, decls) { return decls.length ? selector + ' { ' + decls.join('; ') + '; }' : ''; }

  function lookDecls(l, heading, fontVar) {
    const d = [];
    const font = fontName(l.font);
    if (font) d.push('font-family: ' + fontCss(font, fontVar));
    return d;
  }

  // A look from the file draws its style as the file says and nothing more: what the editor's
  // own look of that class adds (a code box's shade, border and padding, a caption's or
  // subtitle's grey, a quote's italics, the smaller code and caption text) is taken back
  // where the file does not say it. A shade or rule the file gives comes with its paragraphs.
  function fileLookResets(name, l, size, colour) {
    const d = [];
    if (!colour) d.push('color: inherit');
    if (typeof l.italic !== 'boolean' && name !== 'Body') d.push('font-style: inherit');
    if (size === null && name !== 'Body') d.push('font-size: 1em');
    if (name === 'Code') {
      if (!fontName(l.font)) d.push('font-family: var(--body-font)');
      d.push('background: none', 'border: 0', 'border-radius: 0', 'padding: 0');
    }
    return d;
  }

  // A paragraph's border line: its colour, its width, and the space above and below it as the
  // paragraph's spacing and the border's distance from the text give them.
  function ruleHtml(b) {
    const css = [];
    if (/^[0-9A-Fa-f]{6}$/.test(b.borderColor || '')) css.push('border-top-color:#' + b.borderColor);
    if (isInt(b.ruleEighths, 2, 96)) css.push('border-top-width:' + b.ruleEighths / 8 + 'pt');
    if (isNum(b.spaceBeforePt)) css.push('margin-top:' + clamp(tenth(b.spaceBeforePt), 0, 200) + 'pt');
    if (isNum(b.spaceAfterPt)) css.push('margin-bottom:' + clamp(tenth(b.spaceAfterPt), 0, 200) + 'pt');
    return css.length ? '<hr style="' + esc(css.join(';')) + '">' : '<hr>';
  }

  function styleCss(model) {
    model = model || {};
    fontClasses = classesOf(model);
    const rules = [];
    for (const l of model.looks || []) {
      if (!l || !isText(l.style)) continue;
      const name = l.style;
      const size = sizeOk(l.sizePt, 4, 96);
      const before = sizeOk(l.beforePt, 0, 200), after = sizeOk(l.afterPt, 0, 200);
      const colour = /^[0-9A-Fa-f]{6}$/.test(l.color || '') ? l.color : '';
      const lh = lineHeightCss(l.lineHeight);
      if (name === 'Table') {
        const d = lookDecls(l, false, 'var(--body-font)');
        if (lh) d.push('line-height: ' + lh);
        d.push('padding: 0 5.4pt');
        if (size !== null) rules.push('.flow table { font-size: ' + size + 'pt; }');
        rules.push(rule('.flow table td, .flow table th', d));
        continue;
      }
      const toc = /^TOC([1-9])$/.exec(name);
      if (toc) {
        const d = lookDecls(l, false, 'var(--body-font)');
        if (size !== null) d.push('font-size: ' + size + 'pt');
        if (colour) d.push('color: #' + colour);
        if (l.bold === true) d.push('font-weight: 700');
        if (l.italic === true) d.push('font-style: italic');
        d.push('margin: ' + (before || 0) + 'pt 0 ' + (after || 0) + 'pt');
        if (lh) d.push('line-height: ' + lh);
        if (l.contextual === true) d.push('--tavlen-contextual: 1');
        const sel = '.flow nav.s-contents .toc-h' + toc[1];
        rules.push(rule(sel, d));
        // Word's contextual spacing: lines of one level one after another keep no space between them.
        if (l.contextual === true) rules.push(sel + ' + .toc-h' + toc[1] + ' { margin-top: 0; }', sel + ':has(+ .toc-h' + toc[1] + ') { margin-bottom: 0; }');
        continue;
      }
      const cls = LOOK_CLASS[name];
      if (!cls) continue;
      const heading = isHeadingLook(name);
      const d = lookDecls(l, heading, heading ? 'var(--heading-font)' : 'var(--body-font)');
      if (size !== null && name !== 'Body') d.push('font-size: ' + size + 'pt');
      if (colour) d.push('color: #' + colour);
      const light = lightWeight(l.font);
      if (l.bold === true) d.push('font-weight: 700'); else if (light && (l.bold === false || heading)) d.push('font-weight: ' + light); else if (l.bold === false || heading) d.push('font-weight: 400');
      if (l.italic === true) d.push('font-style: italic'); else if (l.italic === false || heading) d.push('font-style: normal');
      if (['left', 'center', 'right', 'justify'].includes(l.align)) d.push('text-align: ' + l.align);
      if (before !== null || after !== null) d.push('margin: ' + (before || 0) + 'pt 0 ' + (after || 0) + 'pt');
      if (lh) d.push('line-height: ' + lh);
      const first = sizeOk(l.firstLinePt, -200, 200);
      if (first !== null && first !== 0) d.push('text-indent: ' + first + 'pt');
      if (pass(STYLE_KEPT, l.kept)) d.push('--tavlen-kept: ' + l.kept.replace(/;/g, '|'));
      if (heading) d.push('text-transform: none', 'letter-spacing: normal');
      d.push(...fileLookResets(name, l, size, colour));
      const r = rule('.flow > .' + cls, d);
      if (r) rules.push(r);
      // Its paragraphs in a section of columns take the same look (below the columns' own rules).
      const inColumns = rule('.flow > .s-columns > :where(.' + cls + ')', d);
      if (inColumns) rules.push(inColumns);
      // Word keeps the space before of a section's first paragraph in columns, as at the top of
      // the text in one column: the editor's own columns start without it.
      if (before) rules.push('.flow > .s-columns:not([data-tavlen-cont]) > .' + cls + ':first-child { margin-top: ' + before + 'pt; }');
      // A right-to-left paragraph of the style starts at the right: Word's left is its start.
      if (l.align === 'left' || l.align === 'right') rules.push('.flow > .' + cls + '[dir="rtl"] { text-align: ' + (l.align === 'left' ? 'right' : 'left') + '; }');
      // A text box's paragraphs of the style look as the style says too (a figure's caption in
      // its box at the caption's size); a rule of its own, so the look reads back from the first.
      if (r) rules.push(rule('.flow > .s-textbox > .' + cls, d));
      // A heading that is an item of a list takes the heading's look; the item holds its spacing.
      const n = HEADING_STYLES.indexOf(name) + 1;
      if (n > 0 && d.length) rules.push(rule('.flow li > h' + n, d), '.flow li > h' + n + ' { margin: 0; }');
    }
    rules.push(...headingNumberCss(model));
    rules.push(...listCounterStyles(model));
    const tab = defaultTabCss(model.settings);
    if (tab) rules.push(tab);
    rules.push(...wordTextCss(model.settings));
    return rules.filter(Boolean).join('\n');
  }

  // Word sets text as its advance widths say: every space it holds is a space (two after a
  // full stop are two, a row of them hangs past the line's end), no pair kerning unless a run
  // asks for it, no ligatures. The browser's defaults collapse spaces, kern and ligate, so
  // more words fit a line than Word puts on it.
  function wordTextCss(settings) {
    const text = ['p', 'li', 'td', 'th', 'blockquote', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6'].map((t) => '.flow ' + t).join(', ');
    // Word hyphenates only a document that turns automatic hyphenation on.
    const item = settings && Array.isArray(settings.items) ? settings.items.find((kv) => Array.isArray(kv) && kv[0] === 'w:autoHyphenation') : null;
    const hyphenate = !!item && isText(item[1]) && !/w:val="(?:0|false|off)"/.test(item[1]);
    return [
      // The body look's own hyphenation is overruled in its own terms.
      '.flow > .s-body, ' + text + ' { hyphens: ' + (hyphenate ? 'auto' : 'manual') + '; -webkit-hyphens: ' + (hyphenate ? 'auto' : 'manual') + '; }',
      '.flow { font-kerning: none; font-variant-ligatures: no-common-ligatures; }',
      '.flow [data-tavlen-spaces] { white-space: pre-wrap; }',
      '.flow [data-tavlen-kept*="kern="] { font-kerning: normal; }',
      // Raised and lowered text rides on its line, as in Word, without making it taller.
      '.flow sup, .flow sub { line-height: 0; }',
      // A Word table has no spacing of its own: the paragraph after it starts below its last row.
      '.flow > table { margin-bottom: 0; }',
      // A Word cell's text starts at its top unless the cell says otherwise.
      '.flow td, .flow th { vertical-align: top; }',
      // A Word header row is drawn as the file gives it (its cells' shading, its table style's
      // first row, its runs' weight), not with the editor's own header shade and weight.
      '.flow th { background-color: transparent; font-weight: inherit; }',
    ];
  }

  function defaultTabCss(settings) {
    if (!settings || !Array.isArray(settings.items)) return '';
    const item = settings.items.find((kv) => Array.isArray(kv) && kv[0] === 'w:defaultTabStop');
    const m = item && isText(item[1]) ? /^<w:defaultTabStop\s+w:val="(\d{1,5})"\s*\/>$/.exec(item[1]) : null;
    if (!m) return '';
    const v = Number(m[1]);
    return v >= 120 && v <= 14400 ? '.flow .doc-tab { tab-size: ' + trimZeros((v / 1440).toFixed(3)) + 'in; }' : '';
  }

  function looksOfCss(css) {
    const out = [];
    const byClass = {};
    for (const k of Object.keys(LOOK_CLASS)) byClass[LOOK_CLASS[k]] = k;
    const re = /(\.flow > \.([a-z0-9-]+)|\.flow nav\.s-contents \.toc-h([1-9]))\s*\{([^}]*)\}/g;
    let m;
    while ((m = re.exec(String(css || '')))) {
      const name = m[2] ? byClass[m[2]] : 'TOC' + m[3];
      if (!name) continue;
      const look = { style: name };
      for (const decl of m[4].split(';')) {
        const i = decl.indexOf(':');
        if (i < 0) continue;
        const key = decl.slice(0, i).trim().toLowerCase();
        const value = decl.slice(i + 1).trim();
        if (key === 'font-family') { const f = /'([^']*)'/.exec(value); if (f) look.font = f[1]; }
        else if (key === 'font-size') { const s = /^(-?\d+(?:\.\d+)?)pt$/.exec(value); if (s) look.sizePt = Number(s[1]); }
        else if (key === 'color') { if (/^#[0-9A-Fa-f]{6}$/.test(value)) look.color = value.slice(1); }
        else if (key === 'font-weight') look.bold = value === '700';
        else if (key === 'font-style') { if (value !== 'inherit') look.italic = value === 'italic'; }
        else if (key === 'text-align') look.align = value;
        else if (key === 'margin') { const s = /^(-?\d+(?:\.\d+)?)pt 0 (-?\d+(?:\.\d+)?)pt$/.exec(value); if (s) { look.beforePt = Number(s[1]); look.afterPt = Number(s[2]); } }
        else if (key === 'line-height') look.lineHeight = value;
        else if (key === 'text-indent') { const s = /^(-?\d+(?:\.\d+)?)pt$/.exec(value); if (s) look.firstLinePt = Number(s[1]); }
        else if (key === '--tavlen-kept') { const k = value.replace(/\|/g, ';'); if (STYLE_KEPT.test(k)) look.kept = k; }
        else if (key === '--tavlen-contextual') { if (value === '1') look.contextual = true; }
      }
      out.push(look);
    }
    return out;
  }

  function numberString(level, counters, levels, suffix, lang) {
    const text = isText(level.text) ? level.text : '';
    const parts = [];
    let lit = '';
    const flush = () => { if (lit) parts.push('"' + lit + '"'); lit = ''; };
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (c === '%' && /[1-6]/.test(text[i + 1] || '')) {
        flush();
        const d = Number(text[i + 1]) - 1;
        const lv = levels[d] || {};
        const styleName = WordNumbers.counterStyle(level.legal === true ? WordNumbers.legalFormat(lv.fmt) : lv.fmt, lang);
        parts.push('counter(' + counters[d] + ', ' + styleName + ')');
        i++;
      } else if (/[A-Za-z0-9 .,:;()[\]\-/]/.test(c)) lit += c;
      else lit += '\\' + c.codePointAt(0).toString(16) + ' ';
    }
    if (suffix !== '') lit += ' ';
    flush();
    return parts.join(' ');
  }

  // A heading number's ::before: its content and what follows it as the level's w:suff says.
  // `langs`: the document's language first, then those of headings in languages of their own.
  function headingBefore(sel, lv, counters, levels, defaultTab, langs) {
    const left = isInt(lv.left, 0, 14400) ? lv.left : 0;
    const hanging = isInt(lv.hanging, 0, 7200) ? lv.hanging : 0;
    // The model leaves out the usual suffix: a tab under a hanging indent, else a space.
    const suff = ['tab', 'space', 'nothing'].includes(lv.suff) ? lv.suff : hanging > 0 ? 'tab' : 'space';
    const gap = WordNumbers.suffixGap(suff, left - hanging, hanging, [], defaultTab);
    const content = (lang) => numberString(lv, counters, levels, gap.kind === 'space' ? ' ' : '', lang);
    const look = WordNumbers.suffixCss(gap);
    const [doc, ...own] = langs && langs.length ? langs : [''];
    const out = sel + '::before { content: ' + content(doc) + ';' + (look ? ' ' + look + ';' : '') + ' }';
    // The heading's own attribute: the frame's root names the editor's language, not the file's.
    return [out].concat(own.map((l) => sel + '[lang|="' + l + '"]::before { content: ' + content(l) + '; }')).join('\n');
  }

  // The languages heading numbers are spelt in: the document's first (its tag, '' where it has
  // none), then the primary languages of headings whose text is in another one.
  function headingLangs(model) {
    const doc = pass(LANG_TAG, model.lang) ? model.lang : '';
    const docNumbers = WordNumbers.numberLanguage(doc);
    const out = [doc];
    for (const b of model.blocks || []) {
      if (!b || b.kind !== 'p' || HEADING_STYLES.indexOf(b.style) < 0) continue;
      const own = sharedRunLang(b.runs).split('-')[0].toLowerCase();
      if (own && WordNumbers.numberLanguage(own) !== docNumbers && !out.includes(own)) out.push(own);
    }
    return out.slice(0, 9);
  }

  // Counter styles for the written formats ("1st", "One") Word lists number in; headings bring their own.
  function listCounterStyles(model) {
    const heading = new Set();
    for (const levels of [model.headingNumbers].concat(model.headingLists || [])) for (const lv of Array.isArray(levels) ? levels : []) if (lv && isText(lv.fmt)) heading.add(lv.fmt);
    const formats = new Set();
    const langs = new Set();
    let longest = 0;
    for (const b of model.blocks || []) {
      if (!b || b.kind !== 'list' || !b.ordered) continue;
      longest = Math.max(longest, (b.items || []).length + (Math.round(Number(b.start)) || 0));
      langs.add(listLang(b, model.lang));
      for (const e of levelNumbers(JSON.stringify(b.levelNumbers || []))) {
        const lv = WordNumbers.levelEntry(e);
        if (lv) formats.add(lv.fmt);
      }
    }
    // A heading's counter style serves a list only in the same language.
    const headings = headingLangs(model).map((l) => WordNumbers.numberLanguage(l));
    const out = [];
    for (const lang of langs) {
      const own = [...formats].filter((f) => !(heading.has(f) && headings.includes(WordNumbers.numberLanguage(lang))));
      if (own.length) out.push(...WordNumbers.counterStyleRules(own, longest + 20, [lang]));
    }
    return out;
  }

  // w:defaultTabStop in twips (720 where the file does not say).
  function defaultTabTwips(settings) {
    const item = settings && Array.isArray(settings.items) ? settings.items.find((kv) => Array.isArray(kv) && kv[0] === 'w:defaultTabStop') : null;
    const m = item && isText(item[1]) ? /^<w:defaultTabStop\s+w:val="(\d{1,5})"\s*\/>$/.exec(item[1]) : null;
    const v = m ? Number(m[1]) : 720;
    return v >= 120 && v <= 14400 ? v : 720;
  }

  function headingNumberCss(model) {
    const six = (l) => Array.isArray(l) && l.length === 6;
    if (!six(model.headingNumbers)) return [];
    const defaultTab = defaultTabTwips(model.settings);
    const langs = headingLangs(model);
    const lists = [model.headingNumbers].concat((Array.isArray(model.headingLists) ? model.headingLists : []).filter(six)).slice(0, 12);
    const many = lists.length > 1;
    const counterOf = (k, n) => 'tvh' + (k ? 'l' + k : '') + 'n' + n;
    const startOf = (lv) => (isInt(lv && lv.start, 0, 9999) ? lv.start : 1);
    const listSel = (k) => (!many ? '' : k === 0 ? ':not([data-tavlen-number-list])' : '[data-tavlen-number-list="' + k + '"]');
    const restarts = (levels, d, at) => !(isInt(levels[d] && levels[d].restart, 0, 9) && at > levels[d].restart);
    const deeper = (k, levels, n) => {
      const out = [];
      for (let d = n; d < 6; d++) if (restarts(levels, d, n)) out.push(counterOf(k, d + 1) + ' ' + (startOf(levels[d]) - 1));
      return out;
    };
    const rules = [];
    const formats = new Set();
    for (const levels of lists) for (const lv of levels) if (lv && isText(lv.fmt)) formats.add(lv.fmt);
    // Spelled out as far as this document could count: its blocks, past the highest start.
    const reach = Math.max(0, ...lists.flat().map((lv) => startOf(lv))) + (model.blocks || []).length + 20;
    rules.push(...WordNumbers.counterStyleRules([...formats], reach, langs));
    // A heading in a table's cell comes with its number written in its text: it counts, and
    // shows no second number.
    rules.push(HEADING_STYLES.map((_, i) => '.flow td .s-h' + (i + 1) + '::before, .flow th .s-h' + (i + 1) + '::before').join(', ') + ' { content: none !important; }');
    rules.push('.flow { counter-reset: ' + lists.map((levels, k) => levels.map((lv, i) => counterOf(k, i + 1) + ' ' + (startOf(lv) - 1)).join(' ')).join(' ') + '; }');
    const listOf = (b) => (isInt(b.numberList, 1, lists.length - 1) ? b.numberList : 0);
    const restartRules = new Map(), stepped = new Map(), others = new Map();
    for (const b of model.blocks || []) {
      if (!b || b.kind !== 'p' || b.numberOff === true) continue;
      const h = HEADING_STYLES.indexOf(b.style) + 1;
      const k = listOf(b);
      if (!h) { if (isInt(b.numberStep, 1, 6)) stepped.set(k + ':' + b.numberStep, [k, b.numberStep]); continue; }
      const counting = isInt(b.numberLevel, 1, 6) && b.numberLevel !== h ? b.numberLevel : null;
      if (counting) others.set(k + ':' + h + ':' + counting, [k, h, counting]);
      if (isInt(b.numberAt, 0, 100000)) restartRules.set([k, h, b.numberAt, counting].join(':'), [k, h, b.numberAt, counting]);
    }
    // Deeper levels restart by counter-set on the one set of counters the flow holds: a
    // counter-reset on a heading would start counters of its own, which Chromium's print
    // leaves its following siblings without. A heading set to a number sets its deeper levels too.
    for (const [k, h, at, counting] of restartRules.values()) {
      const reset = deeper(k, lists[k], counting || h);
      rules.push('.flow .s-h' + h + '[data-tavlen-number-at="' + at + '"]' + (counting ? '[data-tavlen-number-level="' + counting + '"]' : '') + listSel(k)
        + ':not([data-tavlen-nonumber]) { counter-set: ' + [counterOf(k, counting || h) + ' ' + at].concat(reset).join(' ') + '; }');
    }
    lists.forEach((levels, k) => {
      const counters = levels.map((_, i) => counterOf(k, i + 1));
      levels.forEach((lv, i) => {
        const n = i + 1;
        const sel = '.flow .s-h' + n + listSel(k) + ':not([data-tavlen-nonumber])';
        const reset = deeper(k, levels, n);
        rules.push(sel + ' { counter-increment: ' + counterOf(k, n) + (reset.length ? '; counter-set: ' + reset.join(' ') : '') + '; }');
        if (isText(lv && lv.text) && lv.text) rules.push(headingBefore(sel, lv, counters, levels, defaultTab, langs));
      });
    });
    for (const [k, step] of stepped.values()) {
      const levels = lists[k];
      const lv = levels[step - 1] || {};
      const counters = levels.map((_, i) => counterOf(k, i + 1));
      const sel = '.flow [data-tavlen-number-step="' + step + '"]' + listSel(k) + ':not([data-tavlen-cont="1"])';
      const reset = deeper(k, levels, step);
      const d = ['counter-increment: ' + counterOf(k, step)];
      if (reset.length) d.push('counter-set: ' + reset.join(' '));
      if (isInt(lv.left, 1, 14400)) d.push('padding-left: ' + num(lv.left / 20) + 'pt');
      if (isInt(lv.hanging, 1, 7200)) d.push('text-indent: -' + num(lv.hanging / 20) + 'pt');
      rules.push(sel + ' { ' + d.join('; ') + '; }');
      if (isText(lv.text) && lv.text) rules.push(headingBefore(sel, lv, counters, levels, defaultTab, langs));
    }
    for (const [k, h, counting] of others.values()) {
      const levels = lists[k];
      const counters = levels.map((_, i) => counterOf(k, i + 1));
      const sel = '.flow .s-h' + h + '[data-tavlen-number-level="' + counting + '"]' + listSel(k) + ':not([data-tavlen-nonumber])';
      const reset = deeper(k, levels, counting);
      rules.push(sel + ' { counter-increment: ' + counterOf(k, counting) + (reset.length ? '; counter-set: ' + reset.join(' ') : '') + '; }');
      const lv = levels[counting - 1] || {};
      if (isText(lv.text) && lv.text) rules.push(headingBefore(sel, lv, counters, levels, defaultTab, langs));
    }
    return rules;
  }

  // ---- the module -----------------------------------------------------------------------------

  const DocModel = {
    STYLES, styleForClass, styleByName, hex, esc, runsOf, fromFlow, toFlow,
    toManifest, nearestLanguage, wordLanguage, protectionOf, settingsOf, wordSettingsOf, tableStylesOf, paragraphStylesOf, widowDefaultOf, fontClassesOf, lineNumbersOf,
    sectionDirectionOf, cleanLineNumbers, reviewOf, modelPage, manifestPage,
    crop: { cropOf, cropCss, cropValue, setCrop, turnOf, turnValue, setTurn, pictureCss, PROPS, ATTR, TURN_ATTR, FLIP_ATTR },
    imgTags, fillPreviews, tabsOf,
    citePrint, bibPrint, citeFits, keptBibliography, fnvHex, locatorsFor,
    furnitureFromModel, sectionFurnitureFromModel, furnitureToModel, furnitureDistances,
    bodyLook, styleCss, looksOfCss, stampSources, sourcePrint,
  };

  if (typeof module === 'object' && module.exports) module.exports = DocModel;
  root.DocModel = DocModel;
})(typeof window !== 'undefined' ? window : globalThis);
