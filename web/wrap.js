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

  // A drawing Word places above and below the text, or the text runs beside, at its offset from
  // its paragraph's top: that offset and the room it keeps below itself (px), `float` for one the
  // text runs beside; null when it is placed another way.
  function stacked(wrap) {
    if (!wrap || (wrap.mode !== 'top-bottom' && !FLOATS.has(wrap.mode))) return null;
    const v = wrap.v || {};
    if ((v.from && v.from !== 'paragraph') || v.align || !Number.isFinite(Number(v.offset))) return null;
    const d = Array.isArray(wrap.dist) ? wrap.dist : [];
    const effect = effectOf(wrap);
    return { offset: finite(v.offset), top: finite(d[0]) + effect[0], below: finite(d[1]) + effect[1], float: wrap.mode !== 'top-bottom' };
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
      // `o.top`: the gap below the drawing of its paragraph that stands above it, which it clears
      // (`o.clear`, the side that one floats to).
      if (Number.isFinite(o.top)) {
        out['margin-top'] = px(Math.max(0, o.top));
        out.clear = o.clear === 'left' || o.clear === 'right' ? o.clear : 'both';
      }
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
      // `o.top`: the gap above it where another drawing of its paragraph stands above it.
      out['margin-top'] = px(Number.isFinite(o.top) ? Math.max(0, o.top) : vGap(wrap, t));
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


  // ---- text on both sides of a float -----------------------------------------------------------
  // Word sets each line beside a square or tight float that leaves room on both its sides in the
  // gap on its left and goes on in the gap on its right. The engine's floats push a line's text
  // to one side, so such a float takes no room in the line, and the line gets an empty box as wide
  // as the float where its text would reach it. The boxes are the layout's, never the document's.
  const HOLE = 'hole';
  const MIN_GAP = 34; // 0.9 cm: Word leaves a narrower gap beside a float empty
  const MAX_HOLES = 400;
  const holed = new Map(); // float -> { key, spans, blocks, saved, set }
  const HOLE_MARKUP = /<span data-tavlen-generated="hole"[^>]*><\/span>/g;
  const TEXT_BLOCKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'BLOCKQUOTE']);

  function bothSided(wrap) {
    return !!wrap && FLOATS.has(wrap.mode) && (wrap.side === '' || wrap.side === 'both');
  }

  function inSelection(block) {
    const win = block.ownerDocument.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    return !!(sel && sel.rangeCount && (block.contains(sel.anchorNode) || block.contains(sel.focusNode)));
  }

  function dropHoles(state) {
    for (const s of state.spans) s.remove();
    state.spans = [];
    // The text the boxes cut is one text again, unless the caret stands in it.
    for (const b of state.blocks) if (b.isConnected && !inSelection(b)) b.normalize();
  }

  function unhole(el) {
    const state = holed.get(el);
    if (!state) return;
    holed.delete(el);
    dropHoles(state);
    if (!el.isConnected || el.style.getPropertyValue('margin-right') !== state.set['margin-right']) return;
    // A float that came with this layout's style (a copy undone to) is placed from its wrap.
    const wrap = fromImg(el);
    if (numberOf(state.saved['margin-right']) < 0 && wrap) { apply(el, wrap, { colWidth: state.col, width: state.width }); return; }
    for (const [k, v] of Object.entries(state.saved)) { if (v) el.style.setProperty(k, v); else el.style.removeProperty(k); }
  }

  // A block whose lines may run on both sides: text set from the left or justified.
  function textBlock(b, win) {
    if (!TEXT_BLOCKS.has(b.tagName) || b.querySelector('table, .s-figure, .s-gallery')) return false;
    const cs = win.getComputedStyle(b);
    return cs.direction !== 'rtl' && ['left', 'start', 'justify', '-webkit-left', 'auto'].includes(cs.textAlign);
  }

  const SPACE = /\s/;

  // Puts a box before the word at `node`/`at` that reaches to the hole's right edge; the box.
  function cut(node, at, left, hole, z) {
    const rest = at > 0 ? node.splitText(at) : node;
    const span = node.ownerDocument.createElement('span');
    span.setAttribute('data-tavlen-generated', HOLE);
    span.setAttribute('contenteditable', 'false');
    span.setAttribute('aria-hidden', 'true');
    // The hole's edges from the flow's left, for a copy printed by another engine.
    span.setAttribute('data-gap', round2((hole.left - hole.base) / z) + ' ' + round2((hole.right - hole.base) / z));
    rest.parentNode.insertBefore(span, rest);
    const fit = (w) => span.setAttribute('style', 'display: inline-block; width: ' + Math.max(0, Math.round(w * 100) / 100) + 'px;');
    const w0 = Math.max(0, (hole.right - left) / z);
    fit(w0);
    const r0 = span.getBoundingClientRect();
    if (Math.abs(r0.right - hole.right) < 0.5) return { span, rest };
    // A justified line spreads its spaces over both gaps: the box's right edge moves on as it
    // widens (a word going on to the next line moves it further), so its width is looked for.
    const edge = (w) => { fit(w); const r = span.getBoundingClientRect(); return Math.abs(r.bottom - r0.bottom) < 1 ? r.right : Infinity; };
    let lo = 0, hi = w0;
    if (r0.right < hole.right) {
      lo = w0;
      hi = w0 + (hole.right - r0.right) / z + 8;
      for (let i = 0; i < 6 && edge(hi) < hole.right; i++) { lo = hi; hi = hi * 2 + 8; }
    }
    for (let i = 0; i < 12 && hi - lo > 0.25; i++) {
      const mid = (lo + hi) / 2;
      if (edge(mid) < hole.right) lo = mid; else hi = mid;
    }
    fit(hi);
    return { span, rest };
  }

  // The words of `block` beside the hole that reach into it go on past it.
  function holeBlock(block, hole, z, skip, spans) {
    const doc = block.ownerDocument;
    const walker = doc.createTreeWalker(block, 4, { acceptNode: (t) => (t.data.length && !skip(t) ? 1 : 3) });
    const range = doc.createRange();
    const wordBox = (node, at) => {
      let e = at;
      while (e < node.data.length && !SPACE.test(node.data[e])) e++;
      range.setStart(node, at);
      range.setEnd(node, e);
      // A word at a line's start also answers an empty box at the end of the line before.
      return { box: Array.from(range.getClientRects()).find((b) => b.width > 0) || null, end: e };
    };
    let prevChar = ' ';
    let last = null; // the word before on its line: { node, at, top }
    let node = walker.nextNode();
    let i = 0;
    let boxTop = null; // where the box just put in stands (its foot, on the line's baseline)
    while (node && spans.length < MAX_HOLES) {
      if (i >= node.data.length) {
        prevChar = node.data[node.data.length - 1];
        walker.currentNode = node;
        node = walker.nextNode();
        i = 0;
        continue;
      }
      const before = i > 0 ? node.data[i - 1] : prevChar;
      if (SPACE.test(node.data[i]) || !SPACE.test(before)) { i++; continue; }
      const { box: r, end } = wordBox(node, i);
      const after = boxTop !== null && r && boxTop >= r.top - 1 && boxTop <= r.bottom + 1;
      boxTop = null;
      if (!r || after || r.bottom <= hole.top || r.top >= hole.bottom || r.right <= hole.left + 0.5 || r.left >= hole.right - 0.5) {
        if (r) last = { node, at: i, top: r.top };
        i = end;
        continue;
      }
      let placed = cut(node, i, r.left, hole, z);
      // Spread spaces may push the word before into the hole: then it goes on past it too.
      if (last && last.node.isConnected && Math.abs(last.top - r.top) < 1) {
        const w = wordBox(last.node, last.at).box;
        if (w && w.right > hole.left + 0.5) {
          placed.span.remove();
          placed = cut(last.node, last.at, w.left, hole, z);
        }
      }
      spans.push(placed.span);
      boxTop = placed.span.getBoundingClientRect().top;
      // The word after the box is measured again: it may have gone on to the next line.
      node = placed.rest;
      i = 0;
      prevChar = ' ';
      last = null;
    }
  }

  function holeKey(el, top, blocks, next, z, col) {
    const r = el.getBoundingClientRect(), t = top.getBoundingClientRect();
    const parts = [Math.round(r.left - col), Math.round(r.top - t.top), Math.round(r.width), Math.round(r.height), Math.round(t.width), z];
    for (const b of next ? blocks.concat([next]) : blocks) parts.push(b.isConnected ? b.innerHTML.replace(HOLE_MARKUP, '') : '');
    return parts.join('|');
  }

  // ---- floats side by side ---------------------------------------------------------------------
  // Word places each of a paragraph's floats at its own offset. The engine sets a left float to
  // the right of the left floats before it (a right float to the left of the right ones), and a
  // float that finds no room beside the others below them; and it puts text in a gap between two
  // floats however narrow. So a float's margins on the side of the floats before it count from
  // their edge, and a gap narrower than Word fills is closed. The margins are the layout's only.
  const sided = new Map(); // float -> { saved: [margin-left, margin-right], set: [margin-left, margin-right] }
  const EDGE = 'float-edge';
  const edged = new Map(); // float -> the edge standing after it
  const edgeStyle = (e) => 'float: ' + e.side + '; display: block; width: ' + px(e.w) + '; height: ' + px(e.h) + '; margin: 0px;';

  // Answers the floats that stand among others of their paragraph.
  function layoutSideBySide(flow, laid) {
    const grouped = new Set();
    const tops = new Map(); // float -> where Word sets its top, as wordTop below
    const win = flow.ownerDocument && flow.ownerDocument.defaultView;
    if (!win) return grouped;
    // A float's own margins: those its wrap gave it, under what this layout set.
    const own = (el) => {
      const st = sided.get(el);
      const now = [el.style.getPropertyValue('margin-left'), el.style.getPropertyValue('margin-right')];
      if (st && now[0] === st.set[0] && now[1] === st.set[1]) return st.saved;
      sided.delete(el);
      return now;
    };
    // Where Word puts a float's top: its paragraph's top (the block it stands in, else the next
    // block with text) and its own offset, in CSS px from the flow's top. The engine's own place
    // for a float is below the floats before it, so the paragraph is measured, not the float.
    const P = root.Paginate;
    const fr = flow.getBoundingClientRect();
    const z = flow.offsetHeight ? fr.height / flow.offsetHeight : 1;
    const scale = Math.abs(z - 1) < 0.01 ? 1 : z;
    const figureOnly = (n) => isDrawing(n) || n.classList.contains('s-figure') || n.classList.contains('s-gallery') || !/\S/.test(n.textContent || '');
    const paragraphOf = (el) => {
      const top = P ? P.topOf(flow, el) : null;
      // Only a float of the flow's own blocks: one in a table's cell or a text box keeps to its box.
      if (!top || (top !== el && el.parentElement !== top)) return null;
      if (top !== el && !figureOnly(top)) return top;
      let n = P.nextTop(top);
      while (n && (generated(n) || figureOnly(n))) n = P.nextTop(n);
      return n;
    };
    // A float that clears the one above it has the gap below that one as its margin; Word's
    // offset is its anchor's.
    const offsetOf = (el) => {
      const s = el.style.getPropertyValue('clear') ? stacked(fromImg(el)) : null;
      return s ? s.offset : numberOf(el.style.getPropertyValue('margin-top'));
    };
    const wordTop = (el) => {
      const n = paragraphOf(el);
      return n ? (n.getBoundingClientRect().top - fr.top) / scale + offsetOf(el) : null;
    };
    // A paragraph's floats stand one after another before its text: those of one Word paragraph
    // (one source), or of the editor's own next to each other, are a group; so are the floats
    // of the next paragraph that Word sets beside them, its top above their foot.
    const groups = [];
    let last = null;
    // A page or section break between two paragraphs sets the later one's floats on a page of
    // their own, whatever the flow's heights say before the pages are laid.
    const breaks = (b) => b.hasAttribute('data-page-break') || b.hasAttribute('data-section') || !!b.querySelector('[data-page-break], [data-section]');
    const breakBetween = (a, b) => {
      if (!P) return true;
      const from = P.topOf(flow, a), to = P.topOf(flow, b);
      if (!from || !to) return true;
      if (from === to) return false;
      if (from.querySelector('[data-page-break], [data-section]')) return true;
      for (let n = P.nextTop(from), i = 0; n; n = P.nextTop(n), i++) {
        if (i > 200 || breaks(n)) return true;
        if (n === to) return false;
      }
      return true;
    };
    // Word sets a float beside those above only where the column leaves it room; one that does
    // not fit (a page-sized picture) goes below them, so it starts a group of its own.
    const widthOf = (el) => numberOf(win.getComputedStyle(el).width) || el.offsetWidth;
    const roomOf = (el) => {
      const cs = win.getComputedStyle(el.parentElement);
      return cs.boxSizing === 'border-box' ? numberOf(cs.width) - numberOf(cs.paddingLeft) - numberOf(cs.paddingRight) : numberOf(cs.width);
    };
    const fitsBeside = (el, at) => {
      const standing = groups[groups.length - 1].filter((o) => { const t = tops.get(o); return t === null || t + o.offsetHeight > at + 0.5; });
      const used = standing.reduce((sum, o) => sum + widthOf(o), 0);
      return used + widthOf(el) <= roomOf(el) + 0.5;
    };
    let foot = -Infinity; // the group's lowest foot, where Word sets its floats
    for (const el of flow.querySelectorAll('[data-wrap=square], [data-wrap=tight], [data-wrap=through]')) {
      const side = el.style.getPropertyValue('float');
      if (!isDrawing(el) || (side !== 'left' && side !== 'right') || !el.parentElement || el.closest('[data-tavlen-generated]')) continue;
      let before = el.previousElementSibling;
      while (before && before.hasAttribute('data-tavlen-generated')) before = before.previousElementSibling;
      const source = el.getAttribute('data-tavlen-source');
      const at = wordTop(el);
      const beside = last && at !== null && tops.get(last) !== null && at < foot - 0.5 && !breakBetween(last, el) && fitsBeside(el, at);
      if (last && (beside || (source ? source === last.getAttribute('data-tavlen-source') : before === last))) groups[groups.length - 1].push(el);
      else { groups.push([el]); foot = -Infinity; }
      if (at !== null) foot = Math.max(foot, at + el.offsetHeight);
      tops.set(el, at);
      last = el;
    }
    const live = new Set();
    const edges = new Map(); // float -> the edge it needs: { side, w, h }
    for (const floats of groups) {
      if (floats.length < 2) continue;
      // One of several keeps the text to its sides the engine gives it: the lines are not laid
      // on both its sides.
      for (const el of floats) {
        grouped.add(el);
        if (holed.has(el)) { const st = holed.get(el); laid.push(...st.blocks); unhole(el); }
      }
      const block = floats[0].parentElement;
      // Fractions count: a float a fraction of a pixel too wide for its room goes below.
      const bcs = win.getComputedStyle(block);
      const col = bcs.boxSizing === 'border-box' ? numberOf(bcs.width) - numberOf(bcs.paddingLeft) - numberOf(bcs.paddingRight) : numberOf(bcs.width);
      if (!(col > 0)) continue;
      const placed = [];
      let changed = false;
      const measured = floats.every((el) => Number.isFinite(tops.get(el)));
      for (const el of floats) {
        const saved = own(el);
        const ml = numberOf(saved[0]), mr = numberOf(saved[1]);
        const left = el.style.getPropertyValue('float') === 'left';
        const w = numberOf(win.getComputedStyle(el).width) || el.offsetWidth;
        const top = measured ? tops.get(el) : offsetOf(el);
        const bottom = top + el.offsetHeight + numberOf(el.style.getPropertyValue('margin-bottom'));
        // Its border box where its wrap puts it, from the column's left edge.
        const x = left ? ml : col - mr - w;
        const beside = placed.filter((o) => o.top < bottom && top < o.bottom);
        // The edges of the floats beside it before it: of its own side and of the other.
        const leftEdge = Math.max(0, ...beside.filter((o) => o.left).map((o) => o.x + o.w + o.nr));
        const rightEdge = Math.min(col, ...beside.filter((o) => !o.left).map((o) => o.x - o.nl));
        // A pixel short of the edge it closes on: the engine's rounding would send it below.
        let nl = ml, nr = mr;
        if (left) {
          nl = ml - leftEdge;
          if (beside.some((o) => !o.left) && rightEdge - (x + w) - mr < MIN_GAP) nr = rightEdge - (x + w) - 1;
        } else {
          nr = mr - (col - rightEdge);
          if (beside.some((o) => o.left) && x - leftEdge - ml < MIN_GAP) nl = x - leftEdge - 1;
        }
        placed.push({ left, x, w, top, bottom, nl, nr });
        // The margin cut on the side of the floats beside it: below their foot the text keeps
        // the float's own distance, kept by an edge beside it there.
        const cutBy = left ? mr - nr : ml - nl;
        const facing = beside.filter((o) => o.left !== left);
        const free = facing.length ? Math.max(...facing.map((o) => o.bottom)) : bottom;
        if (cutBy > 0.5 && bottom - free > 0.5 && el.parentElement === (P && P.topOf(flow, el))) edges.set(el, { side: left ? 'left' : 'right', w: cutBy, h: bottom - free });
        if (Math.abs(nl - ml) < 0.01 && Math.abs(nr - mr) < 0.01) continue;
        const set = [px(nl), px(nr)];
        live.add(el);
        const st = sided.get(el);
        if (st && st.set[0] === set[0] && st.set[1] === set[1]) continue;
        sided.set(el, { saved, set });
        el.style.setProperty('margin-left', set[0]);
        el.style.setProperty('margin-right', set[1]);
        changed = true;
      }
      if (changed) for (const b of new Set(floats.map((el) => el.parentElement))) laid.push(b);
    }
    // An edge is an empty float after its float: beside it the other floats leave it no room, so
    // the engine sets it lower, where they end.
    for (const [el, span] of Array.from(edged)) {
      const want = edges.get(el);
      if (want && span.isConnected && span.previousElementSibling === el && span.getAttribute('style') === edgeStyle(want)) { edges.delete(el); continue; }
      edged.delete(el);
      const host = span.parentElement;
      span.remove();
      if (host && host.isConnected) laid.push(host);
    }
    for (const [el, want] of edges) {
      const span = el.ownerDocument.createElement('span');
      span.setAttribute('data-tavlen-generated', EDGE);
      span.setAttribute('contenteditable', 'false');
      span.setAttribute('aria-hidden', 'true');
      span.setAttribute('style', edgeStyle(want));
      el.after(span);
      edged.set(el, span);
      laid.push(el.parentElement);
    }
    // Floats that stand alone again take their wrap's margins back.
    for (const [el, st] of Array.from(sided)) {
      if (live.has(el)) continue;
      sided.delete(el);
      if (!el.isConnected) continue;
      el.style.setProperty('margin-left', st.saved[0]);
      el.style.setProperty('margin-right', st.saved[1]);
      if (el.parentElement) laid.push(el.parentElement);
    }
    return grouped;
  }

  // Lays the lines beside every float of `flow` that wraps on both sides; what a layout calls
  // before it measures the blocks. Answers the blocks whose lines it laid again.
  function layoutBothSides(flow) {
    const laid = [];
    if (!flow || typeof flow.querySelectorAll !== 'function') return laid;
    const grouped = layoutSideBySide(flow, laid);
    const P = root.Paginate;
    const floats = Array.from(flow.querySelectorAll('[data-wrap=square], [data-wrap=tight], [data-wrap=through]'));
    const live = new Set();
    for (const el of floats) {
      if (!isDrawing(el) || el.closest('[data-tavlen-generated]')) continue;
      const state = holed.get(el);
      const wrap = fromImg(el);
      const top = P ? P.topOf(flow, el) : null;
      const cb = el.parentElement;
      const win = el.ownerDocument.defaultView;
      // A float in a table's cell or a text box keeps to one side. A block of its own (a text
      // box) has the blocks after it beside it.
      if (!bothSided(wrap) || grouped.has(el) || !top || !cb || (cb !== top && top !== el) || !win) continue;
      const first = top === el ? P.nextTop(el) : top;
      // The style was written again (an edit of the wrap): its boxes are the old wrap's.
      if (state && el.style.getPropertyValue('margin-right') !== state.set['margin-right']) { holed.delete(el); dropHoles(state); laid.push(...state.blocks); }
      const cbr = cb.getBoundingClientRect();
      const ccs = win.getComputedStyle(cb);
      const zoomed = cb.offsetWidth ? cbr.width / cb.offsetWidth : 1;
      const z = Math.abs(zoomed - 1) < 0.01 ? 1 : zoomed; // offsetWidth is whole pixels
      const colLeft = cbr.left + (numberOf(ccs.borderLeftWidth) + numberOf(ccs.paddingLeft)) * z;
      const colRight = cbr.right - (numberOf(ccs.borderRightWidth) + numberOf(ccs.paddingRight)) * z;
      const col = (colRight - colLeft) / z;
      // A column of another width places the float anew, from its own wrap.
      const had = holed.get(el);
      if (had && Math.abs(had.col - col) > 0.5) { laid.push(...had.blocks); unhole(el); }
      const r = el.getBoundingClientRect();
      const d = Array.isArray(wrap.dist) ? wrap.dist : [];
      const effect = effectOf(wrap);
      const [dt, db, dl, dr] = [0, 1, 2, 3].map((i) => finite(d[i]) + effect[i]);
      const hole = { left: r.left - dl * z, right: r.right + dr * z, top: r.top - dt * z, bottom: r.bottom + db * z, base: flow.getBoundingClientRect().left };
      if (hole.left - colLeft < MIN_GAP * z || colRight - hole.right < MIN_GAP * z || r.width <= 0 || r.height <= 0) continue;
      live.add(el);
      const now = holed.get(el);
      if (now && now.spans.every((s) => s.isConnected)
          && now.key === holeKey(el, top, now.blocks, now.blocks.length ? P.nextTop(now.blocks[now.blocks.length - 1]) : first, z, colLeft)) continue;
      if (now) { dropHoles(now); laid.push(...now.blocks); }
      // Where the float stands is read once, from the style its wrap gave it: read again from
      // the style set here it would creep by the rounding of each reading.
      const x = now ? now.x : (r.left - colLeft) / z;
      const set = { float: 'left', 'margin-left': px(x), 'margin-right': px(-x - r.width / z) };
      const st = now || { key: '', spans: [], blocks: [], set, saved: {}, x, col, width: r.width / z };
      if (!now) for (const k of Object.keys(set)) st.saved[k] = el.style.getPropertyValue(k);
      st.set = set;
      for (const [k, v] of Object.entries(set)) if (el.style.getPropertyValue(k) !== v) el.style.setProperty(k, v);
      holed.set(el, st);
      const skip = (t) => { const p = t.parentElement; return !p || el.contains(t) || !!p.closest('[data-tavlen-generated], [data-wrap], .s-textbox, .s-shape, .s-chart, .s-equation, [contenteditable=false]'); };
      st.blocks = [];
      let ok = true;
      for (let b = first; b; b = P.nextTop(b)) {
        if (b.hasAttribute('data-tavlen-generated')) break;
        const br = b.getBoundingClientRect();
        if (br.top >= hole.bottom) break;
        if (br.bottom <= hole.top) continue;
        // A block with no text of its own (the float's figure, an empty line) has no line to lay.
        if (b.contains(el) && !/\S/.test(b.textContent.replace(el.textContent, ''))) continue;
        if (!/\S/.test(b.textContent) && !b.querySelector('img, svg, table')) continue;
        if (!textBlock(b, win)) { ok = false; break; }
        if (!inSelection(b)) b.normalize();
        st.blocks.push(b);
        holeBlock(b, hole, z, skip, st.spans);
      }
      // Beside a table or a block set otherwise the float keeps the text to one side.
      laid.push(...st.blocks);
      if (!ok) { unhole(el); live.delete(el); continue; }
      st.key = holeKey(el, top, st.blocks, st.blocks.length ? P.nextTop(st.blocks[st.blocks.length - 1]) : first, z, colLeft);
    }
    for (const el of Array.from(holed.keys())) if (!live.has(el)) { const st = holed.get(el); laid.push(...st.blocks); unhole(el); }
    return laid.filter((b) => b.isConnected);
  }


  // A copy another engine prints (its letters a little wider or narrower than these) sets each
  // line beside such a float as its two gaps: a box of each gap's width holding its words on one
  // line, spread to the box's edges where the paragraph is justified, as Word sets them. `live`
  // and `copy` are a document's root and its fresh clone, element for element the same.
  function printBothSides(live, copy, flow) {
    const spans = live && flow ? Array.from(flow.querySelectorAll('[data-tavlen-generated="' + HOLE + '"][data-gap]')) : [];
    if (!spans.length) return 0;
    const from = live.getElementsByTagName('*'), to = copy.getElementsByTagName('*');
    if (from.length !== to.length) return 0;
    const index = new Map();
    for (let i = 0; i < from.length; i++) index.set(from[i], i);
    const counterpart = (node) => {
      if (node.nodeType === 1) return to[index.get(node)] || null;
      const p = node.parentNode, cp = p ? to[index.get(p)] : null;
      return cp ? cp.childNodes[Array.prototype.indexOf.call(p.childNodes, node)] || null : null;
    };
    const doc = flow.ownerDocument, win = doc.defaultView, cdoc = copy.ownerDocument;
    const fr = flow.getBoundingClientRect();
    const zoomed = flow.offsetWidth ? fr.width / flow.offsetWidth : 1;
    const z = Math.abs(zoomed - 1) < 0.01 ? 1 : zoomed;
    const range = doc.createRange();
    const skip = (t) => { const p = t.parentElement; return !p || !!p.closest('[data-tavlen-generated], [data-wrap], .s-textbox, .s-shape, .s-chart'); };
    const texts = new Map();
    const textsOf = (box) => {
      if (!texts.has(box)) {
        const out = [], w = doc.createTreeWalker(box, 4);
        let n;
        while ((n = w.nextNode())) if (n.data.length && !skip(n)) out.push(n);
        texts.set(box, out);
      }
      return texts.get(box);
    };
    const plans = [];
    for (const span of spans) {
      const box = span.parentElement && span.parentElement.closest('p, h1, h2, h3, h4, h5, h6, li, blockquote, dd, dt');
      const gap = span.getAttribute('data-gap').split(' ').map(Number);
      if (!box || gap.length !== 2 || !gap.every(Number.isFinite)) continue;
      // The line runs from the span back to where the text stands past the span's left (the line
      // before), and on to where it stands before the span's right (the next line).
      const sr = span.getBoundingClientRect();
      const letter = (n, i) => {
        range.setStart(n, i);
        range.setEnd(n, i + 1);
        // A letter after a line's end also answers an empty box at the end of the line before.
        const r = Array.from(range.getClientRects()).find((b) => b.width > 0);
        return r || null;
      };
      const nodes = textsOf(box);
      let k = nodes.findIndex((n) => span.compareDocumentPosition(n) & 4);
      if (k < 0) k = nodes.length;
      let start = nodes.length ? { node: nodes[0], at: 0 } : null, first = null;
      back: for (let j = k - 1; j >= 0; j--) {
        for (let i = nodes[j].data.length - 1; i >= 0; i--) {
          const r = letter(nodes[j], i);
          if (!r) continue;
          if (r.right > sr.left + 2 || r.bottom <= sr.top - 1 - r.height) { start = { node: nodes[j], at: i + 1 }; break back; }
          first = r;
        }
      }
      let end = null, last = true;
      const next = spans[spans.indexOf(span) + 1];
      forth: for (let j = k; j < nodes.length; j++) {
        if (next && box.contains(next) && next.compareDocumentPosition(nodes[j]) & 4) { last = false; break; }
        for (let i = 0; i < nodes[j].data.length; i++) {
          const r = letter(nodes[j], i);
          if (!r) continue;
          if (r.left < sr.right - 2 || r.top >= sr.bottom + 1) { last = false; break forth; }
          end = { node: nodes[j], at: i + 1 };
        }
      }
      if (!start) continue;
      const bcs = win.getComputedStyle(box), br = box.getBoundingClientRect();
      const contentLeft = (br.left - fr.left) / z + numberOf(bcs.borderLeftWidth) + numberOf(bcs.paddingLeft);
      const contentRight = (br.right - fr.left) / z - numberOf(bcs.borderRightWidth) - numberOf(bcs.paddingRight);
      const x0 = first ? (first.left - fr.left) / z : contentLeft;
      const justify = bcs.textAlign === 'justify';
      const c = { span: counterpart(span), left: cdoc.createRange(), right: end ? cdoc.createRange() : null,
        widths: [gap[0] - x0, gap[1] - gap[0], contentRight - gap[1] - 0.5], justify, last };
      const startNode = counterpart(start.node), endNode = end ? counterpart(end.node) : null;
      if (!c.span || !startNode || (end && !endNode)) continue;
      c.left.setStart(startNode, start.at);
      c.left.setEndBefore(c.span);
      if (c.right) { c.right.setStartAfter(c.span); c.right.setEnd(endNode, end.at); }
      plans.push(c);
    }
    const boxOf = (r, width, align) => {
      const frag = r.extractContents();
      const b = cdoc.createElement('span');
      b.setAttribute('style', 'display: inline-block; width: ' + round2(Math.max(0, width)) + 'px; white-space: nowrap; text-indent: 0;'
        + ' text-align: ' + align + '; text-align-last: ' + align + ';');
      b.appendChild(frag);
      r.insertNode(b);
    };
    for (const c of plans) {
      boxOf(c.left, c.widths[0], c.justify ? 'justify' : 'left');
      c.span.setAttribute('style', 'display: inline-block; width: ' + round2(Math.max(0, c.widths[1])) + 'px;');
      if (c.right) boxOf(c.right, c.widths[2], c.justify && !c.last ? 'justify' : 'left');
    }
    return plans.length;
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
    MODES, fromImg, fromStyle, attrsOf, styleFor, stacked, floatSide, shapeFor, strayShape, apply, markup, isFloat, isBehindFront,
    withSemicolon, BEHIND_FRONT_SELECTOR, placeAnchored, layoutBothSides, printBothSides, posText, posParse, hPlace, tools,
  };
  root.TavlenWrap = TavlenWrap;
  if (typeof module === 'object' && module.exports) module.exports = TavlenWrap;
})(typeof window !== 'undefined' ? window : globalThis);
