/* Paste: markup from outside (a paste, a drop, an imported HTML page) rebuilt from scratch out of
   the document's own small vocabulary. Nothing of the source is copied: only named things pass,
   everything else becomes its text, and what could not come along is counted. */
(function (root) {
  'use strict';

  const XHTML = 'http://www.w3.org/1999/xhtml';

  // Source block elements and the paragraph style each becomes.
  const BLOCKS = Object.freeze({
    H1: 's-h1', H2: 's-h2', H3: 's-h3', H4: 's-h4', H5: 's-h5', H6: 's-h6',
    P: 's-body', DIV: 's-body', SECTION: 's-body', ARTICLE: 's-body',
    BLOCKQUOTE: 's-quote', PRE: 's-code', FIGCAPTION: 's-caption',
  });

  // Inline elements kept, and the mark each gives.
  const INLINE = Object.freeze({
    STRONG: 'b', B: 'b', EM: 'i', I: 'i', U: 'u', INS: 'u', S: 's', STRIKE: 's', DEL: 's',
    SUP: 'sup', SUB: 'sub', CODE: 'code', MARK: 'mark',
  });

  // Refused with everything inside them.
  const DROP = Object.freeze(['SCRIPT', 'STYLE', 'LINK', 'META', 'IFRAME', 'OBJECT', 'EMBED', 'APPLET', 'FORM', 'INPUT',
    'BUTTON', 'SELECT', 'TEXTAREA', 'NOSCRIPT', 'TEMPLATE', 'AUDIO', 'VIDEO', 'SOURCE', 'CANVAS', 'MAP', 'AREA', 'BASE', 'SVG']);
  const DROP_SET = new Set(DROP);

  // Only web, mail, phone and in-document addresses become links.
  const SAFE_LINK = /^(https?:|mailto:|tel:|#)/i;
  const RUNS_CODE = /^\s*(javascript|vbscript|data):/i;
  const FIELD_KINDS = Object.freeze(['cite', 'date']);
  const MAX_SPAN = 64;
  const NEST_EM = 2;
  const LARGE_PICTURE_BYTES = 8388608;
  const HIGHLIGHT = '#fff176';
  const SHOWN_ONLY = /^data:image\/(x-emf|x-wmf|tiff|vnd\.ms-photo)[;,]/i;
  const WIDTH = /^\d+(\.\d+)?(px|%)$/;
  const HEIGHT = /^\d+(\.\d+)?px$/;
  const RATIO = /^\d+(\.\d+)?(\s*\/\s*\d+(\.\d+)?)?$/;
  const WORD_LIST = /mso-list:\s*l\d+\s+level(\d+)/i;
  const BLOCK_CHILD = new Set(Object.keys(BLOCKS).concat(['UL', 'OL', 'TABLE', 'LI', 'TR']));
  const MARK_TAGS = [['code', 'code'], ['sub', 'sub'], ['sup', 'sup'], ['s', 's'], ['u', 'u'], ['i', 'em'], ['b', 'strong']];

  // The rebuild under way: its document and its counts. Set for one call of `sanitise`.
  let cur = null;

  function tagOf(el) { return String(el.localName || el.tagName || '').toUpperCase(); }
  function refused(el) { return el.namespaceURI !== XHTML || DROP_SET.has(tagOf(el)); }
  function blockTag(cls) { return /^s-h[1-6]$/.test(cls) ? 'h' + cls[3] : cls === 's-quote' ? 'blockquote' : cls === 's-code' ? 'pre' : 'p'; }
  function make(tag) { return cur.doc.createElement(tag); }

  function hasContent(el) {
    for (const n of Array.from(el.childNodes)) {
      if (n.nodeType === 1) return true;
      if (n.nodeType === 3 && /\S/.test(n.data)) return true;
    }
    return false;
  }

  function hasBlockChild(el) {
    return Array.from(el.children).some((c) => c.namespaceURI === XHTML && BLOCK_CHILD.has(tagOf(c)));
  }

  // ---- marks ----------------------------------------------------------------------------------

  function styleMarks(el, marks) {
    const m = Object.assign({}, marks);
    const st = el.style;
    if (!st) return m;
    const weight = String(st.fontWeight || '').toLowerCase();
    if (weight === 'bold' || weight === 'bolder' || Number(weight) >= 600) m.b = true;
    const fs = String(st.fontStyle || '').toLowerCase();
    if (fs === 'italic' || fs.startsWith('oblique')) m.i = true;
    const line = String(st.textDecorationLine || st.textDecoration || '').toLowerCase();
    if (line.includes('underline')) m.u = true;
    if (line.includes('line-through')) m.s = true;
    if (st.color) m.color = st.color;
    if (st.backgroundColor && st.backgroundColor !== 'transparent') m.background = st.backgroundColor;
    if (st.fontSize) m.fontSize = st.fontSize;
    if (st.fontFamily) m.fontFamily = st.fontFamily;
    const va = String(st.verticalAlign || '').toLowerCase();
    if (va === 'super') m.sup = true;
    if (va === 'sub') m.sub = true;
    return m;
  }

  function writeText(text, marks) {
    let node = cur.doc.createTextNode(text);
    if (marks.color || marks.background || marks.fontSize || marks.fontFamily) {
      const span = make('span');
      if (marks.color) span.style.setProperty('color', marks.color);
      if (marks.background) span.style.setProperty('background-color', marks.background);
      if (marks.fontSize) span.style.setProperty('font-size', marks.fontSize);
      if (marks.fontFamily) span.style.setProperty('font-family', marks.fontFamily);
      if (span.getAttribute('style')) { span.appendChild(node); node = span; }
    }
    for (const [flag, tag] of MARK_TAGS) {
      if (!marks[flag]) continue;
      const el = make(tag);
      el.appendChild(node);
      node = el;
    }
    if (marks.href) {
      const a = make('a');
      a.setAttribute('href', marks.href);
      a.appendChild(node);
      node = a;
    }
    if (marks.field) {
      const f = make('span');
      f.className = 'doc-field';
      f.setAttribute('data-field', marks.field);
      f.setAttribute('data-dropped-key', '1');
      f.appendChild(node);
      node = f;
    }
    return node;
  }

  // ---- pictures -------------------------------------------------------------------------------

  function picture(img, out) {
    const src = (img.getAttribute('src') || '').trim();
    if (!src) return;
    if (!/^data:image\//i.test(src)) {
      if (/^(https?:|\/\/)/i.test(src)) cur.counts.remoteImages++; else cur.counts.localImages++;
      return;
    }
    const pic = make('img');
    pic.setAttribute('src', src);
    const alt = img.getAttribute('alt');
    if (alt) pic.setAttribute('alt', alt);
    const st = img.style || {};
    const width = String(st.width || '').trim();
    const ratio = String(st.aspectRatio || '').trim();
    const keepSize = () => {
      if (WIDTH.test(width)) pic.style.width = width;
      if (RATIO.test(ratio)) pic.style.aspectRatio = ratio;
    };
    const original = (img.getAttribute('data-tavlen-original') || '').trim();
    if (SHOWN_ONLY.test(original)) {
      pic.setAttribute('data-tavlen-original', original);
      keepSize();
    }
    const M = root.DocModel;
    const crop = M && M.crop;
    if (crop && typeof crop.cropOf === 'function' && typeof crop.setCrop === 'function') {
      try {
        const c = crop.cropOf(img);
        if (c) {
          keepSize();
          const height = String(st.height || '').trim();
          if (!RATIO.test(ratio) && HEIGHT.test(height)) pic.style.height = height;
          crop.setCrop(pic, c);
        }
      } catch (e) { /* the crop is not carried */ }
    }
    if (crop && typeof crop.turnOf === 'function' && typeof crop.setTurn === 'function') {
      try { const t = crop.turnOf(img); if (t) crop.setTurn(pic, t); } catch (e) { /* the turn is not carried */ }
    }
    const W = root.TavlenWrap;
    if (img.hasAttribute('data-wrap') && W && typeof W.fromImg === 'function' && typeof W.apply === 'function') {
      try { const w = W.fromImg(img); if (w) W.apply(pic, w); } catch (e) { /* stays in line */ }
    }
    out.appendChild(pic);
  }

  // ---- inline content -------------------------------------------------------------------------

  // The engine copies a space at the edge of a run of formatting as a no-break space in a span
  // it marks as a converted space. One alone was a plain space in its source: pasted as a
  // no-break one, the line could never break there. A run of them stays, as it showed.
  const CONVERTED = 'Apple-converted-space';
  const convertedSpace = (n) => {
    const p = n.parentNode;
    return !!p && p.nodeType === 1 && tagOf(p) === 'SPAN' && !!p.classList && p.classList.contains(CONVERTED);
  };
  const plainSpaces = (t) => t.replace(/(^|[^\s\u00a0])\u00a0(?![\s\u00a0])/g, '$1 ');

  function inline(nodes, marks, out) {
    for (const n of nodes) {
      if (n.nodeType === 3) {
        if (n.data !== '') out.appendChild(writeText(convertedSpace(n) ? plainSpaces(n.data) : n.data, marks));
        continue;
      }
      if (n.nodeType !== 1) continue;
      if (refused(n)) { cur.counts.refused++; continue; }
      const tag = tagOf(n);
      if (tag === 'BR') { out.appendChild(make('br')); continue; }
      if (tag === 'IMG') { picture(n, out); continue; }
      // Two blocks read as one line of text meet at a line break, not glued together.
      if ((BLOCKS[tag] || tag === 'LI' || tag === 'TR') && hasContent(out)) out.appendChild(make('br'));
      const m = styleMarks(n, marks);
      const flag = INLINE[tag];
      if (flag === 'mark') { if (!m.background) m.background = HIGHLIGHT; } else if (flag) m[flag] = true;
      if (tag === 'A' && n.hasAttribute('href')) {
        const href = n.getAttribute('href').trim();
        if (SAFE_LINK.test(href)) m.href = href;
        else if (RUNS_CODE.test(href.replace(/[\t\n\r]/g, ''))) cur.counts.unsafeLinks++;
        else if (href) cur.counts.droppedLinks++;
      }
      if (tag === 'SPAN') {
        const kind = n.getAttribute('data-field');
        if (FIELD_KINDS.includes(kind)) m.field = kind;
      }
      inline(Array.from(n.childNodes), m, out);
    }
  }

  // ---- lists, Word list paragraphs and tables -------------------------------------------------

  function fillList(src, dest, depth) {
    for (const li of Array.from(src.children)) {
      if (tagOf(li) !== 'LI' || li.namespaceURI !== XHTML) continue;
      const item = make('li');
      if (depth >= 1) item.style.marginLeft = depth * NEST_EM + 'em';
      inline(Array.from(li.childNodes).filter((c) => !(c.nodeType === 1 && (tagOf(c) === 'UL' || tagOf(c) === 'OL'))), {}, item);
      if (hasContent(item)) dest.appendChild(item);
      for (const sub of Array.from(li.children)) if (tagOf(sub) === 'UL' || tagOf(sub) === 'OL') fillList(sub, dest, depth + 1);
    }
  }

  function wordListPara(el) {
    if (tagOf(el) !== 'P') return null;
    const m = WORD_LIST.exec(el.getAttribute('style') || '');
    if (!m) return null;
    let markerEl = null;
    for (const c of Array.from(el.children)) {
      const s = (c.getAttribute('style') || '').toLowerCase();
      if (s.includes('mso-list:') && s.includes('ignore')) markerEl = c;
    }
    const marker = markerEl ? markerEl.textContent.replace(/[\s\u00a0]+/g, '') : '';
    const numbered = /^(\d+|[a-z]|[ivxlcdm]+)[.)]$/i.test(marker);
    const level = Math.min(9, Number(m[1]) || 1) || 1;
    const digits = /^\d+/.exec(marker);
    return { numbered, level, number: numbered && digits ? Number(digits[0]) : 0, content: Array.from(el.childNodes).filter((c) => c !== markerEl) };
  }

  function spanOf(cell, name) {
    const v = (cell.getAttribute(name) || '').trim();
    if (!/^\d+$/.test(v)) return null;
    const n = Number(v);
    return n >= 2 && n <= MAX_SPAN ? String(n) : null;
  }

  function table(src) {
    const rows = [];
    for (const c of Array.from(src.children)) {
      const t = tagOf(c);
      if (t === 'TR') rows.push(c);
      else if (t === 'THEAD' || t === 'TBODY' || t === 'TFOOT') for (const r of Array.from(c.children)) if (tagOf(r) === 'TR') rows.push(r);
    }
    const out = make('table');
    const thead = make('thead');
    const tbody = make('tbody');
    for (const row of rows) {
      const tr = make('tr');
      let header = false;
      for (const cell of Array.from(row.children)) {
        const t = tagOf(cell);
        if (t !== 'TD' && t !== 'TH') continue;
        if (t === 'TH') header = true;
        const c = make(t.toLowerCase());
        for (const name of ['colspan', 'rowspan']) { const v = spanOf(cell, name); if (v) c.setAttribute(name, v); }
        inline(Array.from(cell.childNodes), {}, c);
        if (!c.childNodes.length) c.appendChild(make('br'));
        tr.appendChild(c);
      }
      if (!tr.children.length) continue;
      (header && !tbody.children.length ? thead : tbody).appendChild(tr);
    }
    if (thead.children.length) out.appendChild(thead);
    if (tbody.children.length) out.appendChild(tbody);
    return out.children.length ? out : null;
  }

  // ---- blocks ---------------------------------------------------------------------------------

  function rebuild(src, dest, inherited) {
    let pending = null;
    let wordList = null;
    const para = () => {
      if (!pending) { const cls = inherited || 's-body'; pending = make(blockTag(cls)); pending.className = cls; }
      return pending;
    };
    const flush = () => {
      if (!pending) return;
      while (pending.lastChild && pending.lastChild.nodeType === 3 && !/\S/.test(pending.lastChild.data)) pending.lastChild.remove();
      if (pending.childNodes.length) dest.appendChild(pending);
      pending = null;
    };
    for (const n of Array.from(src.childNodes)) {
      if (n.nodeType === 3) {
        if (/\S/.test(n.data) || (pending && pending.childNodes.length)) inline([n], {}, para());
        continue;
      }
      if (n.nodeType !== 1) continue;
      if (refused(n)) { cur.counts.refused++; continue; }
      const w = wordListPara(n);
      if (w) {
        flush();
        if (!wordList || wordList.numbered !== w.numbered) {
          const l = make(w.numbered ? 'ol' : 'ul');
          if (w.numbered && w.number > 1) l.setAttribute('start', String(w.number));
          dest.appendChild(l);
          wordList = { el: l, numbered: w.numbered };
        }
        const li = make('li');
        if (w.level > 1) li.style.marginLeft = (w.level - 1) * NEST_EM + 'em';
        inline(w.content, {}, li);
        if (hasContent(li)) wordList.el.appendChild(li);
        continue;
      }
      wordList = null;
      const tag = tagOf(n);
      if (tag === 'UL' || tag === 'OL') {
        flush();
        const l = make(tag.toLowerCase());
        fillList(n, l, 0);
        if (l.children.length) dest.appendChild(l);
      } else if (tag === 'TABLE') {
        flush();
        const t = table(n);
        if (t) dest.appendChild(t);
      } else if (tag === 'HR') {
        flush();
        dest.appendChild(make('hr'));
      } else if (BLOCKS[tag]) {
        flush();
        const own = BLOCKS[tag];
        if (hasBlockChild(n)) {
          rebuild(n, dest, own === 's-body' ? inherited : own);
        } else {
          // A plain paragraph inside a quote or code block takes the style it stands in.
          const cls = own === 's-body' && inherited ? inherited : own;
          const block = make(blockTag(cls));
          block.className = cls;
          inline(Array.from(n.childNodes), {}, block);
          const align = n.style ? String(n.style.textAlign || '') : '';
          if (/^(left|right|center|justify)$/.test(align)) block.style.textAlign = align;
          if (hasContent(block)) dest.appendChild(block);
        }
      } else if (hasBlockChild(n)) {
        flush();
        rebuild(n, dest, inherited);
      } else {
        inline([n], {}, para());
      }
    }
    flush();
  }

  // The rebuilt fragment goes through the document cleaner as well, like every part from outside.
  function cleaned(fragment, doc) {
    const S = root.DocSanitise;
    if (!S || typeof S.cleanFragment !== 'function') return fragment;
    const box = doc.createElement('div');
    box.appendChild(fragment);
    const F = root.QueltFormats;
    const r = S.cleanFragment(box.innerHTML, F && typeof F.vocabulary === 'function' ? F.vocabulary('tavlen') : null);
    if (r.changed) box.innerHTML = r.html;
    const out = doc.createDocumentFragment();
    while (box.firstChild) out.appendChild(box.firstChild);
    return out;
  }

  function sanitise(html, doc) {
    const counts = { remoteImages: 0, localImages: 0, refused: 0, unsafeLinks: 0, droppedLinks: 0, droppedKeys: 0 };
    const Parser = root.DOMParser || (doc && doc.defaultView && doc.defaultView.DOMParser);
    let fragment = doc.createDocumentFragment();
    let title = '';
    cur = { doc, counts };
    try {
      const parsed = new Parser().parseFromString(String(html == null ? '' : html), 'text/html');
      title = String(parsed.title || '').trim();
      // Blocks copied from this editor's flow come in without its layout wrappers.
      if (parsed.body && root.Paginate) root.Paginate.ungroup(parsed.body);
      if (parsed.body) rebuild(parsed.body, fragment, null);
      for (const el of Array.from(fragment.querySelectorAll('[data-dropped-key]'))) {
        counts.droppedKeys++;
        el.removeAttribute('data-dropped-key');
        el.setAttribute('data-cite-unresolved', '1');
      }
      fragment = cleaned(fragment, doc);
    } catch (e) {
      // Whatever could not be read is left out; the caller falls back to the plain text.
      fragment = doc.createDocumentFragment();
    } finally {
      cur = null;
    }
    return Object.assign({ fragment, title }, counts);
  }

  function megabytes(bytes) { return String(Math.round((bytes / 1048576) * 10) / 10); }

  function pictureNotice(pictures) {
    const large = (Array.isArray(pictures) ? pictures : []).filter((p) => p && Number(p.bytes) >= LARGE_PICTURE_BYTES);
    if (!large.length) return '';
    if (large.length === 1) return 'Added a picture of ' + megabytes(Number(large[0].bytes)) + ' MB. The document carries it, so the file grows by about that much.';
    const total = large.reduce((n, p) => n + Number(p.bytes), 0);
    return 'Added ' + large.length + ' large pictures, ' + megabytes(total) + ' MB in total. The document carries them, so the file grows by about that much.';
  }

  const Paste = Object.freeze({ sanitise, pictureNotice, LARGE_PICTURE_BYTES, BLOCKS, INLINE, DROP, SAFE_LINK, MAX_SPAN, NEST_EM });
  root.Paste = Paste;
  if (typeof module === 'object' && module.exports) module.exports = Paste;
})(typeof window !== 'undefined' ? window : globalThis);
