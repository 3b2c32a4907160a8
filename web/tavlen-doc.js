/* TavlenDoc: reads and writes document parts (standalone HTML files). It owns three regions of a
   part (theme CSS, document CSS, the flow) and splices everything else back byte for byte.
   Pure text work: no DOM. Every scan of opened text is linear (plus binary searches), because
   opened files are outside input. */
(function (root) {
  'use strict';

  const MARKERS = Object.freeze({
    THEME_START: '/* tavlen:theme:start */',
    THEME_END: '/* tavlen:theme:end */',
    DOC_START: '/* tavlen:document:start */',
    DOC_END: '/* tavlen:document:end */',
    FLOW_OPEN: '<article class="flow" id="flow">',
    FLOW_CLOSE: '</article>',
    FURN_START: '/* tavlen:furniture:start */',
    FURN_END: '/* tavlen:furniture:end */',
  });
  const FURN_OPEN = '<div class="furniture"';
  const FURN_CLOSE = '</div>';
  const RAW_TEXT = new Set(['script', 'style', 'textarea', 'title']);

  // ---- small helpers -------------------------------------------------------------------------

  function esc(value) {
    return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function isSpace(c) { return c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f'; }
  function isLetter(c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  function isDigit(c) { return c >= '0' && c <= '9'; }
  function isWordChar(c) { return isLetter(c) || isDigit(c) || c === '_'; }

  // All indexes of `needle` in `text` (case-insensitive when `fold`), ascending.
  function positions(text, needle, fold) {
    const hay = fold ? text.toLowerCase() : text;
    const out = [];
    let i = hay.indexOf(needle);
    while (i >= 0) { out.push(i); i = hay.indexOf(needle, i + 1); }
    return out;
  }

  // First element of a sorted array that is >= x, or -1.
  function firstAtLeast(arr, x) {
    let lo = 0, hi = arr.length;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (arr[mid] < x) lo = mid + 1; else hi = mid; }
    return lo < arr.length ? arr[lo] : -1;
  }
  // Last element of a sorted array that is < x, or -1.
  function lastBelow(arr, x) {
    let lo = 0, hi = arr.length;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (arr[mid] < x) lo = mid + 1; else hi = mid; }
    return lo > 0 ? arr[lo - 1] : -1;
  }

  // ---- marker regions and the flow -----------------------------------------------------------

  function markerRegion(html, start, end) {
    const a = html.indexOf(start);
    if (a < 0) return null;
    const from = a + start.length;
    const b = html.indexOf(end, from);
    if (b < 0) return null;
    return { from, to: b, text: html.slice(from, b) };
  }

  // Reads a tag at `i` (which holds "<"). Returns {name, closing, attrs, end} (end just past ">"),
  // or null when what starts there is not a tag.
  function readTag(text, i) {
    let p = i + 1;
    let closing = false;
    if (text[p] === '/') { closing = true; p++; }
    if (!isLetter(text[p] || '')) return null;
    const ns = p;
    while (p < text.length) {
      const c = text[p];
      if (isLetter(c) || isDigit(c) || c === ':' || c === '-') p++; else break;
    }
    const name = text.slice(ns, p).toLowerCase();
    const attrs = {};
    const n = text.length;
    for (;;) {
      while (p < n && isSpace(text[p])) p++;
      if (p >= n) return null;
      const c = text[p];
      if (c === '>') return { name, closing, attrs, end: p + 1 };
      if (c === '=' || c === '/') { p++; continue; }
      const as = p;
      while (p < n && !isSpace(text[p]) && text[p] !== '=' && text[p] !== '>' && text[p] !== '/') p++;
      const an = text.slice(as, p).toLowerCase();
      let q = p;
      while (q < n && isSpace(text[q])) q++;
      let value = '';
      if (text[q] === '=') {
        q++;
        while (q < n && isSpace(text[q])) q++;
        if (q >= n) return null;
        const qc = text[q];
        if (qc === '"' || qc === "'") {
          const close = text.indexOf(qc, q + 1);
          if (close < 0) return null;
          value = text.slice(q + 1, close);
          p = close + 1;
        } else {
          const vs = q;
          while (q < n && !isSpace(text[q]) && text[q] !== '>') q++;
          value = text.slice(vs, q);
          p = q;
        }
      }
      if (!Object.prototype.hasOwnProperty.call(attrs, an)) attrs[an] = value;
    }
  }

  function findFlow(text) {
    let lower = null;
    let i = 0;
    let open = null;
    let depth = 0;
    let lastClose = -1;
    const n = text.length;
    while (i < n) {
      const lt = text.indexOf('<', i);
      if (lt < 0) break;
      if (text.startsWith('<!--', lt)) {
        const e = text.indexOf('-->', lt + 4);
        if (e < 0) break;
        i = e + 3;
        continue;
      }
      const tag = readTag(text, lt);
      if (!tag) { i = lt + 1; continue; }
      if (!open) {
        if (!tag.closing && tag.attrs.id === 'flow') {
          open = { name: tag.name, from: tag.end };
          depth = 1;
          i = tag.end;
          continue;
        }
      } else if (tag.name === open.name) {
        if (tag.closing) {
          depth--;
          lastClose = lt;
          if (depth === 0) return { from: open.from, to: lt, text: text.slice(open.from, lt) };
        } else {
          depth++;
        }
      }
      if (!tag.closing && RAW_TEXT.has(tag.name)) {
        if (lower === null) lower = text.toLowerCase();
        const e = lower.indexOf('</' + tag.name, tag.end);
        if (e < 0) break;
        i = e;
        continue;
      }
      i = tag.end;
    }
    if (open && lastClose >= 0) return { from: open.from, to: lastClose, text: text.slice(open.from, lastClose) };
    return null;
  }

  function parse(html) {
    html = String(html);
    const theme = markerRegion(html, MARKERS.THEME_START, MARKERS.THEME_END);
    const doc = markerRegion(html, MARKERS.DOC_START, MARKERS.DOC_END);
    const flow = findFlow(html);
    return {
      html,
      themeCss: theme ? theme.text : '',
      documentCss: doc ? doc.text : '',
      flow: flow ? flow.text : '',
      hasRegions: !!(theme && flow),
      regions: { theme, doc, flow },
    };
  }

  function serialise(parsed, next) {
    next = next || {};
    const edits = [];
    const add = (region, value) => { if (region && value !== undefined) edits.push({ region, value: String(value) }); };
    add(parsed.regions.theme, next.themeCss);
    add(parsed.regions.doc, next.documentCss);
    add(parsed.regions.flow, next.flow);
    edits.sort((a, b) => b.region.from - a.region.from);
    let out = parsed.html;
    for (const e of edits) out = out.slice(0, e.region.from) + e.value + out.slice(e.region.to);
    return out;
  }

  // ---- the language of a part ----------------------------------------------------------------

  function findHtmlTag(text) {
    const lower = text.toLowerCase();
    let i = 0;
    for (;;) {
      const a = lower.indexOf('<html', i);
      if (a < 0) return -1;
      // Inside a comment? Find the last "<!--" before a and whether it is closed before a.
      const c = lower.lastIndexOf('<!--', a);
      if (c >= 0) {
        const e = lower.indexOf('-->', c + 4);
        if (e < 0 || e + 3 > a) {
          if (e < 0) return -1;
          i = e + 3;
          continue;
        }
      }
      const after = text[a + 5];
      if (after === undefined || isSpace(after) || after === '/' || after === '>') return a;
      i = a + 5;
    }
  }

  function setLanguage(html, lang) {
    html = String(html);
    const at = findHtmlTag(html);
    if (at < 0) return html;
    const value = esc(lang);
    const n = html.length;
    let p = at + 5;
    for (;;) {
      while (p < n && (isSpace(html[p]) || html[p] === '/')) p++;
      if (p >= n) return html;
      if (html[p] === '>') break;
      if (html[p] === '=') { p++; continue; }
      const ns = p;
      while (p < n && !isSpace(html[p]) && html[p] !== '=' && html[p] !== '/' && html[p] !== '>') p++;
      const name = html.slice(ns, p).toLowerCase();
      let q = p;
      while (q < n && isSpace(html[q])) q++;
      if (html[q] !== '=') {
        if (name === 'lang') return html.slice(0, p) + '="' + value + '"' + html.slice(p);
        continue;
      }
      q++;
      while (q < n && isSpace(html[q])) q++;
      if (q >= n) return html;
      const qc = html[q];
      if (qc === '"' || qc === "'") {
        const close = html.indexOf(qc, q + 1);
        if (close < 0) return html;
        if (name === 'lang') return html.slice(0, q + 1) + value + html.slice(close);
        p = close + 1;
      } else {
        const vs = q;
        while (q < n && !isSpace(html[q]) && html[q] !== '>') q++;
        if (name === 'lang') {
          const rep = /^[A-Za-z0-9-]+$/.test(value) ? value : '"' + value + '"';
          return html.slice(0, vs) + rep + html.slice(q);
        }
        p = q;
      }
    }
    return html.slice(0, at + 5) + ' lang="' + value + '"' + html.slice(at + 5);
  }

  // ---- the document stylesheet -----------------------------------------------------------------

  const FALLBACK_PAPER = { Letter: [215.9, 279.4], Legal: [215.9, 355.6], A5: [148, 210], Tabloid: [279.4, 431.8], A4: [210, 297] };

  function paperMm(page) {
    const P = root.Paginate;
    if (P && typeof P.geometry === 'function') {
      const g = P.geometry(page || {});
      return { w: g.widthMm, h: g.heightMm, margins: g.marginsMm };
    }
    const size = (page && page.size) || 'A4';
    let [w, h] = FALLBACK_PAPER[size] || FALLBACK_PAPER.A4;
    if (page && page.orientation === 'landscape') [w, h] = [h, w];
    return { w, h, margins: null };
  }

  function numberText(n) { return String(Math.round(n * 1000) / 1000); }

  function documentStylesheet(page, bodyFont, bodySize, bodyLeading) {
    const paper = paperMm(page);
    let m = paper.margins;
    if (!m) {
      m = Array.isArray(page && page.margins) && page.margins.length === 4
        ? page.margins.map((v) => (typeof v === 'number' && isFinite(v) ? v : 25)) : [25, 25, 25, 25];
    }
    const font = bodyFont || "'Noto Sans', 'Segoe UI', sans-serif";
    const size = bodySize || '11pt';
    const leading = bodyLeading || '1.5';
    const W = numberText(paper.w), H = numberText(paper.h);
    const lines = [
      ':root { --page-width: ' + W + 'mm; --page-height: ' + H + 'mm; --margin-top: ' + numberText(m[0]) + 'mm; --margin-right: ' + numberText(m[1]) + 'mm; --margin-bottom: ' + numberText(m[2]) + 'mm; --margin-left: ' + numberText(m[3]) + 'mm; --body-font: ' + font + '; --body-size: ' + size + '; --body-leading: ' + leading + "; --heading-font: 'Segoe UI', system-ui, sans-serif; --ink: #16181d; --accent: #c23049; }",
      'body { margin: 0; background: white; color: var(--ink); font-family: var(--body-font); font-size: var(--body-size); line-height: var(--body-leading); }',
      '.flow { box-sizing: border-box; margin: 0 auto; width: calc(var(--page-width) - var(--margin-left) - var(--margin-right)); padding: var(--margin-top) 0 var(--margin-bottom); }',
      '.flow > * { margin: 0 0 0.55em; }',
      '.flow > .s-title { font-family: var(--heading-font); font-size: 2.2em; font-weight: 300; letter-spacing: -0.02em; line-height: 1.15; margin-bottom: 0.25em; }',
      '.flow > .s-subtitle { font-family: var(--heading-font); font-size: 1.15em; font-weight: 400; color: #5b6270; margin-bottom: 1.6em; }',
      '.flow > .s-h1 { font-family: var(--heading-font); font-size: 1.55em; font-weight: 600; line-height: 1.25; margin: 1.4em 0 0.4em; }',
      '.flow > .s-h2 { font-family: var(--heading-font); font-size: 1.25em; font-weight: 600; margin: 1.2em 0 0.35em; }',
      '.flow > .s-h3 { font-family: var(--heading-font); font-size: 1.05em; font-weight: 600; text-transform: uppercase; letter-spacing: 0.06em; margin: 1.1em 0 0.3em; }',
      '.flow > .s-h4 { font-family: var(--heading-font); font-size: 1em; font-weight: 600; margin: 1em 0 0.3em; }',
      '.flow > .s-h5 { font-family: var(--heading-font); font-size: 0.95em; font-weight: 600; font-style: italic; margin: 1em 0 0.25em; }',
      '.flow > .s-h6 { font-family: var(--heading-font); font-size: 0.9em; font-weight: 600; color: #5b6270; margin: 1em 0 0.25em; }',
      '.flow .doc-field { background: rgba(120, 140, 190, 0.10); border-radius: 2px; }',
      '.flow .doc-tab { white-space: pre; tab-size: 0.5in; }',
      '.flow [data-tavlen-nowrap] { white-space: nowrap; }',
      '.flow > p.s-body[data-tavlen-tabs] { text-align: left; }',
      '.flow .doc-tab[data-tavlen-leader] { position: relative; }',
      ".flow .doc-tab[data-tavlen-leader]::after { content: ''; position: absolute; left: 0; right: 0; pointer-events: none; }",
      '.flow .doc-tab[data-tavlen-leader="dot"]::after { bottom: 0.1em; height: 0.2em; background: radial-gradient(circle, currentColor 0.045em, transparent 0.055em) 0 50% / 0.3em 0.2em repeat-x; }',
      '.flow .doc-tab[data-tavlen-leader="middleDot"]::after { bottom: 0.3em; height: 0.2em; background: radial-gradient(circle, currentColor 0.045em, transparent 0.055em) 0 50% / 0.3em 0.2em repeat-x; }',
      '.flow .doc-tab[data-tavlen-leader="hyphen"]::after { bottom: 0.3em; height: 0.06em; background: linear-gradient(to right, currentColor 0.35em, transparent 0.35em) 0 0 / 0.7em 100% repeat-x; }',
      '.flow .doc-tab[data-tavlen-leader="underscore"]::after { bottom: 0.06em; height: 0.05em; background: currentColor; }',
      '.flow .doc-tab[data-tavlen-leader="heavy"]::after { bottom: 0.06em; height: 0.12em; background: currentColor; }',
      '.flow > .s-body { text-align: justify; hyphens: auto; -webkit-hyphens: auto; }',
      '.flow > .s-quote { margin: 1em 1.5em; font-style: italic; color: #444; }',
      ".flow > .s-code { font-family: ui-monospace, 'JetBrains Mono', monospace; font-size: 0.88em; background: #f4f6fa; border: 1px solid #e1e6ef; border-radius: 4px; padding: 0.6em 0.8em; white-space: pre-wrap; }",
      // Code paragraphs in a row are one listing in one box, as Word draws paragraphs of equal borders.
      '.flow > .s-code:has(+ .s-code) { margin-bottom: 0; padding-bottom: 0; border-bottom: none; border-bottom-left-radius: 0; border-bottom-right-radius: 0; }',
      '.flow > .s-code + .s-code { margin-top: 0; padding-top: 0; border-top: none; border-top-left-radius: 0; border-top-right-radius: 0; }',
      '.flow > .s-caption { font-size: 0.85em; color: #5b6270; text-align: center; }',
      '.flow > .s-card { border: 1px solid #d5dbe6; border-radius: 6px; padding: 0.7em 0.9em; background: #fafbfd; }',
      "@media screen { .flow > .s-card:has(> br:only-child)::before { content: 'Type here'; color: #9aa3b2; } }",
      '.flow > .s-accordion { border: 1px solid #d5dbe6; border-radius: 6px; padding: 0 0.9em; }',
      '.flow > .s-accordion > summary { font-weight: 600; padding: 0.5em 0; }',
      '.flow > .s-accordion > :not(:first-child) { margin: 0 0 0.55em; }',
      '.flow > .s-gallery { display: grid; grid-template-columns: repeat(3, 1fr); gap: 0.4em; }',
      '.flow > .s-gallery img { width: 100%; height: 9em; object-fit: cover; margin: 0; border-radius: 3px; }',
      '.flow > .s-columns { column-gap: 6mm; margin: 0 0 0.4em; }',
      '.flow > .s-columns[data-columns="2"] { column-count: 2; }',
      '.flow > .s-columns[data-columns="3"] { column-count: 3; }',
      '.flow > .s-columns[data-columns="4"] { column-count: 4; }',
      '.flow > .s-columns[data-rule] { column-rule: 1px solid #c9d0dc; }',
      '.flow > .s-columns > :first-child { margin-top: 0; }',
      '.flow > .s-columns > [data-tavlen-column-break] { break-before: column; }',
      '@media screen { .flow > .s-columns { outline: 1px dashed rgba(120, 140, 190, 0.45); outline-offset: 3px; } }',
      '.flow > .s-columns[data-sidebar] { display: flow-root; --side-w: 30%; --side-gap: 6mm; }',
      '.flow > .s-columns[data-sidebar] > .s-side { box-sizing: border-box; width: calc(var(--side-w) + var(--side-gap) / 2); }',
      '.flow > .s-columns[data-sidebar="left"] > .s-side { float: left; padding-right: calc(var(--side-gap) / 2); }',
      '.flow > .s-columns[data-sidebar="right"] > .s-side { float: right; padding-left: calc(var(--side-gap) / 2); }',
      '.flow > .s-columns[data-sidebar="left"] > :not(.s-side) { margin-left: calc(var(--side-w) + var(--side-gap)); }',
      '.flow > .s-columns[data-sidebar="right"] > :not(.s-side) { margin-right: calc(var(--side-w) + var(--side-gap)); }',
      '.flow > .s-columns[data-sidebar] > .s-side > :first-child, .flow > .s-columns[data-sidebar] > .s-side + * { margin-top: 0; }',
      '.flow > .s-columns[data-sidebar="left"][data-rule="1"] > .s-side { border-right: 1px solid #c9d0dc; }',
      '.flow > .s-columns[data-sidebar="right"][data-rule="1"] > .s-side { border-left: 1px solid #c9d0dc; }',
      '.flow .s-columns .s-equation, .flow .s-columns .s-chart { break-inside: avoid; }',
      '.flow > [data-tavlen-region] { margin-left: var(--region-left, 0); margin-right: var(--region-right, 0); }',
      '.flow > .s-sectionmark { height: 0; margin: 0; padding: 0; }',
      '.flow > .s-chart { margin: 0.7em 0; line-height: 0; max-width: 100%; }',
      '.flow > .s-chart svg { display: block; width: 100%; height: auto; }',
      '.flow > .s-equation { margin: 0.7em 0; text-align: center; }',
      '@media screen { .flow > .s-equation { overflow-x: auto; } }',
      ".flow math { font-family: 'Cambria Math', 'STIX Two Math', 'Latin Modern Math', 'DejaVu Math TeX Gyre', math; font-size: 1.1em; }",
      '.flow .doc-badge { display: inline-block; padding: 0 0.55em; border-radius: 999px; background: #eef1f7; border: 1px solid #d5dbe6; font-size: 0.82em; line-height: 1.5; }',
      '.flow a.doc-button { display: inline-block; padding: 0.2em 0.9em; border-radius: 4px; background: var(--accent); color: white; text-decoration: none; }',
      "@media screen { .flow .doc-anchor::before { content: '#'; font-size: 0.75em; color: #8a93a6; vertical-align: super; } }",
      '.flow li { margin-bottom: 0.2em; }',
      // Word's list step: each level's text half an inch further in, its number hanging a quarter
      // inch before it (720 and 360 twips), the indents a list written as Word is given; an
      // item's own indent moves it from there.
      '.flow ul, .flow ol { list-style: none; --hang: 18pt; padding-left: 36pt; }',
      '.flow ol { --hang-start: 1; --hang-format: decimal; counter-reset: hung calc(var(--hang-start) - 1) tvl0 calc(var(--hang-start) - 1); }',
      '.flow li { counter-increment: hung tvl0; }',
      // A tab after the number: the text starts at the hanging indent, or a space past a wider number.
      '.flow li::before { float: left; box-sizing: border-box; min-width: var(--hang); padding-right: 0.25em; margin-left: calc(-1 * var(--hang)); white-space: nowrap; }',
      // A right-to-left list: its levels step in from the right, the number hanging right of the text.
      '.flow ul[dir="rtl"], .flow ol[dir="rtl"] { padding-left: 0; padding-right: 36pt; }',
      '.flow [dir="rtl"] > li::before { float: right; margin-left: 0; margin-right: calc(-1 * var(--hang)); padding-right: 0; padding-left: 0.25em; }',
      '.flow [data-tavlen-suff] > li::before { float: none; display: inline; min-width: 0; padding-right: 0; }',
      '.flow [data-tavlen-suff="space"] > li::before { padding-right: 0.25em; }',
      // A number past its hanging indent: the tab pass widens its box to the next stop.
      '.flow [style*="--label-tab"]::before { width: var(--label-tab); }',
      ".flow ul > li::before { content: var(--bullet-0, '\\2022'); }",
      ".flow li ul > li::before { content: var(--bullet-1, 'o'); }",
      ".flow li li ul > li::before { content: var(--bullet-2, '\\25AA'); }",
    ];
    for (let d = 3; d <= 8; d++) {
      lines.push('.flow ' + Array(d).fill('li').join(' ') + " ul > li::before { content: var(--bullet-" + d + ", '\\25AA'); }");
    }
    // "type" matches regardless of case, so "A" and "I" come only from the data attribute;
    // a bare "i" is the endnotes' own.
    lines.push(
      '.flow ol > li::before { content: counter(hung) "."; }',
      '.flow ol[style*="--hang-format: lower-alpha"] > li::before, .flow ol[data-tavlen-format="lowerLetter"] > li::before, .flow ol[type="a"]:not([data-tavlen-format]) > li::before { content: counter(hung, lower-alpha) "."; }',
      '.flow ol[style*="--hang-format: upper-alpha"] > li::before, .flow ol[data-tavlen-format="upperLetter"] > li::before { content: counter(hung, upper-alpha) "."; }',
      '.flow ol[style*="--hang-format: lower-roman"] > li::before, .flow ol[data-tavlen-format="lowerRoman"] > li::before, .flow ol[type="i"]:not([data-tavlen-format]) > li::before { content: counter(hung, lower-roman) "."; }',
      '.flow ol[style*="--hang-format: upper-roman"] > li::before, .flow ol[data-tavlen-format="upperRoman"] > li::before { content: counter(hung, upper-roman) "."; }',
      ".flow ul[data-tavlen-bullet] li::before { content: ''; min-height: 1em; background: var(--bullet-picture) no-repeat 0 50% / auto 0.8em; }",
      // Nested levels count as the Word file written from them numbers them: a., i., 1., ...
      '.flow li ol > li::before { content: counter(hung, lower-alpha) "."; }',
      '.flow li li ol > li::before { content: counter(hung, lower-roman) "."; }',
      '.flow li li li ol > li::before { content: counter(hung) "."; }',
      '.flow li li li li ol > li::before { content: counter(hung, lower-alpha) "."; }',
      '.flow li li li li li ol > li::before { content: counter(hung, lower-roman) "."; }',
      '.flow li li li li li li ol > li::before { content: counter(hung) "."; }',
      '.flow li li li li li li li ol > li::before { content: counter(hung, lower-alpha) "."; }',
      '.flow li li li li li li li li ol > li::before { content: counter(hung, lower-roman) "."; }',
      // A Word list level draws its number as the file wrote it, on counters of its own per level.
      '.flow ol[style*="--tavlen-label"] > li::before { content: var(--tavlen-label); }',
    );
    for (let d = 1; d <= 8; d++) {
      const lis = Array(d).fill('li').join(' ');
      lines.push('.flow ' + lis + ' ol { counter-reset: hung calc(var(--hang-start) - 1) tvl' + d + ' calc(var(--hang-start) - 1); }',
        '.flow ' + lis + ' li { counter-increment: hung tvl' + d + '; }');
    }
    const starts = [];
    for (let s = 2; s <= 99; s++) starts.push('.flow ol[start="' + s + '"] { --hang-start: ' + s + '; }');
    lines.push(starts.join(' '));
    lines.push(
      '.flow ol.s-footnotes { list-style: decimal; padding-left: 1.6em; counter-reset: none; }',
      '.flow ol.s-footnotes > li { counter-increment: none; }',
      '.flow ol.s-footnotes > li::before, .flow nav.s-contents li::before { content: none; }',
      '.flow table { border-collapse: collapse; width: 100%; font-size: 0.95em; }',
      '.flow th, .flow td { border: 1px solid #c9d0dc; padding: 4px 7px; text-align: left; }',
      '.flow th { background: #eef1f7; font-weight: 600; }',
      '.flow img { max-width: 100%; height: auto; display: block; margin: 0.4em auto; }',
      '.flow img.doc-inline-picture { display: inline-block; margin: 0; vertical-align: baseline; }',
      // A shape's drawing fills its box: a picture's margins would set it lower and past its box's foot.
      '.flow .s-shape > img { margin: 0; }',
      // A picture's own outline, centred on its edge as Word draws it.
      '.flow img[data-tavlen-line] { outline: var(--pic-line); outline-offset: var(--pic-line-at); }',
      '.flow td img.doc-inline-picture, .flow th img.doc-inline-picture { vertical-align: bottom; }',
      '.flow [data-tavlen-hidden] { display: none; }',
      '.flow [data-tavlen-caps] { text-transform: uppercase; }',
      '.flow [data-tavlen-smallcaps] { font-variant: small-caps; }',
      '.flow[data-tavlen-copying] [data-tavlen-caps] { text-transform: none !important; }',
      '.flow li[data-tavlen-nomarker] { list-style: none !important; }',
      '.flow li[data-tavlen-nomarker]::before { content: none !important; }',
      '.flow li[data-tavlen-wrap] { margin-top: 0; margin-bottom: 0; }',
      // A number smaller or larger than the line's own stands on the line, not above it.
      // On a line set in points the number takes no height of its own, as the runs take none:
      // a bullet drawn in a stand-in face grew 17.6 pt items to 20 pt.
      '.flow li[style*="--mark-size"]::before { float: none; display: inline-block; vertical-align: baseline; text-indent: 0; font-size: var(--mark-size); line-height: var(--tavlen-run-line); }',
      '.flow li[style*="--mark-font"]::before { font-family: var(--mark-font); }',
      '.flow li[data-tavlen-wrap]::before { content: none !important; }',
      '.flow hr { border: none; border-top: 1px solid #c9d0dc; margin: 1.2em 0; }',
      '.flow a { color: var(--accent); }',
      '.flow .footnote-ref { font-size: 0.72em; vertical-align: super; color: var(--accent); }',
      '@media print { @page { size: ' + W + 'mm ' + H + 'mm; margin: 0; } .flow { width: calc(var(--page-width) - var(--margin-left) - var(--margin-right)); } }',
    );
    return lines.join('\n');
  }

  // ---- new parts ------------------------------------------------------------------------------

  function blank(options) {
    options = options || {};
    const title = options.title == null ? 'Untitled document' : options.title;
    const lang = options.lang == null ? 'en' : options.lang;
    return [
      '<!DOCTYPE html>',
      '<html lang="' + esc(lang) + '">',
      '<head>',
      '<meta charset="utf-8">',
      '<meta name="generator" content="Tavlen">',
      '<title>' + esc(title) + '</title>',
      '<style>',
      MARKERS.THEME_START,
      documentStylesheet(options.page || {}, options.bodyFont, options.bodySize, options.bodyLeading),
      MARKERS.THEME_END,
      MARKERS.DOC_START,
      MARKERS.DOC_END,
      '</style>',
      '</head>',
      '<body class="tavlen">',
      MARKERS.FLOW_OPEN,
      '<h1 class="s-title">' + esc(title) + '</h1>',
      '<p class="s-body">Start writing.</p>',
      MARKERS.FLOW_CLOSE,
      '</body>',
      '</html>',
    ].join('\n');
  }

  function fromBody(body, options) {
    const parsed = parse(blank(options));
    return serialise(parsed, { flow: '\n' + body + '\n' });
  }

  // ---- furniture parts ------------------------------------------------------------------------

  const DEFAULT_FURNITURE_CSS = [
    ".furniture { display: flex; align-items: baseline; justify-content: space-between; gap: 12px; font-family: 'Segoe UI', system-ui, sans-serif; font-size: 8.5pt; letter-spacing: 0.02em; color: #7a8291; }",
    '.furniture .left { flex: 1 1 auto; }',
    '.furniture .right { flex: 0 0 auto; font-variant-numeric: tabular-nums; }',
  ].join('\n');

  function buildFurniture(options) {
    options = options || {};
    const title = options.title == null ? 'Page furniture' : options.title;
    const css = options.css === undefined ? DEFAULT_FURNITURE_CSS : String(options.css);
    return [
      '<!DOCTYPE html>',
      '<html lang="en">',
      '<head>',
      '<meta charset="utf-8">',
      '<meta name="generator" content="Tavlen">',
      '<title>' + esc(title) + '</title>',
      '<style>',
      MARKERS.FURN_START,
      css,
      MARKERS.FURN_END,
      '</style>',
      '</head>',
      '<body class="tavlen-furniture">',
      options.body == null ? '' : String(options.body),
      '</body>',
      '</html>',
    ].join('\n');
  }

  function blankFurniture(options) {
    options = options || {};
    const body = [
      FURN_OPEN + ' data-tavlen-simple="1">',
      '<span class="left">' + esc(options.text == null ? '' : options.text) + '</span>',
      '<span class="right">' + (options.pageNumbers === false ? '' : '<span data-field="page"></span>') + '</span>',
      FURN_CLOSE,
    ].join('\n');
    return buildFurniture({ title: options.title, css: options.css, body });
  }

  function parseFurniture(html) {
    html = String(html);
    const region = markerRegion(html, MARKERS.FURN_START, MARKERS.FURN_END);
    const css = region ? region.text : '';
    const open = html.indexOf(FURN_OPEN);
    let body;
    let simple = false;
    if (open >= 0) {
      const close = html.lastIndexOf(FURN_CLOSE);
      body = close >= open ? html.slice(open, close + FURN_CLOSE.length) : '';
      simple = body.indexOf('data-tavlen-simple="1"') >= 0;
    } else {
      const inner = bodyOf(html);
      body = inner === null ? html : inner.trim();
    }
    return { html, css, body, simple };
  }

  function decodeFour(text) {
    return text.replace(/&(amp|lt|gt|quot);/g, (m, n) => ({ amp: '&', lt: '<', gt: '>', quot: '"' })[n]);
  }

  function furnitureText(html) {
    const body = parseFurniture(html).body;
    const filled = emptyFieldSpans(body);
    return decodeFour(stripTags(filled)).replace(/\s+/g, ' ').trim();
  }

  function setFurnitureText(html, text) {
    const parsed = parseFurniture(html);
    if (!parsed.simple) return String(html);
    html = String(html);
    const open = '<span class="left">';
    const a = html.indexOf(open);
    if (a < 0) return html;
    const from = a + open.length;
    const b = html.indexOf('</span>', from);
    if (b < 0) return html;
    return html.slice(0, from) + esc(text) + html.slice(b);
  }

  // ---- one-pass scans -------------------------------------------------------------------------

  function bodyOf(html) {
    html = String(html);
    const lower = html.toLowerCase();
    const a = lower.indexOf('<body');
    if (a < 0) return null;
    const gt = html.indexOf('>', a);
    if (gt < 0) return null;
    const b = lower.lastIndexOf('</body>');
    if (b < 0 || b < gt + 1) return null;
    return html.slice(gt + 1, b);
  }

  function titleOf(text) {
    text = String(text);
    const lower = text.toLowerCase();
    const a = lower.indexOf('<title');
    if (a < 0) return undefined;
    const gt = text.indexOf('>', a);
    if (gt < 0) return undefined;
    const b = lower.indexOf('</title>', gt + 1);
    if (b < 0) return undefined;
    return text.slice(gt + 1, b);
  }

  function eachTag(text, pattern, callback) {
    text = String(text);
    const re = new RegExp(pattern.source, pattern.flags.indexOf('g') >= 0 ? pattern.flags : pattern.flags + 'g');
    re.lastIndex = 0;
    for (;;) {
      const m = re.exec(text);
      if (!m) return;
      const start = m.index;
      const after = start + m[0].length;
      const gt = text.indexOf('>', after);
      if (gt < 0) return;
      if (callback(start, after, gt) === true) return;
      re.lastIndex = gt + 1;
    }
  }

  function findTag(text, pattern, accept) {
    let found = null;
    eachTag(text, pattern, (start, after, gt) => {
      const end = accept(start, after, gt);
      if (end !== -1 && end !== undefined && end !== null) { found = [start, end]; return true; }
      return false;
    });
    return found;
  }

  function replaceFirstTag(text, pattern, callback) {
    text = String(text);
    let out = text;
    eachTag(text, pattern, (start, after, gt) => {
      let attrs = text.slice(after, gt);
      let slash = '';
      if (attrs.endsWith('/')) { slash = '/'; attrs = attrs.slice(0, -1); }
      out = text.slice(0, start) + callback(attrs, slash, text.slice(start, gt + 1)) + text.slice(gt + 1);
      return true;
    });
    return out;
  }

  function stripTags(text) {
    return String(text).replace(/<[^>]+>/g, ' ');
  }

  function emptyFieldSpans(text) {
    return String(text).replace(/<span[^>]*data-field="([a-z]+)"[^>]*>\s*<\/span>/gi, '{$1}');
  }

  function afterBodyStart(html, insert) {
    html = String(html);
    const lower = html.toLowerCase();
    let i = 0;
    for (;;) {
      const a = lower.indexOf('<body', i);
      if (a < 0) return html;
      const c = html[a + 5];
      if (c === undefined) return html;
      if (isSpace(c) || c === '>' || c === '/') {
        const gt = html.indexOf('>', a);
        if (gt < 0) return html;
        return html.slice(0, gt + 1) + insert + html.slice(gt + 1);
      }
      i = a + 5;
    }
  }

  function firstElement(text, open, close, ignoreCase) {
    text = String(text);
    // Searched without lowering the whole text: the tag is near the start of a long document,
    // and lowering can change the length of the text before it.
    const find = (what, from) => {
      if (!ignoreCase) return text.indexOf(what, from);
      const re = new RegExp(what.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'), 'ig');
      re.lastIndex = from;
      const m = re.exec(text);
      return m ? m.index : -1;
    };
    const a = find(open, 0);
    if (a < 0) return null;
    const b = find(close, a + open.length);
    if (b < 0) return null;
    return [a, a + open.length, b, b + close.length];
  }

  // fillFields: what replacing /(<[a-zA-Z]+[^>]*\bdata-field="([a-z]+)"[^>]*>)([\s\S]*?)(<\/[a-zA-Z]+>)/g gives.
  function fillFields(body, values) {
    body = String(body);
    values = values || {};
    const gts = positions(body, '>', false);
    // data-field places with a lower-case name and a closing quote, preceded by a word boundary.
    const fields = [];
    for (const p of positions(body, 'data-field="', false)) {
      if (p > 0 && isWordChar(body[p - 1])) continue;
      let q = p + 12;
      while (q < body.length && body[q] >= 'a' && body[q] <= 'z') q++;
      if (q === p + 12 || body[q] !== '"') continue;
      fields.push(p);
    }
    const fieldNames = new Map();
    for (const p of fields) {
      let q = p + 12;
      while (body[q] !== '"') q++;
      fieldNames.set(p, body.slice(p + 12, q));
    }
    const closers = [];
    for (const p of positions(body, '</', false)) {
      let q = p + 2;
      while (q < body.length && isLetter(body[q])) q++;
      if (q > p + 2 && body[q] === '>') closers.push(p);
    }
    let out = '';
    let copied = 0;
    let resume = 0;
    for (const lt of positions(body, '<', false)) {
      if (lt < resume || !isLetter(body[lt + 1] || '')) continue;
      const gt = firstAtLeast(gts, lt + 1);
      if (gt < 0) continue;
      // The last field place inside the tag, after at least one letter of the name.
      const f = lastBelow(fields, gt);
      if (f < lt + 2) continue;
      // The place's closing quote must lie before the tag's end.
      const name = fieldNames.get(f);
      if (f + 12 + name.length >= gt) continue;
      const c = firstAtLeast(closers, gt + 1);
      if (c < 0) continue;
      const cEnd = body.indexOf('>', c) + 1;
      if (Object.prototype.hasOwnProperty.call(values, name) && values[name] !== undefined) {
        out += body.slice(copied, gt + 1) + esc(values[name]);
        copied = c;
      }
      resume = cEnd;
    }
    return out + body.slice(copied);
  }

  // Picture sources and CSS url() values.
  const IMG_VALUE = Object.freeze({
    data(text, at) {
      if (text.slice(at, at + 5).toLowerCase() !== 'data:') return -1;
      const q = text.indexOf('"', at + 5);
      return q > at + 5 ? q : -1;
    },
    any(text, at) {
      const q = text.indexOf('"', at);
      return q > at ? q : -1;
    },
  });

  function imgSrcMatches(text, test, lazy) {
    text = String(text);
    if (!/<img/i.test(text)) return [];
    const lower = text.toLowerCase();
    const gts = positions(text, '>', false);
    const passing = [];
    for (const p of positions(lower, 'src="', false)) {
      if (p > 0 && isWordChar(text[p - 1])) continue;
      if (test(text, p + 5) >= 0) passing.push(p);
    }
    const out = [];
    let from = 0;
    for (const idx of positions(lower, '<img', false)) {
      if (idx < from) continue;
      const after = text[idx + 4];
      if (after !== undefined && isWordChar(after)) continue;
      const gt = firstAtLeast(gts, idx + 4);
      const limit = gt < 0 ? text.length : gt;
      const p = lazy ? firstAtLeast(passing, idx + 4) : lastBelow(passing, limit);
      if (p < 0 || p < idx + 4 || p >= limit) continue;
      const q = test(text, p + 5);
      out.push({ index: idx, head: text.slice(idx, p + 5), value: text.slice(p + 5, q), end: q + 1 });
      from = q + 1;
    }
    return out;
  }

  function replaceImgSrc(text, test, lazy, callback) {
    text = String(text);
    const matches = imgSrcMatches(text, test, lazy);
    if (!matches.length) return text;
    let out = '';
    let at = 0;
    for (const m of matches) {
      out += text.slice(at, m.index) + callback(m.head, m.value, text.slice(m.index, m.end));
      at = m.end;
    }
    return out + text.slice(at);
  }

  function cssUrlMatches(text, dataOnly) {
    text = String(text);
    const lower = text.toLowerCase();
    const out = [];
    let term = -1; // position of the next ")" or quote at or after some start, remembered
    let termFrom = -1;
    const nextTerm = (from) => {
      if (termFrom >= 0 && from >= termFrom && (term < 0 || from <= term)) return term;
      let i = from;
      while (i < text.length && text[i] !== ')' && text[i] !== '"' && text[i] !== "'") i++;
      termFrom = from;
      term = i < text.length ? i : -2;
      return term;
    };
    let from = 0;
    for (;;) {
      const u = lower.indexOf('url(', from);
      if (u < 0) break;
      let p = u + 4;
      while (p < text.length && isSpace(text[p])) p++;
      let quote = '';
      if (text[p] === '"' || text[p] === "'") { quote = text[p]; p++; }
      const t = nextTerm(p);
      if (t === -2) break;
      let m = null;
      if (t > p) {
        const value = text.slice(p, t);
        if (!dataOnly || value.slice(0, 5).toLowerCase() === 'data:') {
          let k = t;
          let ok = false;
          if (quote) {
            if (text[k] === quote) {
              k++;
              while (k < text.length && isSpace(text[k])) k++;
              ok = text[k] === ')';
            }
          } else {
            ok = text[k] === ')';
          }
          if (ok) m = { index: u, quote, value, end: k + 1 };
        }
      } else if (t === p && !quote && !dataOnly && text[t] === ')' && p > u + 4) {
        // url( followed by blanks only: the pattern takes the last blank as the value.
        m = { index: u, quote: '', value: text[p - 1], end: t + 1 };
      }
      if (m) { out.push(m); from = m.end; } else { from = u + 1; }
    }
    return out;
  }

  function replaceCssUrl(text, dataOnly, callback) {
    text = String(text);
    const matches = cssUrlMatches(text, dataOnly);
    if (!matches.length) return text;
    let out = '';
    let at = 0;
    for (const m of matches) {
      out += text.slice(at, m.index) + callback(m.quote, m.value, text.slice(m.index, m.end));
      at = m.end;
    }
    return out + text.slice(at);
  }

  const TavlenDoc = {
    MARKERS, FURN_OPEN, FURN_CLOSE,
    parse, serialise, blank, fromBody, setLanguage, documentStylesheet,
    buildFurniture, blankFurniture, parseFurniture, furnitureText, setFurnitureText, DEFAULT_FURNITURE_CSS,
    esc, titleOf, bodyOf, fillFields, eachTag, findTag, replaceFirstTag, stripTags, emptyFieldSpans,
    firstElement, afterBodyStart, IMG_VALUE, imgSrcMatches, replaceImgSrc, cssUrlMatches, replaceCssUrl,
  };
  root.TavlenDoc = TavlenDoc;
  if (typeof module === 'object' && module.exports) module.exports = TavlenDoc;
})(typeof window !== 'undefined' ? window : globalThis);
