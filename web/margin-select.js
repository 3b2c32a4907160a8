/* MarginSelect: the space left of the text is a selection bar, as in a word processor. A click
   beside a line selects the line (beside a table row, the row), a double click the paragraph, a
   triple click the page's text; Shift extends, and a drag extends a line at a time. Mouse only. */
(function (root) {
  'use strict';

  const REACH = [0, 6, -6, 12, -12, 18, -18];
  const ARROW_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M19 2v16l-4.2-4-2.6 6.2-2.4-1 2.6-6.1H7z" fill="white" stroke="black" stroke-width="1.2" stroke-linejoin="round"/></svg>';
  const arrow = 'url("data:image/svg+xml;base64,' + (typeof btoa === 'function' ? btoa(ARROW_SVG) : Buffer.from(ARROW_SVG).toString('base64')) + '") 19 2, default';

  let hooks = null;
  let mouse = true;
  let drag = null;

  function init(h) { hooks = h || null; }

  function marginAt(doc, x, y) {
    const boxes = doc.querySelectorAll('.tavlen-page');
    for (let i = 0; i < boxes.length; i++) {
      const r = boxes[i].getBoundingClientRect();
      if (y < r.top || y > r.bottom) continue;
      const g = hooks && hooks.pageGeom ? hooks.pageGeom(i) : null;
      if (!g) return null;
      const text = { left: r.left + g.left, top: r.top + g.top, right: r.right - g.right, bottom: r.bottom - g.bottom };
      if (x >= r.left && x < text.left - 2 && y >= text.top && y <= text.bottom) return { index: i, text };
      return null;
    }
    return null;
  }

  function inFlow(doc, range) {
    const flow = hooks.flow();
    if (!range || !flow || !flow.contains(range.startContainer)) return false;
    const el = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentElement;
    return !(el && el.closest('[data-tavlen-generated]'));
  }

  function textNear(doc, x, y) {
    for (const dy of REACH) {
      const r = doc.caretRangeFromPoint ? doc.caretRangeFromPoint(x, y + dy) : null;
      if (r && inFlow(doc, r)) return r;
    }
    return null;
  }

  function lineOf(doc, range) {
    const sel = doc.getSelection();
    sel.removeAllRanges();
    const r = range.cloneRange();
    r.collapse(true);
    sel.addRange(r);
    sel.modify('move', 'backward', 'lineboundary');
    const start = { node: sel.anchorNode, offset: sel.anchorOffset };
    sel.modify('extend', 'forward', 'lineboundary');
    return { start, end: { node: sel.focusNode, offset: sel.focusOffset } };
  }

  function select(doc, a, b) {
    const sel = doc.getSelection();
    sel.removeAllRanges();
    sel.setBaseAndExtent(a.node, a.offset, b.node, b.offset);
  }

  function rowUnit(doc, range) {
    const el = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentElement;
    const row = el && el.closest('tr');
    if (!row || !hooks.flow().contains(row)) return null;
    return { start: { node: row, offset: 0 }, end: { node: row, offset: row.childNodes.length } };
  }

  function before(a, b) {
    if (a.node === b.node) return a.offset <= b.offset;
    return !!(a.node.compareDocumentPosition(b.node) & 4);
  }

  function pageText(doc, m) {
    const visible = (r) => {
      const box = r.getClientRects()[0] || r.getBoundingClientRect();
      return box && (box.width || box.height) && box.top >= m.text.top - 2 && box.bottom <= m.text.bottom + 2;
    };
    let first = null, last = null;
    for (let y = m.text.top + 2; y < m.text.bottom; y += 6) {
      const r = doc.caretRangeFromPoint ? doc.caretRangeFromPoint(m.text.left + 1, y) : null;
      if (r && inFlow(doc, r) && visible(r)) { first = r; break; }
    }
    for (let y = m.text.bottom - 2; y > m.text.top; y -= 6) {
      const r = doc.caretRangeFromPoint ? doc.caretRangeFromPoint(m.text.right - 1, y) : null;
      if (r && inFlow(doc, r) && visible(r)) { last = r; break; }
    }
    if (!first || !last) return;
    const a = lineOf(doc, first).start;
    const b = lineOf(doc, last).end;
    select(doc, a, b);
  }

  function press(e) {
    if (!hooks || !mouse || e.button !== 0) return false;
    const doc = e.target && (e.target.ownerDocument || e.target);
    const flow = hooks.flow();
    if (!flow || flow.ownerDocument !== doc) return false;
    const m = marginAt(doc, e.clientX, e.clientY);
    if (!m) return false;
    e.preventDefault();
    try { flow.focus({ preventScroll: true }); } catch (err) { /* focus stays */ }
    if (e.detail >= 3) { pageText(doc, m); return true; }
    const near = textNear(doc, m.text.left + 1, e.clientY);
    if (e.detail === 2) {
      if (!near) return true;
      const el = near.startContainer.nodeType === 1 ? near.startContainer : near.startContainer.parentElement;
      let block = el.closest('p, li, h1, h2, h3, h4, h5, h6, blockquote, pre, td, th, figcaption');
      if (!block) { block = el; while (block && block.parentNode !== flow && !(block.parentNode && block.parentNode.hasAttribute && block.parentNode.hasAttribute('data-tavlen-group'))) block = block.parentNode; }
      if (block) { const r = doc.createRange(); r.selectNodeContents(block); const s = doc.getSelection(); s.removeAllRanges(); s.addRange(r); }
      return true;
    }
    const sel = doc.getSelection();
    const anchor = e.shiftKey && sel.rangeCount && flow.contains(sel.anchorNode) ? { node: sel.anchorNode, offset: sel.anchorOffset } : null;
    if (!near) return true;
    const unit = rowUnit(doc, near) || lineOf(doc, near);
    if (anchor) {
      if (before(anchor, unit.start)) select(doc, anchor, unit.end); else select(doc, anchor, unit.start);
      return true;
    }
    select(doc, unit.start, unit.end);
    drag = { doc, unit, m };
    return true;
  }

  function onMove(e) {
    const doc = e.target && (e.target.ownerDocument || e.target);
    if (drag && drag.doc === doc) {
      if (!(e.buttons & 1)) { drag = null; return; }
      const flow = hooks.flow();
      const m = marginAt(doc, e.clientX, e.clientY);
      const x = m ? m.text.left + 1 : Math.max(e.clientX, flow.getBoundingClientRect().left + 1);
      const near = textNear(doc, x, e.clientY);
      if (near) {
        const line = lineOf(doc, near);
        if (before(drag.unit.start, line.start)) select(doc, drag.unit.start, line.end);
        else select(doc, drag.unit.end, line.start);
      }
      e.preventDefault();
      return;
    }
    if (!hooks || !doc || !doc.documentElement) return;
    doc.documentElement.style.cursor = mouse && marginAt(doc, e.clientX, e.clientY) ? arrow : '';
  }

  function mount(doc) {
    doc.addEventListener('pointerdown', (e) => { mouse = e.pointerType === 'mouse' || !e.pointerType; }, true);
    doc.addEventListener('mousemove', onMove);
    doc.addEventListener('mouseup', () => { drag = null; });
    // A document gets no mouseleave of its own: the pointer has left when a mouseout leads nowhere.
    const away = () => { if (doc.documentElement) doc.documentElement.style.cursor = ''; };
    doc.addEventListener('mouseout', (e) => { if (!e.relatedTarget) away(); });
    if (doc.documentElement) doc.documentElement.addEventListener('mouseleave', away);
  }

  const MarginSelect = { init, mount, press, arrow };
  root.MarginSelect = MarginSelect;
  if (typeof module === 'object' && module.exports) module.exports = MarginSelect;
})(typeof window !== 'undefined' ? window : globalThis);
