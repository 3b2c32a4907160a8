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
    return String(html).replace(/<span\b[^>]*\bclass="doc-tab"[^>]*>/g, '<span class="doc-tab">')
      .replace(/<[a-z][a-z0-9]*\b[^<>]*--label-tab[^<>]*>/g, (tag) => tag.replace(/\sstyle="([^"]*)"/, (all, css) => {
        const rest = withoutGap(css);
        return rest ? ' style="' + rest + '"' : '';
      }));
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


  // ---- the tab after a list's or a heading's number ----------------------------------------
  // A number wider than its hanging indent sends the text on to the next stop after it: the
  // item's own, else the next default stop, as in Word. The number's width comes from its text
  // and its face, not from the layout: a block at rest is not laid out, and what it is given
  // while at rest must be what it would be given awake. The number's box is given the width to
  // that stop, so the text starts there whatever the number measures drawn; the markup written
  // leaves it out.
  const GAP = '--label-tab';
  const GAP_RE = /;?\s*--label-tab:\s*-?[\d.e]+px\s*;?/g;

  function withoutGap(css) {
    return String(css).replace(GAP_RE, (m) => (/^;/.test(m) && /;$/.test(m) ? ';' : '')).replace(/^\s*;\s*/, '').trim();
  }

  // The parts of a ::before's content: strings and counters ({ counter, style }); null for a
  // content of another kind.
  function contentParts(content) {
    const s = String(content || '').trim();
    if (!s || s === 'none' || s === 'normal') return null;
    const out = [];
    let i = 0;
    while (i < s.length) {
      const c = s[i];
      if (/\s/.test(c)) { i++; continue; }
      if (c === '"' || c === "'") {
        let text = '';
        i++;
        while (i < s.length && s[i] !== c) {
          if (s[i] === '\\') {
            const hex = /^[0-9a-fA-F]{1,6}\s?/.exec(s.slice(i + 1));
            if (hex) { text += String.fromCodePoint(Math.min(0x10FFFF, parseInt(hex[0], 16))); i += 1 + hex[0].length; } else { text += s[i + 1] || ''; i += 2; }
          } else text += s[i++];
        }
        if (s[i] !== c) return null;
        i++;
        out.push(text);
        continue;
      }
      const m = /^counter\(\s*([A-Za-z0-9_-]+)\s*(?:,\s*([A-Za-z0-9_-]+)\s*)?\)/.exec(s.slice(i));
      if (!m) return null;
      out.push({ counter: m[1], style: m[2] || 'decimal' });
      i += m[0].length;
    }
    return out;
  }

  const NATIVE_STYLES = { decimal: 'decimal', 'decimal-leading-zero': 'decimalZero', 'lower-alpha': 'lowerLetter', 'lower-latin': 'lowerLetter',
    'upper-alpha': 'upperLetter', 'upper-latin': 'upperLetter', 'lower-roman': 'lowerRoman', 'upper-roman': 'upperRoman' };

  // A counter's value in a counter style, as the page draws it.
  function counterText(n, style) {
    const N = root.WordNumbers;
    if (style === 'none') return '';
    if (style === 'lower-alpha' || style === 'lower-latin' || style === 'upper-alpha' || style === 'upper-latin') {
      // CSS's alphabetic system: z, aa, ab.
      if (n <= 0) return String(n);
      let out = '', v = n;
      while (v > 0) { v--; out = String.fromCharCode(97 + (v % 26)) + out; v = Math.floor(v / 26); }
      return /upper/.test(style) ? out.toUpperCase() : out;
    }
    if (style === 'decimal-leading-zero') return n >= 0 && n < 10 ? '0' + n : String(n);
    if (N && NATIVE_STYLES[style]) return N.format(n, NATIVE_STYLES[style]);
    const m = /^tvn-([A-Za-z]+?)(?:-([a-z]{2}))?$/.exec(style);
    if (N && m) return n >= 0 && n <= 999 ? N.format(n, m[1], m[2] || '') : String(n);
    return String(n);
  }

  function labelText(parts, value) {
    let out = '';
    for (const p of parts) out += typeof p === 'string' ? p : counterText(value(p.counter), p.style);
    return out;
  }

  // The width of the box of a number that starts at `start` and is `width` wide (`padding`
  // with the box's own space after it), where the text after it would start at the hanging
  // indent `indent` were the number narrower: the box reaches the indent where the number ends
  // before it, else the item's next own stop, else the next default stop. null where the number
  // and its space fit before the indent.
  function labelBox(start, width, padding, indent, stops, grid) {
    if (width + padding <= indent - start + 0.01) return null;
    const end = start + width;
    const to = end < indent - 0.01 ? indent : nextStop(stops.filter((s) => s.px >= indent), end, grid).px;
    return to - start;
  }

  const px = (v) => parseFloat(v) || 0;

  // The left of an element's content box from that of the block holding its list, read from
  // the styles alone (once for each list and item in a pass).
  function contentLeft(el, win, ctx) {
    if (ctx.lefts.has(el)) return ctx.lefts.get(el);
    const cs = win.getComputedStyle(el);
    let x = px(cs.marginLeft) + px(cs.borderLeftWidth) + px(cs.paddingLeft);
    const up = el.parentElement;
    if (up && /^(LI|OL|UL)$/.test(up.tagName)) x += contentLeft(up, win, ctx);
    ctx.lefts.set(el, x);
    return x;
  }

  function tabGrid(flow) {
    const win = flow.ownerDocument.defaultView;
    const tab = flow.querySelector('.doc-tab');
    if (tab) return px(win.getComputedStyle(tab).tabSize) || 48;
    let grid = 48;
    for (const sheet of Array.from(flow.ownerDocument.styleSheets)) {
      let rules;
      try { rules = sheet.cssRules; } catch (e) { continue; } // a sheet of another origin
      for (const r of Array.from(rules || [])) {
        if (r.selectorText !== '.flow .doc-tab' || !r.style || !r.style.tabSize) continue;
        const m = /^([\d.]+)(in|pt|px|cm|mm)$/.exec(r.style.tabSize.trim());
        if (m) grid = Number(m[1]) * { in: 96, pt: 4 / 3, px: 1, cm: 96 / 2.54, mm: 96 / 25.4 }[m[2]];
      }
    }
    return grid > 4 ? grid : 48;
  }

  const measurers = new WeakMap();
  function measurer(doc) {
    if (measurers.has(doc)) return measurers.get(doc);
    const m = newMeasurer(doc);
    measurers.set(doc, m);
    return m;
  }

  function newMeasurer(doc) {
    const canvas = doc.createElement('canvas');
    const ctx = canvas.getContext ? canvas.getContext('2d') : null;
    if (!ctx) return null;
    if ('fontKerning' in ctx) ctx.fontKerning = 'none';
    const seen = new Map();
    // A face still coming in measures as its fallback: such widths are not kept.
    const fonts = doc.fonts;
    if (fonts && typeof fonts.addEventListener === 'function') fonts.addEventListener('loadingdone', () => seen.clear());
    return (text, cs) => {
      const font = [cs.fontStyle, cs.fontVariantCaps === 'small-caps' ? 'small-caps' : '', cs.fontWeight, cs.fontSize, cs.fontFamily].filter(Boolean).join(' ');
      const key = font + '|' + text;
      if (seen.has(key)) return seen.get(key) + px(cs.letterSpacing) * Array.from(text).length;
      ctx.font = font;
      const w = ctx.measureText(text).width;
      if (seen.size > 4000) seen.clear();
      if (!fonts || fonts.status !== 'loading') seen.set(key, w);
      return w + px(cs.letterSpacing) * Array.from(text).length;
    };
  }

  function setGap(el, box) {
    const css = el.getAttribute('style') || '';
    const rest = withoutGap(css);
    const want = box === null ? rest : (rest ? rest.replace(/;?\s*$/, ';') : '') + GAP + ':' + Math.round(box * 100) / 100 + 'px';
    if (want === css) return;
    if (want) el.setAttribute('style', want); else el.removeAttribute('style');
  }

  // An item's number in its list (every item of the list is numbered at once).
  function itemNumber(li, win, ctx) {
    if (ctx.numbers.has(li)) return ctx.numbers.get(li);
    const list = li.parentElement;
    let start = list && list.tagName === 'OL' ? parseInt(win.getComputedStyle(list).getPropertyValue('--hang-start'), 10) : 1;
    if (!Number.isFinite(start)) start = 1;
    let n = start - 1;
    for (const e of list ? Array.from(list.children) : [li]) if (e.tagName === 'LI') ctx.numbers.set(e, ++n);
    return ctx.numbers.get(li) || 0;
  }

  function itemChain(li) {
    const chain = [];
    for (let e = li; e; e = e.parentElement) {
      if (e.tagName === 'LI') chain.unshift(e);
      else if (!/^(OL|UL)$/.test(e.tagName)) break;
    }
    return chain;
  }

  function boxFor(el, before, cs, text, win, ctx) {
    if (!text || cs.direction === 'rtl' || /center|right/.test(cs.textAlign) || before.display === 'none') return null;
    const float = before.float === 'left';
    if (!float && !/inline-block/.test(before.display)) return null;
    const reach = px(before.minWidth);
    if (reach <= 0) return null;
    // An item's own margins are those of its look: only its list's are read for it.
    const left = el.tagName === 'LI' && el.parentElement ? contentLeft(el.parentElement, win, ctx) + px(cs.marginLeft) + px(cs.borderLeftWidth) + px(cs.paddingLeft) : contentLeft(el, win, ctx);
    const start = left + (float ? 0 : px(cs.textIndent)) + px(before.marginLeft);
    return labelBox(start, ctx.measure(text, before), px(before.paddingLeft) + px(before.paddingRight), start + reach, stopsOf(el), ctx.grid);
  }

  function listGaps(list, win, ctx) {
    const looks = new Map();
    for (const li of Array.from(list.children)) {
      if (li.tagName !== 'LI') continue;
      const key = [withoutGap(li.getAttribute('style') || ''), li.hasAttribute('data-tavlen-nomarker'), li.hasAttribute('data-tavlen-wrap'), li.getAttribute('data-tavlen-tabs') || ''].join('|');
      let look = looks.get(key);
      if (!look) {
        const before = win.getComputedStyle(li, '::before');
        const cs = win.getComputedStyle(li);
        look = { before, parts: contentParts(before.content),
          cs: { direction: cs.direction, textAlign: cs.textAlign, textIndent: cs.textIndent, marginLeft: cs.marginLeft, borderLeftWidth: cs.borderLeftWidth, paddingLeft: cs.paddingLeft } };
        // What is read from one item is read in full now: the next item of the same look reads it.
        look.before = { content: before.content, display: before.display, float: before.float, minWidth: before.minWidth, marginLeft: before.marginLeft,
          paddingLeft: before.paddingLeft, paddingRight: before.paddingRight, fontStyle: before.fontStyle, fontVariantCaps: before.fontVariantCaps,
          fontWeight: before.fontWeight, fontSize: before.fontSize, fontFamily: before.fontFamily, letterSpacing: before.letterSpacing, textTransform: before.textTransform };
        looks.set(key, look);
      }
      let gap = null;
      if (look.parts && !list.hasAttribute('data-tavlen-suff') && !list.classList.contains('s-footnotes')) {
        const chain = itemChain(li);
        const depth = chain.length - 1;
        const value = (name) => {
          if (name === 'hung') return itemNumber(li, win, ctx);
          const m = /^tvl(\d)$/.exec(name);
          if (!m) return 0;
          const k = Number(m[1]);
          return k <= depth ? itemNumber(chain[k], win, ctx) : 0;
        };
        let text = labelText(look.parts, value);
        if (look.before.textTransform === 'uppercase') text = text.toUpperCase();
        gap = boxFor(li, look.before, look.cs, text, win, ctx);
      }
      setGap(li, gap);
    }
  }

  const HEADINGS = 'h1, h2, h3, h4, h5, h6';

  // A copy of the flow without the widths the numbers were given.
  function unlabel(box) {
    for (const el of Array.from(box.querySelectorAll('[style*="--label-tab"]'))) setGap(el, null);
    return box;
  }

  function headingGaps(flow, heads, win, ctx) {
    const O = root.Outline;
    // Only a heading whose number is followed by a tab has a box to widen; the outline is read
    // for their numbers only where there is one.
    const numbered = [];
    for (const h of heads) {
      const before = win.getComputedStyle(h, '::before');
      if (px(before.minWidth) > 0 && /counter\(/.test(before.content) && contentParts(before.content)) numbered.push([h, before]);
      else setGap(h, null);
    }
    if (!numbered.length) return;
    const numbers = new Map();
    if (O && typeof O.scan === 'function') for (const item of O.scan(flow)) if (item && item.el) numbers.set(item.el, item.number || '');
    for (const [h, before] of numbered) {
      const text = numbers.get(h);
      setGap(h, text ? boxFor(h, before, win.getComputedStyle(h), before.textTransform === 'uppercase' ? text.toUpperCase() : text, win, ctx) : null);
    }
  }

  function labels(flow, scope) {
    const doc = flow.ownerDocument;
    const win = doc.defaultView;
    if (!win) return;
    const measure = measurer(doc);
    if (!measure) return;
    const ctx = { measure, grid: tabGrid(flow), lefts: new Map(), numbers: new Map() };
    const lists = new Set();
    const heads = [];
    const all = (scope.matches('li, ' + HEADINGS) ? [scope] : []).concat(Array.from(scope.querySelectorAll('li, ' + HEADINGS)));
    for (const el of all) {
      if (el.closest('[data-tavlen-generated]')) continue;
      if (el.tagName === 'LI') { if (el.parentElement && /^(OL|UL)$/.test(el.parentElement.tagName)) lists.add(el.parentElement); } else heads.push(el);
    }
    for (const list of lists) listGaps(list, win, ctx);
    headingGaps(flow, heads, win, ctx);
  }

  function apply(flow) {
    if (!flow) return;
    labels(flow, flow);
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
    const flow = el.ownerDocument.getElementById('flow');
    if (flow && flow.contains(el)) labels(flow, el.closest('li') ? el.closest('ol, ul') : el);
    if (el.matches('[data-tavlen-tabs]')) layoutParagraph(el);
    for (const p of Array.from(el.querySelectorAll('[data-tavlen-tabs]'))) layoutParagraph(p);
  }

  const TavlenTabs = { apply, within, plain, stopsOf, nextStop, contentParts, labelText, labelBox, unlabel };
  root.TavlenTabs = TavlenTabs;
  if (typeof module === 'object' && module.exports) module.exports = TavlenTabs;
})(typeof window !== 'undefined' ? window : globalThis);
