/* The chart and columns dialogs, the symbol menu, and the chart pictures the Word export
   uses. The page hands in what it owns with `init`; nothing here runs before that. */
(function (root) {
  'use strict';

  const RECENT_KEY = 'tavlen.symbols.recent';
  const GROUPS = [
    ['Currency', '€ £ $ ¢ ¥ ₹ ₽ ₩ ₪ ₦ ₨ ¤'],
    ['Math', '× ÷ ± ∓ ≤ ≥ ≈ ≠ ≡ ∝ ∞ √ ∛ ∑ ∏ ∫ ∂ ∇ ∈ ∉ ⊂ ⊃ ∪ ∩ ∅ ° ′ ″ ½ ¼ ¾ ⅓ ² ³ ⁴ ₀ ₁ ₂'],
    ['Arrows', '→ ← ↑ ↓ ↔ ↕ ⇒ ⇐ ⇑ ⇓ ⇔ ↦ ↺ ↻ ➔ ⟶'],
    ['Greek', 'α β γ δ ε ζ η θ ι κ λ μ ν ξ π ρ σ τ φ χ ψ ω Γ Δ Θ Λ Ξ Π Σ Φ Ψ Ω'],
    ['General punctuation', '— – ‑ … · • ‣ § ¶ † ‡ « » “ ” ‘ ’ ′ ″ ¡ ¿ ‰ ™ © ®'],
  ].map(([name, list]) => ({ name, symbols: list.split(' ') }));

  let ctx = null;
  const chartState = { editing: null, spec: null, sampleOf: null };

  const charts = () => (ctx && ctx.charts ? ctx.charts() : root.TavlenCharts);
  const $ = (id) => (ctx ? ctx.$(id) : null);
  const mounted = () => !!(ctx && ctx.ready());

  function init(context) { ctx = context; }

  // ---- chart pictures ------------------------------------------------------------------------

  // The base64 PNG of a chart at twice its size; '' when the web view cannot draw it.
  function chartPng(spec, size) {
    const C = charts();
    const w = size && size.width > 0 ? size.width : 560;
    const h = size && size.height > 0 ? size.height : 300;
    let svg;
    try { svg = C.toSvg(spec, { width: w, height: h }); } catch (e) { return Promise.resolve(''); } // nothing to draw
    return svgPng(svg, w, h);
  }

  // The base64 PNG of an SVG text drawn at twice `w` by `h`; '' when it cannot be drawn.
  function svgPng(svg, w, h) {
    return new Promise((resolve) => {
      const img = new Image();
      img.onload = () => {
        try {
          const canvas = document.createElement('canvas');
          canvas.width = w * 2;
          canvas.height = h * 2;
          canvas.getContext('2d').drawImage(img, 0, 0, w * 2, h * 2);
          const url = canvas.toDataURL('image/png');
          resolve(url.slice(url.indexOf(',') + 1));
        } catch (e) { resolve(''); } // a canvas that cannot be read gives no picture
      };
      img.onerror = () => resolve('');
      img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
    });
  }

  const plainNumber = (text) => {
    const m = /^\s*(\d+(?:\.\d+)?|\.\d+)\s*(?:px)?\s*$/.exec(text || '');
    return m ? Number(m[1]) : 0;
  };

  // The size an inline drawing goes to Word at: its own, else as drawn, else its view box's,
  // at most 600 pixels wide.
  function drawingSize(svg) {
    const box = String(svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
    const boxed = box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0;
    const ratio = boxed ? box[3] / box[2] : 0.6;
    const drawn = svg.getBoundingClientRect ? svg.getBoundingClientRect() : { width: 0, height: 0 };
    let width = plainNumber(svg.getAttribute('width')) || drawn.width || (boxed ? box[2] : 0) || 480;
    let height = plainNumber(svg.getAttribute('height')) || drawn.height || width * ratio;
    if (width > 600) {
      height = Math.round(height * 600 / width);
      width = 600;
    }
    return { width, height };
  }

  // A map from each inline drawing of `flow` (not a chart's, not one the editor draws) to
  // { data, widthPx, heightPx } for the Word export; one that cannot be drawn is left out.
  async function drawingPictures(flow) {
    const out = new Map();
    if (!flow || typeof flow.querySelectorAll !== 'function') return out;
    const view = flow.ownerDocument && flow.ownerDocument.defaultView;
    for (const svg of Array.from(flow.querySelectorAll('svg'))) {
      if (svg.closest('.s-chart') || svg.closest('[data-tavlen-generated]')) continue;
      const { width, height } = drawingSize(svg);
      if (!(width > 0 && height > 0)) continue;
      const copy = svg.cloneNode(true);
      copy.setAttribute('xmlns', 'http://www.w3.org/2000/svg');
      copy.setAttribute('width', String(width));
      copy.setAttribute('height', String(height));
      const opacity = view && view.getComputedStyle ? view.getComputedStyle(svg).opacity : '1';
      if (opacity && opacity !== '1') copy.setAttribute('opacity', opacity);
      let text;
      try { text = new XMLSerializer().serializeToString(copy); } catch (e) { continue; } // cannot be written out: left out
      const data = await svgPng(text, width, height);
      if (data) out.set(svg, { data, widthPx: width, heightPx: height });
    }
    return out;
  }

  function sameDrawing(doc, a, b) {
    const box = doc.createElement('div');
    box.innerHTML = a;
    const one = box.innerHTML;
    box.innerHTML = b;
    return one === box.innerHTML;
  }

  // Draws every chart again from its table; answers how many drawings changed.
  async function redrawCharts() {
    if (!mounted()) return 0;
    const C = charts();
    const flow = ctx.flow();
    let changed = 0;
    for (const el of Array.from(flow.querySelectorAll('.s-chart[data-chart]'))) {
      let spec;
      try { spec = JSON.parse(el.getAttribute('data-chart')); } catch (e) { continue; } // unreadable: its drawing stays
      if (!spec || typeof spec !== 'object' || Array.isArray(spec)) continue;
      if (!C.seriesOf(spec).labels.length) continue;
      const size = C.sizeOf(el);
      let svg;
      try { svg = C.toSvg(spec, size); } catch (e) { continue; } // cannot be drawn: its drawing stays
      if (!sameDrawing(el.ownerDocument, svg, el.innerHTML)) {
        el.innerHTML = svg;
        changed += 1;
      } else if (el.hasAttribute('data-png')) {
        continue;
      }
      const png = await chartPng(spec, size);
      if (png) el.setAttribute('data-png', png); else el.removeAttribute('data-png');
    }
    return changed;
  }

  // ---- the chart dialog ------------------------------------------------------------------------

  function fillTypes() {
    const select = $('chart-type');
    const C = charts();
    if (!select || select.dataset.filled) return;
    select.textContent = '';
    for (const t of C.TYPES) {
      const o = select.ownerDocument.createElement('option');
      o.value = t;
      o.textContent = C.TYPE_NAMES[t] || t;
      select.appendChild(o);
    }
    select.dataset.filled = '1';
  }

  function isSample(spec, type) {
    const s = charts().sample(type);
    return JSON.stringify(s.columns) === JSON.stringify(spec.columns) && JSON.stringify(s.rows) === JSON.stringify(spec.rows);
  }

  function openChart(box, type) {
    if (!mounted()) return;
    const C = charts();
    fillTypes();
    let spec = null;
    if (box) {
      try { spec = JSON.parse(box.getAttribute('data-chart') || 'null'); } catch (e) { spec = null; } // unreadable: a sample
      if (!spec || typeof spec !== 'object' || Array.isArray(spec)) spec = null;
    }
    const askedType = type === 'more' ? 'stacked-column' : type;
    spec = C.normalise(spec || C.sample(askedType));
    if (!box && askedType && C.TYPES.includes(askedType)) spec.type = askedType;
    chartState.editing = box || null;
    chartState.spec = spec;
    $('chart-heading').textContent = box ? 'Edit chart' : 'Chart';
    $('chart-ok').textContent = box ? 'Save' : 'Insert';
    $('chart-type').value = spec.type;
    $('chart-title').value = spec.title;
    buildGrid();
    drawPreview();
    ctx.openModal('modal-chart');
    if (type === 'more') setTimeout(() => $('chart-type').focus(), 40);
  }

  function cellInput(doc, value, row, col, label, numeric, fixed) {
    const input = doc.createElement('input');
    input.value = value;
    if (fixed) input.readOnly = true;
    input.dataset.row = String(row);
    input.dataset.col = String(col);
    input.setAttribute('aria-label', label);
    if (numeric) input.setAttribute('inputmode', 'decimal');
    return input;
  }

  function removeButton(doc, label, disabled, fn) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'chart-remove';
    b.textContent = '×';
    b.title = label;
    b.setAttribute('aria-label', label);
    b.disabled = disabled;
    b.addEventListener('click', fn);
    return b;
  }

  function buildGrid() {
    const grid = $('chart-grid');
    const doc = grid.ownerDocument;
    const spec = chartState.spec;
    const scatter = spec.type === 'scatter';
    // Only the drawn points of a large chart are here: editing them would stand for all.
    const fixed = !!spec.rowsInFile;
    $('chart-add-row').disabled = fixed;
    $('chart-add-series').disabled = fixed;
    grid.textContent = '';
    const head = doc.createElement('thead');
    const names = doc.createElement('tr');
    spec.columns.forEach((name, col) => {
      const th = doc.createElement('th');
      th.appendChild(cellInput(doc, name, -1, col, 'Name of column ' + (col + 1), false, fixed));
      names.appendChild(th);
    });
    names.appendChild(doc.createElement('th'));
    const removers = doc.createElement('tr');
    removers.appendChild(doc.createElement('th'));
    const oneSeries = spec.columns.length <= 2;
    spec.columns.slice(1).forEach((name, i) => {
      const th = doc.createElement('th');
      th.appendChild(removeButton(doc, 'Remove series ' + name, oneSeries || fixed, () => {
        spec.columns.splice(i + 1, 1);
        for (const r of spec.rows) r.splice(i + 1, 1);
        buildGrid();
        drawPreview();
      }));
      removers.appendChild(th);
    });
    removers.appendChild(doc.createElement('th'));
    head.appendChild(names);
    head.appendChild(removers);
    const body = doc.createElement('tbody');
    const oneRow = spec.rows.length <= 1;
    spec.rows.forEach((rowCells, row) => {
      const tr = doc.createElement('tr');
      rowCells.forEach((value, col) => {
        const td = doc.createElement('td');
        td.appendChild(cellInput(doc, value, row, col, 'Row ' + (row + 1) + ', column ' + (col + 1), col > 0 || scatter, fixed));
        tr.appendChild(td);
      });
      const td = doc.createElement('td');
      td.appendChild(removeButton(doc, 'Remove row ' + (row + 1), oneRow || fixed, () => {
        spec.rows.splice(row, 1);
        buildGrid();
        drawPreview();
      }));
      tr.appendChild(td);
      body.appendChild(tr);
    });
    grid.appendChild(head);
    grid.appendChild(body);
  }

  function noteText(spec, data) {
    if (spec.rowsInFile) {
      return 'The Word file holds ' + spec.rowsInFile.toLocaleString('en-US') + ' points of this chart; the ' +
        spec.rows.length.toLocaleString('en-US') + ' drawn are shown here and cannot be edited.';
    }
    const notes = [];
    if (data.skipped === 1) notes.push('1 row has no number and is left out');
    else if (data.skipped > 1) notes.push(data.skipped + ' rows have no number and are left out');
    if ((spec.type === 'pie' || spec.type === 'donut') && data.series.length > 1) notes.push('a pie shows only the first series');
    if (!notes.length) return 'Numbers use a dot for decimals.';
    const joined = notes.join('; ');
    return joined.charAt(0).toUpperCase() + joined.slice(1) + '.';
  }

  function drawPreview() {
    const C = charts();
    const spec = chartState.spec;
    const data = C.seriesOf(spec);
    let svg = '';
    try { svg = C.toSvg(spec, { width: 560, height: 300 }); } catch (e) { svg = ''; } // nothing drawn
    $('chart-preview').innerHTML = svg;
    $('chart-note').textContent = noteText(spec, data);
    $('chart-ok').disabled = data.labels.length === 0;
  }

  function gridInput(e) {
    const t = e.target;
    if (!t || t.tagName !== 'INPUT' || t.dataset.row === undefined) return;
    const row = Number(t.dataset.row), col = Number(t.dataset.col);
    const spec = chartState.spec;
    if (row === -1) spec.columns[col] = t.value; else if (spec.rows[row]) spec.rows[row][col] = t.value;
    drawPreview();
  }

  function typeChanged() {
    const spec = chartState.spec;
    const next = $('chart-type').value;
    const crosses = (spec.type === 'scatter') !== (next === 'scatter');
    if (crosses && isSample(spec, spec.type)) {
      const fresh = charts().sample(next);
      spec.columns = fresh.columns;
      spec.rows = fresh.rows;
      spec.type = next;
      buildGrid();
    } else {
      spec.type = next;
    }
    drawPreview();
  }

  function addRow() {
    const spec = chartState.spec;
    spec.rows.push(spec.columns.map(() => ''));
    buildGrid();
    drawPreview();
    const first = $('chart-grid').querySelector('input[data-row="' + (spec.rows.length - 1) + '"][data-col="0"]');
    if (first) first.focus();
  }

  function addSeries() {
    const spec = chartState.spec;
    spec.columns.push('Series ' + spec.columns.length);
    for (const r of spec.rows) r.push('');
    buildGrid();
    drawPreview();
  }

  async function saveChart() {
    if (!mounted()) return;
    const C = charts();
    const spec = C.normalise(chartState.spec);
    if (!C.seriesOf(spec).labels.length) return;
    ctx.closeModal('modal-chart');
    const box = chartState.editing;
    const alive = box && box.isConnected && ctx.flow().contains(box);
    const size = alive ? C.sizeOf(box) : { width: 560, height: 300 };
    const png = await chartPng(spec, size);
    const Cmd = ctx.commands();
    ctx.runEdit('chart', () => {
      if (alive) Cmd.setChart(box, spec, png); else Cmd.insertChart(spec, png);
    });
    chartState.editing = null;
  }

  // ---- the columns dialog ----------------------------------------------------------------------

  let columnsBox = null;

  function gapOf(box) {
    if (!box) return 6;
    const raw = box.hasAttribute('data-sidebar') ? box.style.getPropertyValue('--side-gap') : box.style.columnGap;
    const m = /^\s*([0-9]+(\.[0-9]+)?)mm\s*$/.exec(raw || '');
    return m ? Number(m[1]) : 6;
  }

  function openColumns() {
    if (!mounted()) return;
    const box = ctx.commands().columnsAtSelection() || null;
    columnsBox = box;
    $('columns-count').value = box ? box.getAttribute('data-sidebar') || box.getAttribute('data-columns') || '2' : '2';
    $('columns-gap').value = String(gapOf(box));
    $('columns-rule').checked = !!(box && box.hasAttribute('data-rule'));
    $('columns-scope').textContent = box ? 'Changes the columns the cursor is in.'
      : 'Puts the selected paragraphs in columns, or starts columns at the cursor.';
    ctx.openModal('modal-columns');
  }

  function applyColumns() {
    if (!mounted()) return;
    const value = $('columns-count').value;
    const options = { gapMm: Number($('columns-gap').value), rule: $('columns-rule').checked };
    ctx.closeModal('modal-columns');
    const box = columnsBox && columnsBox.isConnected && ctx.flow().contains(columnsBox) ? columnsBox : null;
    columnsBox = null;
    const Cmd = ctx.commands();
    ctx.runEdit('columns', () => {
      if (value === 'left' || value === 'right') {
        if (box) Cmd.setSidebar(box, value, options); else Cmd.insertSidebar(value, options);
      } else if (Number(value) < 2) {
        if (box) Cmd.removeColumns(box);
      } else if (box) {
        Cmd.setColumns(box, Number(value), options);
      } else {
        Cmd.insertColumns(Number(value), options);
      }
    });
  }

  // ---- the symbol menu -------------------------------------------------------------------------

  function readRecent() {
    try {
      const list = JSON.parse(root.localStorage.getItem(RECENT_KEY) || '[]');
      return Array.isArray(list) ? list.filter((s) => typeof s === 'string').slice(0, 12) : [];
    } catch (e) { return []; } // unreadable: no recent row
  }

  let recentHere = null;  // the list of this page when it could not be stored

  function remember(symbol) {
    const list = [symbol].concat((recentHere || readRecent()).filter((s) => s !== symbol)).slice(0, 12);
    try { root.localStorage.setItem(RECENT_KEY, JSON.stringify(list)); recentHere = null; } catch (e) { recentHere = list; } // kept for this page
  }

  function buildSymbolMenu() {
    const menu = $('symbol-menu');
    if (!menu) return;
    const doc = menu.ownerDocument;
    menu.textContent = '';
    let counter = 0;
    const group = (title, symbols, recent) => {
      const h = doc.createElement('div');
      h.className = 'symbol-heading';
      h.textContent = title;
      const grid = doc.createElement('div');
      grid.className = 'symbol-grid';
      for (const s of symbols) {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = 'symbol-tile';
        b.id = (recent ? 'btn-symbol-recent-' : 'btn-symbol-') + counter++;
        b.textContent = s;
        b.title = 'Insert ' + s;
        b.addEventListener('click', () => {
          if (!mounted()) return;
          ctx.runEdit('symbol', () => ctx.typeText(s));
          remember(s);
          const details = menu.closest('details');
          if (details) details.open = false;
          buildSymbolMenu();
        });
        grid.appendChild(b);
      }
      menu.appendChild(h);
      menu.appendChild(grid);
    };
    const recent = recentHere || readRecent();
    if (recent.length) group('Recent symbols', recent, true);
    for (const g of GROUPS) group(g.name, g.symbols, false);
  }

  // ---- wiring --------------------------------------------------------------------------------

  function wire() {
    $('chart-grid').addEventListener('input', gridInput);
    $('chart-type').addEventListener('change', typeChanged);
    $('chart-title').addEventListener('input', () => { chartState.spec.title = $('chart-title').value; drawPreview(); });
    $('chart-add-row').addEventListener('click', addRow);
    $('chart-add-series').addEventListener('click', addSeries);
    $('chart-ok').addEventListener('click', () => { saveChart(); });
    $('columns-ok').addEventListener('click', applyColumns);
    fillTypes();
    buildSymbolMenu();
  }

  const TavlenDialogs = Object.freeze({
    GROUPS, RECENT_KEY, init, wire, chart: openChart, openChart, columns: openColumns, openColumns, buildSymbolMenu,
    chartPng, drawingPictures, redrawCharts, noteText, state: chartState,
  });
  if (typeof module === 'object' && module.exports) module.exports = TavlenDialogs;
  else root.TavlenDialogs = TavlenDialogs;
})(typeof window !== 'undefined' ? window : globalThis);
