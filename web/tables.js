/* TavlenTables: table editing from the grid, in which each position names the cell covering it,
   so merged cells never throw a column off: merging and splitting, the header row, rows and
   columns in and out, and column widths kept as the table's column group. Every operation changes
   the table in place and leaves the selection alone. */
(function (root) {
  'use strict';

  const MIN_COLUMN_PT = 24;

  function span(cell, name) {
    const n = parseInt(cell.getAttribute(name), 10);
    return isFinite(n) && n >= 1 ? n : 1;
  }

  function ownRows(table) {
    // The table's own rows in reading order: the header row group first.
    const out = [];
    const groups = Array.from(table.children);
    const take = (g) => { for (const r of Array.from(g.children)) if (r.tagName === 'TR') out.push(r); };
    for (const g of groups) if (g.tagName === 'THEAD') take(g);
    for (const g of groups) {
      if (g.tagName === 'TBODY') take(g);
      else if (g.tagName === 'TR') out.push(g);
    }
    for (const g of groups) if (g.tagName === 'TFOOT') take(g);
    return out;
  }

  function grid(table) {
    const rows = ownRows(table);
    const m = rows.map(() => []);
    const pos = new Map();
    rows.forEach((row, r) => {
      let c = 0;
      for (const cell of Array.from(row.children)) {
        if (cell.tagName !== 'TD' && cell.tagName !== 'TH') continue;
        while (m[r][c]) c++;
        const rs = Math.min(span(cell, 'rowspan'), rows.length - r);
        const cs = span(cell, 'colspan');
        pos.set(cell, { r, c, rs, cs });
        for (let i = r; i < r + rs; i++) for (let j = c; j < c + cs; j++) m[i][j] = cell;
        c += cs;
      }
    });
    const width = m.reduce((w, row) => Math.max(w, row.length), 0);
    return { rows, m, pos, width };
  }

  function rectangle(g, a, b) {
    const pa = g.pos.get(a), pb = g.pos.get(b);
    if (!pa || !pb) return null;
    let r0 = Math.min(pa.r, pb.r), c0 = Math.min(pa.c, pb.c);
    let r1 = Math.max(pa.r + pa.rs, pb.r + pb.rs) - 1, c1 = Math.max(pa.c + pa.cs, pb.c + pb.cs) - 1;
    for (let grew = true; grew;) {
      grew = false;
      for (let r = r0; r <= r1; r++) {
        for (let c = c0; c <= c1; c++) {
          const cell = g.m[r] && g.m[r][c];
          if (!cell) continue;
          const p = g.pos.get(cell);
          if (p.r < r0) { r0 = p.r; grew = true; }
          if (p.c < c0) { c0 = p.c; grew = true; }
          if (p.r + p.rs - 1 > r1) { r1 = p.r + p.rs - 1; grew = true; }
          if (p.c + p.cs - 1 > c1) { c1 = p.c + p.cs - 1; grew = true; }
        }
      }
    }
    return { r0, c0, r1, c1 };
  }

  function hasText(cell) {
    return /\S/.test(cell.textContent || '') || !!cell.querySelector('img, table');
  }

  function setSpan(cell, name, n) { if (n > 1) cell.setAttribute(name, String(n)); else cell.removeAttribute(name); }

  function newCell(doc, tag) {
    const c = doc.createElement(tag);
    c.appendChild(doc.createElement('br'));
    return c;
  }

  function merge(table, a, b) {
    const g = grid(table);
    const rect = rectangle(g, a, b);
    if (!rect) return { ok: false, message: 'Put the caret in the table first.' };
    const cells = [];
    for (let r = rect.r0; r <= rect.r1; r++) for (let c = rect.c0; c <= rect.c1; c++) { const x = g.m[r][c]; if (x && cells.indexOf(x) < 0) cells.push(x); }
    if (cells.length < 2) return { ok: false, message: 'Select two or more cells to merge.' };
    const groups = new Set(cells.map((c) => c.parentNode.parentNode.tagName === 'THEAD' ? 'head' : 'body'));
    if (groups.size > 1) return { ok: false, message: 'A header row and the rows under it cannot be merged.' };
    const doc = table.ownerDocument;
    const first = cells[0];
    for (const other of cells.slice(1)) {
      if (hasText(other)) {
        if (hasText(first)) first.appendChild(doc.createElement('br'));
        else while (first.firstChild) first.firstChild.remove();
        while (other.firstChild) first.appendChild(other.firstChild);
      }
      other.remove();
    }
    if (!first.childNodes.length) first.appendChild(doc.createElement('br'));
    setSpan(first, 'colspan', rect.c1 - rect.c0 + 1);
    setSpan(first, 'rowspan', rect.r1 - rect.r0 + 1);
    return { ok: true, cell: first };
  }

  // The cell of `row` before which a cell for grid column `c` goes: the first that starts right of it.
  function cellAfterColumn(g, r, c) {
    for (const cell of Array.from(g.rows[r].children)) {
      const p = g.pos.get(cell);
      if (p && p.r === r && p.c > c) return cell;
    }
    return null;
  }

  function rowTag(row) { return row.parentNode && row.parentNode.tagName === 'THEAD' ? 'th' : 'td'; }

  function split(table, cell) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return { ok: false, message: 'Put the caret in the table first.' };
    if (p.rs === 1 && p.cs === 1) return { ok: false, message: 'This cell is not merged.' };
    const doc = table.ownerDocument;
    for (let r = p.r; r < p.r + p.rs; r++) {
      for (let c = p.c; c < p.c + p.cs; c++) {
        if (r === p.r && c === p.c) continue;
        const row = g.rows[r];
        row.insertBefore(newCell(doc, rowTag(row)), cellAfterColumn(g, r, c));
      }
    }
    cell.removeAttribute('colspan');
    cell.removeAttribute('rowspan');
    return { ok: true, cell };
  }

  function ownHead(table) { return Array.from(table.children).find((c) => c.tagName === 'THEAD') || null; }

  function hasHeader(table) { const h = ownHead(table); return !!h && !!Array.from(h.children).find((r) => r.tagName === 'TR'); }

  function retag(cell, tag) {
    const n = cell.ownerDocument.createElement(tag);
    for (const a of Array.from(cell.attributes)) n.setAttribute(a.name, a.value);
    while (cell.firstChild) n.appendChild(cell.firstChild);
    cell.replaceWith(n);
    return n;
  }

  function toggleHeader(table) {
    const doc = table.ownerDocument;
    if (hasHeader(table)) {
      const head = ownHead(table);
      let body = Array.from(table.children).find((c) => c.tagName === 'TBODY');
      if (!body) { body = doc.createElement('tbody'); table.appendChild(body); }
      const rows = Array.from(head.children).filter((r) => r.tagName === 'TR');
      for (const row of rows.reverse()) {
        for (const cell of Array.from(row.children)) if (cell.tagName === 'TH') retag(cell, 'td');
        body.insertBefore(row, body.firstChild);
      }
      head.remove();
      return { ok: true, header: false };
    }
    const g = grid(table);
    if (!g.rows.length) return { ok: false, message: 'This table has no rows.' };
    const first = g.rows[0];
    for (const cell of Array.from(first.children)) {
      const p = g.pos.get(cell);
      if (p && p.rs > 1) return { ok: false, message: 'The first row has a merged cell that reaches into the next row, so it cannot be a header row.' };
    }
    for (const cell of Array.from(first.children)) if (cell.tagName === 'TD') retag(cell, 'th');
    const head = doc.createElement('thead');
    const old = first.parentNode;
    head.appendChild(first);
    const after = Array.from(table.children).filter((c) => c.tagName === 'CAPTION' || c.tagName === 'COLGROUP').pop();
    if (after) after.after(head); else table.insertBefore(head, table.firstChild);
    if (old !== table && old.tagName !== 'TABLE' && !old.children.length) old.remove();
    return { ok: true, header: true };
  }

  function insertRow(table, cell, after) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return null;
    const doc = table.ownerDocument;
    const at = after ? p.r + p.rs : p.r;
    const ref = g.rows[Math.min(at, g.rows.length - 1)];
    const neighbour = after ? g.rows[at - 1] : g.rows[at];
    const row = doc.createElement('tr');
    const grown = new Set();
    for (let c = 0; c < g.width; c++) {
      const above = at > 0 ? g.m[at - 1][c] : null;
      const here = at < g.rows.length ? g.m[at][c] : null;
      if (above && above === here) {
        if (!grown.has(above)) { grown.add(above); above.setAttribute('rowspan', String(span(above, 'rowspan') + 1)); }
        continue;
      }
      row.appendChild(newCell(doc, rowTag(neighbour)));
    }
    if (after) neighbour.after(row); else ref.before(row);
    return row;
  }

  function columnWidths(table) {
    const g = grid(table);
    const group = Array.from(table.children).find((c) => c.tagName === 'COLGROUP');
    if (!group) return null;
    const cols = Array.from(group.children).filter((c) => c.tagName === 'COL');
    if (cols.length !== g.width || !g.width) return null;
    const total = lengthPt(table.style.width);
    if (!(total > 0)) return null;
    const out = [];
    for (const col of cols) {
      const w = col.style.width || col.getAttribute('width') || '';
      let v;
      if (/%$/.test(w)) v = total * parseFloat(w) / 100;
      else v = lengthPt(w);
      if (!(v > 0)) return null;
      out.push(v);
    }
    return out;
  }

  function lengthPt(text) {
    const m = /^\s*([0-9.]+)\s*(pt|px)?\s*$/.exec(String(text || ''));
    if (!m) return 0;
    const n = parseFloat(m[1]);
    return m[2] === 'px' ? n * 0.75 : n;
  }

  function trimNumber(n) {
    return n.toFixed(3).replace(/0+$/, '').replace(/\.$/, '');
  }

  function setColumnWidths(table, widths) {
    const doc = table.ownerDocument;
    // Columns the layout set on a table cut over pages become the person's own.
    if (table.hasAttribute('data-tavlen-fixed')) {
      table.removeAttribute('data-tavlen-fixed');
      for (const c of Array.from(table.children)) if (c.tagName === 'COLGROUP') c.removeAttribute('data-tavlen-generated');
    }
    let group = Array.from(table.children).find((c) => c.tagName === 'COLGROUP');
    if (!group) {
      group = doc.createElement('colgroup');
      const first = Array.from(table.children).find((c) => c.tagName !== 'CAPTION');
      table.insertBefore(group, first || null);
    }
    while (group.firstChild) group.firstChild.remove();
    const total = widths.reduce((a, b) => a + b, 0);
    for (const w of widths) {
      const col = doc.createElement('col');
      col.setAttribute('style', 'width:' + trimNumber(total ? w / total * 100 : 0) + '%');
      group.appendChild(col);
    }
    table.style.width = (Math.round(total * 20) / 20) + 'pt';
    table.style.tableLayout = 'fixed';
    return widths;
  }

  function insertColumn(table, cell, after) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return false;
    const doc = table.ownerDocument;
    const widths = columnWidths(table);
    const at = after ? p.c + p.cs : p.c;
    const grown = new Set();
    g.rows.forEach((row, r) => {
      const left = at > 0 ? g.m[r][at - 1] : null;
      const here = g.m[r][at] || null;
      if (left && left === here) {
        if (!grown.has(left)) { grown.add(left); left.setAttribute('colspan', String(span(left, 'colspan') + 1)); }
        return;
      }
      if (here && g.pos.get(here).r < r) return;
      const beside = here || g.m[r][Math.max(0, Math.min(at, g.width) - 1)] || null;
      const header = beside ? beside.tagName === 'TH' : rowTag(row) === 'th';
      const fresh = doc.createElement(header ? 'th' : 'td');
      if (header) fresh.textContent = 'Column'; else fresh.appendChild(doc.createElement('br'));
      let before = null;
      for (const c of Array.from(row.children)) { const q = g.pos.get(c); if (q && q.r === r && q.c >= at) { before = c; break; } }
      row.insertBefore(fresh, before);
    });
    if (widths) {
      const from = after ? p.c + p.cs - 1 : p.c;
      const half = widths[from] / 2;
      widths.splice(from, 1, half, half);
      setColumnWidths(table, widths);
    }
    return true;
  }

  function deleteRow(table, cell) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return false;
    const r = p.r;
    const row = g.rows[r];
    const seen = new Set();
    for (let c = 0; c < g.width; c++) {
      const x = g.m[r][c];
      if (!x || seen.has(x)) continue;
      seen.add(x);
      const q = g.pos.get(x);
      if (q.rs === 1) continue;
      if (q.r === r) {
        // It moves down into the next row, one row shorter.
        const next = g.rows[r + 1];
        setSpan(x, 'rowspan', q.rs - 1);
        next.insertBefore(x, cellAfterColumn(g, r + 1, q.c));
      } else setSpan(x, 'rowspan', q.rs - 1);
    }
    const group = row.parentNode;
    row.remove();
    if (group !== table && !Array.from(group.children).some((c) => c.tagName === 'TR')) group.remove();
    return true;
  }

  function deleteColumn(table, cell) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return false;
    const widths = columnWidths(table);
    const c = p.c;
    const seen = new Set();
    for (let r = 0; r < g.rows.length; r++) {
      const x = g.m[r][c];
      if (!x || seen.has(x)) continue;
      seen.add(x);
      const q = g.pos.get(x);
      if (q.cs > 1) setSpan(x, 'colspan', q.cs - 1); else x.remove();
    }
    if (widths) {
      if (widths.length > 1) {
        const gone = widths.splice(c, 1)[0];
        const rest = widths.reduce((a, b) => a + b, 0);
        setColumnWidths(table, widths.map((w) => w + (rest ? gone * w / rest : gone / widths.length)));
      } else {
        const group = Array.from(table.children).find((x) => x.tagName === 'COLGROUP');
        if (group) group.remove();
        table.style.removeProperty('width');
        table.style.removeProperty('table-layout');
        if (!table.getAttribute('style')) table.removeAttribute('style');
      }
    }
    return true;
  }

  function measureColumns(table, zoom) {
    const g = grid(table);
    const z = zoom || 1;
    const out = new Array(g.width).fill(0);
    const known = new Array(g.width).fill(false);
    for (let c = 0; c < g.width; c++) {
      for (let r = 0; r < g.rows.length; r++) {
        const x = g.m[r][c];
        if (x && g.pos.get(x).cs === 1) { out[c] = x.getBoundingClientRect().width / z * 0.75; known[c] = true; break; }
      }
    }
    const missing = known.filter((k) => !k).length;
    if (missing) {
      const total = table.getBoundingClientRect().width / z * 0.75;
      const used = out.reduce((a, b) => a + b, 0);
      const share = Math.max(MIN_COLUMN_PT, (total - used) / missing);
      for (let c = 0; c < g.width; c++) if (!known[c]) out[c] = share;
    }
    return out;
  }

  function moveBorder(widths, index, change, limit) {
    const w = widths.slice();
    if (index < w.length - 1) {
      const sum = w[index] + w[index + 1];
      const left = Math.max(MIN_COLUMN_PT, Math.min(sum - MIN_COLUMN_PT, w[index] + change));
      w[index] = left;
      w[index + 1] = sum - left;
      return w;
    }
    let last = Math.max(MIN_COLUMN_PT, w[index] + change);
    if (typeof limit === 'number') {
      const total = w.reduce((a, b) => a + b, 0);
      last = Math.min(last, w[index] + Math.max(0, limit - total));
    }
    w[index] = last;
    return w;
  }

  const TavlenTables = {
    MIN_COLUMN_PT, grid, rectangle, merge, split, hasHeader, toggleHeader, insertRow, insertColumn,
    deleteRow, deleteColumn, columnWidths, setColumnWidths, measureColumns, moveBorder,
  };
  root.TavlenTables = TavlenTables;
  if (typeof module === 'object' && module.exports) module.exports = TavlenTables;
})(typeof window !== 'undefined' ? window : globalThis);
