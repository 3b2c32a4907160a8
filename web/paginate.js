/* Paginate: page geometry, laying the flow out into pages with spacers between them, merging the
   layout's marks back out of the author's markup, and keeping the caret through a layout. */
(function (root) {
  'use strict';

  const PX_PER_MM = 96 / 25.4;
  const PAPER = { A4: [210, 297], A5: [148, 210], Letter: [215.9, 279.4], Legal: [215.9, 355.6], Tabloid: [279.4, 431.8] };
  const GENERATED = '[data-tavlen-generated]';
  const HEADINGS = new Set(['H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

  let currentDoc = null;
  function useDocument(doc) { currentDoc = doc; }
  function docOf(node) { return (node && node.ownerDocument) || currentDoc || root.document; }

  // ---- geometry ---------------------------------------------------------------------------------

  function geometry(page) {
    page = page || {};
    let size = typeof page.size === 'string' ? page.size : 'A4';
    let w, h;
    if (size === 'Custom' && typeof page.widthMm === 'number' && typeof page.heightMm === 'number' &&
        page.widthMm >= 50 && page.widthMm <= 2000 && page.heightMm >= 50 && page.heightMm <= 2000) {
      w = Math.min(page.widthMm, page.heightMm);
      h = Math.max(page.widthMm, page.heightMm);
    } else {
      if (!PAPER[size]) size = 'A4';
      [w, h] = PAPER[size];
    }
    const orientation = page.orientation === 'landscape' ? 'landscape' : 'portrait';
    if (orientation === 'landscape') [w, h] = [h, w];
    let margins = Array.isArray(page.margins) && page.margins.length === 4 ? page.margins.slice() : [25, 25, 25, 25];
    margins = margins.map((m, i) => {
      let v = typeof m === 'number' && isFinite(m) ? m : 25;
      if (v < 0) v = 0;
      const side = i % 2 === 0 ? h : w;
      return Math.min(v, side * 0.4);
    });
    const px = (mm) => mm * PX_PER_MM;
    const g = {
      size, orientation, marginsMm: margins, widthMm: w, heightMm: h,
      width: px(w), height: px(h),
      top: px(margins[0]), right: px(margins[1]), bottom: px(margins[2]), left: px(margins[3]),
    };
    g.marginTop = g.top;
    g.marginBottom = g.bottom;
    g.contentWidth = g.width - g.left - g.right;
    g.contentHeight = g.height - g.top - g.bottom;
    return g;
  }

  function deriveSet(geom, reserve) {
    if (!reserve || !reserve.rest) return geom;
    const lift = (g, r) => {
      const top = r.top > g.top + 0.5 ? Math.ceil(r.top) : g.top;
      const bottom = r.bottom > g.bottom + 0.5 ? Math.ceil(r.bottom) : g.bottom;
      if (top === g.top && bottom === g.bottom) return g;
      return Object.assign({}, g, { top, bottom, contentHeight: g.height - top - bottom });
    };
    const rest = lift(geom, reserve.rest);
    const first = reserve.first ? lift(geom, reserve.first) : null;
    if (rest === geom && (!first || first === geom)) return geom;
    const out = Object.assign({}, rest);
    if (first && first !== rest) out.first = first;
    return out;
  }

  function keepWithNext(block) {
    return !!block && (HEADINGS.has(block.tagName) || block.hasAttribute('data-keep-with-next'));
  }

  // ---- the author's markup ----------------------------------------------------------------------

  function normalise(flow) {
    if (!flow) return flow;
    for (const el of Array.from(flow.querySelectorAll('.page-gap' + GENERATED))) el.remove();
    for (const el of Array.from(flow.querySelectorAll('[data-tavlen-sect]'))) el.removeAttribute('data-tavlen-sect');
    return flow;
  }

  // ---- layout -----------------------------------------------------------------------------------

  function topOf(el, flow) {
    const a = el.getBoundingClientRect();
    const b = flow.ownerDocument.body.getBoundingClientRect();
    return a.top - b.top;
  }

  function makeGap(doc) {
    const gap = doc.createElement('div');
    gap.className = 'page-gap';
    gap.setAttribute('data-tavlen-generated', 'gap');
    gap.setAttribute('contenteditable', 'false');
    gap.setAttribute('data-page-start', '1');
    gap.style.height = '0px';
    return gap;
  }

  // Lays the flow out into pages: blocks that would cross a page's foot move to the next page
  // behind a spacer. A block taller than a page is left whole.
  function repaginate(flow, geom, options) {
    const t0 = Date.now();
    options = options || {};
    const gap = typeof options.gap === 'number' ? options.gap : 24;
    const doc = flow.ownerDocument;
    const caret = options.keepCaret === false ? null : saveCaret(flow, true);
    normalise(flow);
    if (options.beforeLayout) options.beforeLayout(flow);
    const pitch = geom.height + gap;
    const startsWith = [];
    let page = 0;
    const blocks = Array.from(flow.children).filter((el) => !el.matches(GENERATED));
    for (let i = 0; i < blocks.length; i++) {
      const el = blocks[i];
      const top = topOf(el, flow);
      const bottom = top + el.getBoundingClientRect().height;
      const contentTop = page * pitch + geom.top;
      const contentBottom = page * pitch + geom.height - geom.bottom;
      if (bottom <= contentBottom + 0.5 || top <= contentTop + 1) {
        // Fits, or already first on its page: a block taller than a page stays whole.
        if (bottom > contentBottom + 0.5) page += Math.max(0, Math.floor((bottom - contentTop) / pitch));
        continue;
      }
      // Keep a heading with the block after it: move the heading too when it ends this page.
      let mover = el;
      let j = i;
      while (j > 0 && keepWithNext(blocks[j - 1]) && topOf(blocks[j - 1], flow) > contentTop + 1) { j--; mover = blocks[j]; }
      const spacer = makeGap(doc);
      flow.insertBefore(spacer, mover);
      const target = (page + 1) * pitch + geom.top;
      for (let pass = 0; pass < 3; pass++) {
        const now = topOf(mover, flow);
        const h = parseFloat(spacer.style.height) + (target - now);
        spacer.style.height = Math.max(0, h) + 'px';
        if (Math.abs(target - now) < 0.5) break;
      }
      startsWith.push(mover);
      page++;
      i = j;
    }
    const lastEl = blocks[blocks.length - 1];
    if (lastEl) {
      const end = topOf(lastEl, flow) + lastEl.getBoundingClientRect().height;
      page = Math.max(page, Math.floor((end - 1) / pitch));
    }
    const pages = Math.max(1, page + 1);
    if (caret) restoreCaret(flow, caret);
    return {
      pages,
      startsWith,
      pageGeoms: Array.from({ length: pages }, () => geom),
      pageSections: Array.from({ length: pages }, () => ''),
      ms: Date.now() - t0,
    };
  }

  function sectionLayout() { return null; }

  // ---- the caret ----------------------------------------------------------------------------------

  function isGenerated(node) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    return !!(el && el.closest && el.closest(GENERATED));
  }

  function textLength(node) { return (node.textContent || '').length; }

  function offsetOf(rootEl, node, offset) {
    if (!rootEl || !node || !rootEl.contains(node)) return 0;
    const doc = docOf(rootEl);
    try {
      const range = doc.createRange();
      range.setStart(rootEl, 0);
      range.setEnd(node, offset);
      let n = range.toString().length;
      // A generated element that does not hold the point and meets the range lies wholly before it.
      for (const g of Array.from(rootEl.querySelectorAll(GENERATED))) {
        if (g.contains(node) || (g.parentElement && g.parentElement.closest(GENERATED))) continue;
        if (textLength(g) && range.intersectsNode(g)) n -= textLength(g);
      }
      return Math.max(0, n);
    } catch (e) {
      return 0;
    }
  }

  function textNodes(rootEl) {
    const doc = docOf(rootEl);
    const walker = doc.createTreeWalker(rootEl, 4 /* SHOW_TEXT */);
    const out = [];
    let n;
    while ((n = walker.nextNode())) if (!isGenerated(n)) out.push(n);
    return out;
  }

  function nodeAt(rootEl, offset, forward) {
    const nodes = textNodes(rootEl);
    if (!nodes.length) return null;
    let total = 0;
    for (const n of nodes) {
      const end = total + n.data.length;
      if (end > offset || (!forward && end === offset)) return { node: n, offset: Math.max(0, offset - total) };
      total = end;
    }
    const last = nodes[nodes.length - 1];
    return { node: last, offset: last.data.length };
  }

  function emptyBlocksAt(rootEl, offset) {
    const out = [];
    let total = 0;
    for (const child of Array.from(rootEl.children)) {
      if (child.matches(GENERATED)) continue;
      const len = textLength(child);
      if (len === 0 && total === offset) out.push(child);
      total += len;
    }
    return out;
  }

  function emptyBlockAt(rootEl, offset, ordinal) {
    const list = emptyBlocksAt(rootEl, offset);
    if (!list.length) return null;
    return list[Math.min(ordinal || 0, list.length - 1)];
  }

  function topBlock(flow, node) {
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n && n.parentNode === flow ? n : null;
  }

  function saveCaret(flow, keepNodes) {
    const doc = docOf(flow);
    const win = doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel || !sel.rangeCount) return null;
    const range = sel.getRangeAt(0);
    if (!flow.contains(range.startContainer)) return null;
    const sc = range.startContainer;
    const start = offsetOf(flow, sc, range.startOffset);
    const empty = sc.nodeType === 1 && textLength(sc) === 0;
    const atBlockStart = (container, off) => {
      const block = topBlock(flow, container);
      if (!block) return false;
      return offsetOf(block, container, off) === 0 && textLength(block) > 0;
    };
    const saved = {
      startNode: keepNodes ? sc : null,
      endNode: keepNodes ? range.endContainer : null,
      startOffset: range.startOffset,
      endOffset: range.endOffset,
      start,
      end: offsetOf(flow, range.endContainer, range.endOffset),
      empty,
      ordinal: 0,
      startForward: !empty && atBlockStart(sc, range.startOffset),
      endForward: !empty && atBlockStart(range.endContainer, range.endOffset),
    };
    if (empty) {
      const block = topBlock(flow, sc);
      const i = emptyBlocksAt(flow, start).indexOf(block);
      saved.ordinal = i < 0 ? 0 : i;
    }
    return saved;
  }

  function nodeLength(node) { return node.nodeType === 3 ? node.data.length : node.childNodes.length; }

  function restoreCaret(flow, saved) {
    if (!saved) return;
    const doc = docOf(flow);
    const sel = doc.defaultView.getSelection();
    const set = (sn, so, en, eo) => {
      const r = doc.createRange();
      r.setStart(sn, so);
      r.setEnd(en, eo);
      sel.removeAllRanges();
      sel.addRange(r);
    };
    const usable = (n, off) => n && doc.contains(n) && flow.contains(n) && !isGenerated(n) && off <= nodeLength(n);
    if (saved.startNode && saved.endNode && usable(saved.startNode, saved.startOffset) && usable(saved.endNode, saved.endOffset) &&
        offsetOf(flow, saved.startNode, saved.startOffset) === saved.start && offsetOf(flow, saved.endNode, saved.endOffset) === saved.end) {
      try { set(saved.startNode, saved.startOffset, saved.endNode, saved.endOffset); return; } catch (e) { /* falls through */ }
    }
    if (saved.empty) {
      const block = emptyBlockAt(flow, saved.start, saved.ordinal);
      if (block) { try { set(block, 0, block, 0); return; } catch (e) { /* falls through */ } }
    }
    const a = nodeAt(flow, saved.start, saved.startForward);
    const b = nodeAt(flow, saved.end, saved.endForward);
    if (!a || !b) return;
    try {
      set(a.node, Math.min(a.offset, a.node.data.length), b.node, Math.min(b.offset, b.node.data.length));
    } catch (e) { /* the selection stays as it was */ }
  }

  const Paginate = {
    geometry, deriveSet, keepWithNext, normalise, repaginate, sectionLayout, useDocument,
    saveCaret, restoreCaret, nodeAt, offsetOf, emptyBlocksAt, emptyBlockAt,
  };
  root.Paginate = Paginate;
  if (typeof module === 'object' && module.exports) module.exports = Paginate;
})(typeof window !== 'undefined' ? window : globalThis);
