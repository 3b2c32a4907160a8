/* Outline: the document's headings in order, numbered as the document's heading numbering says
   (kept from a Word file), and the panel that lists them. The same scan feeds contents lists,
   cross-references and the running heading of each page. */
(function (root) {
  'use strict';

  const LEVELS = Object.freeze([['s-title', 'title'], ['s-h1', 'h1'], ['s-h2', 'h2'], ['s-h3', 'h3'], ['s-h4', 'h4'], ['s-h5', 'h5'], ['s-h6', 'h6']]);

  let main = null;
  let further = [];
  let docLang = '';

  const sixLevels = (list) => Array.isArray(list) && list.length === 6;

  // `lang`: the document's language, which numbers in words are spelt in.
  function setNumbering(mainList, furtherLists, lang) {
    main = sixLevels(mainList) ? mainList : null;
    docLang = typeof lang === 'string' ? lang : '';
    further = Array.isArray(furtherLists) ? furtherLists.filter(sixLevels).slice(0, 11) : [];
  }

  // The one formatter of Word's numbering formats the page's heading numbers use too.
  const WordNumbers = root.WordNumbers || (typeof require === 'function' ? require('./word-numbers.js') : null);
  const formatCounter = (n, fmt, lang) => WordNumbers.format(n, fmt, lang);
  const legalFormat = (fmt) => WordNumbers.legalFormat(fmt);

  const startOf = (lv) => { const s = lv && Number.isInteger(lv.start) && lv.start >= 0 ? lv.start : 1; return s; };

  function numberLabels(mainList, entries, furtherLists) {
    const lists = [mainList].concat(furtherLists || []);
    if (!sixLevels(mainList)) return entries.map(() => '');
    const counters = lists.map((l) => (sixLevels(l) ? l.map((lv) => startOf(lv) - 1) : null));
    return entries.map((e) => {
      if (!/^h[1-6]$/.test(e.level) || e.off) return '';
      const heading = Number(e.level[1]);
      const level = Number.isInteger(e.numLevel) && e.numLevel >= 1 && e.numLevel <= 6 ? e.numLevel : heading;
      const li = Number.isInteger(e.list) && e.list >= 1 && e.list < lists.length && counters[e.list] ? e.list : 0;
      const defs = lists[li];
      const c = counters[li];
      const i = level - 1;
      c[i] = Number.isInteger(e.at) ? e.at : c[i] + 1;
      for (let d = i + 1; d < 6; d++) {
        const r = defs[d] ? defs[d].restart : undefined;
        const keeps = Number.isInteger(r) && r >= 0 && r <= 9 && r < level;
        if (!keeps) c[d] = startOf(defs[d]) - 1;
      }
      const def = defs[i] || {};
      if (typeof def.text !== 'string' || !def.text) return '';
      return def.text.replace(/%([1-6])/g, (m, k) => formatCounter(c[k - 1], def.legal ? legalFormat((defs[k - 1] || {}).fmt) : (defs[k - 1] || {}).fmt, e.lang)).trim();
    });
  }

  function levelOf(el) {
    // One look at the class names first: the outline reads every block of a long document.
    const names = el.className;
    if (typeof names !== 'string' || (names.indexOf('s-h') < 0 && names.indexOf('s-title') < 0)) return null;
    for (const [cls, level] of LEVELS) if (el.classList.contains(cls)) return level;
    return null;
  }

  function intIn(v, min, max) { const n = Number(v); return v !== null && /^\d+$/.test(v) && n >= min && n <= max ? n : null; }

  // The blocks that may carry an outline entry, in reading order: the flow's own (in wrappers or
  // not) and those in columns and their sidebars, as the layout reads them. The engine's selector
  // finds them: reading the marks of every block of a long document cost more than the rest.
  const CANDIDATES = 'section[data-cite-bibliography], [class*="s-h"], [class*="s-title"], [data-tavlen-number-step]';

  function blocks(flow) {
    const P = root.Paginate;
    const top = (el) => (P ? P.isTop(flow, el) : !!el && el.parentNode === flow);
    const columns = (el) => !!el && el.nodeType === 1 && el.classList.contains('s-columns') && top(el);
    const out = [];
    for (const el of Array.from(flow.querySelectorAll(CANDIDATES))) {
      if (el.classList.contains('s-columns')) continue;
      const p = el.parentNode;
      if (top(el)) { if (!el.hasAttribute('data-tavlen-generated')) out.push(el); continue; }
      if (el.classList.contains('s-side')) continue;
      if (columns(p) || (p && p.classList && p.classList.contains('s-side') && columns(p.parentNode))) out.push(el);
    }
    return out;
  }

  function scan(flow) {
    const items = [];
    const counted = [];
    for (const el of blocks(flow)) {
      if (el.nodeType !== 1 || el.hasAttribute('data-tavlen-generated') || el.getAttribute('data-tavlen-cont') === '1') continue;
      if (el.tagName === 'SECTION' && el.hasAttribute('data-cite-bibliography')) {
        const h = el.querySelector('h1, h2, h3, h4');
        if (h) items.push({ el: h, level: h.tagName.toLowerCase(), text: (h.textContent || '').trim() || '(empty)', number: '', off: true });
        continue;
      }
      const level = levelOf(el);
      // Most blocks are body text: only a numbering step of theirs counts.
      if (!level) {
        const step = intIn(el.getAttribute('data-tavlen-number-step'), 1, 6);
        if (step) counted.push({ level: 'h' + step, off: false, at: null, list: intIn(el.getAttribute('data-tavlen-number-list'), 0, 99), numLevel: null, item: null });
        continue;
      }
      const marks = {
        off: el.hasAttribute('data-tavlen-nonumber'),
        at: intIn(el.getAttribute('data-tavlen-number-at'), 0, 999999),
        list: intIn(el.getAttribute('data-tavlen-number-list'), 0, 99),
        numLevel: intIn(el.getAttribute('data-tavlen-number-level'), 1, 6),
        // Its number in words is spelt in its own language, else the document's.
        lang: el.getAttribute('lang') || docLang,
      };
      const item = Object.assign({ el, level, text: (el.textContent || '').replace(/\s+/g, ' ').trim() || '(empty)', number: '' }, marks);
      items.push(item);
      counted.push(Object.assign({ item }, marks, { level }));
    }
    const labels = numberLabels(main, counted, further);
    counted.forEach((e, i) => { if (e.item) e.item.number = labels[i] || ''; });
    return items;
  }

  function listed(item) { return item.number ? item.number + ' ' + item.text : item.text; }

  function spaced(text) {
    return String(text).replace(/^(\d+(?:\.\d+)*\.?)(?=[A-Za-z\u00c0-\uffff])/, '$1 ');
  }

  // What each list shows, so that a layout that changed no heading leaves the list as it is.
  const shown = new WeakMap();

  function render(list, count, flow, pick, scanned) {
    const doc = list.ownerDocument;
    const items = scanned || scan(flow);
    const was = shown.get(list);
    const labels = items.map((item) => item.level + ' ' + listed(item));
    if (was && was.items.length === items.length && items.every((item, i) => item.el === was.items[i].el && labels[i] === was.labels[i])) return items;
    shown.set(list, { items, labels });
    list.textContent = '';
    if (count) count.textContent = items.length ? '(' + items.length + ')' : '';
    if (!items.length) {
      const empty = doc.createElement('div');
      empty.className = 'outline-empty';
      empty.textContent = 'Headings appear here as you write them.';
      list.appendChild(empty);
      return items;
    }
    for (const item of items) {
      const b = doc.createElement('button');
      b.className = 'outline-item lv-' + item.level;
      // A number typed into the heading is spaced from its words; the drawn number is as its format writes it ("1st").
      b.textContent = item.number ? item.number + ' ' + spaced(item.text) : spaced(item.text);
      b.title = b.textContent;
      b.addEventListener('click', () => { if (pick) pick(item.el, b); });
      list.appendChild(b);
    }
    return items;
  }

  const Outline = { LEVELS, setNumbering, scan, numberLabels, listed, render, formatCounter, spaced };
  root.Outline = Outline;
  if (typeof module === 'object' && module.exports) module.exports = Outline;
})(typeof window !== 'undefined' ? window : globalThis);
