/* TavlenTabs: Word's tab stops, drawn. In a paragraph that keeps tab stops each tab is widened so
   the text after it starts at, ends at, centres on or puts its decimal point on the next stop,
   measured from the text column's left edge as Word measures it. */
(function (root) {
  'use strict';

  const KINDS = new Set(['left', 'center', 'right', 'decimal', 'bar']);
  const LEADERS = new Set(['dot', 'hyphen', 'underscore', 'heavy', 'middleDot']);
  const TOKEN = /^([a-z]+):(-?\d{1,5})(?::([A-Za-z]+))?$/;
  const keys = new WeakMap();

  function stopsOf(el) {
    const text = el && el.getAttribute ? el.getAttribute('data-tavlen-tabs') : null;
    if (!text) return [];
    const out = [];
    for (const token of text.split(/\s+/)) {
      const m = TOKEN.exec(token);
      if (!m || !KINDS.has(m[1]) || m[1] === 'bar') continue;
      if (m[3] !== undefined && !LEADERS.has(m[3])) continue;
      out.push({ kind: m[1], px: Number(m[2]) * 96 / 1440, leader: m[3] || '' });
    }
    out.sort((a, b) => a.px - b.px);
    return out.slice(0, 64);
  }

  function nextStop(stops, x, grid) {
    for (const s of stops) if (s.px > x + 0.5) return s;
    const g = grid > 4 ? grid : 48;
    return { kind: 'left', px: (Math.floor((x + 0.5) / g) + 1) * g, leader: '' };
  }

  function plain(html) {
    return String(html).replace(/<span\b[^>]*\bclass="doc-tab"[^>]*>/g, '<span class="doc-tab">');
  }

  // A tab is one character: the engine would type into it at its end were it editable.
  function clearHints(tab) {
    let changed = false;
    for (const a of ['style', 'data-tavlen-leader']) if (tab.hasAttribute(a)) { tab.removeAttribute(a); changed = true; }
    if (tab.getAttribute('contenteditable') !== 'false') { tab.setAttribute('contenteditable', 'false'); changed = true; }
    return changed;
  }

  function keyOf(p, width) {
    return [p.getAttribute('data-tavlen-tabs'), Math.round(width), p.getAttribute('style') || '', p.getAttribute('class') || '',
      p.innerHTML.replace(/<span\b[^>]*\bclass="doc-tab"[^>]*>/g, '<t>')].join('|');
  }

  // The width of the text after a tab on the tab's own line, up to the next tab (or, for a
  // decimal stop, up to the text's first point or comma: null when it has none).
  function widthAfter(p, tab, until, zoom, toPoint) {
    const doc = tab.ownerDocument;
    const r = doc.createRange();
    r.setStartAfter(tab);
    if (until) r.setEndBefore(until); else r.setEnd(p, p.childNodes.length);
    if (toPoint) {
      const walker = doc.createTreeWalker(p, 4);
      let n, found = false;
      while ((n = walker.nextNode())) {
        if (!r.intersectsNode(n) || tab.contains(n)) continue;
        const from = n === r.startContainer ? r.startOffset : 0;
        const i = n.data.slice(from).search(/[.,]/);
        if (i >= 0) { r.setEnd(n, from + i); found = true; break; }
      }
      if (!found) return null;
    }
    // Text boxes only: a range also reports the boxes of elements it holds whole.
    const line = tab.getBoundingClientRect();
    const piece = doc.createRange();
    const walker = doc.createTreeWalker(p, 4);
    let w = 0, n;
    while ((n = walker.nextNode())) {
      if (tab.contains(n) || !r.intersectsNode(n)) continue;
      piece.setStart(n, n === r.startContainer ? r.startOffset : 0);
      piece.setEnd(n, n === r.endContainer ? r.endOffset : n.data.length);
      for (const box of Array.from(piece.getClientRects())) if (box.width > 0 && Math.abs(box.top - line.top) < Math.max(1, line.height)) w += box.width;
    }
    return w / zoom;
  }

  function layoutParagraph(p) {
    const tabs = Array.from(p.querySelectorAll('.doc-tab'));
    if (!tabs.length) return;
    const stops = stopsOf(p);
    if (!stops.length) { for (const t of tabs) clearHints(t); return; }
    const drawn = p.getBoundingClientRect().width;
    if (!drawn) return;
    const zoom = p.offsetWidth ? drawn / p.offsetWidth : 1;
    if (keys.get(p) === keyOf(p, drawn) && tabs.every((t) => t.hasAttribute('style'))) return;
    const win = p.ownerDocument.defaultView;
    const li = p.closest('li');
    let column = p;
    if (li) { let outer = li.closest('ul, ol'); while (outer && outer.parentElement && outer.parentElement.closest('ul, ol')) outer = outer.parentElement.closest('ul, ol'); if (outer) column = outer; }
    const origin = column.getBoundingClientRect().left - (parseFloat(win.getComputedStyle(column).marginLeft) || 0) * zoom;
    const grid = parseFloat(win.getComputedStyle(tabs[0]).tabSize) || 48;
    const pcs = win.getComputedStyle(p);
    // A hanging indent is a stop of its own for the first line, as in Word: the number before a
    // tab lines the text up at the indent, not at the next stop (a contents line's dotted one).
    if (column === p && (parseFloat(pcs.textIndent) || 0) < 0) {
      const indent = (parseFloat(pcs.marginLeft) || 0) + (parseFloat(pcs.paddingLeft) || 0) + (parseFloat(pcs.borderLeftWidth) || 0);
      if (!stops.some((st) => Math.abs(st.px - indent) < 0.5)) { stops.push({ kind: 'left', px: indent, leader: '' }); stops.sort((a, b) => a.px - b.px); }
    }
    // Where the line's text may end, from the column's left edge. Text after the last stop ends
    // there at the latest: a contents line whose stop lies past the right indent kept its number
    // off its line, a line of dots and the number on the next.
    const lineEnd = (p.getBoundingClientRect().right - origin) / zoom - (parseFloat(pcs.paddingRight) || 0) - (parseFloat(pcs.borderRightWidth) || 0);
    const set = (tab, width, leader) => {
      const style = 'display: inline-block; width: ' + Math.max(0, Math.round(width * 100) / 100) + 'px;';
      if (tab.getAttribute('style') !== style) tab.setAttribute('style', style);
      if (tab.getAttribute('contenteditable') !== 'false') tab.setAttribute('contenteditable', 'false');
      if (leader) { if (tab.getAttribute('data-tavlen-leader') !== leader) tab.setAttribute('data-tavlen-leader', leader); }
      else if (tab.hasAttribute('data-tavlen-leader')) tab.removeAttribute('data-tavlen-leader');
    };
    for (const t of tabs) set(t, 0, '');
    tabs.forEach((tab, i) => {
      const x = (tab.getBoundingClientRect().left - origin) / zoom;
      const stop = nextStop(stops, x, grid);
      let width = stop.px - x;
      if (stop.kind !== 'left') {
        const all = widthAfter(p, tab, tabs[i + 1], zoom, false);
        if (stop.kind === 'right') width -= all;
        else if (stop.kind === 'center') width -= all / 2;
        else { const toPoint = widthAfter(p, tab, tabs[i + 1], zoom, true); width -= toPoint === null ? all : toPoint; }
        const past = tabs[i + 1] ? 0 : x + Math.max(0, width) + all - lineEnd;
        if (past > 0.5) width -= past + 0.5;
      }
      set(tab, width, stop.leader);
    });
    keys.set(p, keyOf(p, p.getBoundingClientRect().width));
  }

  function apply(flow) {
    if (!flow) return;
    for (const tab of Array.from(flow.querySelectorAll('.doc-tab'))) {
      const p = tab.closest('[data-tavlen-tabs]');
      if (!p || !flow.contains(p)) clearHints(tab);
    }
    for (const p of Array.from(flow.querySelectorAll('[data-tavlen-tabs]'))) {
      if (p.closest('[data-tavlen-generated]')) continue;
      layoutParagraph(p);
    }
  }

  // The paragraphs with tab stops in `el` (a block an edit changed): typing after a right,
  // centred or decimal stop moves where its tab ends without making the block taller.
  function within(el) {
    if (!el || el.nodeType !== 1 || el.closest('[data-tavlen-generated]')) return;
    for (const tab of el.matches('.doc-tab') ? [el] : Array.from(el.querySelectorAll('.doc-tab'))) if (!tab.closest('[data-tavlen-tabs]')) clearHints(tab);
    if (el.matches('[data-tavlen-tabs]')) layoutParagraph(el);
    for (const p of Array.from(el.querySelectorAll('[data-tavlen-tabs]'))) layoutParagraph(p);
  }

  const TavlenTabs = { apply, within, plain, stopsOf, nextStop };
  root.TavlenTabs = TavlenTabs;
  if (typeof module === 'object' && module.exports) module.exports = TavlenTabs;
})(typeof window !== 'undefined' ? window : globalThis);
