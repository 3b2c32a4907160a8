/* TableStyles: Word's table styles drawn on the page. The kept styles ([id, XML] pairs of
   the manifest) become CSS rules for exactly the (style, look) uses of the flow: outer and
   inner borders, cell margins, fills and text of the whole table, the header and total
   rows, the first and last columns, banded rows and columns and the corner cells. Nothing
   here changes the flow or is saved; the page installs the rules in a generated style
   element. Nothing throws on a bad style: it is left out. */
(function (root) {
  'use strict';

  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const ID = /^[\p{Alphabetic}\p{N}_.-]{1,64}$/u;
  const HEX = /^[0-9A-Fa-f]{6}$/;
  const MAX_USES = 200;
  const FREE = ':not([style*="border"])';
  const LOOK = { firstRow: 0x20, lastRow: 0x40, firstCol: 0x80, lastCol: 0x100, noHBand: 0x200, noVBand: 0x400 };
  const THEME = {
    accent1: '4472C4', accent2: 'ED7D31', accent3: 'A5A5A5', accent4: 'FFC000', accent5: '5B9BD5', accent6: '70AD47',
    text1: '000000', dark1: '000000', background1: 'FFFFFF', light1: 'FFFFFF', text2: '44546A', dark2: '44546A',
    background2: 'E7E6E6', light2: 'E7E6E6',
  };
  const CONDS = ['wholeTable', 'band1Vert', 'band2Vert', 'band1Horz', 'band2Horz', 'firstCol', 'lastCol', 'firstRow',
    'lastRow', 'neCell', 'nwCell', 'seCell', 'swCell'];
  const SECTIONS = {
    all: 'thead,tbody,tfoot',
    first: 'tbody:first-of-type:not(thead ~ tbody)',
    last: 'thead:last-child,tbody:last-child,tfoot:last-child',
    later: 'thead ~ tbody,tbody ~ tbody,thead ~ tfoot,tbody ~ tfoot',
    notLast: 'thead:not(:last-child),tbody:not(:last-child)',
  };
  const HEAD_FIRST = 'thead:first-of-type,' + SECTIONS.first;

  const round2 = (n) => Math.round(n * 100) / 100;

  // A colour's tint or shade as Word works it out: in HSL luminance (tint L' = L*t + 1 - t,
  // shade L' = L*s, t and s the byte over 255), channels truncated.
  function tintShade(hex, t, s) {
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
    const hi = Math.max(r, g, b), lo = Math.min(r, g, b), d = hi - lo;
    let l = (hi + lo) / 2, h = 0, sat = 0;
    if (d > 0) {
      sat = l <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
      h = (hi === r ? (g - b) / d : hi === g ? 2 + (b - r) / d : 4 + (r - g) / d) / 6;
      if (h < 0) h += 1;
    }
    if (t !== null) l = l * t + (1 - t);
    if (s !== null) l *= s;
    l = Math.max(0, Math.min(1, l));
    const m2 = l <= 0.5 ? l * (1 + sat) : l + sat - l * sat, m1 = 2 * l - m2;
    const hue = (x) => {
      if (x < 0) x += 1;
      if (x > 1) x -= 1;
      return x < 1 / 6 ? m1 + (m2 - m1) * x * 6 : x < 0.5 ? m2 : x < 2 / 3 ? m1 + (m2 - m1) * (2 / 3 - x) * 6 : m1;
    };
    const rgb = sat === 0 ? [l, l, l] : [hue(h + 1 / 3), hue(h), hue(h - 1 / 3)];
    return rgb.map((c) => Math.max(0, Math.min(255, Math.floor(c * 255 + 1e-6))).toString(16).padStart(2, '0')).join('').toUpperCase();
  }

  // A theme colour with its tint or shade worked out; anything else comes back as given.
  // The import writes a document's own theme colours out beside the theme names, so only a
  // colour still equal to the stock theme's is taken as not worked out yet.
  function themed(hex, theme, tint, shade) {
    if (typeof hex !== 'string' || !HEX.test(hex) || !THEME[theme] || THEME[theme] !== hex.toUpperCase()) return hex;
    const two = (v) => (typeof v === 'string' && /^[0-9A-Fa-f]{2}$/.test(v) ? parseInt(v, 16) / 255 : null);
    const t = two(tint), s = two(shade);
    if (t === null && s === null) return hex;
    return tintShade(hex, t, s);
  }

  // A shading's colour: a pattern of N percent mixes its colour into the fill, as the page
  // shows Word's dots; solid is the pattern colour where no fill is given (writers of a plain
  // fill say solid with an "auto" colour). "auto" is white as a fill, black as a pattern colour.
  const PCT = /^pct(\d{1,2})$/;
  function shadingOf(shd) {
    const val = wAttr(shd, 'val');
    if (val === 'nil') return 'transparent';
    const fill = colourOf(shd, 'fill', 'themeFill', 'themeFillTint', 'themeFillShade');
    const colour = colourOf(shd, 'color', 'themeColor', 'themeTint', 'themeShade');
    const pct = PCT.exec(val || '');
    if (pct && Number(pct[1]) <= 95) {
      const base = fill || '#FFFFFF', dots = colour || '#000000', p = Number(pct[1]) / 100;
      return '#' + [1, 3, 5].map((i) => {
        const v = Math.round(parseInt(base.slice(i, i + 2), 16) * (1 - p) + parseInt(dots.slice(i, i + 2), 16) * p);
        return v.toString(16).padStart(2, '0');
      }).join('').toUpperCase();
    }
    if (val === 'solid' && colour && !fill) return colour;
    if (fill) return fill;
    return wAttr(shd, 'fill') === 'auto' ? 'transparent' : null;
  }

  // ---- reading a style ------------------------------------------------------------------

  const kids = (el, name) => (el ? Array.from(el.children).filter((c) => c.namespaceURI === W && c.localName === name) : []);
  const kid = (el, name) => kids(el, name)[0] || null;
  const wAttr = (el, name) => (el && el.hasAttributeNS(W, name) ? el.getAttributeNS(W, name) : null);

  function colourOf(el, attr, theme, tint, shade) {
    const v = themed(wAttr(el, attr), wAttr(el, theme), wAttr(el, tint), wAttr(el, shade));
    return typeof v === 'string' && HEX.test(v) ? '#' + v.toUpperCase() : null;
  }

  function borderOf(el) {
    const val = wAttr(el, 'val');
    if (!el || val === null) return undefined;
    if (val === 'nil' || val === 'none') return 'none';
    // A size of 0 reads as none, as Word draws it.
    const sz = /^\d+$/.test(wAttr(el, 'sz') || '') ? Number(wAttr(el, 'sz')) : 0;
    let width = (sz > 0 ? Math.max(2, Math.min(96, sz)) : 4) / 8;
    const style = { single: 'solid', thick: 'solid', double: 'double', dotted: 'dotted', dashed: 'dashed', dashSmallGap: 'dashed',
      dotDash: 'dashed', dotDotDash: 'dashed' }[val] || 'solid';
    if (val === 'double') width = Math.max(width * 3, 2.25);
    const colour = colourOf(el, 'color', 'themeColor', 'themeTint', 'themeShade') || '#000000';
    return round2(width) + 'pt ' + style + ' ' + colour;
  }

  const SIDE = { top: 'top', left: 'left', start: 'left', bottom: 'bottom', right: 'right', end: 'right' };

  function lookOf(el) {
    const look = { borders: {}, mar: {}, cell: {} };
    const tblPr = kid(el, 'tblPr');
    for (const edge of ['top', 'left', 'start', 'bottom', 'right', 'end', 'insideH', 'insideV']) {
      const b = borderOf(kid(kid(tblPr, 'tblBorders'), edge));
      if (b !== undefined) look.borders[SIDE[edge] || edge] = b;
    }
    for (const side of ['top', 'left', 'start', 'bottom', 'right', 'end']) {
      const m = kid(kid(tblPr, 'tblCellMar'), side);
      const w = wAttr(m, 'w'), type = wAttr(m, 'type');
      if (m && /^\d+$/.test(w || '') && Number(w) <= 2880 && (type === null || type === 'dxa')) look.mar[SIDE[side]] = round2(Number(w) / 20);
    }
    const tcPr = kid(el, 'tcPr');
    for (const side of ['top', 'left', 'start', 'bottom', 'right', 'end']) {
      const b = borderOf(kid(kid(tcPr, 'tcBorders'), side));
      if (b !== undefined) look.cell[SIDE[side]] = b;
    }
    const shd = kid(tcPr, 'shd');
    if (shd) {
      const fill = shadingOf(shd);
      if (fill) look.fill = fill;
    }
    const rPr = kid(el, 'rPr');
    const onOff = (e) => { const v = wAttr(e, 'val'); return !(v === '0' || v === 'false' || v === 'off'); };
    if (kid(rPr, 'b')) look.bold = onOff(kid(rPr, 'b'));
    if (kid(rPr, 'i')) look.italic = onOff(kid(rPr, 'i'));
    const color = colourOf(kid(rPr, 'color'), 'val', 'themeColor', 'themeTint', 'themeShade');
    if (color) look.color = color;
    const sz = wAttr(kid(rPr, 'sz'), 'val');
    if (/^\d+$/.test(sz || '') && Number(sz) >= 2 && Number(sz) <= 400) look.size = Number(sz) / 2;
    const u = kid(rPr, 'u');
    if (u) {
      look.underline = wAttr(u, 'val') !== 'none';
      const line = colourOf(u, 'color', 'themeColor', 'themeTint', 'themeShade');
      if (line && look.underline) look.underlineColor = line;
    }
    const jc = wAttr(kid(kid(el, 'pPr'), 'jc'), 'val');
    const align = { left: 'left', start: 'left', center: 'center', right: 'right', end: 'right', both: 'justify', distribute: 'justify' }[jc];
    if (align) look.align = align;
    return look;
  }

  function merge(under, over) {
    const out = { borders: Object.assign({}, under && under.borders, over && over.borders), mar: Object.assign({}, under && under.mar, over && over.mar),
      cell: Object.assign({}, under && under.cell, over && over.cell) };
    for (const k of ['fill', 'bold', 'italic', 'color', 'size', 'underline', 'underlineColor', 'align']) {
      const v = over && over[k] !== undefined ? over[k] : under ? under[k] : undefined;
      if (v !== undefined) out[k] = v;
    }
    return out;
  }

  function readStyle(xml) {
    const P = root.DOMParser;
    if (typeof P !== 'function' || typeof xml !== 'string') return null;
    const doc = new P().parseFromString('<r xmlns:w="' + W + '">' + xml + '</r>', 'application/xml');
    if (!doc || !doc.documentElement || doc.getElementsByTagName('parsererror').length) return null;
    const st = doc.documentElement.firstElementChild;
    if (!st || st.namespaceURI !== W || st.localName !== 'style' || wAttr(st, 'type') !== 'table') return null;
    const band = (name) => { const v = wAttr(kid(kid(st, 'tblPr'), name), 'val'); return /^[1-8]$/.test(v || '') ? Number(v) : null; };
    const cond = {};
    for (const part of kids(st, 'tblStylePr')) {
      const type = wAttr(part, 'type');
      if (CONDS.includes(type) && type !== 'wholeTable') cond[type] = lookOf(part);
    }
    return { basedOn: wAttr(kid(st, 'basedOn'), 'val'), whole: lookOf(st), cond, rowBand: band('tblStyleRowBandSize'), colBand: band('tblStyleColBandSize') };
  }

  // id -> { whole, cond, rowBand, colBand }, each style over its resolved base.
  function parse(list) {
    const raw = new Map();
    for (const pair of Array.isArray(list) ? list : []) {
      if (!Array.isArray(pair) || typeof pair[0] !== 'string' || !ID.test(pair[0])) continue;
      let st = null;
      try { st = readStyle(pair[1]); } catch (e) { st = null; /* unreadable: left out */ }
      if (st) raw.set(pair[0], st);
    }
    const done = new Map();
    const resolve = (id, visiting) => {
      if (done.has(id)) return done.get(id);
      const st = raw.get(id);
      visiting.add(id);
      const base = st.basedOn && raw.has(st.basedOn) && !visiting.has(st.basedOn) ? resolve(st.basedOn, visiting) : null;
      const cond = {};
      for (const type of CONDS) {
        const v = base && base.cond[type] ? merge(base.cond[type], st.cond[type]) : st.cond[type];
        if (v) cond[type] = v;
      }
      const out = { whole: base ? merge(base.whole, st.whole) : merge(null, st.whole), cond,
        rowBand: st.rowBand || (base && base.rowBand) || 1, colBand: st.colBand || (base && base.colBand) || 1 };
      done.set(id, out);
      return out;
    };
    for (const id of raw.keys()) resolve(id, new Set());
    return done;
  }

  // [id, look or null, offset] of every styled table of the flow, sorted.
  function usageOf(flow) {
    const out = [];
    const seen = new Set();
    if (!flow || typeof flow.querySelectorAll !== 'function') return out;
    for (const t of Array.from(flow.querySelectorAll('table[data-tavlen-table-style]'))) {
      if (out.length >= MAX_USES) break;
      const id = t.getAttribute('data-tavlen-table-style');
      if (!ID.test(id)) continue;
      const l = t.getAttribute('data-tavlen-look') || '';
      const look = /^\d{1,5}$/.test(l) && Number(l) <= 65535 ? Number(l) : null;
      const o = t.getAttribute('data-tavlen-row-offset') || '';
      const offset = /^\d{1,6}$/.test(o) ? Number(o) : 0;
      const key = id + '\u0000' + look + '\u0000' + offset;
      if (seen.has(key)) continue;
      seen.add(key);
      out.push([id, look, offset]);
    }
    return out.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : (a[1] || 0) - (b[1] || 0) || a[2] - b[2]));
  }

  // ---- rules ----------------------------------------------------------------------------

  function paint(look) {
    const d = [];
    if (!look) return d;
    if (look.fill !== undefined) d.push('background-color:' + look.fill);
    if (look.bold !== undefined) d.push('font-weight:' + (look.bold ? 'bold' : 'normal'));
    if (look.italic !== undefined) d.push('font-style:' + (look.italic ? 'italic' : 'normal'));
    if (look.color !== undefined) d.push('color:' + look.color);
    if (look.size !== undefined) d.push('font-size:' + look.size + 'pt');
    if (look.underline !== undefined) d.push('text-decoration-line:' + (look.underline ? 'underline' : 'none'));
    if (look.underlineColor !== undefined) d.push('text-decoration-color:' + look.underlineColor);
    if (look.align !== undefined) d.push('text-align:' + look.align);
    return d;
  }
  const sides = (look) => (look ? Object.keys(look.cell).map((s) => 'border-' + s + ':' + look.cell[s]) : []);

  function rulesFor(id, look, style, offsets) {
    const rules = [];
    const flags = look === null ? LOOK.noHBand | LOOK.noVBand : look;
    const on = (f) => (flags & LOOK[f]) !== 0;
    const table = '.flow table[data-tavlen-table-style="' + id + '"]' + (look === null ? ':not([data-tavlen-look])' : '[data-tavlen-look="' + look + '"]');
    const cells = (sel, free) => ['td', 'th'].map((t) => t + sel + (free ? FREE : '')).join(',');
    // An extra selector adds nothing to the weight: a later rule wins, as Word's order says
    // (a first column's look over a banded row's).
    const rule = (extra, sections, rows, cell, free, decls) => {
      if (decls.length) rules.push(table + (extra ? ':where(' + extra + ')' : '') + ' > :where(' + sections + ') > :where(' + rows + ') > :where(' + cells(cell, free) + '){' + decls.join(';') + '}');
    };
    const both = (extra, sections, rows, cell, lk) => { rule(extra, sections, rows, cell, false, paint(lk)); rule(extra, sections, rows, cell, true, sides(lk)); };
    const w = style.whole;
    const edge = (name) => w.borders[name] || 'none';

    // 1. The whole table.
    rule('', SECTIONS.all, 'tr', '', true, ['border:0 none']);
    rule('', SECTIONS.all, 'tr', '', false, ['background-color:transparent', 'font-weight:normal']);
    rule('', SECTIONS.all, 'tr', '', true, ['border-top:' + edge('insideH'), 'border-bottom:' + edge('insideH'), 'border-left:' + edge('insideV'), 'border-right:' + edge('insideV')]);
    rule('', HEAD_FIRST, 'tr:first-child', '', true, ['border-top:' + edge('top')]);
    rule('', SECTIONS.last, 'tr:last-child', '', true, ['border-bottom:' + edge('bottom')]);
    rule('', SECTIONS.all, 'tr', ':first-child', true, ['border-left:' + edge('left')]);
    rule('', SECTIONS.all, 'tr', ':last-child', true, ['border-right:' + edge('right')]);
    rule('', SECTIONS.all, 'tr', '', false, Object.keys(w.mar).map((s) => 'padding-' + s + ':' + w.mar[s] + 'pt'));
    both('', SECTIONS.all, 'tr', '', w);

    // 2. Banded columns.
    if (!on('noVBand')) {
      const n = style.colBand, from = on('firstCol') ? 2 : 1;
      [['band1Vert', 0], ['band2Vert', n]].forEach(([type, shift]) => {
        if (!style.cond[type]) return;
        for (let r = 0; r < n; r++) both('', SECTIONS.all, 'tr', ':nth-child(' + 2 * n + 'n+' + (from + shift + r) + ')', style.cond[type]);
      });
    }
    // 3. Banded rows, counted on across the pieces of a table cut over pages.
    if (!on('noHBand')) {
      const n = style.rowBand, from = on('firstRow') ? 2 : 1;
      const place = (k) => ((k % (2 * n)) + 2 * n) % (2 * n);
      [['band1Horz', 0], ['band2Horz', n]].forEach(([type, shift]) => {
        if (!style.cond[type]) return;
        for (const d of offsets) {
          const extra = d === 0 ? ':not([data-tavlen-row-offset])' : '[data-tavlen-row-offset="' + d + '"]';
          for (let r = 0; r < n; r++) {
            both(extra, SECTIONS.first, 'tr:nth-child(' + 2 * n + 'n+' + place(from + shift + r - d) + ')', '', style.cond[type]);
            both(extra, 'thead + tbody', 'tr:nth-child(' + 2 * n + 'n+' + place(from - 1 + shift + r - d) + ')', '', style.cond[type]);
          }
        }
      });
      if (!on('firstRow') && style.cond.band1Horz) both('', 'thead:first-of-type', 'tr:first-child', '', style.cond.band1Horz);
    }
    // 4. First and last columns.
    if (on('firstCol') && style.cond.firstCol) both('', SECTIONS.all, 'tr', ':first-child', style.cond.firstCol);
    if (on('lastCol') && style.cond.lastCol) both('', SECTIONS.all, 'tr', ':last-child', style.cond.lastCol);
    // 5, 6, 7. Header and total rows, then the corners.
    const headRow = (cell, lk) => {
      both('', 'thead:first-of-type', 'tr:first-child', cell, lk);
      both(':not([data-tavlen-cont])', SECTIONS.first, 'tr:first-child', cell, lk);
    };
    const totalRow = (cell, lk) => both(':not([data-tavlen-cut])', SECTIONS.last, 'tr:last-child', cell, lk);
    if (on('firstRow') && style.cond.firstRow) headRow('', style.cond.firstRow);
    if (on('lastRow') && style.cond.lastRow) totalRow('', style.cond.lastRow);
    if (on('firstRow') && on('lastCol') && style.cond.neCell) headRow(':last-child', style.cond.neCell);
    if (on('firstRow') && on('firstCol') && style.cond.nwCell) headRow(':first-child', style.cond.nwCell);
    if (on('lastRow') && on('lastCol') && style.cond.seCell) totalRow(':last-child', style.cond.seCell);
    if (on('lastRow') && on('firstCol') && style.cond.swCell) totalRow(':first-child', style.cond.swCell);
    // 8. The table's own borders stand over the style's.
    const direct = (name) => '[data-tavlen-tb-edges~="' + name + '"]';
    const v = (name) => 'var(--tvb-' + name + ')';
    rule(direct('insideH'), SECTIONS.all, 'tr:not(:first-child)', '', true, ['border-top:' + v('insideH')]);
    rule(direct('insideH'), SECTIONS.later, 'tr:first-child', '', true, ['border-top:' + v('insideH')]);
    rule(direct('insideH'), SECTIONS.all, 'tr:not(:last-child)', '', true, ['border-bottom:' + v('insideH')]);
    rule(direct('insideH'), SECTIONS.notLast, 'tr:last-child', '', true, ['border-bottom:' + v('insideH')]);
    rule(direct('insideV'), SECTIONS.all, 'tr', ':not(:first-child)', true, ['border-left:' + v('insideV')]);
    rule(direct('insideV'), SECTIONS.all, 'tr', ':not(:last-child)', true, ['border-right:' + v('insideV')]);
    rule(direct('top'), HEAD_FIRST, 'tr:first-child', '', true, ['border-top:' + v('top')]);
    rule(direct('bottom'), SECTIONS.last, 'tr:last-child', '', true, ['border-bottom:' + v('bottom')]);
    rule(direct('left'), SECTIONS.all, 'tr', ':first-child', true, ['border-left:' + v('left')]);
    rule(direct('right'), SECTIONS.all, 'tr', ':last-child', true, ['border-right:' + v('right')]);
    return rules;
  }

  function css(list, uses) {
    if (!Array.isArray(list) || !list.length || !Array.isArray(uses) || !uses.length) return '';
    const styles = parse(list);
    const groups = new Map();
    for (const use of uses.slice(0, MAX_USES)) {
      const key = use[0] + '\u0000' + use[1];
      if (!groups.has(key)) groups.set(key, { id: use[0], look: use[1], offsets: new Set([0]) });
      if (use[2] > 0) groups.get(key).offsets.add(use[2]);
    }
    const rules = [];
    for (const g of groups.values()) {
      const st = styles.get(g.id);
      if (st) rules.push(...rulesFor(g.id, g.look, st, Array.from(g.offsets).sort((a, b) => a - b)));
    }
    return rules.join('\n');
  }

  const api = Object.freeze({ parse, usageOf, css, themed, ID });
  root.TableStyles = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
