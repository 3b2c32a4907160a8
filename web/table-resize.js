/* TavlenTableResize: dragging a column border. The widths are kept as the table's column group
   and width, which the file, print and the Word export read; a whole drag is one step of undo. */
(function (root) {
  'use strict';

  const GRAB = 5;

  function attach(options) {
    const o = options || {};
    const doc = o.doc;
    const T = o.tables || root.TavlenTables;
    if (!doc || !T) return null;
    const flowOf = () => (typeof o.flow === 'function' ? o.flow() : o.flow);
    const zoom = () => (typeof o.zoom === 'function' ? o.zoom() || 1 : 1);
    const style = doc.createElement('style');
    style.setAttribute('data-tavlen-generated', 'resize');
    style.textContent = 'html.tavlen-col-resize, html.tavlen-col-resize * { cursor: col-resize !important; }';
    doc.head.appendChild(style);
    const html = doc.documentElement;
    let drag = null;

    // The border under the pointer: the table and the index of the column left of it.
    function borderAt(e) {
      const flow = flowOf();
      const t = e.target && (e.target.nodeType === 1 ? e.target : e.target.parentElement);
      const cell = t && t.closest ? t.closest('td, th') : null;
      if (!cell || !flow || !flow.contains(cell)) return null;
      const table = cell.closest('table');
      const g = T.grid(table);
      const p = g.pos.get(cell);
      if (!p) return null;
      const r = cell.getBoundingClientRect();
      const grab = GRAB / zoom();
      if (Math.abs(e.clientX - r.right) <= grab) return { table, index: p.c + p.cs - 1, g };
      if (p.c > 0 && Math.abs(e.clientX - r.left) <= grab) return { table, index: p.c - 1, g };
      return null;
    }

    function limitOf(table) {
      const holder = table.parentElement && table.parentElement.closest('td, th');
      const flow = flowOf();
      const px = holder ? holder.getBoundingClientRect().width - 14 : flow.getBoundingClientRect().width;
      return Math.max(T.MIN_COLUMN_PT, px / zoom() * 0.75);
    }

    doc.addEventListener('mousemove', (e) => {
      if (drag) {
        if (!(e.buttons & 1)) { finish(); return; }
        const change = (e.clientX - drag.x) * 0.75;
        if (!drag.changed && Math.abs(change) < 0.5) return;
        if (!drag.changed) { drag.changed = true; if (o.begin) o.begin(); }
        const widths = T.moveBorder(drag.start, drag.index, change, drag.limit);
        for (const t of drag.tables) T.setColumnWidths(t, widths);
        if (o.change) o.change();
        e.preventDefault();
        return;
      }
      html.classList.toggle('tavlen-col-resize', !!borderAt(e));
    });
    doc.addEventListener('mouseleave', () => { if (!drag) html.classList.remove('tavlen-col-resize'); });
    doc.addEventListener('mousedown', (e) => {
      if (e.button !== 0 || e.detail >= 2) return;
      const b = borderAt(e);
      if (!b) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      let start = T.columnWidths(b.table);
      const drawn = b.table.getBoundingClientRect().width / zoom() * 0.75;
      if (start) {
        const sum = start.reduce((x, y) => x + y, 0);
        if (drawn < sum * 0.999) start = start.map((w) => w * drawn / sum);
      } else start = T.measureColumns(b.table, zoom());
      const total = start.reduce((x, y) => x + y, 0);
      // A table cut over pages: every piece takes the widths, the first one's are the ones kept.
      const tables = typeof o.pieces === 'function' ? o.pieces(b.table) : [b.table];
      drag = { table: b.table, tables: tables.length ? tables : [b.table], index: b.index, start, x: e.clientX, changed: false, limit: Math.max(limitOf(b.table), total) };
    }, true);
    const finish = () => {
      if (!drag) return;
      const changed = drag.changed;
      drag = null;
      html.classList.remove('tavlen-col-resize');
      if (changed && o.end) o.end();
    };
    doc.addEventListener('mouseup', finish, true);
    if (doc.defaultView) doc.defaultView.addEventListener('blur', finish);
    return { detach() { style.remove(); } };
  }

  const TavlenTableResize = { attach, GRAB };
  root.TavlenTableResize = TavlenTableResize;
  if (typeof module === 'object' && module.exports) module.exports = TavlenTableResize;
})(typeof window !== 'undefined' ? window : globalThis);
