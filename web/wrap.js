/* TavlenWrap: how text runs around a floating picture, text box, shape or chart. A wrap lives on
   its element as data attributes (the source of truth) and is drawn from them into the inline style,
   so the float shows in any browser. Drawings behind or in front of the text take no room in the
   flow: after every layout `placeAnchored` puts them where their anchors say. */
(function (root) {
  'use strict';

  const MODES = Object.freeze(['square', 'tight', 'through', 'top-bottom', 'behind', 'front']);
  const FLOATS = new Set(['square', 'tight', 'through']);
  const OUT_OF_FLOW = new Set(['behind', 'front']);
  const ATTRS = ['data-wrap', 'data-wrap-side', 'data-wrap-dist', 'data-anchor-h', 'data-anchor-v'];
  const OWNED = ['float', 'clear', 'position', 'z-index', 'left', 'top', 'display', 'margin-top', 'margin-bottom',
    'margin-left', 'margin-right', 'shape-outside', 'shape-margin'];
  const BEHIND_FRONT_SELECTOR = 'img[data-wrap=behind], img[data-wrap=front], .s-textbox[data-wrap=behind], '
    + '.s-textbox[data-wrap=front], .s-shape[data-wrap=behind], .s-shape[data-wrap=front], .s-chart[data-wrap=behind], '
    + '.s-chart[data-wrap=front]';
  const DRAWING_CLASSES = ['s-textbox', 's-shape', 's-chart'];

  const isText = (v) => typeof v === 'string';
  const finite = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  const round2 = (v) => Math.round(finite(v) * 100) / 100;
  const px = (v) => round2(v) + 'px';
  const numberOf = (text) => { const n = parseFloat(text); return Number.isFinite(n) ? n : 0; };
  const esc = (v) => String(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

  function validMode(m) { return MODES.includes(m); }

  function posText(pos) {
    const p = pos || {};
    const from = isText(p.from) ? p.from : '';
    if (isText(p.align) && p.align) return from + ':align:' + p.align;
    return from + ':offset:' + round2(p.offset);
  }

  function posParse(text) {
    const parts = String(text || '').split(':');
    if (parts.length < 3) return { from: parts[0] || '', align: '', offset: 0 };
    if (parts[1] === 'align') return { from: parts[0], align: parts[2], offset: 0 };
    return { from: parts[0], align: '', offset: finite(parseFloat(parts[2])) };
  }

  function styleValue(el, name) {
    return el && el.style ? String(el.style.getPropertyValue(name) || '').trim() : '';
  }

  function fromStyle(el) {
    if (!el || !el.style) return null;
    const m = ['margin-top', 'margin-bottom', 'margin-left', 'margin-right'].map((k) => numberOf(styleValue(el, k)));
    const position = styleValue(el, 'position');
    if (position === 'absolute') {
      const z = numberOf(styleValue(el, 'z-index'));
      return { mode: z < 0 ? 'behind' : 'front', side: '', dist: [0, 0, 0, 0],
        h: { from: 'column', align: '', offset: numberOf(styleValue(el, 'left')) },
        v: { from: 'page', align: '', offset: numberOf(styleValue(el, 'top')) }, extra: '' };
    }
    const float = styleValue(el, 'float');
    if (float === 'left' || float === 'right') {
      return { mode: 'square', side: float === 'left' ? 'right' : 'left', dist: m,
        h: { from: 'column', align: float, offset: 0 }, v: { from: 'paragraph', align: '', offset: 0 }, extra: '' };
    }
    if (styleValue(el, 'clear') === 'both') {
      const l = styleValue(el, 'margin-left'), r = styleValue(el, 'margin-right');
      const align = l === '0px' && r === 'auto' ? 'left' : l === 'auto' && r === '0px' ? 'right' : 'center';
      return { mode: 'top-bottom', side: '', dist: [m[0], m[1], 0, 0], h: { from: 'column', align, offset: 0 },
        v: { from: 'paragraph', align: '', offset: 0 }, extra: '' };
    }
    return null;
  }

  function fromImg(el) {
    if (!el || typeof el.getAttribute !== 'function') return null;
    const mode = el.getAttribute('data-wrap');
    if (!validMode(mode)) return fromStyle(el);
    const d = String(el.getAttribute('data-wrap-dist') || '').split(',');
    const dist = [0, 1, 2, 3].map((i) => (d[i] === undefined ? 0 : finite(parseFloat(d[i]))));
    return { mode, side: el.getAttribute('data-wrap-side') || '', dist,
      h: posParse(el.getAttribute('data-anchor-h')), v: posParse(el.getAttribute('data-anchor-v')),
      extra: el.getAttribute('data-docx-anchor') || '' };
  }

  function attrsOf(wrap) {
    const out = {};
    if (!wrap || !validMode(wrap.mode)) return out;
    out['data-wrap'] = wrap.mode;
    if (isText(wrap.side) && wrap.side) out['data-wrap-side'] = wrap.side;
    const dist = Array.isArray(wrap.dist) ? [0, 1, 2, 3].map((i) => finite(wrap.dist[i])) : [0, 0, 0, 0];
    if (dist.some((v) => round2(v) !== 0)) out['data-wrap-dist'] = dist.map(round2).join(',');
    for (const [key, name] of [['h', 'data-anchor-h'], ['v', 'data-anchor-v']]) {
      const t = posText(wrap[key]);
      if (t !== ':offset:0') out[name] = t;
    }
    if (isText(wrap.extra) && wrap.extra) out['data-docx-anchor'] = wrap.extra;
    return out;
  }

  function shapeFor(wrap) {
    if (!wrap || (wrap.mode !== 'tight' && wrap.mode !== 'through') || !isText(wrap.extra) || !wrap.extra) return '';
    let poly;
    try { poly = JSON.parse(wrap.extra).poly; } catch (e) { return ''; } // foreign JSON: drawn square
    if (!Array.isArray(poly) || poly.length < 3) return '';
    const points = [];
    for (const p of poly) {
      if (!Array.isArray(p) || typeof p[0] !== 'number' || typeof p[1] !== 'number' || !Number.isFinite(p[0]) || !Number.isFinite(p[1])) return '';
      points.push(round2(p[0] / 216) + '% ' + round2(p[1] / 216) + '%');
    }
    return 'polygon(' + points.join(', ') + ')';
  }

  // The span a horizontal position is measured in, from the column's left edge: { left, width }
  // (width null where the page's geometry is not known). Options may give `colWidth`,
  // `marginLeft`, `marginRight` and `pageWidth` in pixels.
  function hSpan(from, options) {
    const o = options || {};
    const col = finite(o.colWidth) > 0 ? finite(o.colWidth) : null;
    const ml = finite(o.marginLeft), mr = finite(o.marginRight);
    const page = finite(o.pageWidth) > 0 ? finite(o.pageWidth) : (col !== null ? col + ml + mr : null);
    if (from === 'page') return { left: -ml, width: page };
    if (from === 'leftMargin' || from === 'insideMargin') return { left: -ml, width: ml };
    if (from === 'rightMargin' || from === 'outsideMargin') return { left: col === null ? null : col, width: mr };
    return { left: 0, width: col }; // column, margin, character and anything else: the text's column
  }

  // Where a drawing's left edge stands from the column's left edge, or null where that needs
  // the page's geometry and it is not known.
  function hPlace(h, options) {
    const pos = h || {};
    const span = hSpan(pos.from, options);
    const w = finite(options && options.width);
    const a = pos.align;
    if (span.left === null) return null;
    if (a === 'left' || a === 'inside') return span.left;
    if (a === 'right' || a === 'outside') return span.width === null ? null : span.left + span.width - w;
    if (a === 'center') return span.width === null ? null : span.left + (span.width - w) / 2;
    return span.left + finite(pos.offset);
  }

  // The top margin of a drawing that stands in the flow: its offset below its paragraph's top,
  // else its wrap distance (a place on the page or in its margins is not known there).
  function vGap(wrap, t) {
    const v = wrap.v || {};
    const fromText = !v.from || v.from === 'paragraph' || v.from === 'line';
    if (fromText && !v.align && finite(v.offset) !== 0) return finite(v.offset);
    return t;
  }

  function floatSide(wrap, options) {
    if (wrap.side === 'left') return 'right';
    if (wrap.side === 'right') return 'left';
    const h = wrap.h || {};
    if (h.align === 'right' || h.align === 'outside') return 'right';
    if (h.align === 'left' || h.align === 'inside' || h.align === 'center') return 'left';
    const col = options && finite(options.colWidth);
    const x = hPlace(h, options);
    if (col > 0 && x !== null) return x + finite(options.width) / 2 > col / 2 ? 'right' : 'left';
    return 'left';
  }

  // Word's effect extent, what a drawing's shadow, glow or outline reaches past its edges
  // (EMU, left, top, right, bottom, kept with the anchor), as top, bottom, left, right in px.
  function effectOf(wrap) {
    let e = null;
    try { e = isText(wrap.extra) && wrap.extra ? JSON.parse(wrap.extra).effect : null; } catch (err) { e = null; } // foreign JSON: none
    if (!Array.isArray(e) || e.length !== 4) return [0, 0, 0, 0];
    const [l, t, r, b] = e.map((v) => { const n = Number(v); return Number.isFinite(n) && n > 0 && n <= 9525 * 2000 ? n / 9525 : 0; });
    return [t, b, l, r];
  }

  function styleFor(wrap, options) {
    const out = {};
    if (!wrap || !validMode(wrap.mode)) return out;
    const d = Array.isArray(wrap.dist) ? wrap.dist : [];
    // The text keeps its distance from the effects' edges, as from the drawing's own.
    const effect = effectOf(wrap);
    const [t, b, l, r] = [0, 1, 2, 3].map((i) => finite(d[i]) + effect[i]);
    const o = options || {};
    if (FLOATS.has(wrap.mode)) {
      const side = floatSide(wrap, o);
      // The drawing stands where its position says: a left float that far from the column's
      // left edge, a right float that far from its right edge; the text side keeps its distance.
      const x = hPlace(wrap.h, o);
      const col = finite(o.colWidth);
      const fromRight = x !== null && col > 0 ? col - x - finite(o.width) : null;
      out.float = side;
      out['margin-top'] = px(vGap(wrap, t));
      out['margin-bottom'] = px(b);
      out['margin-left'] = side === 'left' ? (x !== null ? px(x) : '0px') : px(l);
      out['margin-right'] = side === 'left' ? px(r) : (fromRight !== null ? px(fromRight) : '0px');
      const outline = shapeFor(wrap);
      if (outline) {
        out['shape-outside'] = outline + ' border-box';
        out['shape-margin'] = side === 'left' ? px(r) : px(l);
      }
    } else if (wrap.mode === 'top-bottom') {
      const h = wrap.h || {};
      const a = isText(h.align) ? h.align : '';
      const inColumn = !h.from || h.from === 'column' || h.from === 'margin' || h.from === 'character';
      const x = hPlace(h, o);
      // Without an alignment the offset places it, also an offset of 0: Word's left edge.
      const left = a === 'left' || a === 'inside' || (!a && x !== null);
      const right = (a === 'right' || a === 'outside') && inColumn;
      const placed = x !== null && !inColumn;
      out.clear = 'both';
      out.display = 'block';
      out['margin-top'] = px(vGap(wrap, t));
      out['margin-bottom'] = px(b);
      out['margin-left'] = placed || left ? px(x === null ? 0 : x) : 'auto';
      out['margin-right'] = right ? '0px' : 'auto';
    } else {
      out.position = 'absolute';
      out['z-index'] = wrap.mode === 'behind' ? '-1' : '1';
      out.left = '0px';
      out.top = '0px';
      for (const k of ['margin-top', 'margin-bottom', 'margin-left', 'margin-right']) out[k] = '0px';
    }
    return out;
  }

  function withSemicolon(style) {
    const s = String(style || '').trim().replace(/;+\s*$/, '');
    return s ? s + ';' : '';
  }

  function apply(el, wrap, options) {
    if (!el) return el;
    for (const a of ATTRS) el.removeAttribute(a);
    const valid = !!(wrap && validMode(wrap.mode));
    if (!valid) el.removeAttribute('data-docx-anchor');
    for (const p of OWNED) el.style.removeProperty(p);
    el.style.removeProperty('margin'); // the four margins are owned; some engines keep them as one shorthand
    if (valid) {
      for (const [k, v] of Object.entries(attrsOf(wrap))) el.setAttribute(k, v);
      const opts = Object.assign({ width: el.getBoundingClientRect ? el.getBoundingClientRect().width : 0 }, options || {});
      for (const [k, v] of Object.entries(styleFor(wrap, opts))) el.style.setProperty(k, v);
    }
    if (el.getAttribute('style') !== null && !String(el.getAttribute('style')).trim()) el.removeAttribute('style');
    return el;
  }

  function markup(wrap, base, options) {
    const baseStyle = isText(base) ? base : '';
    if (!wrap || !validMode(wrap.mode)) return baseStyle ? ' style="' + esc(baseStyle) + '"' : '';
    const opts = typeof options === 'number' ? { width: options } : (options || {});
    let out = '';
    for (const [k, v] of Object.entries(attrsOf(wrap))) out += ' ' + k + '="' + esc(v) + '"';
    let style = withSemicolon(baseStyle);
    for (const [k, v] of Object.entries(styleFor(wrap, opts))) style += k + ':' + v + ';';
    return out + ' style="' + esc(style) + '"';
  }

  function strayShape(el) {
    if (!el || !el.style) return false;
    const has = styleValue(el, 'shape-outside') || styleValue(el, 'shape-margin');
    return !!has && !shapeFor(fromImg(el));
  }

  function isFloat(el) { return !!el && FLOATS.has(el.getAttribute && el.getAttribute('data-wrap')); }
  function isBehindFront(el) { return !!el && OUT_OF_FLOW.has(el.getAttribute && el.getAttribute('data-wrap')); }

  function isDrawing(el) {
    return !!el && el.nodeType === 1 && (el.tagName === 'IMG' || DRAWING_CLASSES.some((c) => el.classList.contains(c)));
  }

  function generated(el) {
    return !el || el.nodeType !== 1 || el.hasAttribute('data-tavlen-generated') || el.getAttribute('aria-hidden') === 'true';
  }

  // The block a drawing is anchored in: a text box in the block before it, anything else in the block after it.
  function anchorOf(el, flow) {
    // The block of the flow that holds the drawing; a block with text of its own is the anchor.
    let figure = el;
    let block = el;
    const top = root.Paginate ? root.Paginate.topOf(flow, el) : null;
    if (top) figure = top;
    else {
      while (block.parentElement && block.parentElement !== flow) block = block.parentElement;
      if (block.parentElement === flow) figure = block;
    }
    if (figure !== el && !figure.classList.contains('s-figure') && !figure.classList.contains('s-gallery')
        && !isDrawing(figure) && /\S/.test(figure.textContent || '')) return figure;
    const skip = (n) => generated(n) || (isDrawing(n) && isBehindFront(n)) || (n.tagName === 'P' && n.classList.contains('s-figure') && n.querySelector(BEHIND_FRONT_SELECTOR) && n !== figure);
    const before = () => { let n = figure.previousElementSibling; while (n && skip(n)) n = n.previousElementSibling; return n; };
    const after = () => { let n = figure.nextElementSibling; while (n && skip(n)) n = n.nextElementSibling; return n; };
    if (el.classList.contains('s-textbox')) return before() || after() || figure;
    return after() || figure;
  }

  function placeAnchored(flow, pages) {
    if (!flow || typeof flow.querySelectorAll !== 'function') return 0;
    const list = Array.isArray(pages) ? pages : [];
    const fr = flow.getBoundingClientRect();
    const cs = flow.ownerDocument && flow.ownerDocument.defaultView ? flow.ownerDocument.defaultView.getComputedStyle(flow) : null;
    const padL = cs ? numberOf(cs.paddingLeft) : 0, padR = cs ? numberOf(cs.paddingRight) : 0;
    const column = { left: fr.left + padL, width: Math.max(0, fr.width - padL - padR) };
    let placed = 0;
    for (const el of Array.from(flow.querySelectorAll(BEHIND_FRONT_SELECTOR))) {
      const wrap = fromImg(el);
      if (!wrap) continue;
      const anchor = anchorOf(el, flow);
      // A drawing with no block to anchor in stands where the text would have it: its own box
      // is where the last layout put it, and each layout would add its offset again.
      let ar;
      if (anchor === el) {
        el.style.setProperty('top', 'auto');
        ar = el.getBoundingClientRect();
      } else ar = anchor.getBoundingClientRect();
      let page = list[0] || null;
      for (const p of list) if (p && p.top <= ar.top) page = p;
      const r = el.getBoundingClientRect();
      const h = wrap.h || {}, v = wrap.v || {};
      const pageBox = page ? { left: page.left, width: page.width } : column;
      let hb = column;
      if (h.from === 'page') hb = pageBox;
      else if (h.from === 'leftMargin' || h.from === 'insideMargin') hb = { left: pageBox.left, width: Math.max(0, column.left - pageBox.left) };
      else if (h.from === 'rightMargin' || h.from === 'outsideMargin') hb = { left: column.left + column.width, width: Math.max(0, pageBox.left + pageBox.width - column.left - column.width) };
      let x;
      if (h.align === 'right' || h.align === 'outside') x = hb.left + hb.width - r.width;
      else if (h.align === 'center') x = hb.left + (hb.width - r.width) / 2;
      else if (h.align === 'left' || h.align === 'inside') x = hb.left;
      else x = hb.left + finite(h.offset);
      let vb;
      const mt = page ? finite(page.marginTop) : 0, mb = page ? finite(page.marginBottom) : 0;
      if (v.from === 'page' && page) vb = { top: page.top, height: page.height };
      else if (v.from === 'margin' && page) vb = { top: page.top + mt, height: page.height - mt - mb };
      else if ((v.from === 'topMargin' || v.from === 'insideMargin') && page) vb = { top: page.top, height: mt };
      else if ((v.from === 'bottomMargin' || v.from === 'outsideMargin') && page) vb = { top: page.top + page.height - mb, height: mb };
      else vb = { top: ar.top, height: ar.height };
      let y;
      if (v.align === 'bottom' || v.align === 'outside') y = vb.top + vb.height - r.height;
      else if (v.align === 'center') y = vb.top + (vb.height - r.height) / 2;
      else if (v.align === 'top' || v.align === 'inside') y = vb.top;
      else y = vb.top + finite(v.offset);
      // Absolute places count from the box the element is positioned in (the flow, or a block
      // of it that is positioned itself).
      const op = el.offsetParent;
      const or = op && typeof op.getBoundingClientRect === 'function' ? op.getBoundingClientRect() : fr;
      const ox = op ? or.left + (op.clientLeft || 0) : fr.left, oy = op ? or.top + (op.clientTop || 0) : fr.top;
      el.style.setProperty('left', px(x - ox));
      el.style.setProperty('top', px(y - oy));
      placed++;
    }
    return placed;
  }


  // ---- the Picture and Text box tabs -----------------------------------------------------------

  const DEFAULT_DIST = { square: [0, 0, 12, 12], 'top-bottom': [6, 6, 0, 0] };

  function newRecord(mode, align) {
    return { mode, side: '', dist: (DEFAULT_DIST[mode] || [0, 0, 0, 0]).slice(), h: { from: 'column', align, offset: 0 },
      v: { from: 'paragraph', align: '', offset: 0 }, extra: '' };
  }

  function dropEmptyStyle(el) {
    if (el.getAttribute('style') !== null && !String(el.getAttribute('style')).trim()) el.removeAttribute('style');
  }

  // Where a picture in line stands by its own margins: "left", "right" or "".
  function marginPlace(img) {
    const l = styleValue(img, 'margin-left'), r = styleValue(img, 'margin-right');
    if (l === '0px' && r === 'auto') return 'left';
    if (l === 'auto' && r === '0px') return 'right';
    return '';
  }

  function setMargins(img, where) {
    img.style.removeProperty('margin-left');
    img.style.removeProperty('margin-right');
    if (where === 'left') { img.style.setProperty('margin-left', '0px'); img.style.setProperty('margin-right', 'auto'); }
    if (where === 'right') { img.style.setProperty('margin-left', 'auto'); img.style.setProperty('margin-right', '0px'); }
    dropEmptyStyle(img);
  }

  function pictureSizes(img, flow) {
    return { colWidth: flow ? flow.clientWidth || 0 : 0, width: img.getBoundingClientRect ? img.getBoundingClientRect().width : 0 };
  }

  function boxSizes(box, flow) {
    const w = numberOf(styleValue(box, 'width'));
    return { colWidth: flow ? flow.clientWidth || 0 : 0, width: w > 0 ? w : 288 };
  }

  function placePicture(img, where, flow) {
    const own = img.hasAttribute('data-wrap') ? fromImg(img) : null;
    if (own) {
      own.h = { from: own.h && own.h.from === 'page' ? 'page' : 'column', align: where, offset: 0 };
      own.side = '';
      apply(img, own, pictureSizes(img, flow));
    } else {
      setMargins(img, where === 'center' ? '' : where);
    }
    return img;
  }

  function wrapPicture(img, mode, flow) {
    const own = img.hasAttribute('data-wrap') ? fromImg(img) : null;
    if (mode === 'inline') {
      apply(img, null);
      if (own && own.h && (own.h.align === 'left' || own.h.align === 'right')) setMargins(img, own.h.align);
      dropEmptyStyle(img);
      return img;
    }
    if (img.classList.contains('doc-inline-picture')) {
      const para = img.closest('p, h1, h2, h3, h4, h5, h6');
      if (para && flow && (root.Paginate ? root.Paginate.isTop(flow, para) : para.parentElement === flow) && !para.classList.contains('s-figure')) {
        const figure = img.ownerDocument.createElement('p');
        figure.className = 's-figure';
        para.before(figure);
        figure.appendChild(img);
        img.classList.remove('doc-inline-picture');
        if (!img.getAttribute('class')) img.removeAttribute('class');
      }
    }
    const record = own ? Object.assign({}, own, { mode }) : newRecord(mode, marginPlace(img) || (mode === 'square' ? 'left' : 'center'));
    apply(img, record, pictureSizes(img, flow));
    return img;
  }

  function boxRecord(box, mode) {
    const own = box.hasAttribute('data-wrap') ? fromImg(box) : null;
    return own ? Object.assign({}, own, { mode }) : newRecord(mode, 'right');
  }

  const trim2 = (v) => String(Math.round(v * 100) / 100);

  // The whole picture again at the scale its cropped part was drawn at. False without a crop.
  function uncrop(img, crop, flow) {
    const c = crop && typeof crop.cropOf === 'function' ? crop.cropOf(img) : null;
    if (!c) return false;
    const r = img.getBoundingClientRect();
    const w = r.width, h = r.height;
    const kw = 1 - (c[0] + c[2]) / 100000, kh = 1 - (c[1] + c[3]) / 100000;
    if (!(kw > 0 && kh > 0)) return false;
    crop.setCrop(img, null);
    const width = styleValue(img, 'width');
    if (/%$/.test(width)) img.style.setProperty('width', trim2(parseFloat(width) / kw) + '%');
    else if (w > 0) img.style.setProperty('width', Math.round(w / kw) + 'px');
    if (styleValue(img, 'aspect-ratio') && w > 0 && h > 0) img.style.setProperty('aspect-ratio', Math.round(w / kw) + ' / ' + Math.round(h / kh));
    else if (/px$/.test(styleValue(img, 'height')) && h > 0) img.style.setProperty('height', Math.round(h / kh) + 'px');
    if (img.hasAttribute('data-wrap')) { const own = fromImg(img); if (own) apply(img, own, pictureSizes(img, flow)); }
    return true;
  }

  function deletePicture(img) {
    const gallery = img.closest('.s-gallery');
    if (gallery) {
      img.remove();
      if (!gallery.querySelector('img')) gallery.remove();
      return;
    }
    const figure = img.closest('p.s-figure');
    (figure || img).remove();
  }

  // Swaps a gallery picture with its neighbour; the picture, or null at the gallery's ends.
  function movePicture(img, step) {
    const gallery = img.closest('.s-gallery');
    if (!gallery) return null;
    const all = Array.from(gallery.querySelectorAll('img'));
    const other = all[all.indexOf(img) + step];
    if (!other) return null;
    const mark = img.ownerDocument.createTextNode('');
    other.replaceWith(mark);
    img.replaceWith(other);
    mark.replaceWith(img);
    return img;
  }

  const tools = { newRecord, placePicture, wrapPicture, boxRecord, boxSizes, pictureSizes, uncrop, deletePicture, movePicture };

  const TavlenWrap = {
    MODES, fromImg, fromStyle, attrsOf, styleFor, shapeFor, strayShape, apply, markup, isFloat, isBehindFront,
    withSemicolon, BEHIND_FRONT_SELECTOR, placeAnchored, posText, posParse, hPlace, tools,
  };
  root.TavlenWrap = TavlenWrap;
  if (typeof module === 'object' && module.exports) module.exports = TavlenWrap;
})(typeof window !== 'undefined' ? window : globalThis);
