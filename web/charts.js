/* Charts in the page: a chart is a small table (type, title, columns, rows) drawn as SVG.
   The table is the source; the SVG can always be drawn again from it. Numbers are
   dot-decimal on every machine and the colours are fixed, the same as the Word chart
   writer's. Texts from a file reach the SVG only through `esc`. */
(function (root) {
  'use strict';

  const TYPES = ['bar', 'column', 'line', 'area', 'pie', 'stacked-column', 'stacked-bar', 'percent-column',
    'percent-bar', 'stacked-area', 'donut', 'scatter'];
  const TYPE_NAMES = {
    bar: 'Bar chart', column: 'Column chart', line: 'Line chart', area: 'Area chart', pie: 'Pie chart',
    'stacked-column': 'Stacked column chart', 'stacked-bar': 'Stacked bar chart',
    'percent-column': '100% stacked column chart', 'percent-bar': '100% stacked bar chart',
    'stacked-area': 'Stacked area chart', donut: 'Doughnut chart', scatter: 'Scatter chart'
  };
  const HORIZONTAL = ['bar', 'stacked-bar', 'percent-bar'];
  const COLOURS = ['#2f6fb3', '#e0823d', '#3f9a5a', '#b84a62', '#7b61b3', '#8a7a3a', '#2a9bb0', '#6b6f78'];
  const INK = '#2b2f36';
  const MUTED = '#5b6270';
  const GRID = '#dde2ea';
  const FONT = "Inter, 'Segoe UI', system-ui, sans-serif";
  const WORD_TYPES = ['bar', 'column', 'line', 'area', 'pie'];
  const WORD_TEXT = 255;
  const NUMBER = /^-?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?$/;

  function toNumber(value) {
    if (value === null || value === undefined) return null;
    let s = String(value).trim();
    if (s.startsWith('+')) s = s.slice(1);
    if (!NUMBER.test(s)) return null;
    const n = Number(s);
    return Number.isFinite(n) ? n : null;
  }

  function sample(type) {
    const t = TYPES.includes(type) ? type : 'column';
    if (t === 'scatter') {
      return { type: t, title: '', columns: ['X', 'Series 1', 'Series 2'],
        rows: [['1', '2', '1.5'], ['2', '3.5', '3'], ['3', '3', '4.5'], ['4', '5.5', '5'], ['5', '6', '5.5']] };
    }
    return { type: t, title: '', columns: ['Category', 'Series 1', 'Series 2'],
      rows: [['A', '4', '2'], ['B', '7', '5'], ['C', '3', '6'], ['D', '5', '4']] };
  }

  const text = (v) => (v === null || v === undefined ? '' : String(v));

  function normalise(spec) {
    const s = spec && typeof spec === 'object' && !Array.isArray(spec) ? spec : {};
    const columns = Array.isArray(s.columns) && s.columns.length ? s.columns.map(text) : ['Category', 'Series 1'];
    const rows = Array.isArray(s.rows)
      ? s.rows.map((r) => columns.map((_, i) => (Array.isArray(r) ? text(r[i]) : '')))
      : [];
    const out = { type: TYPES.includes(s.type) ? s.type : 'column', title: text(s.title), columns, rows };
    // A chart of more points than are drawn came with only the drawn ones; the file holds them all.
    if (Number.isSafeInteger(s.rowsInFile) && s.rowsInFile > rows.length) out.rowsInFile = s.rowsInFile;
    return out;
  }

  function seriesOf(spec) {
    const s = normalise(spec);
    const series = s.columns.slice(1).map((name) => ({ name, values: [] }));
    const labels = [];
    let skipped = 0;
    for (const row of s.rows) {
      const values = row.slice(1).map(toNumber);
      const left = (s.type === 'scatter' && toNumber(row[0]) === null) || !values.some((v) => v !== null);
      if (left) {
        if (row.some((c) => c.trim() !== '')) skipped += 1;
        continue;
      }
      labels.push(row[0]);
      series.forEach((se, i) => se.values.push(values[i] === null ? 0 : values[i]));
    }
    return { labels, series, skipped };
  }

  function niceStep(v) {
    const m = Math.pow(10, Math.floor(Math.log10(v)));
    const r = v / m;
    return m * (r <= 1 ? 1 : r <= 2 ? 2 : r <= 2.5 ? 2.5 : r <= 5 ? 5 : 10);
  }

  function scale(lo0, hi0) {
    const hi = Math.max(0, hi0);
    const lo = Math.min(0, lo0);
    const step = niceStep((hi - lo || 1) / 4);
    const min = Math.floor(lo / step + 1e-9) * step;
    const max = Math.max(Math.ceil(hi / step - 1e-9) * step, min + step);
    return { min, max, step, unit: '' };
  }

  // The least and the greatest of many numbers, without spreading them onto the stack.
  function extent(values) {
    let lo = Infinity;
    let hi = -Infinity;
    for (const v of values) { if (v < lo) lo = v; if (v > hi) hi = v; }
    return { lo, hi };
  }

  // A chart drawn from at most this many points (and this many series); the table behind it
  // keeps every value, and the axes are those of all of them.
  const DRAWN_POINTS = 4000;
  const DRAWN_SERIES = 64;
  const DRAWN_SLICES = 720;

  // Evenly spaced categories, the first and the last among them.
  function sampleIndices(n, most) {
    if (n <= most) return null;
    const out = [];
    for (let j = 0; j < most; j++) out.push(Math.round(j * (n - 1) / (most - 1)));
    return out;
  }

  function drawnData(t, data) {
    const round = t === 'pie' || t === 'donut';
    const n = data.labels.length;
    if (round) {
      if (n <= DRAWN_SLICES) return data;
      // Neighbouring slices are summed into DRAWN_SLICES pieces, each named by its first.
      const values = data.series.length ? data.series[0].values : [];
      const labels = []; const summed = [];
      for (let j = 0; j < DRAWN_SLICES; j++) {
        const from = Math.floor(j * n / DRAWN_SLICES); const to = Math.floor((j + 1) * n / DRAWN_SLICES);
        let sum = 0;
        for (let k = from; k < to; k++) if (values[k] > 0) sum += values[k];
        labels.push(data.labels[from]);
        summed.push(sum);
      }
      return { labels, series: data.series.length ? [{ name: data.series[0].name, values: summed }] : [], skipped: data.skipped };
    }
    const series = data.series.length > DRAWN_SERIES ? data.series.slice(0, DRAWN_SERIES) : data.series;
    const picked = sampleIndices(n, Math.max(2, Math.floor(DRAWN_POINTS / Math.max(1, series.length))));
    if (!picked && series === data.series) return data;
    if (!picked) return { labels: data.labels, series, skipped: data.skipped };
    return {
      labels: picked.map((k) => data.labels[k]),
      series: series.map((se) => ({ name: se.name, values: picked.map((k) => se.values[k]) })),
      skipped: data.skipped
    };
  }

  function scatterScale(values) {
    let { lo, hi } = extent(values);
    if (lo === hi) { lo -= 1; hi += 1; }
    const span = hi - lo;
    if (lo >= 0 && span >= hi / 6) lo = 0;
    if (hi <= 0 && span >= Math.abs(lo) / 6) hi = 0;
    const step = niceStep((hi - lo) / 5);
    const min = Math.floor(lo / step + 1e-9) * step;
    const max = Math.max(Math.ceil(hi / step - 1e-9) * step, min + step);
    return { min, max, step, unit: '' };
  }

  function tickLabel(v, unit) {
    const a = Math.abs(v);
    let t;
    if (a >= 1e6) t = (v / 1e6).toFixed(1) + 'M';
    else if (a >= 1e4) t = (v / 1e3).toFixed(1) + 'K';
    else t = String(Math.round(v * 100) / 100);
    return t + (unit || '');
  }

  function esc(s) {
    return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }
  const r1 = (n) => String(Math.round(n * 10) / 10);
  const txt = (x, y, s, size, fill, extra) =>
    `<text x="${r1(x)}" y="${r1(y)}" font-size="${size}" fill="${fill}"${extra || ''}>${esc(s)}</text>`;
  const rect = (x, y, w, h, fill, extra) =>
    `<rect x="${r1(x)}" y="${r1(y)}" width="${r1(Math.max(0, w))}" height="${r1(Math.max(0, h))}" fill="${fill}"${extra || ''}/>`;

  function slicesSvg(s, data, box, hole) {
    const values = data.series.length ? data.series[0].values : [];
    const total = values.reduce((a, v) => a + (v > 0 ? v : 0), 0);
    const r = Math.max(10, Math.min(box.w, box.h) / 2 - 4);
    const cx = box.x + r + 4;
    const cy = box.y + box.h / 2;
    let out = '';
    let angle = -Math.PI / 2;
    const positive = values.filter((v) => v > 0);
    values.forEach((v, i) => {
      if (!(v > 0) || total <= 0) return;
      const colour = COLOURS[i % 8];
      if (positive.length === 1) {
        out += `<circle cx="${r1(cx)}" cy="${r1(cy)}" r="${r1(r)}" fill="${colour}" stroke="#ffffff" stroke-width="1"/>`;
      } else {
        const a2 = angle + (v / total) * Math.PI * 2;
        const large = a2 - angle > Math.PI ? 1 : 0;
        const p = (a) => `${r1(cx + r * Math.cos(a))} ${r1(cy + r * Math.sin(a))}`;
        out += `<path d="M ${r1(cx)} ${r1(cy)} L ${p(angle)} A ${r1(r)} ${r1(r)} 0 ${large} 1 ${p(a2)} Z" fill="${colour}" stroke="#ffffff" stroke-width="1"/>`;
        angle = a2;
      }
    });
    if (hole && total > 0) out += `<circle cx="${r1(cx)}" cy="${r1(cy)}" r="${r1(r * 0.55)}" fill="#ffffff"/>`;
    data.labels.forEach((label, i) => {
      const y = box.y + i * 18;
      if (y + 12 > box.y + box.h || !(values[i] > 0) || total <= 0) return;
      const x = cx + r + 24;
      out += rect(x, y, 10, 10, COLOURS[i % 8]);
      out += txt(x + 16, y + 9, `${label} (${(values[i] / total * 100).toFixed(1)}%)`, 11, INK);
    });
    return out;
  }

  function toSvg(spec, options) {
    const s = normalise(spec);
    const o = options || {};
    const W = o.width > 0 ? o.width : 560;
    const H = o.height > 0 ? o.height : 300;
    const all = seriesOf(s);
    const data = drawnData(s.type, all);
    const round = s.type === 'pie' || s.type === 'donut';
    const legend = data.series.length >= 2 && !round;
    const horizontal = HORIZONTAL.includes(s.type);
    const longest = data.labels.reduce((m, l) => Math.max(m, l.length), 0);
    const box = { x: horizontal ? Math.min(140, 14 + 6.5 * longest) : 46, y: s.title ? 30 : 10 };
    box.w = W - box.x - 14;
    box.h = H - box.y - (legend ? 44 : 26);
    let body = '';
    if (s.title) body += txt(W / 2, 20, s.title, 14, INK, ' text-anchor="middle" font-weight="600"');
    if (!data.labels.length) {
      body += txt(W / 2, H / 2, 'No numbers to draw yet', 12, MUTED, ' text-anchor="middle"');
    } else if (round) {
      body += slicesSvg(s, data, box, s.type === 'donut');
    } else {
      body += plotSvg(s, data, box, horizontal, all);
    }
    if (legend) {
      const items = data.series.map((se) => 22 + 6.5 * se.name.length);
      let x = (W - items.reduce((a, w) => a + w + 14, -14)) / 2;
      data.series.forEach((se, i) => {
        body += rect(x, H - 20, 10, 10, COLOURS[i % 8]) + txt(x + 16, H - 11, se.name, 11, INK);
        x += items[i] + 14;
      });
    }
    const label = s.title || TYPE_NAMES[s.type];
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${W} ${H}" width="${W}" height="${H}" font-family="${esc(FONT)}" role="img" aria-label="${esc(label)}">` +
      `<rect x="0" y="0" width="${W}" height="${H}" fill="#ffffff"/>${body}</svg>`;
  }

  function plotSvg(s, data, box, horizontal, all) {
    const whole = all || data;
    const t = s.type;
    const stacked = t.startsWith('stacked') || t.startsWith('percent');
    const percent = t.startsWith('percent');
    const n = data.labels.length;
    let out = '';
    if (t === 'scatter') {
      const xs = data.labels.map(Number);
      const sx = scatterScale(whole.labels.map(Number));
      const sy = scatterScale((function* () { for (const se of whole.series) yield* se.values; })());
      const px = (v) => box.x + (v - sx.min) / (sx.max - sx.min) * box.w;
      const py = (v) => box.y + box.h - (v - sy.min) / (sy.max - sy.min) * box.h;
      for (let v = sy.min; v <= sy.max + 1e-9; v += sy.step) {
        out += `<line x1="${r1(box.x)}" y1="${r1(py(v))}" x2="${r1(box.x + box.w)}" y2="${r1(py(v))}" stroke="${GRID}" stroke-width="1"/>`;
        out += txt(box.x - 6, py(v) + 4, tickLabel(v), 11, MUTED, ' text-anchor="end"');
      }
      for (let v = sx.min; v <= sx.max + 1e-9; v += sx.step) out += txt(px(v), box.y + box.h + 16, tickLabel(v), 11, MUTED, ' text-anchor="middle"');
      data.series.forEach((se, i) => se.values.forEach((v, k) => {
        out += `<circle cx="${r1(px(xs[k]))}" cy="${r1(py(v))}" r="4.5" fill="${COLOURS[i % 8]}" fill-opacity="0.85" stroke="#ffffff"/>`;
      }));
      return out;
    }
    const totalsOf = (d) => d.labels.map((_, k) => {
      let pos = 0; let neg = 0; let abs = 0;
      d.series.forEach((se) => { const v = se.values[k]; if (v > 0) pos += v; else neg += v; abs += Math.abs(v); });
      return { pos, neg, abs };
    });
    const totals = totalsOf(data);
    let sc;
    if (percent) sc = { min: 0, max: 100, step: 20, unit: '%' };
    else if (stacked) {
      const wholeTotals = whole === data ? totals : totalsOf(whole);
      const pos = extent(wholeTotals.map((x) => x.pos)).hi;
      sc = t === 'stacked-area' ? scale(0, Math.max(0, pos)) : scale(extent(wholeTotals.map((x) => x.neg)).lo, pos);
    } else {
      const e = extent((function* () { for (const se of whole.series) yield* se.values; })());
      sc = scale(e.lo, e.hi);
    }
    const len = horizontal ? box.w : box.h;
    const at = (v) => (v - sc.min) / (sc.max - sc.min) * len;
    const valuePos = (v) => (horizontal ? box.x + at(v) : box.y + box.h - at(v));
    const band = (horizontal ? box.h : box.w) / n;
    const bandStart = (k) => (horizontal ? box.y : box.x) + k * band;
    for (let v = sc.min; v <= sc.max + 1e-9; v += sc.step) {
      const p = valuePos(v);
      out += horizontal
        ? `<line x1="${r1(p)}" y1="${r1(box.y)}" x2="${r1(p)}" y2="${r1(box.y + box.h)}" stroke="${GRID}" stroke-width="1"/>` + txt(p, box.y + box.h + 16, tickLabel(v, sc.unit), 11, MUTED, ' text-anchor="middle"')
        : `<line x1="${r1(box.x)}" y1="${r1(p)}" x2="${r1(box.x + box.w)}" y2="${r1(p)}" stroke="${GRID}" stroke-width="1"/>` + txt(box.x - 6, p + 4, tickLabel(v, sc.unit), 11, MUTED, ' text-anchor="end"');
    }
    const every = horizontal ? 1 : Math.ceil(n / Math.max(1, Math.floor(box.w / 42)));
    data.labels.forEach((label, k) => {
      if (k % every) return;
      const c = bandStart(k) + band / 2;
      out += horizontal ? txt(box.x - 6, c + 4, label, 11, MUTED, ' text-anchor="end"') : txt(c, box.y + box.h + 16, label, 11, MUTED, ' text-anchor="middle"');
    });
    const zero = valuePos(0);
    const seg = (k, from, to, colour, share, extra) => {
      const a = valuePos(from); const b = valuePos(to);
      const lo = Math.min(a, b); const size = Math.abs(b - a);
      const across = bandStart(k) + band * (1 - share) / 2;
      return horizontal ? rect(lo, across, size, band * share, colour, extra) : rect(across, lo, band * share, size, colour, extra);
    };
    if (t === 'column' || t === 'bar') {
      const m = data.series.length;
      data.series.forEach((se, i) => se.values.forEach((v, k) => {
        const w = band * 0.72 / m;
        const across = bandStart(k) + band * 0.14 + i * w;
        const a = valuePos(0); const b = valuePos(v);
        out += horizontal ? rect(Math.min(a, b), across, Math.abs(b - a), w, COLOURS[i % 8]) : rect(across, Math.min(a, b), w, Math.abs(b - a), COLOURS[i % 8]);
      }));
    } else if (stacked && t !== 'stacked-area') {
      data.labels.forEach((_, k) => {
        let up = 0; let down = 0;
        const f = percent ? (totals[k].abs ? 100 / totals[k].abs : 0) : 1;
        data.series.forEach((se, i) => {
          const v = se.values[k] * f;
          if (!v) return;
          if (v > 0) { out += seg(k, up, up + v, COLOURS[i % 8], 0.6, ' stroke="#ffffff" stroke-width="0.75"'); up += v; }
          else { out += seg(k, down, down + v, COLOURS[i % 8], 0.6, ' stroke="#ffffff" stroke-width="0.75"'); down += v; }
        });
      });
    } else {
      const xOf = (k) => bandStart(k) + band / 2;
      let base = data.labels.map(() => 0);
      const layers = data.series.map((se) => {
        const top = se.values.map((v, k) => (t === 'stacked-area' ? base[k] + Math.max(0, v) : v));
        const layer = { top, base: base.slice() };
        if (t === 'stacked-area') base = top;
        return layer;
      });
      const order = t === 'stacked-area' ? layers.map((_, i) => i).reverse() : layers.map((_, i) => i);
      for (const i of order) {
        const pts = layers[i].top.map((v, k) => `${r1(xOf(k))},${r1(valuePos(v))}`).join(' ');
        const colour = COLOURS[i % 8];
        if (t === 'area' || t === 'stacked-area') {
          const bottom = t === 'area' ? `${r1(xOf(n - 1))},${r1(zero)} ${r1(xOf(0))},${r1(zero)}`
            : layers[i].base.map((v, k) => `${r1(xOf(k))},${r1(valuePos(v))}`).reverse().join(' ');
          out += `<polygon points="${pts} ${bottom}" fill="${colour}" fill-opacity="${t === 'area' ? '0.18' : '0.7'}"${t === 'stacked-area' ? ` stroke="${colour}" stroke-width="1.5"` : ''}/>`;
        }
        if (t !== 'stacked-area') {
          out += `<polyline points="${pts}" fill="none" stroke="${colour}" stroke-width="2.25" stroke-linejoin="round" stroke-linecap="round"/>`;
          layers[i].top.forEach((v, k) => { out += `<circle cx="${r1(xOf(k))}" cy="${r1(valuePos(v))}" r="3" fill="${colour}"/>`; });
        }
      }
    }
    if (['bar', 'column', 'line', 'area'].includes(t)) {
      out += horizontal
        ? `<line x1="${r1(zero)}" y1="${r1(box.y)}" x2="${r1(zero)}" y2="${r1(box.y + box.h)}" stroke="${MUTED}" stroke-width="1"/>`
        : `<line x1="${r1(box.x)}" y1="${r1(zero)}" x2="${r1(box.x + box.w)}" y2="${r1(zero)}" stroke="${MUTED}" stroke-width="1"/>`;
    }
    return out;
  }

  function sizeOf(box) {
    const raw = box && box.getAttribute ? box.getAttribute('data-tavlen-size') : null;
    const size = { width: 560, height: 300 };
    if (raw === null || raw === undefined) return size;
    const parts = String(raw).split(',');
    const side = (t, fallback) => {
      const s = (t || '').trim();
      if (!/^[0-9]+(\.[0-9]+)?$/.test(s)) return fallback;
      const n = Math.round(Number(s));
      return n >= 24 && n <= 4000 ? n : fallback;
    };
    return { width: side(parts[0], 560), height: side(parts[1], 300) };
  }

  function wordChart(spec) {
    const s = normalise(spec);
    if (!WORD_TYPES.includes(s.type) || s.rowsInFile) return false;
    const d = seriesOf(s);
    if (d.series.length < 1 || d.series.length > 255 || d.labels.length < 1 || d.labels.length > 4000) return false;
    if (s.type === 'pie' && !d.series[0].values.some((v) => v > 0)) return false;
    return true;
  }

  function wordCuts(spec) {
    if (!wordChart(spec)) return false;
    const s = normalise(spec);
    const d = seriesOf(s);
    const long = (t) => Array.from(t).length > WORD_TEXT;
    if (long(s.title.trim())) return true;
    if (s.type === 'pie') {
      return long(d.series[0].name) || d.labels.some((l, i) => d.series[0].values[i] > 0 && long(l));
    }
    return d.series.some((se) => long(se.name)) || d.labels.some(long);
  }

  const TavlenCharts = Object.freeze({
    TYPES, TYPE_NAMES, HORIZONTAL, COLOURS, INK, MUTED, GRID, FONT, WORD_TYPES, WORD_TEXT,
    toNumber, sample, normalise, seriesOf, niceStep, toSvg, sizeOf, wordChart, wordCuts
  });
  if (typeof module === 'object' && module.exports) module.exports = TavlenCharts;
  else root.TavlenCharts = TavlenCharts;
})(typeof window !== 'undefined' ? window : globalThis);
