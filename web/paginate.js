/* Paginate: page geometry, the page-breaking rules over measured heights (`planPages`), the same
   rules applied to the live flow (`repaginate`), cutting blocks at page ends and merging them back,
   and keeping the caret through a layout. The flow stays one editable column; pages are spacers
   between its blocks and pieces of the blocks that cross a page's foot. */
(function (root) {
  'use strict';

  const MM = 96 / 25.4;
  const PAGE_SIZES = Object.freeze({
    A4: Object.freeze([210, 297]),
    A5: Object.freeze([148, 210]),
    Letter: Object.freeze([215.9, 279.4]),
    Legal: Object.freeze([215.9, 355.6]),
    Tabloid: Object.freeze([279.4, 431.8]),
  });
  const GENERATED = '[data-tavlen-generated]';
  // What a pass left hidden of the pages before it, until the next whole pass takes it out.
  const RETIRED = 'retired';
  const isRetired = (el) => el.getAttribute('data-tavlen-generated') === RETIRED;
  const HEADINGS = new Set(['H1', 'H2', 'H3', 'H4', 'H5', 'H6']);
  const UNCUTTABLE_TEXT = new Set(['TABLE', 'UL', 'OL', 'IMG', 'HR', 'FIGURE']);
  const JOINABLE = new Set(['A', 'ABBR', 'B', 'BDI', 'BDO', 'CITE', 'CODE', 'DEL', 'EM', 'I', 'INS', 'KBD', 'MARK', 'Q', 'S',
    'SAMP', 'SMALL', 'SPAN', 'STRIKE', 'STRONG', 'SUB', 'SUP', 'U', 'VAR']);
  const ID_ATTRIBUTES = ['data-block-id', 'data-merged-ids'];
  const FLOATING_WRAPS = new Set(['square', 'tight', 'through']);
  const OUTSIDE_WRAPS = new Set(['behind', 'front']);
  const MIN_CHUNK = 24;
  // How near the foot (px) a block's end is read again with nothing held above it.
  const NEAR_FOOT = 0.125;

  let currentDoc = null;
  function useDocument(doc) { currentDoc = doc; }
  function docOf(node) { return (node && node.ownerDocument) || currentDoc || root.document; }

  const mmToPx = (mm) => mm * MM;

  // ---- geometry ---------------------------------------------------------------------------------

  function paperMm(page) {
    page = page || {};
    const size = page.size;
    if (size === 'Custom') {
      const w = page.widthMm, h = page.heightMm;
      const ok = (v) => typeof v === 'number' && isFinite(v) && v >= 50 && v <= 2000;
      if (ok(w) && ok(h)) return { size: 'Custom', mm: [Math.min(w, h), Math.max(w, h)] };
    } else if (typeof size === 'string' && Object.prototype.hasOwnProperty.call(PAGE_SIZES, size)) {
      return { size, mm: PAGE_SIZES[size].slice() };
    }
    return { size: 'A4', mm: PAGE_SIZES.A4.slice() };
  }

  // A geometry's derived lengths are read from its current edges, so a geometry derived with
  // another top or bottom answers its own content height.
  const GEOMETRY = Object.create(Object.prototype, {
    contentWidth: { get() { return this.width - this.left - this.right; }, enumerable: false },
    contentHeight: { get() { return this.height - this.top - this.bottom; }, enumerable: false },
  });

  function makeGeometry(fields) {
    return Object.assign(Object.create(GEOMETRY), fields);
  }

  function geometry(page) {
    page = page || {};
    const paper = paperMm(page);
    let [w, h] = paper.mm;
    const orientation = page.orientation === 'landscape' ? 'landscape' : 'portrait';
    if (orientation === 'landscape') [w, h] = [h, w];
    const given = Array.isArray(page.margins) && page.margins.length === 4 ? page.margins : [25, 25, 25, 25];
    const marginsMm = given.map((m, i) => {
      const n = typeof m === 'number' ? m : Number(m);
      const v = isFinite(n) && m !== null && m !== '' && typeof m !== 'boolean' ? n : 25;
      const across = i % 2 === 0 ? h : w;
      return Math.min(Math.max(v, 0), across * 0.4);
    });
    const top = mmToPx(marginsMm[0]), bottom = mmToPx(marginsMm[2]);
    return makeGeometry({
      size: paper.size, orientation, marginsMm, widthMm: w, heightMm: h,
      width: mmToPx(w), height: mmToPx(h),
      top, right: mmToPx(marginsMm[1]), bottom, left: mmToPx(marginsMm[3]),
      marginTop: top, marginBottom: bottom,
    });
  }

  function derive(g, changes) {
    const out = makeGeometry({});
    for (const k of Object.keys(g)) out[k] = Array.isArray(g[k]) ? g[k].slice() : g[k];
    return Object.assign(out, changes);
  }

  function withReserve(g, need) {
    if (!need) return g;
    const moveTop = typeof need.top === 'number' && need.top > g.top + 0.5;
    const moveBottom = typeof need.bottom === 'number' && need.bottom > g.bottom + 0.5;
    if (!moveTop && !moveBottom) return g;
    const changes = {};
    if (moveTop) changes.top = Math.ceil(need.top);
    if (moveBottom) changes.bottom = Math.ceil(need.bottom);
    return derive(g, changes);
  }

  function deriveSet(g, reserve) {
    if (!reserve) return g;
    let base = withReserve(g, reserve.rest);
    const first = reserve.first ? withReserve(g, reserve.first) : base;
    if (first === base) return base;
    if (base === g) base = derive(g, {});
    Object.defineProperty(base, 'first', { value: first, enumerable: false, configurable: true, writable: true });
    return base;
  }

  // A geometry as text: equal for equal geometries that different passes derived.
  const sigs = new WeakMap();
  function geomSig(g) {
    if (!g) return '';
    let s = sigs.get(g);
    if (s === undefined) { s = JSON.stringify(g) + (g.first ? '|' + JSON.stringify(g.first) : ''); sigs.set(g, s); }
    return s;
  }

  function sectionLayout(geoms, paper) {
    const ids = Object.keys(geoms || {});
    if (ids.length < 2) return null;
    const round2 = (v) => Math.round(v * 100) / 100;
    let frameWidth = 0;
    for (const id of ids) frameWidth = Math.max(frameWidth, geoms[id].width);
    const lefts = {};
    let flowLeft = Infinity, flowRight = -Infinity;
    for (const id of ids) {
      const g = geoms[id];
      const pageLeft = paper ? 0 : (frameWidth - g.width) / 2;
      lefts[id] = { pageLeft, text: pageLeft + g.left };
      flowLeft = Math.min(flowLeft, pageLeft + g.left);
      flowRight = Math.max(flowRight, pageLeft + g.left + g.contentWidth);
    }
    const insets = {};
    for (const id of ids) {
      const g = geoms[id];
      insets[id] = {
        left: round2(lefts[id].text - flowLeft),
        right: round2(flowRight - lefts[id].text - g.contentWidth),
        width: g.contentWidth,
        pageLeft: lefts[id].pageLeft,
      };
    }
    return { frameWidth, flowLeft, flowWidth: flowRight - flowLeft, insets };
  }

  // ---- the page plan over measured heights ------------------------------------------------------

  function planPages(blocks, contentHeight, options) {
    const minChunk = options && typeof options.minChunk === 'number' ? options.minChunk : MIN_CHUNK;
    const H = contentHeight;
    const pages = [];
    let page = [];
    let used = 0;
    const entry = (index, offset, height, cut, continued) => {
      const e = { index, offset, height, cut };
      if (continued) e.continued = true;
      return e;
    };
    const endPage = () => { pages.push(page); page = []; used = 0; };
    for (let i = 0; i < blocks.length; i++) {
      const b = blocks[i];
      const height = Math.max(0, Number(b.height) || 0);
      const left = H - used;
      if (b.floatHeight > 0 && page.length && b.floatHeight > left) endPage();
      const room = H - used;
      if (height <= room || (!page.length && !b.breakable)) {
        page.push(entry(i, used, height, null));
        used += height;
        const next = blocks[i + 1];
        if (b.keepWithNext && next && Math.max(0, Number(next.height) || 0) > H - used && page.length > 1) {
          page.pop();
          endPage();
          page.push(entry(i, 0, height, null));
          used = height;
        }
        continue;
      }
      if (b.breakable && room >= minChunk && height - room >= minChunk) {
        page.push(entry(i, used, room, room));
        endPage();
        let rest = height - room;
        while (rest > H) {
          page.push(entry(i, 0, H, H, true));
          endPage();
          rest -= H;
        }
        page.push(entry(i, 0, rest, null, true));
        used = rest;
        continue;
      }
      if (page.length) endPage();
      page.push(entry(i, 0, height, null));
      used = height;
    }
    if (page.length || !pages.length) pages.push(page);
    return pages;
  }

  // ---- block rules ------------------------------------------------------------------------------

  function isGeneratedEl(el) { return !!(el && el.nodeType === 1 && el.hasAttribute('data-tavlen-generated')); }

  // ---- groups of blocks -------------------------------------------------------------------------
  // The flow's blocks stand in plain wrappers of a few blocks each. A wrapper without margins,
  // padding, border or a formatting context of its own changes nothing of the layout (margins
  // collapse through it, floats reach past it), but the engine then lays out after a change
  // the wrapper it touched and steps over the others, where in one long list of blocks it
  // steps over every block after the change. The blocks are the flow's blocks as before: the
  // helpers below see through the wrappers, and copies for saving are written without them.
  // The wrappers stand in shelves of a few dozen (wrappers too, marked "shelf"): after a change
  // the engine steps over every box beside the one that grew, and in a long document a few
  // hundred wrappers side by side cost it a millisecond or two on every layout.
  const GROUP_ATTR = 'data-tavlen-group';
  const SHELF = 'shelf';
  const SHELF_SIZE = 16;
  // A wrapper of about a page: few enough that the engine's work per wrapper at rest stays
  // small beside the layout's own, small enough that an edit lays out little of its wrapper and
  // that waking one (the engine lays out all of it) fits in a slice. Waking is the widest step
  // of a slice while the pages settle; at two pages a wrapper it set the widest slices.
  const GROUP_SIZE = 12;

  // Any wrapper, a shelf or the wrapper of a few blocks.
  function isGroup(el) { return !!(el && el.nodeType === 1 && el.hasAttribute(GROUP_ATTR)); }
  function isShelf(el) { return isGroup(el) && el.getAttribute(GROUP_ATTR) === SHELF; }

  // Whether `el` is the flow or a wrapper standing in it through wrappers alone.
  function isLevel(flow, el) {
    let p = el;
    while (p && p !== flow) { if (!isGroup(p)) return false; p = p.parentNode; }
    return !!p;
  }

  const sibling = (el, forward) => (forward ? el.nextElementSibling : el.previousElementSibling);

  // The element after (before) `el`, out of the wrappers that `el` ends.
  function beyond(el, forward) {
    let x = el, n = sibling(x, forward);
    while (!n && isGroup(x.parentNode)) { x = x.parentNode; n = sibling(x, forward); }
    return n;
  }

  // The first block at or after `el`, a child of the flow or of a wrapper, going into wrappers
  // and out of empty ones.
  function enter(el, forward) {
    while (el && isGroup(el)) {
      const inner = forward ? el.firstElementChild : el.lastElementChild;
      el = inner || beyond(el, forward);
    }
    return el;
  }

  function nextTop(el) { return el ? enter(beyond(el, true), true) : null; }
  function prevTop(el) { return el ? enter(beyond(el, false), false) : null; }

  function firstTop(flow) { return flow ? enter(flow.firstElementChild, true) : null; }
  function lastTop(flow) { return flow ? enter(flow.lastElementChild, false) : null; }

  // The nodes of `el` with its wrappers read through, in order.
  function throughNodes(el, elementsOnly) {
    const out = [];
    const add = (x) => {
      for (let c = elementsOnly ? x.firstElementChild : x.firstChild; c; c = elementsOnly ? c.nextElementSibling : c.nextSibling) {
        if (isGroup(c)) add(c); else out.push(c);
      }
    };
    if (el) add(el);
    return out;
  }

  function tops(flow) { return throughNodes(flow, true); }

  function isTop(flow, el) {
    if (!el || !flow || isGroup(el)) return false;
    return isLevel(flow, el.parentNode);
  }

  // The flow's block that holds `node` (a block's own node answers itself).
  function topOf(flow, node) {
    let n = node;
    while (n && n !== flow) {
      const p = n.parentNode;
      if (p === flow || (isGroup(p) && isLevel(flow, p))) return isGroup(n) ? null : n;
      n = p;
    }
    return null;
  }

  // The element a new block goes into when it is to stand at the end of the flow.
  function endOf(flow) {
    let at = flow;
    while (isGroup(at.lastElementChild)) at = at.lastElementChild;
    wake(at);
    return at;
  }

  // The wrappers of blocks (and any block standing beside them), in order, through the shelves.
  // Walked by siblings: a copy of the flow's list of children, made after each change to the
  // flow, is what such a read cost the engine's collector, once a turn while wrappers go to rest.
  function groupsOf(flow) {
    const out = [];
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      if (isShelf(c)) { for (let k = c.firstElementChild; k; k = k.nextElementSibling) out.push(k); } else out.push(c);
    }
    return out;
  }

  // Takes the wrappers out of `rootEl` (a copy for saving, or the flow before printing). The
  // children move in one change: one at a time out of a laid-out flow, each costs the engine a
  // long while.
  function ungroup(rootEl) {
    if (!rootEl || !rootEl.querySelectorAll) return rootEl;
    if (!Array.from(rootEl.children).some(isGroup)) {
      for (const g of Array.from(rootEl.querySelectorAll('[' + GROUP_ATTR + ']'))) g.replaceWith(...Array.from(g.childNodes));
      return rootEl;
    }
    rootEl.replaceChildren(...throughNodes(rootEl, false));
    return rootEl;
  }

  const blankText = (c) => c.nodeType === 3 && !/\S/.test(c.data);
  const oversized = (g) => g.children.length > 4 * (isShelf(g) ? SHELF_SIZE : GROUP_SIZE);

  // Splits the oversized wrapper `g` in place: halves of its greatest size go after it.
  function splitAfter(g, make) {
    const shelf = isShelf(g);
    const size = 2 * (shelf ? SHELF_SIZE : GROUP_SIZE);
    wake(g);
    const kids = Array.from(g.childNodes);
    let after = g;
    for (let i = size; i < kids.length; i += size) {
      const n = make(shelf);
      after.after(n);
      after = n;
      for (const el of kids.slice(i, i + size)) n.appendChild(el);
    }
  }

  function groupInPlace(flow, make) {
    // Blocks beside the wrappers go into wrappers where they stand, in the flow or in a shelf.
    for (const level of [flow].concat(Array.from(flow.children).filter(isShelf))) {
      let run = [];
      const wrap = () => {
        for (let i = 0; i < run.length; i += GROUP_SIZE) {
          const part = run.slice(i, i + GROUP_SIZE);
          const g = make(false);
          part[0].before(g);
          for (const el of part) g.appendChild(el);
        }
        run = [];
      };
      for (const c of Array.from(level.childNodes)) {
        if (isShelf(c)) { wrap(); continue; }
        if (isGroup(c)) {
          wrap();
          if (!c.firstChild) c.remove(); else if (oversized(c)) splitAfter(c, make);
          continue;
        }
        if (blankText(c) && !run.length) continue;
        run.push(c);
      }
      wrap();
    }
    // A wrapper in the flow itself joins the shelf beside it.
    for (const g of Array.from(flow.children)) {
      if (!isGroup(g) || isShelf(g)) continue;
      const prev = g.previousElementSibling, next = g.nextElementSibling;
      if (isShelf(prev)) prev.appendChild(g);
      else if (isShelf(next)) next.prepend(g);
      else { const s = make(true); g.before(s); s.appendChild(g); }
    }
    for (const s of Array.from(flow.children)) {
      if (!isShelf(s)) continue;
      if (!s.firstElementChild) s.remove(); else if (oversized(s)) splitAfter(s, make);
    }
    return true;
  }

  function needsGrouping(flow) {
    for (const c of Array.from(flow.childNodes)) {
      if (blankText(c)) continue;
      if (!isShelf(c)) return true;
      if (!c.firstElementChild || oversized(c)) return true;
      for (const k of Array.from(c.childNodes)) {
        if (blankText(k)) continue;
        if (!isGroup(k) || isShelf(k) || !k.firstChild || oversized(k)) return true;
      }
    }
    return false;
  }

  // Puts runs of the flow's own children into wrappers and the wrappers into shelves, and
  // splits a wrapper or shelf that has grown large; cheapest before the engine has laid the
  // blocks out (a moved block is laid out anew). A flow without wrappers yet is put together in
  // one change.
  function group(flow) {
    if (!flow || flow.nodeType !== 1) return false;
    const doc = docOf(flow);
    const make = (shelf) => { const g = doc.createElement('div'); g.setAttribute(GROUP_ATTR, shelf ? SHELF : ''); return g; };
    if (!needsGrouping(flow)) return false;
    const items = Array.from(flow.childNodes);
    if (items.some((c) => c.nodeType === 1 && isGroup(c))) return groupInPlace(flow, make);
    const groups = [];
    let run = [];
    for (const c of items) {
      if (blankText(c) && !run.length) { groups.push(c); continue; }
      run.push(c);
      if (run.length === GROUP_SIZE) { const g = make(false); g.append(...run); groups.push(g); run = []; }
    }
    if (run.length) { const g = make(false); g.append(...run); groups.push(g); }
    flow.replaceChildren();
    const shelves = [];
    for (let i = 0; i < groups.length; i += SHELF_SIZE) {
      const s = make(true);
      s.append(...groups.slice(i, i + SHELF_SIZE));
      shelves.push(s);
    }
    flow.append(...shelves);
    return true;
  }

  // The document's rules for the flow's own children (".flow > x") reach the blocks in a wrapper
  // too: each such selector gains its twins through a wrapper and through a shelf and its
  // wrapper, in place, so that neither the order of the rules nor their weight changes. Sheets
  // already seen are passed over.
  const seenSheets = typeof WeakSet === 'function' ? new WeakSet() : null;
  const FLOW_CHILD = /((?:\.flow|#flow))\s*>\s*/g;
  const THROUGH = ':where([' + GROUP_ATTR + ']) > ';

  function splitSelectors(text) {
    const parts = [];
    let depth = 0, cur = '', quote = '';
    for (const ch of text) {
      if (quote) { if (ch === quote) quote = ''; cur += ch; continue; }
      if (ch === '"' || ch === "'") quote = ch;
      else if (ch === '(' || ch === '[') depth++;
      else if (ch === ')' || ch === ']') depth--;
      if (ch === ',' && depth === 0) { parts.push(cur.trim()); cur = ''; continue; }
      cur += ch;
    }
    if (cur.trim()) parts.push(cur.trim());
    return parts;
  }

  function throughGroups(selectorText) {
    if (!selectorText || selectorText.indexOf('>') < 0 || selectorText.indexOf('flow') < 0) return null;
    const parts = splitSelectors(selectorText);
    const extra = [];
    for (const part of parts) {
      if (part.indexOf(THROUGH) >= 0) return null;
      FLOW_CHILD.lastIndex = 0;
      if (!FLOW_CHILD.test(part)) continue;
      FLOW_CHILD.lastIndex = 0;
      extra.push(part.replace(FLOW_CHILD, (m, flow) => flow + ' > ' + THROUGH));
      FLOW_CHILD.lastIndex = 0;
      extra.push(part.replace(FLOW_CHILD, (m, flow) => flow + ' > ' + THROUGH + THROUGH));
    }
    return extra.length ? parts.concat(extra).join(', ') : null;
  }

  function rulesThroughGroups(rules) {
    for (const r of Array.from(rules || [])) {
      if (r.selectorText !== undefined) {
        const next = throughGroups(r.selectorText);
        if (next) { try { r.selectorText = next; } catch (e) { /* the rule stays for the flow's own children */ } }
      } else if (r.cssRules) rulesThroughGroups(r.cssRules);
    }
  }

  function groupRules(doc) {
    if (!doc || !doc.styleSheets) return;
    if (!doc.getElementById('tavlen-group-rules') && doc.head) {
      const st = doc.createElement('style');
      st.id = 'tavlen-group-rules';
      st.setAttribute('data-tavlen-generated', 'group-rules');
      // The wrapper passes everything on from the flow, so its blocks are styled as before.
      // A wrapper stands in the flow or in a shelf.
      const both = (x) => '.flow > [' + GROUP_ATTR + ']' + x + ', .flow > [' + GROUP_ATTR + '] > [' + GROUP_ATTR + ']' + x;
      const any = both('');
      st.textContent = any + ' { display: block !important; margin: 0 !important; padding: 0 !important; ' +
        'border: 0 !important; float: none !important; position: static !important; width: auto !important; height: auto !important; ' +
        'min-height: 0 !important; max-height: none !important; background: none !important; outline: 0 !important; ' +
        'box-shadow: none !important; text-indent: inherit !important; text-align: inherit !important; columns: auto !important; ' +
        'font: inherit !important; line-height: inherit !important; color: inherit !important; transform: none !important; ' +
        'contain: none !important; overflow: visible !important; break-before: auto !important; break-after: auto !important; }\n' +
        // Each wrapper's size is remembered as laid out, for when it goes to rest.
        any + ' { contain-intrinsic-size: auto 0px auto 0px !important; }\n' +
        both('[' + REST_ATTR + ']') + ' { content-visibility: hidden !important; }';
      doc.head.appendChild(st);
    }
    for (const sheet of Array.from(doc.styleSheets)) {
      if (seenSheets && seenSheets.has(sheet)) continue;
      let rules = null;
      try { rules = sheet.cssRules; } catch (e) { continue; }
      rulesThroughGroups(rules);
      if (seenSheets) seenSheets.add(sheet);
    }
  }

  // ---- wrappers at rest ----------------------------------------------------------------------------
  // The engine lays out and paints the whole editing area, and on every key and caret move reads
  // all of its text (for input methods): in a long document that is most of what a key costs. A
  // wrapper far from the view is set at rest, its contents skipped ("content-visibility: hidden"),
  // with the size the engine remembers it had and the margins its blocks gave its edges, so
  // nothing after it moves. At rest its first block's margin falls inside it, so its blocks read
  // that much lower than they stand: the layout wakes a wrapper before it reads a block of it. Whatever changes its blocks
  // or lays them out (the layout walk, an edit, a selection over it) wakes it first.
  const REST_ATTR = 'data-tavlen-rest';
  // Wrappers that did not keep their place at rest (margins the sum below cannot tell).
  const restless = typeof WeakSet === 'function' ? new WeakSet() : null;
  // Contents that reach out of their wrapper, or whose size the engine may change on its own.
  const RESTLESS_INSIDE = '[data-wrap]:not([data-wrap="inline"]), .s-textbox, .s-shape, .s-chart, iframe, video, audio, object, embed, canvas';
  const REST_STYLES = ['margin-top', 'margin-bottom'];

  function isResting(el) { return !!(el && el.nodeType === 1 && el.hasAttribute(REST_ATTR)); }

  // Wakes `g` if it is a wrapper at rest (anything else is left as it is).
  function wake(g) {
    if (!isResting(g)) return false;
    g.removeAttribute(REST_ATTR);
    for (const name of REST_STYLES) g.style.removeProperty(name);
    if (!g.getAttribute('style')) g.removeAttribute('style');
    return true;
  }

  // The wrapper of blocks (or the block beside the wrappers) that holds `node`.
  function wrapperOf(flow, node) {
    let n = node;
    while (n && n.parentNode !== flow && !isShelf(n.parentNode)) n = n.parentNode;
    return n && !isShelf(n) ? n : null;
  }

  function wakeAt(flow, node) {
    const g = node && flow ? wrapperOf(flow, node) : null;
    return g ? wake(g) : false;
  }

  // The block of the flow that holds `node` when its wrapper is at rest and the block is whole
  // (its page is then the one its page starts say).
  function restingBlock(flow, node) {
    const b = topOf(flow, node);
    if (!b || !isResting(b.parentNode) || b.hasAttribute('data-tavlen-cut') || b.getAttribute('data-tavlen-cont') === '1') return null;
    return b;
  }

  // The page (from 0) that holds block `b`, from what begins each page (`firsts`, `kinds` of a
  // layout): a block taller than a page is on the first page it runs over. The starts alone
  // leave out the pages such a block runs on to, and so counted every later block a page early
  // for each of them.
  function pageHolding(firsts, kinds, b) {
    let lo = 1, hi = firsts.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const s = firsts[mid];
      if (s === b || (s && (b.compareDocumentPosition(s) & 2))) lo = mid + 1; else hi = mid;
    }
    let p = lo - 1;
    while (p > 0 && kinds[p] === 'i') p--;
    return p;
  }

  function wakeAll(flow) {
    if (!flow) return 0;
    let n = 0;
    for (const g of groupsOf(flow)) if (wake(g)) n++;
    return n;
  }

  const RESTING = ':scope > [' + REST_ATTR + '], :scope > [' + GROUP_ATTR + '] > [' + REST_ATTR + ']';
  function restingWrappers(flow) { return flow ? Array.from(flow.querySelectorAll(RESTING)) : []; }

  // Every wrapper a range reaches.
  function wakeRange(flow, range) {
    if (!flow || !range) return 0;
    let n = 0;
    for (const g of restingWrappers(flow)) {
      let hit = false;
      try { hit = range.intersectsNode(g); } catch (e) { hit = true; }
      if (hit && wake(g)) n++;
    }
    return n;
  }

  // The span [lo, end) of `kids` whose boxes meet `from`..`to` (the flow's own coordinates),
  // found by halving: the view moves often and the flow has hundreds of wrappers.
  function spanNear(kids, flowTop, from, to) {
    let lo = 0, hi = kids.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (kids[mid].getBoundingClientRect().bottom - flowTop < from) lo = mid + 1; else hi = mid;
    }
    let end = lo;
    while (end < kids.length && kids[end].getBoundingClientRect().top - flowTop <= to) end++;
    return [lo, end];
  }

  // The wrappers whose boxes meet `from`..`to`.
  function wakeNear(flow, from, to) {
    if (!flow || !flow.querySelector(RESTING)) return 0;
    const kids = groupsOf(flow);
    // Read before any wakes: a wrapper keeps its place when it wakes, and a read after a wake
    // would lay that wrapper out at once, one wrapper at a time.
    const [lo, end] = spanNear(kids, flow.getBoundingClientRect().top, from, to);
    let n = 0;
    for (let i = lo; i < end; i++) if (wake(kids[i])) n++;
    return n;
  }

  // Wakes the wrappers that records of the flow's changes fall in: their size at rest no longer holds.
  function wakeRecords(flow, records) {
    for (const rec of records) {
      const t = rec.target;
      if (!t || t === flow) continue;
      if (t.parentNode === flow || isShelf(t.parentNode)) { if (rec.type === 'childList') wake(t); continue; }
      wakeAt(flow, t);
    }
  }

  // Runs `fn` and hands `after` the records of what it changed in the flow, even when it throws;
  // without an observer `after` is never called.
  function watching(flow, fn, after) {
    const MO = root.MutationObserver || (docOf(flow).defaultView && docOf(flow).defaultView.MutationObserver);
    if (!MO) return fn();
    const mo = new MO(() => {});
    mo.observe(flow, { childList: true, subtree: true, characterData: true, attributes: true });
    try { return fn(); } finally { const records = mo.takeRecords(); mo.disconnect(); after(records); }
  }

  // Runs `fn` and wakes the wrappers it changed.
  function wakeTouched(flow, fn) {
    if (!flow || !flow.querySelector(RESTING)) return fn();
    return watching(flow, fn, (records) => wakeRecords(flow, records));
  }

  // The margin at a block's top (or bottom) edge as the blocks around it meet it: its own,
  // collapsed with its first (last) child's and so on down, as margins collapse through a block
  // with nothing at that edge. A list whose first item has a top margin meets a spacer above it
  // with that margin.
  function edgeMargin(el, top, win, style) {
    let pos = 0, neg = 0;
    for (let x = el; x;) {
      const cs = x === el && style ? style : win.getComputedStyle(x);
      const m = px(top ? cs.marginTop : cs.marginBottom);
      pos = Math.max(pos, m);
      neg = Math.min(neg, m);
      // Most blocks end in text: no child's margin to look for, and no more of the style to read.
      const child = edgeChild(x, top, win);
      if (!child) break;
      const edge = px(top ? cs.paddingTop : cs.paddingBottom) + px(top ? cs.borderTopWidth : cs.borderBottomWidth);
      if (edge || (cs.display !== 'block' && cs.display !== 'list-item') || cs.overflowY !== 'visible') break;
      x = child;
    }
    return pos + neg;
  }

  // The first (last) child of `el` that takes part in its margins: a block before any text or
  // inline content, which makes a line that the margins do not pass. Null when none does.
  function edgeChild(el, top, win) {
    for (let n = top ? el.firstChild : el.lastChild; n; n = top ? n.nextSibling : n.previousSibling) {
      if (n.nodeType === 3) { if (/\S/.test(n.data)) return null; continue; }
      if (n.nodeType !== 1) continue;
      const cs = win.getComputedStyle(n);
      if (asideOfMargins(cs)) continue;
      return cs.display.startsWith('inline') || cs.display === 'contents' ? null : n;
    }
    return null;
  }

  // A box the flow's margins pass by: not shown, taken out of the flow, or floating.
  function asideOfMargins(cs) {
    return cs.display === 'none' || cs.position === 'absolute' || cs.position === 'fixed' || (!!cs.cssFloat && cs.cssFloat !== 'none');
  }

  // The margin a wrapper's blocks give its top (or bottom) edge.
  function throughMargin(g, top, win) {
    const first = edgeChild(g, top, win);
    return first ? edgeMargin(first, top, win) : 0;
  }

  function canRest(g) {
    if (!isGroup(g) || isShelf(g) || (restless && restless.has(g)) || g.querySelector(RESTLESS_INSIDE)) return false;
    for (const img of Array.from(g.getElementsByTagName('img'))) if (!img.complete) return false;
    return true;
  }

  // The span [first, last] of `kids` that a range reaches, or null when its ends are not in the flow's wrappers.
  function rangeSpan(flow, kids, range) {
    const a = wrapperOf(flow, range.startContainer), z = wrapperOf(flow, range.endContainer);
    const i = a ? kids.indexOf(a) : -1, j = z ? kids.indexOf(z) : -1;
    return i >= 0 && j >= i ? [i, j] : null;
  }

  // Sets at rest the wrappers that lie wholly outside `from`..`to` and wakes those inside; the
  // wrappers holding `keep` (the selection's ends) or meeting `range` (the selection) stay awake. At most `most` go to rest in one
  // call; answers how many went and whether more are waiting. Each wrapper must stand where it
  // stood: one that moves anything is woken again and kept awake from then on.
  // A call reads only the wrappers near the view and those it sets at rest: one that read every
  // wrapper, and asked each whether it may rest, cost as much again as the batch itself.
  function rest(flow, from, to, options) {
    const o = options || {};
    const out = { rested: 0, more: false };
    if (!flow || !flow.children.length) return out;
    const win = docOf(flow).defaultView;
    const kids = groupsOf(flow);
    if (!kids.length) return out;
    const keep = new Set();
    for (const n of o.keep || []) { const g = n ? wrapperOf(flow, n) : null; if (g) keep.add(g); }
    const flowTop = flow.getBoundingClientRect().top;
    const [lo, end] = spanNear(kids, flowTop, from, to);
    const held = o.range ? rangeSpan(flow, kids, o.range) : null;
    const meets = (i) => {
      if (!o.range) return false;
      if (held) return i >= held[0] && i <= held[1];
      try { return o.range.intersectsNode(kids[i]); } catch (e) { return true; }
    };
    const most = typeof o.most === 'number' ? o.most : Infinity;
    const plan = [];
    // The wrappers before the view, then those after it.
    for (let i = 0; i < kids.length; i++) {
      if (i === lo) { i = end - 1; continue; }
      const g = kids[i];
      if (keep.has(g) || isResting(g) || meets(i)) continue;
      if (plan.length >= most) { out.more = true; break; }
      if (canRest(g)) plan.push(i);
    }
    // Where they stand, read before anything changes: from the first set at rest to the one after the last.
    const upTo = plan.length ? Math.min(kids.length - 1, plan[plan.length - 1] + 1) : -1;
    const was = [];
    for (let i = plan.length ? plan[0] : 0; i <= upTo; i++) was[i] = kids[i].getBoundingClientRect().top;
    const lastBottom = upTo === plan[plan.length - 1] ? kids[kids.length - 1].getBoundingClientRect().bottom : 0;
    for (let i = lo; i < end; i++) wake(kids[i]);
    for (const g of keep) wake(g);
    if (held) { for (let i = held[0]; i <= held[1]; i++) wake(kids[i]); } else if (o.range) { for (let i = 0; i < kids.length; i++) if (isResting(kids[i]) && meets(i)) wake(kids[i]); }
    if (!plan.length) return out;
    // What earlier passes retired in a wrapper going to rest goes now: it is hidden, so nothing
    // moves, and in a wrapper the engine skips, taking it out costs nothing.
    for (const i of plan) for (const c of Array.from(kids[i].children)) if (isRetired(c)) c.remove();
    const margins = plan.map((i) => [throughMargin(kids[i], true, win), throughMargin(kids[i], false, win)]);
    const last = kids[kids.length - 1];
    plan.forEach((i, j) => {
      const g = kids[i];
      g.style.setProperty('margin-top', margins[j][0] + 'px', 'important');
      g.style.setProperty('margin-bottom', margins[j][1] + 'px', 'important');
      g.setAttribute(REST_ATTR, '');
    });
    const drawn = (g) => g.getBoundingClientRect().top;
    const planned = new Set(plan);
    // Nothing before the first wrapper set at rest can move, and once the wrapper after the last
    // one stands where it stood, nor can anything after it: only those are read, after one
    // layout of the whole. Reading every wrapper instead, each read after a changed one laid
    // part of the flow out again, some 50 ms in all when the first wrappers went to rest.
    // The first wrapper out of place names the ones that moved it: the one before and itself.
    for (let tries = 0; tries < 8; tries++) {
      let bad = -1;
      void flow.offsetHeight;
      for (let i = plan[0]; i <= upTo && bad < 0; i++) if (Math.abs(drawn(kids[i]) - was[i]) > 0.001) bad = i;
      if (bad < 0 && upTo === plan[plan.length - 1] && Math.abs(last.getBoundingClientRect().bottom - lastBottom) > 0.001) bad = kids.length;
      if (bad < 0) break;
      const culprits = [bad - 1, bad].filter((i) => planned.has(i));
      if (!culprits.length || tries === 7) { for (const i of planned) { wake(kids[i]); if (restless) restless.add(kids[i]); } planned.clear(); break; }
      for (const i of culprits) { wake(kids[i]); if (restless) restless.add(kids[i]); planned.delete(i); }
    }
    out.rested = planned.size;
    return out;
  }

  function nextContent(el) {
    let n = el ? nextTop(el) : null;
    while (n && isGeneratedEl(n)) n = nextTop(n);
    return n;
  }

  function ownRows(table) {
    const rows = [];
    for (const child of Array.from(table.children)) {
      if (child.tagName === 'TBODY') { for (const r of Array.from(child.children)) if (r.tagName === 'TR') rows.push(r); }
      else if (child.tagName === 'TR') rows.push(child);
    }
    return rows;
  }

  function ownOl(nav) {
    for (const c of Array.from(nav.children)) if (c.tagName === 'OL') return c;
    return null;
  }

  function contentsEntries(nav) {
    const ol = ownOl(nav);
    return ol ? Array.from(ol.children).filter((c) => c.tagName === 'LI') : [];
  }

  function isContents(el) { return el.tagName === 'NAV' && el.classList.contains('s-contents'); }
  function isBibliography(el) { return el.tagName === 'SECTION' && el.hasAttribute('data-cite-bibliography'); }
  function isColumns(el) { return el.tagName === 'DIV' && el.classList.contains('s-columns'); }
  function blank(text) { return !/\S/.test(text || ''); }

  function breakable(el) {
    if (!el || el.nodeType !== 1) return false;
    const tag = el.tagName;
    if (tag === 'IMG' || tag === 'HR' || tag === 'FIGURE' || HEADINGS.has(tag)) return false;
    if (el.hasAttribute('data-keep-together')) return false;
    // One row may be cut across pages too.
    if (tag === 'TABLE') { const n = ownRows(el).length; return n > 1 || (n === 1 && !blank(el.textContent)); }
    if (tag === 'UL' || tag === 'OL') return el.children.length > 1;
    if (isContents(el)) return contentsEntries(el).length > 1;
    return !blank(el.textContent);
  }

  // A paragraph whose lines are kept together, or a heading, moved to the top of a page and still
  // taller than it, is cut where the page is full, as Word cuts it: whole, it ran past the foot of
  // the page over the margin, a line standing across the paper's edge.
  function keptPastPage(el) {
    return (HEADINGS.has(el.tagName) || (VIRTUAL_TAGS.has(el.tagName) && el.hasAttribute('data-keep-together'))) && !blank(el.textContent);
  }

  function isPictureBlock(el) {
    if (!el) return false;
    if (el.tagName === 'IMG' || el.tagName === 'FIGURE') return true;
    if (el.tagName !== 'P' && el.tagName !== 'DIV') return false;
    return el.children.length === 1 && el.firstElementChild.tagName === 'IMG' && blank(el.textContent);
  }

  function keepWithNext(el) {
    if (!el || el.nodeType !== 1) return false;
    if (HEADINGS.has(el.tagName)) return true;
    if (el.classList.contains('s-title') || el.classList.contains('s-subtitle')) return true;
    if (el.hasAttribute('data-keep-with-next')) return true;
    const next = nextContent(el);
    if (el.classList.contains('s-caption')) return !!next && (isPictureBlock(next) || next.tagName === 'TABLE');
    if (isPictureBlock(el)) return !!next && next.classList.contains('s-caption');
    return false;
  }

  function isBox(el) { return el.classList.contains('s-textbox') || el.classList.contains('s-shape') || el.classList.contains('s-chart'); }

  function floatingPicture(el) {
    if (!el || el.nodeType !== 1) return null;
    if (isBox(el)) return FLOATING_WRAPS.has(el.getAttribute('data-wrap')) ? el : null;
    if (el.classList.contains('s-figure')) {
      const img = el.querySelector('img');
      if (img && FLOATING_WRAPS.has(img.getAttribute('data-wrap'))) return img;
    }
    return null;
  }

  function outOfFlow(el) {
    return isBox(el) && OUTSIDE_WRAPS.has(el.getAttribute('data-wrap'));
  }

  function lineHeight(el) {
    const win = docOf(el).defaultView;
    const cs = win && win.getComputedStyle ? win.getComputedStyle(el) : null;
    if (!cs) return 22;
    const lh = parseFloat(cs.lineHeight);
    if (isFinite(lh)) return lh;
    const fs = parseFloat(cs.fontSize);
    return isFinite(fs) ? 1.5 * fs : 22;
  }

  // The page's engine sets every line a whole pixel high (a line height of 19.8px gives 19px
  // lines), where Word's lines keep their height: a page took a line more than Word's in 25.
  // What a block's lines lack is counted against its page, so the page holds Word's lines.
  const SHORT_TAGS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'PRE', 'BLOCKQUOTE']);
  function fractionOf(cs) {
    const lh = cs && /px$/.test(cs.lineHeight) ? parseFloat(cs.lineHeight) : NaN;
    return lh > 1 ? lh - Math.floor(lh) : 0;
  }
  // The share of a line the engine keeps (19/19.8), 1 where it keeps all.
  function wholeLines(cs) {
    const f = fractionOf(cs);
    return f > 0 ? (parseFloat(cs.lineHeight) - f) / parseFloat(cs.lineHeight) : 1;
  }
  function lineShortfall(el, cs, height) {
    if (el.tagName === 'UL' || el.tagName === 'OL') {
      let sum = 0;
      const win = docOf(el).defaultView;
      for (const li of el.children) if (li.tagName === 'LI') sum += lineShortfall(li, win.getComputedStyle(li), li.getBoundingClientRect().height);
      return sum;
    }
    // A line that holds a picture or a formula is as tall as what it holds.
    if (!SHORT_TAGS.has(el.tagName) || el.querySelector('img, svg, math, canvas, object')) return 0;
    const f = fractionOf(cs);
    if (!f) return 0;
    const whole = parseFloat(cs.lineHeight) - f;
    const content = height - px(cs.paddingTop) - px(cs.paddingBottom) - px(cs.borderTopWidth) - px(cs.borderBottomWidth);
    // Only where every line is the whole height: a line that a taller face or a raised run
    // made higher is set as Word sets it anyway.
    const lines = Math.round(content / whole);
    return lines > 0 && Math.abs(content - lines * whole) < 0.5 ? lines * f : 0;
  }

  // Whether the pages counted `el`'s lines at their own height (what lineShortfall adds): a
  // block of the flow, or an item of a list that is one, whose lines are all the whole height,
  // and no piece a cut carried on. Such lines may be printed at that height; they still fit.
  function wordLines(flow, el) {
    if (!el || el.nodeType !== 1 || !SHORT_TAGS.has(el.tagName)) return false;
    let top = el;
    if (el.tagName === 'LI') {
      top = el.parentNode;
      if (!top || (top.tagName !== 'UL' && top.tagName !== 'OL')) return false;
    }
    // A list cut between its items was cut at whole-pixel lines.
    if (!isTop(flow, top) || top.hasAttribute('data-tavlen-cont') || (top !== el && top.hasAttribute('data-tavlen-cut'))) return false;
    const win = docOf(el).defaultView;
    const cs = win.getComputedStyle(el);
    return lineShortfall(el, cs, el.getBoundingClientRect().height) > 0;
  }

  // ---- merging back -----------------------------------------------------------------------------

  function stripIds(el) {
    const B = root.BlockIds;
    if (B && typeof B.strip === 'function') B.strip(el);
    else for (const a of ID_ATTRIBUTES) el.removeAttribute(a);
    // A column break stands before the block's first piece only.
    el.removeAttribute('data-tavlen-column-break');
    return el;
  }

  function sameWrapper(a, b) {
    if (!a || !b || a.nodeType !== 1 || b.nodeType !== 1) return false;
    if (a.tagName !== b.tagName || !JOINABLE.has(a.tagName)) return false;
    if (a.attributes.length !== b.attributes.length) return false;
    for (const attr of Array.from(a.attributes)) if (b.getAttribute(attr.name) !== attr.value) return false;
    return true;
  }

  function joinInline(el) {
    if (!el || el.nodeType !== 1) return el;
    let child = el.firstChild;
    while (child) {
      const next = child.nextSibling;
      if (sameWrapper(child, next)) {
        while (next.firstChild) child.appendChild(next.firstChild);
        next.remove();
        continue;
      }
      if (child.nodeType === 1) joinInline(child);
      child = child.nextSibling;
    }
    return el;
  }

  function mergeContinuation(head, cont) {
    const doc = docOf(head);
    if (isContents(head)) {
      let ol = ownOl(head);
      if (!ol) { ol = doc.createElement('ol'); head.appendChild(ol); }
      const from = ownOl(cont);
      if (from) for (const li of Array.from(from.children)) if (li.tagName === 'LI') ol.appendChild(li);
      return head;
    }
    if (head.tagName === 'TABLE') {
      let body = null;
      for (const c of Array.from(head.children)) if (c.tagName === 'TBODY') body = c;
      if (!body) { body = doc.createElement('tbody'); head.appendChild(body); }
      for (const r of ownRows(cont)) {
        for (const cell of Array.from(r.cells)) {
          if (cell.getAttribute('data-tavlen-generated') === 'span') { cell.remove(); continue; }
          if (!cell.hasAttribute(SPAN_REST)) continue;
          const origin = head.querySelector('[' + SPAN_KEY + '="' + cell.getAttribute(SPAN_REST) + '"]');
          if (origin) { joinCell(origin, cell); origin.removeAttribute(SPAN_KEY); }
          cell.remove();
        }
        // The rest of a row cut across the page goes back into the row.
        if (isRowCont(r)) {
          const rows = ownRows(head);
          if (rows.length) { mergeRow(rows[rows.length - 1], r); continue; }
          r.removeAttribute('data-tavlen-cont');
        }
        body.appendChild(r);
      }
      wholeSpans(head);
      return head;
    }
    if (head.hasAttribute('data-sidebar')) {
      const contStrip = Array.from(cont.children).find((c) => c.classList.contains('s-side'));
      if (contStrip) {
        let strip = Array.from(head.children).find((c) => c.classList.contains('s-side'));
        if (!strip) { strip = doc.createElement('div'); strip.className = 's-side'; head.insertBefore(strip, head.firstChild); }
        while (contStrip.firstChild) strip.appendChild(contStrip.firstChild);
        contStrip.remove();
      }
    }
    while (cont.firstChild) head.appendChild(cont.firstChild);
    return head;
  }

  function takeOffColfill(el) {
    el.style.removeProperty('height');
    el.style.removeProperty('column-fill');
    if (!el.getAttribute('style') || !el.getAttribute('style').trim()) el.removeAttribute('style');
    el.removeAttribute('data-tavlen-colfill');
  }

  function normalise(flow) {
    if (!flow) return flow;
    // A copy (for saving, undo or export) is written as the blocks alone.
    if (!flow.isConnected) ungroup(flow); else wakeAll(flow);
    for (const el of Array.from(flow.querySelectorAll(GENERATED))) el.remove();
    for (const el of Array.from(flow.querySelectorAll('[data-tavlen-colfill]'))) takeOffColfill(el);
    for (const el of Array.from(flow.querySelectorAll('[' + FIXED_ATTR + ']'))) unfixColumns(el);
    for (const el of Array.from(flow.querySelectorAll('[data-tavlen-picked]'))) el.removeAttribute('data-tavlen-picked');
    // In document order a continuation's head is whole again by the time the continuation is
    // reached, however many pages one block spans; one sweep takes them all.
    for (const cont of Array.from(flow.querySelectorAll('[data-tavlen-cont="1"]'))) {
      // Taken in by its head already; a copy outside the document is merged as the flow is.
      if (!flow.contains(cont)) continue;
      const head = prevTop(cont);
      if (head) {
        mergeContinuation(head, cont);
        cont.remove();
        joinInline(head);
        head.normalize();
      } else {
        cont.removeAttribute('data-tavlen-cont');
      }
    }
    // A row piece whose table piece had no head to go back into.
    for (const r of Array.from(flow.querySelectorAll('tr[data-tavlen-cont]'))) {
      const prev = r.previousElementSibling;
      if (prev && prev.tagName === 'TR') mergeRow(prev, r); else r.removeAttribute('data-tavlen-cont');
    }
    for (const r of Array.from(flow.querySelectorAll('[' + ROW_STYLE_ATTR + ']'))) restoreRowStyle(r);
    for (const a of CUT_MARKS) {
      for (const el of Array.from(flow.querySelectorAll('[' + a + ']'))) el.removeAttribute(a);
    }
    wholeSpans(flow);
    return flow;
  }

  // ---- cutting ----------------------------------------------------------------------------------

  // On a head whose last line is stretched to the edge, since the paragraph goes on.
  const JUSTIFY_ATTR = 'data-tavlen-justify';
  // The marks the layout leaves on the blocks themselves, taken off whenever they are made whole.
  const CUT_MARKS = ['data-tavlen-cut', JUSTIFY_ATTR, 'data-tavlen-sect', 'data-tavlen-inset', 'data-tavlen-span-key'];

  function markCut(head, cont) {
    cont.setAttribute('data-tavlen-cont', '1');
    head.setAttribute('data-tavlen-cut', '1');
    head.after(cont);
    return cont;
  }

  function plainText(el) {
    let s = '';
    for (const n of textNodes(el)) s += n.data;
    return s;
  }

  // One reusable range per document: every live range is kept up to date through every change of
  // the document, so a pass that made a fresh one per measurement would slow itself down.
  let scratch = null;
  function scratchRange(doc) {
    if (!scratch || scratch.doc !== doc) scratch = { doc, range: doc.createRange() };
    return scratch.range;
  }
  // offsetOf's own, so that a caller's scratch range stands through it.
  let offsetScratch = null;
  function offsetRange(doc) {
    if (!offsetScratch || offsetScratch.doc !== doc) offsetScratch = { doc, range: doc.createRange() };
    return offsetScratch.range;
  }
  // The engine's caret ranges are fresh live ranges, each kept up to date until it is collected,
  // walked from its ends up to the root at every node moved or removed: once read, one is set at
  // the document's start, where that walk is a step.
  function spent(range, doc) {
    try { range.setEnd(doc, 0); } catch (e) { /* it stays where it was */ }
  }

  function charRect(block, i) {
    const a = nodeAt(block, i, true);
    if (!a || a.offset >= a.node.data.length) return null;
    const r = scratchRange(docOf(block));
    r.setStart(a.node, a.offset);
    r.setEnd(a.node, a.offset + 1);
    // A character that begins a line also reports an empty box at the end of the line before.
    for (const rect of Array.from(r.getClientRects())) if (rect.width > 0) return rect;
    return null;
  }

  function rangeTo(block, offset) {
    const doc = docOf(block);
    const at = nodeAt(block, offset, false);
    const r = scratchRange(doc);
    r.setStart(block, 0);
    if (at) r.setEnd(at.node, Math.min(at.offset, at.node.data.length)); else r.setEnd(block, 0);
    return r;
  }

  function lastRect(range) {
    const rects = range.getClientRects();
    // An empty box at the start of the next line says nothing about where the text ends.
    for (let i = rects.length - 1; i >= 0; i--) if (rects[i].width > 0) return rects[i];
    return rects.length ? rects[rects.length - 1] : null;
  }

  // Back to the start of the word at `lo` in `block`'s text, never past a line break: the text
  // holds nothing for a <br>, and what follows one begins a line whatever it follows.
  function backToWord(text, lo, block) {
    let i = lo;
    if (i > 0 && !/\s/.test(text[i - 1])) {
      const stops = block ? breakOffsets(block) : null;
      while (i > 0 && !/\s/.test(text[i - 1]) && !(stops && stops.has(i))) i--;
    }
    return i > 0 ? i : lo;
  }

  // The offsets of `block`'s text where a line break stands.
  function breakOffsets(block) {
    const out = new Set();
    const walker = docOf(block).createTreeWalker(block, 5 /* SHOW_ELEMENT | SHOW_TEXT */);
    let total = 0;
    let n;
    while ((n = walker.nextNode())) {
      if (isGenerated(n)) continue;
      if (n.nodeType === 3) total += n.data.length;
      else if (n.tagName === 'BR') out.add(total);
    }
    return out;
  }

  // Where the text up to `offset` ends: the last box of the range from the block's start. A
  // range over many lines lists a box per line, so the range is first taken from a few
  // characters back, which ends in the same last box unless all of them take no room.
  const NEAR = 64;
  function boxTo(block, offset) {
    const r = rangeTo(block, offset);
    if (offset > NEAR) {
      const from = nodeAt(block, offset - NEAR, true);
      if (from && !r.collapsed) {
        const end = [r.endContainer, r.endOffset];
        r.setStart(from.node, from.offset);
        r.setEnd(end[0], end[1]);
        const rects = r.getClientRects();
        for (let i = rects.length - 1; i >= 0; i--) if (rects[i].width > 0) return rects[i];
        r.setStart(block, 0);
      }
    }
    return lastRect(r);
  }

  // The search's answer in one step: the engine's caret at the start of the line that crosses the
  // height, taken only when the offsets either side of it confirm that it is the last one whose
  // text ends above the height. -1 when it cannot tell.
  function lineStartBelow(block, box, height, length, bottomAt) {
    const doc = docOf(block);
    if (typeof doc.caretRangeFromPoint !== 'function' || !doc.defaultView) return -1;
    const cs = doc.defaultView.getComputedStyle(block);
    const left = box.left + parseFloat(cs.borderLeftWidth || 0) + parseFloat(cs.paddingLeft || 0);
    const right = box.right - parseFloat(cs.borderRightWidth || 0) - parseFloat(cs.paddingRight || 0);
    const x = cs.direction === 'rtl' ? right - 1 : left + 1;
    const r = doc.caretRangeFromPoint(x, box.top + height + 0.5);
    if (!r) return -1;
    const [node, at] = [r.startContainer, r.startOffset];
    spent(r, doc);
    if (!block.contains(node)) return -1;
    const c = offsetOf(block, node, at);
    if (!(c > 0 && c <= length)) return -1;
    if (bottomAt(c) > height) return -1;
    if (c < length && bottomAt(c + 1) <= height) return -1;
    return c;
  }

  // The offset of the block's text where it crosses `height` px below its top; 0 when it does not.
  // `boxes`, when given, keeps the last box of the text up to each offset the search read.
  function textCutOffset(block, height, boxes) {
    const text = plainText(block);
    if (!text) return 0;
    const box = block.getBoundingClientRect();
    const top = box.top;
    const bottomAt = (off) => {
      const b = boxTo(block, off);
      if (boxes && b && b.width > 0) boxes.set(off, b);
      return b === null ? 0 : b.bottom - top;
    };
    let lo = lineStartBelow(block, box, height, text.length, bottomAt);
    if (lo < 0) {
      lo = 0;
      let hi = text.length;
      while (lo < hi) {
        const mid = Math.ceil((lo + hi) / 2);
        if (bottomAt(mid) <= height) lo = mid; else hi = mid - 1;
      }
    }
    if (lo <= 0 || lo >= text.length) return 0;
    return backToWord(text, lo, block);
  }

  // Where the cut really goes: inside inline wrappers only, because a merge rejoins inline wrappers
  // alone; a point inside a nested block moves to before that block.
  function cutPoint(block, offset) {
    const at = nodeAt(block, offset, true);
    if (!at) return null;
    let child = at.node;
    while (child.parentNode !== block) child = child.parentNode;
    for (let n = at.node.parentNode; n && n !== block; n = n.parentNode) {
      if (!JOINABLE.has(n.tagName)) return { node: block, offset: Array.prototype.indexOf.call(block.childNodes, child) };
    }
    return { node: at.node, offset: at.offset };
  }

  function textCutAt(block, offset) {
    const doc = docOf(block);
    const at = cutPoint(block, offset);
    if (!at) return null;
    const r = scratchRange(doc);
    r.setStart(block, 0);
    r.setEnd(at.node, at.offset);
    if (blank(r.toString())) return null;
    r.setStart(at.node, at.offset);
    r.setEnd(block, block.childNodes.length);
    if (r.collapsed || blank(r.toString()) && !r.cloneContents().querySelector('img')) return null;
    const cont = doc.createElement(block.tagName.toLowerCase());
    for (const a of ['class', 'style', 'data-tavlen-inset', 'data-tavlen-sect']) {
      if (block.hasAttribute(a)) cont.setAttribute(a, block.getAttribute(a));
    }
    cont.appendChild(r.extractContents());
    // The head's last line is not the paragraph's: a justified paragraph stretches it as it does
    // the lines before it. A head that ends in a line break is left as an uncut one would be.
    if (block.tagName !== 'PRE' && !block.querySelector('br') && doc.defaultView.getComputedStyle(block).textAlign === 'justify') block.setAttribute(JUSTIFY_ATTR, '1');
    return markCut(block, cont);
  }

  // `pre`: the offset for this height found already (widow control's search), with the boxes it read.
  function textCut(block, height, pre) {
    const off = pre && pre.off !== undefined ? pre.off : textCutOffset(block, height);
    return off > 0 ? textCutAt(block, off) : null;
  }

  // Widow and orphan control, as Word keeps it unless a paragraph turns it off: a paragraph cut
  // at a page's foot leaves at least two lines on either side, the cut moving a line up for a
  // lone last line. Answers the room to cut the paragraph in (0 when it goes on whole) and, when
  // it searched, the offset of the cut there with the boxes it read, for the cut to take.
  // `any`: a block of another tag whose lines are its own text (a cell of text alone).
  function widowRoom(block, room, cs, any) {
    if (block.hasAttribute('data-tavlen-no-widow-control') || (!any && !VIRTUAL_TAGS.has(block.tagName))) return { room };
    const lh = lineHeight(block);
    if (!(lh > 1)) return { room };
    const box = block.getBoundingClientRect();
    const contentTop = box.top + px(cs.borderTopWidth) + px(cs.paddingTop);
    const contentBottom = box.bottom - px(cs.borderBottomWidth) - px(cs.paddingBottom);
    const lines = (from, to) => Math.round((to - from) / lh);
    for (let tries = 0; tries < 2; tries++) {
      const boxes = new Map();
      const off = textCutOffset(block, room, boxes);
      if (off <= 0) return { room, off, boxes };
      const last = boxTo(block, off);
      if (!last) return { room, off, boxes };
      if (lines(contentTop, last.bottom) < 2) return { room: 0 };
      if (lines(last.bottom, contentBottom) >= 2) return { room, off, boxes };
      // One line less on this page: the cut goes before the head's last line.
      room = last.bottom - box.top - 1;
    }
    return { room: 0 };
  }

  function containerRows(el) {
    if (el.tagName === 'TABLE') return ownRows(el);
    if (isContents(el)) return contentsEntries(el);
    return Array.from(el.children);
  }

  function numberFrom(value) {
    if (value === null || value === undefined || String(value).trim() === '') return null;
    const n = Number(String(value).trim());
    return isFinite(n) ? n : null;
  }

  // The first row or entry whose bottom passes `height` below the container's top, or -1 when
  // the container is not to be cut there.
  function containerSplit(el, height, least) {
    least = least || 1;
    const rows = containerRows(el);
    if (rows.length < 2) return -1;
    const top = el.getBoundingClientRect().top;
    let split = -1;
    for (let i = 0; i < rows.length; i++) {
      if (rows[i].getBoundingClientRect().bottom - top > height) { split = i; break; }
    }
    return split <= 0 || split < least ? -1 : split;
  }

  function containerCut(el, height, least) {
    const split = containerSplit(el, height, least);
    return split > 0 ? containerCutAt(el, split) : null;
  }

  // A cell merged down across the cut ends with the page, and the next piece begins with a cell
  // of the layout's own in its column for the rows it has left, so that the cells after it keep
  // their columns. The cell's own span is kept in SPAN_ATTR until the table is whole again.
  const SPAN_ATTR = 'data-tavlen-rowspan';
  // The rest of a merged cell cut at a line, in the next piece, and its cell in the piece before.
  const SPAN_REST = 'data-tavlen-span-rest';
  const SPAN_KEY = 'data-tavlen-span-key';
  const SPAN_RESTS = new WeakMap();
  let spanKeys = 0;
  function spanOf(cell, r, count) { return cell.rowSpan > 0 ? cell.rowSpan : count - r; }
  function carrySpans(rows, split) {
    if (split <= 0 || split >= rows.length) return;
    const taken = [], at = new Map();
    for (let r = 0; r <= split; r++) {
      let c = 0;
      for (const cell of Array.from(rows[r].cells)) {
        while (taken[r] && taken[r][c]) c++;
        at.set(cell, c);
        const down = spanOf(cell, r, rows.length), across = Math.max(1, cell.colSpan || 1);
        for (let i = r; i < Math.min(r + down, split + 1); i++) {
          taken[i] = taken[i] || [];
          for (let j = c; j < c + across; j++) taken[i][j] = true;
        }
        if (r < split && r + down > split) {
          if (!cell.hasAttribute(SPAN_ATTR)) cell.setAttribute(SPAN_ATTR, String(cell.rowSpan));
          // A merged cell cut at a line goes on with its rest; one that ended above holds none.
          const own = SPAN_RESTS.get(cell);
          SPAN_RESTS.delete(cell);
          const rest = own || stripIds(cell.cloneNode(false));
          rest.removeAttribute(SPAN_ATTR);
          rest.rowSpan = r + down - split;
          if (own) {
            const key = String(++spanKeys);
            cell.setAttribute(SPAN_KEY, key);
            rest.setAttribute(SPAN_REST, key);
          } else {
            rest.setAttribute('data-tavlen-generated', 'span');
          }
          rest.setAttribute('contenteditable', 'false');
          cell.rowSpan = split - r;
          (at.rests = at.rests || []).push([rest, c]);
        }
        c += across;
      }
    }
    const row = rows[split];
    for (const [rest, c] of at.rests || []) {
      let before = null;
      for (const x of Array.from(row.cells)) if (at.has(x) && at.get(x) > c) { before = x; break; }
      row.insertBefore(rest, before);
    }
  }

  // The cells a cut shortened take their own span again.
  function wholeSpans(table) {
    for (const cell of Array.from(table.querySelectorAll('[' + SPAN_ATTR + ']'))) {
      const n = Number(cell.getAttribute(SPAN_ATTR));
      if (Number.isInteger(n) && n >= 0) {
        if (n === 1) cell.removeAttribute('rowspan'); else cell.rowSpan = n;
      }
      cell.removeAttribute(SPAN_ATTR);
    }
  }

  function containerCutAt(el, split) {
    const rows = containerRows(el);
    const doc = docOf(el);
    const cont = stripIds(el.cloneNode(false));
    if (el.tagName === 'OL') {
      let first = numberFrom(el.style.getPropertyValue('--hang-start'));
      if (first === null) first = numberFrom(el.getAttribute('start'));
      if (first === null) first = 1;
      const start = first + split;
      cont.setAttribute('start', String(start));
      cont.style.setProperty('--hang-start', String(start));
    }
    if (el.tagName === 'TABLE') {
      for (const c of Array.from(el.children)) if (c.tagName === 'COLGROUP') { cont.appendChild(c.cloneNode(true)); break; }
      // The header repeated on the next page is the layout's copy: it is not written, the
      // caret's place in the table does not count its text, and it takes no typing (the
      // person's header is the first piece's).
      for (const c of Array.from(el.children)) {
        if (c.tagName !== 'THEAD') continue;
        const copy = c.cloneNode(true);
        if (!copy.hasAttribute('data-tavlen-generated')) copy.setAttribute('data-tavlen-generated', 'header');
        copy.setAttribute('contenteditable', 'false');
        cont.appendChild(copy);
        break;
      }
      carrySpans(rows, split);
      const body = doc.createElement('tbody');
      for (const r of rows.slice(split)) body.appendChild(r);
      cont.appendChild(body);
    } else if (isContents(el)) {
      const ol = ownOl(el);
      const copy = ol.cloneNode(false);
      for (const li of rows.slice(split)) copy.appendChild(li);
      cont.appendChild(copy);
    } else {
      for (const r of rows.slice(split)) cont.appendChild(r);
    }
    return markCut(el, cont);
  }

  // A piece of a long table cut after row `split` the other way about: its first rows go to a
  // piece of their own put before it (with its colgroup and header), and the piece itself,
  // which keeps the rest where they stand, becomes the next piece, as the copy would have been.
  // Moving the rest into a copy had the engine style and lay out all the rows left again for
  // every page, so a table of rows taller than a page took time in the square of its length.
  // Answers the first piece, or null where the rest do not all stand in one body of the table.
  function tableCutAbove(el, split) {
    const rows = ownRows(el);
    if (split <= 0 || split >= rows.length) return null;
    const body = rows[split].parentElement;
    if (body.tagName !== 'TBODY' || body.parentElement !== el || rows[rows.length - 1].parentElement !== body) return null;
    for (let n = rows[split]; n; n = n.nextElementSibling) if (n.tagName !== 'TR') return null;
    carrySpans(rows, split);
    const head = el.cloneNode(false);
    const headBody = body.cloneNode(false);
    for (const c of Array.from(el.childNodes)) head.appendChild(c === body ? headBody : c);
    while (body.firstChild !== rows[split]) headBody.appendChild(body.firstChild);
    // The piece left takes what a copy would have: no ids, a plain body, the columns and a
    // copy of the header the layout made.
    stripIds(el);
    for (const a of Array.from(body.attributes)) body.removeAttribute(a.name);
    for (const c of Array.from(head.children)) if (c.tagName === 'COLGROUP') { el.insertBefore(c.cloneNode(true), body); break; }
    for (const c of Array.from(head.children)) {
      if (c.tagName !== 'THEAD') continue;
      const copy = c.cloneNode(true);
      if (!copy.hasAttribute('data-tavlen-generated')) copy.setAttribute('data-tavlen-generated', 'header');
      copy.setAttribute('contenteditable', 'false');
      el.insertBefore(copy, body);
      break;
    }
    el.before(head);
    el.setAttribute('data-tavlen-cont', '1');
    head.setAttribute('data-tavlen-cut', '1');
    return head;
  }

  // ---- a row cut across a page ----

  // A row Word lets a page end cut (its default) stands as its head, the lines of each cell that
  // fit on the page, and a copy of it in the next piece of the table with the rest of each cell,
  // marked `data-tavlen-cont` "row". The pieces take none of the author's row height: its style
  // is kept in ROW_STYLE_ATTR until the row is whole again.
  const ROW_STYLE_ATTR = 'data-tavlen-row-style';
  function isRowCont(tr) { return !!tr && tr.getAttribute('data-tavlen-cont') === 'row'; }

  // The cells merged down into, out of or across row `i`, each cut at a line with the row; null
  // when one of them was cut already (the piece's first row goes on with it): the row moves whole.
  function mergedAcross(rows, i) {
    const out = [];
    for (let r = 0; r <= i; r++) {
      for (const c of Array.from(rows[r].cells)) {
        const span = spanOf(c, r, rows.length);
        if (r + span <= i || (r === i && span === 1)) continue;
        if (c.hasAttribute(SPAN_ATTR) || c.hasAttribute(SPAN_REST) || isGeneratedEl(c)) return null;
        out.push(c);
      }
    }
    return out;
  }

  // Whole unless it cannot stand on a page: the author kept it from being cut, or set its height.
  function rowKeptWhole(row) {
    return row.hasAttribute('data-tavlen-cantsplit') || row.getAttribute('data-tavlen-row-exact') === '1';
  }

  const TEXT_IN_CELL = new Set(['P', 'DIV', 'BLOCKQUOTE', 'PRE']);

  // Where a page whose text ends at `limit` (client px) cuts one cell: the child nodes from `at`
  // on go to the next page, a paragraph there cut at a line with widow control as Word keeps it
  // in a cell, a list between its items or a table between its rows; a cell of text alone is cut in its own text. Null
  // when the cell cannot be cut (blocks and loose text side by side).
  function cellPlan(cell, limit, win) {
    const cs = win.getComputedStyle(cell);
    const box = cell.getBoundingClientRect();
    const kids = Array.from(cell.childNodes);
    let blocks = 0, loose = false;
    for (const n of kids) {
      if (n.nodeType === 3) { if (/\S/.test(n.data)) loose = true; continue; }
      if (n.nodeType !== 1 || isGeneratedEl(n)) continue;
      const d = win.getComputedStyle(n).display;
      if (d === 'none') continue;
      if (d.startsWith('inline') || d === 'contents') loose = true; else blocks++;
    }
    if (blocks && loose) return null;
    let lim = limit - px(cs.paddingBottom) - px(cs.borderBottomWidth);
    // A cell set in the middle or at the foot of its row measures its lines from its content's top.
    if (cs.verticalAlign === 'middle' || cs.verticalAlign === 'bottom') {
      const first = blocks ? kids.find((n) => n.nodeType === 1 && !isGeneratedEl(n) && win.getComputedStyle(n).display !== 'none') : null;
      let top = NaN;
      if (first) top = first.getBoundingClientRect().top - px(win.getComputedStyle(first).marginTop);
      else if (loose) { const r = scratchRange(docOf(cell)); r.selectNodeContents(cell); const rs = r.getClientRects(); if (rs.length) top = rs[0].top; }
      if (isFinite(top)) lim += top - (box.top + px(cs.borderTopWidth) + px(cs.paddingTop));
    }
    if (!blocks) {
      if (!loose) return { cell, at: kids.length, keeps: false, moves: false };
      const r = scratchRange(docOf(cell));
      r.selectNodeContents(cell);
      const end = lastRect(r);
      if (!end || end.bottom <= lim + 0.5) return { cell, at: kids.length, keeps: true, moves: false };
      const kept = widowRoom(cell, lim - box.top, cs, true);
      const off = kept.room > 0 ? (kept.off !== undefined ? kept.off : textCutOffset(cell, kept.room)) : 0;
      if (off > 0) return { cell, inline: off, keeps: true, moves: true };
      return { cell, at: 0, node: cell.firstChild, keeps: false, moves: true };
    }
    for (let i = 0; i < kids.length; i++) {
      const k = kids[i];
      if (k.nodeType !== 1 || isGeneratedEl(k)) continue;
      const kcs = win.getComputedStyle(k);
      if (asideOfMargins(kcs)) continue;
      const r = k.getBoundingClientRect();
      if (r.bottom <= lim + 0.5) continue;
      const plan = { cell, at: i, node: k, keeps: i > 0 && kids.slice(0, i).some((n) => n.nodeType === 1 && !isGeneratedEl(n)), moves: true };
      const room = lim - r.top;
      if (room > 1 && TEXT_IN_CELL.has(k.tagName) && breakable(k)) {
        const kept = widowRoom(k, room, kcs);
        if (kept.room > 0) {
          const off = kept.off !== undefined ? kept.off : textCutOffset(k, kept.room);
          if (off > 0) { plan.text = { block: k, kept: { room: kept.room, off, boxes: kept.boxes } }; plan.keeps = true; }
        }
      } else if (room > 1 && (k.tagName === 'UL' || k.tagName === 'OL' || k.tagName === 'TABLE')) {
        // A list between its items, a table in the cell between its rows.
        const split = containerSplit(k, room, 1);
        if (split > 0) { plan.list = { block: k, split }; plan.keeps = true; }
      }
      return plan;
    }
    return { cell, at: kids.length, keeps: true, moves: false };
  }

  // The plans of every cell of `row` for a page ending at `limit`, or null when the row is not
  // to be cut there: a cell that cannot be cut, nothing of it that fits, or nothing that does
  // not. Each cell is cut on its own, as Word cuts it: a cell whose paragraph widow control
  // sends on whole stands empty on this page beside cells that keep their lines.
  function rowPlans(row, limit, merged) {
    const win = docOf(row).defaultView;
    const plans = [];
    for (const cell of Array.from(row.cells).filter((c) => !merged.includes(c)).concat(merged)) {
      const p = cellPlan(cell, limit, win);
      if (!p) return null;
      plans.push(p);
    }
    // A cell merged down from above keeps lines of the row only when it runs on past the cut:
    // one whose text ends above it lets the row go on whole.
    const keeps = (p) => p.keeps && (p.cell.parentElement === row || p.moves);
    return plans.some(keeps) && plans.some((p) => p.moves) ? plans : null;
  }

  // Cuts `row` as `plans` say; answers the row's continuation, put right after it.
  function rowCutAt(row, plans, merged) {
    const doc = docOf(row);
    const cont = stripIds(row.cloneNode(false));
    cont.setAttribute('data-tavlen-cont', 'row');
    if (row.style.height) {
      row.setAttribute(ROW_STYLE_ATTR, 's' + row.getAttribute('style'));
      for (const r of [row, cont]) {
        r.style.removeProperty('height');
        if (!(r.getAttribute('style') || '').trim()) r.removeAttribute('style');
      }
    }
    for (const p of plans) {
      const cell = p.cell;
      const rest = stripIds(cell.cloneNode(false));
      let from = null;
      if (p.inline) {
        const at = cutPoint(cell, p.inline);
        if (at) {
          const r = scratchRange(doc);
          r.setStart(at.node, at.offset);
          r.setEnd(cell, cell.childNodes.length);
          rest.appendChild(r.extractContents());
          rest.setAttribute('data-tavlen-cont', 'text');
        }
      } else if (p.moves) {
        from = p.node;
        if (p.text) from = textCut(p.text.block, p.text.kept.room, p.text.kept) || p.text.block;
        else if (p.list) {
          if (p.list.block.tagName === 'TABLE') fixColumns(p.list.block);
          from = containerCutAt(p.list.block, p.list.split) || p.list.block;
        }
        while (from) { const next = from.nextSibling; rest.appendChild(from); from = next; }
      }
      // Nothing of the cell on this page: the caret has nowhere to go in the piece.
      if (!rest.firstChild) rest.setAttribute('contenteditable', 'false');
      if (!merged.includes(cell)) { cont.appendChild(rest); continue; }
      // Merged down: its span takes in the row's rest too, where the cut leaves its own rest.
      if (!cell.hasAttribute(SPAN_ATTR)) cell.setAttribute(SPAN_ATTR, String(cell.rowSpan));
      if (cell.rowSpan > 0) cell.rowSpan += 1;
      if (rest.firstChild) SPAN_RESTS.set(cell, rest);
    }
    row.setAttribute('data-tavlen-cut', '1');
    row.after(cont);
    return cont;
  }

  // The rest of a cell cut across a page put back into the cell.
  function joinCell(to, from) {
    const first = from.firstChild;
    if (!first) return;
    const text = from.getAttribute('data-tavlen-cont') === 'text';
    while (from.firstChild) to.appendChild(from.firstChild);
    if (text) { joinInline(to); to.normalize(); return; }
    if (first.nodeType !== 1 || first.getAttribute('data-tavlen-cont') !== '1') return;
    const head = first.previousElementSibling;
    if (!head) { first.removeAttribute('data-tavlen-cont'); return; }
    mergeContinuation(head, first);
    first.remove();
    joinInline(head);
    head.normalize();
    head.removeAttribute('data-tavlen-cut');
    head.removeAttribute(JUSTIFY_ATTR);
  }

  function restoreRowStyle(row) {
    const was = row.getAttribute(ROW_STYLE_ATTR);
    if (was === null) return;
    if (was) row.setAttribute('style', was.slice(1)); else row.removeAttribute('style');
    row.removeAttribute(ROW_STYLE_ATTR);
  }

  // A row's continuation taken back into its head; the caller removes nothing.
  function mergeRow(head, cont) {
    // A merged cell's rest came back apart from the row's.
    const a = Array.from(head.cells).filter((c) => !c.hasAttribute(SPAN_ATTR)), b = Array.from(cont.cells);
    for (let i = 0; i < b.length && i < a.length; i++) joinCell(a[i], b[i]);
    restoreRowStyle(head);
    head.removeAttribute('data-tavlen-cut');
    cont.remove();
  }

  // A table whose columns the engine sizes from their contents would size them afresh on each
  // page from the rows there, and its first piece would change its rows' heights once the rest
  // went: as it is cut, its columns are set as the whole table has them, for every piece (each
  // piece is a copy of it), so its rows keep the heights the cut was measured with. The style it
  // had is kept in FIXED_ATTR and put back when the table is whole again.
  const FIXED_ATTR = 'data-tavlen-fixed';
  function fixColumns(table) {
    const win = docOf(table).defaultView;
    const T = root.TavlenTables;
    if (!T || table.hasAttribute(FIXED_ATTR) || !win || win.getComputedStyle(table).tableLayout !== 'auto') return;
    if (Array.from(table.children).some((c) => c.tagName === 'COLGROUP')) return;
    const widths = T.measureColumns(table);
    if (!widths.length) return;
    const doc = docOf(table);
    const group = doc.createElement('colgroup');
    group.setAttribute('data-tavlen-generated', 'columns');
    for (const w of widths) {
      const col = doc.createElement('col');
      col.style.setProperty('width', w + 'pt');
      group.appendChild(col);
    }
    const width = table.getBoundingClientRect().width;
    table.setAttribute(FIXED_ATTR, table.hasAttribute('style') ? 's' + table.getAttribute('style') : '');
    table.insertBefore(group, table.firstChild);
    table.style.setProperty('table-layout', 'fixed');
    table.style.setProperty('width', width + 'px');
  }

  // The first piece of the cut table with set columns that the block `el` is a piece of, or null.
  function fixedHead(flow, el) {
    if (!el || el.nodeType !== 1 || !el.hasAttribute(FIXED_ATTR) || !isTop(flow, el)) return null;
    const h = chainHead(flow, el);
    return h && h.hasAttribute(FIXED_ATTR) ? h : null;
  }

  function unfixColumns(table) {
    if (!table.hasAttribute(FIXED_ATTR)) return;
    for (const c of Array.from(table.children)) if (c.tagName === 'COLGROUP' && c.getAttribute('data-tavlen-generated') === 'columns') c.remove();
    const was = table.getAttribute(FIXED_ATTR);
    if (was) table.setAttribute('style', was.slice(1)); else table.removeAttribute('style');
    table.removeAttribute(FIXED_ATTR);
  }

  function isTextual(el) {
    if (el.hasAttribute('data-keep-together') || UNCUTTABLE_TEXT.has(el.tagName)) return false;
    return !blank(el.textContent);
  }

  function boxesOf(el) {
    const out = [];
    for (const r of Array.from(el.getClientRects())) if (r.width > 0 || r.height > 0) out.push(r);
    const range = scratchRange(docOf(el));
    range.selectNodeContents(el);
    for (const r of Array.from(range.getClientRects())) if (r.width > 0 || r.height > 0) out.push(r);
    return out;
  }

  // The last offset of a column child's text whose last line still starts left of `edge`.
  function columnTextOffset(child, edge) {
    const text = plainText(child);
    if (!text) return 0;
    const startsPast = (off) => { const r = lastRect(rangeTo(child, off)); return !!r && r.left >= edge; };
    let lo = 0, hi = text.length;
    while (lo < hi) {
      const mid = Math.ceil((lo + hi) / 2);
      if (!startsPast(mid)) lo = mid; else hi = mid - 1;
    }
    if (lo <= 0 || lo >= text.length) return 0;
    return backToWord(text, lo, child);
  }

  // Columns Word does not even out: those of a section that runs to a new page or to the end of
  // the document. Only a continuous break after them has Word balance their heights.
  function fillsDown(el) {
    if (el.hasAttribute('data-sidebar')) return false;
    const n = nextContent(el);
    return !n || (n.hasAttribute('data-page-break') && n.hasAttribute('data-section'));
  }

  function fillColumns(el, height) {
    el.style.setProperty('height', height + 'px');
    el.style.setProperty('column-fill', 'auto');
    el.setAttribute('data-tavlen-colfill', '1');
  }

  function keptOn(el) { return HEADINGS.has(el.tagName) || el.hasAttribute('data-keep-with-next'); }

  // The first block inside the columns after their first that a page break stands before (Word
  // ends the page there, its columns filled down), or -1.
  function pageBreakIn(el) {
    const children = Array.from(el.children).filter((c) => !isGeneratedEl(c));
    for (let i = 1; i < children.length; i++) if (children[i].hasAttribute('data-page-break')) return i;
    return -1;
  }

  // Whether a block of the columns stands past their last column: a column break sent it on.
  function pastLastColumn(el) {
    const edge = el.getBoundingClientRect().right - 1;
    for (let i = el.children.length - 1; i >= 0; i--) {
      const child = el.children[i];
      if (isGeneratedEl(child)) continue;
      for (const b of boxesOf(child)) if (b.left >= edge) return true;
      return false;
    }
    return false;
  }

  function columnCut(el, height) {
    const children = Array.from(el.children).filter((c) => !isGeneratedEl(c));
    if (!children.length) return null;
    fillColumns(el, height);
    const edge = el.getBoundingClientRect().right - 1;
    let split = -1;
    let inner = null;
    // A page break inside the columns ends the page there if the columns have not ended it before.
    const broken = pageBreakIn(el);
    const upTo = broken > 0 ? broken : children.length;
    for (let i = 0; i < upTo; i++) {
      const child = children[i];
      const boxes = boxesOf(child);
      if (!boxes.length) continue;
      let least = Infinity, most = -Infinity;
      for (const b of boxes) { least = Math.min(least, b.left); most = Math.max(most, b.left); }
      if (least >= edge) { split = i; break; }
      if (most >= edge) {
        if (isTextual(child)) {
          const off = columnTextOffset(child, edge);
          inner = off > 0 ? textCutAt(child, off) : null;
          split = inner ? i + 1 : i;
        } else split = i;
        break;
      }
    }
    if (broken > 0 && split < 0) split = broken;
    // A heading, or a block kept with the next, does not end the page's last column.
    if (!inner) while (split > 1 && keptOn(children[split - 1])) split--;
    if (split <= 0 && !inner) { takeOffColfill(el); return null; }
    const cont = stripIds(el.cloneNode(false));
    cont.removeAttribute('data-tavlen-colfill');
    cont.removeAttribute('data-tavlen-cut');
    cont.style.removeProperty('height');
    cont.style.removeProperty('column-fill');
    if (!cont.getAttribute('style') || !cont.getAttribute('style').trim()) cont.removeAttribute('style');
    const rest = Array.from(el.children).filter((c) => !isGeneratedEl(c));
    const from = inner ? rest.indexOf(inner) : rest.indexOf(children[split]);
    for (const c of rest.slice(from)) cont.appendChild(c);
    return markCut(el, cont);
  }

  function sidebarCut(el, height) {
    const strip = Array.from(el.children).find((c) => c.classList.contains('s-side'));
    const text = Array.from(el.children).filter((c) => c !== strip && !isGeneratedEl(c));
    const side = strip ? Array.from(strip.children) : [];
    const top = el.getBoundingClientRect().top;
    const firstPast = (list) => {
      for (let i = 0; i < list.length; i++) if (list[i].getBoundingClientRect().bottom - top > height) return i;
      return list.length;
    };
    let t = firstPast(text);
    const s = firstPast(side);
    if (t < text.length) {
      const b = text[t];
      const above = height - (b.getBoundingClientRect().top - top);
      if (breakable(b) && !UNCUTTABLE_TEXT.has(b.tagName) && above > MIN_CHUNK) {
        const piece = textCut(b, above);
        if (piece) { text.splice(t + 1, 0, piece); t += 1; }
      }
    }
    if (t === 0 && s === 0) return null;
    if (t >= text.length && s >= side.length) return null;
    const doc = docOf(el);
    const cont = stripIds(el.cloneNode(false));
    if (s < side.length) {
      const copy = stripIds(strip.cloneNode(false));
      for (const c of side.slice(s)) copy.appendChild(c);
      cont.appendChild(copy);
    }
    for (const c of text.slice(t)) cont.appendChild(c);
    if (!cont.firstChild) return null;
    void doc;
    return markCut(el, cont);
  }

  // ---- the live pass ----------------------------------------------------------------------------

  // The height the engine gives a spacer asked to be `v` px tall: it reads the length in single
  // precision and keeps whole 64ths of a pixel. Reading it in double precision instead came out
  // a 64th short for a height just under a whole 64th, and a block that ended that close to a
  // page's foot then went on the next page in one pass and stayed in another.
  function gapHeight(v) { return Math.floor(Math.fround(Math.max(0, v)) * 64) / 64; }
  function collapse(x, y) { return Math.max(x, y, 0) + Math.min(x, y, 0); }

  function makeGap(doc, height, pageStart) {
    const gap = doc.createElement('div');
    gap.className = 'page-gap';
    gap.setAttribute('data-tavlen-generated', 'gap');
    gap.setAttribute('contenteditable', 'false');
    if (pageStart) gap.setAttribute('data-page-start', '1');
    gap.style.height = gapHeight(height) + 'px';
    return gap;
  }

  function marginsOf(el) {
    const win = docOf(el).defaultView;
    return { top: edgeMargin(el, true, win), bottom: edgeMargin(el, false, win) };
  }

  // The bottom margin of the nearest earlier sibling that takes part in the flow's margins
  // (`gone` holds those about to be hidden).
  function marginAbove(el, gone) {
    const win = docOf(el).defaultView;
    for (let p = prevTop(el); p; p = prevTop(p)) {
      if (gone && gone.has(p)) continue;
      const cs = win.getComputedStyle(p);
      if (asideOfMargins(cs)) continue;
      return edgeMargin(p, false, win, cs);
    }
    return 0;
  }

  // Sets each block's inset for its section. Given the blocks an edit `changed`, only those and
  // the ones whose section changed are set again: the others keep theirs, and the style sheet
  // only grows, so the engine styles no more than the blocks set.
  function placeSections(flow, insets, changed) {
    const doc = docOf(flow);
    let style = doc.getElementById('tavlen-section-insets');
    if (!insets) { if (style) style.textContent = ''; return; }
    if (!style) {
      style = doc.createElement('style');
      style.id = 'tavlen-section-insets';
      style.setAttribute('data-tavlen-generated', 'insets');
      doc.head.appendChild(style);
      changed = null;
    }
    // A whole pass sets every block again, from no rules at all.
    if (!changed) style.textContent = '';
    let current = '';
    const redo = [];
    for (const child of tops(flow)) {
      const sect = Object.prototype.hasOwnProperty.call(insets, current) ? current : '';
      const gen = isGeneratedEl(child);
      if (child.getAttribute('data-tavlen-sect') !== sect) { child.setAttribute('data-tavlen-sect', sect); if (!gen) redo.push(child); }
      else if (!gen && (!changed || changed.has(child))) redo.push(child);
      if (child.hasAttribute('data-section') && child.hasAttribute('data-page-break')) current = child.getAttribute('data-section');
    }
    if (!redo.length) return redo;
    // Every block's margins read, with no inset on it, before any inset is set: read after each
    // one set, the engine styled the document again for every block, a sixth of a long
    // document's layout.
    for (const child of redo) child.removeAttribute('data-tavlen-inset');
    const fits = redo.map((child) => insetOf(child, insets[child.getAttribute('data-tavlen-sect')] || insets['']));
    const had = style.textContent;
    const keys = new Set();
    let css = '';
    redo.forEach((child, i) => {
      const fit = fits[i];
      if (!fit) return;
      child.setAttribute('data-tavlen-inset', fit.key);
      if (keys.has(fit.key) || had.indexOf('"' + fit.key + '"') >= 0) return;
      keys.add(fit.key);
      css += fit.rule;
    });
    if (css) style.textContent = had + css;
    return redo;
  }

  function setIn(el, inset, keys) {
    const fit = insetOf(el, inset);
    if (!fit) return '';
    el.setAttribute('data-tavlen-inset', fit.key);
    if (keys.has(fit.key)) return '';
    keys.add(fit.key);
    return fit.rule;
  }

  // The inset of a block in a section whose text stands `inset` from the flow's edges, from the
  // block's own margins (read with no inset on it).
  function insetOf(el, inset) {
    if (!inset) return null;
    const cs = docOf(el).defaultView.getComputedStyle(el);
    const L = parseFloat(cs.marginLeft) || 0, R = parseFloat(cs.marginRight) || 0;
    let P = 0;
    if (cs.boxSizing !== 'border-box') {
      P = (parseFloat(cs.paddingLeft) || 0) + (parseFloat(cs.paddingRight) || 0) + (parseFloat(cs.borderLeftWidth) || 0) + (parseFloat(cs.borderRightWidth) || 0);
    }
    const r2 = (v) => Math.round(v * 100) / 100;
    const left = r2(L + inset.left), right = r2(R + inset.right), width = r2(Math.max(0, inset.width - L - R - P));
    const key = left + '_' + right + '_' + width;
    return { key, rule: '[data-tavlen-inset="' + key + '"] { margin-left: ' + left + 'px !important; margin-right: ' + right + 'px !important; max-width: ' + width + 'px !important; }\n' };
  }

  function markGeneratedSections(flow) {
    let before = '';
    const kids = tops(flow);
    for (let i = 0; i < kids.length; i++) {
      const el = kids[i];
      if (!isGeneratedEl(el)) { before = el.getAttribute('data-tavlen-sect') || ''; continue; }
      if (isRetired(el)) continue;
      let sect = before;
      if (el.hasAttribute('data-page-start')) {
        let j = i + 1;
        while (j < kids.length && isGeneratedEl(kids[j])) j++;
        if (j < kids.length) sect = kids[j].getAttribute('data-tavlen-sect') || '';
      }
      // After a pass over an edit most are marked already: each change is one for every watcher.
      if (el.getAttribute('data-tavlen-sect') !== sect) el.setAttribute('data-tavlen-sect', sect);
    }
  }

  function flowSteps(flow) {
    // Every step places a block, moves one once, cuts one or pauses before one (a few times at
    // most), and a cut piece is at least a chunk tall, so the flow's size bounds the walk: a long
    // document is always laid out to its end.
    const height = Math.max(0, flow.scrollHeight || flow.getBoundingClientRect().height || 0);
    return 8 * (tops(flow).length + 1) + 4 * Math.ceil(height / MIN_CHUNK) + 64;
  }

  const BLOCKISH = 'p,div,ul,ol,li,dl,table,blockquote,pre,h1,h2,h3,h4,h5,h6,figure,figcaption,section,nav,article,aside,header,footer,hr,details,summary,math,svg,iframe,video,audio,canvas,object';
  const VIRTUAL_TAGS = new Set(['P', 'DIV', 'BLOCKQUOTE', 'PRE']);

  function px(v) { const n = parseFloat(v); return isFinite(n) ? n : 0; }

  // One layout pass. `mode` is "virtual" (spacers held and plain paragraphs cut on paper until the
  // end), "fast" (spacers held, cuts made at once) or "exact" (everything inserted as it is made).
  // Reading a position after a change lays the whole flow out again, so the fewer changes before
  // the end of the walk, the faster the pass.
  function onePass(flow, geom, o, mode, resume) {
    const steps = walk(flow, geom, o, mode, resume, null);
    for (;;) { const x = steps.next(); if (x.done) return x.value; }
  }

  // The pass in steps. With `ctl` it pauses between blocks once `ctl.due(page)` says so, with
  // every spacer and cut so far in the flow, and goes on where it stopped when asked again.
  function walk(flow, geom, o, mode, resume, ctl) {
    return new Pass(flow, geom, o, mode, resume, ctl).walk();
  }

  // What one step of the pass answers.
  const NEXT = 'next';              // the block stands on its page, or is passed over: the walk goes on at `el`
  const PAGE_FULL = 'page full';    // the page ended before `el` or inside the block: the walk goes on at `el`, on the next page
  const AGAIN = 'lay out again';    // a block does not stand where the pass read it: the pass is run again another way
  const DONE = 'done';              // the pages from here on come out as before, or the flow has ended
  const WAIT = 'wait';              // `el` is left to the next slice

  // The pass: its state in one place, one step per block, and per kind of block a method that
  // places it, cuts it or ends the page before it.
  function Pass(flow, geom, o, mode, resume, ctl) {
    const doc = docOf(flow);
    this.flow = flow;                 // the flow laid out
    this.doc = doc;
    this.win = doc.defaultView;
    this.geom = geom;                 // the document's geometry
    this.o = o;                       // the options of `repaginate`
    this.mode = mode;                 // "virtual", "fast" or "exact"
    this.resume = resume;             // where a pass over an edit begins (see `resumePoint`), or null
    this.ctl = ctl;                   // when to pause, for a pass in slices; or null
    this.exactWay = mode === 'exact';
    this.gap = typeof o.gap === 'number' ? o.gap : 24;
    this.reserve = o.reserve || {};
    this.docSet = deriveSet(geom, this.reserve['']);
    // Each section's geometry with its reserve, by id.
    this.sectionSets = {};
    for (const id of Object.keys(o.sections || {})) if (id !== '') this.sectionSets[id] = deriveSet(o.sections[id], this.reserve[id]);
    // A whole pass set them before the live parts were laid out (see `wholePass`).
    if (resume) placeSections(flow, o.insets || null, resume.blocks);

    this.flowTop = flow.getBoundingClientRect().top;
    // A spacer's own margins.
    this.probeTop = 0; this.probeBottom = 0;
    if (!this.exactWay) {
      const probe = makeGap(doc, 1, true);
      // Not shown: its margins come from the rules alone, and putting a shown box in the flow
      // and taking it out again had the engine lay the flow out twice, some 3 ms before an
      // edit was painted.
      probe.style.setProperty('display', 'none', 'important');
      flow.appendChild(probe);
      const m = marginsOf(probe);
      this.probeTop = m.top; this.probeBottom = m.bottom;
      probe.remove();
    }

    this.held = [];                   // spacers made and not yet put in, each with the block it goes before
    this.pending = new Set();         // paragraphs cut on paper, not yet cut
    this.recorded = new Map();        // where blocks were read to stand while spacers were held
    // Old spacers the walk has passed, hidden at the next flush: what hiding one moves the blocks
    // after it by is known, so the engine need not lay the flow out for each of them.
    this.retiring = new Map();
    this.shift = 0;                   // what the held spacers and paper cuts move the next block by
    this.sectGeom = this.docSet;      // the section's geometry set
    this.pageGeom = this.docSet.first || this.docSet;   // the page's own
    this.section = '';                // the section's id
    this.pageStart = this.pageGeom.top;
    this.H = this.pageGeom.contentHeight;
    this.pages = 1;
    this.pageGeoms = [this.pageGeom];
    this.pageSections = [''];
    // Each page's section set, as a pass that begins on the page takes it up.
    this.pageSects = [this.docSet];
    // What begins each page, for a later pass to begin or stop there: kind "s" a page in
    // `startsWith`, "b" a blank one before its section's first block, "i" one that a block taller
    // than a page runs on to, "a" the one after such a block.
    this.firsts = [null];
    this.kinds = [''];
    this.pageNotes = [];              // the notes of the page so far
    this.short = 0;                   // what the engine took off the page's lines so far (see lineShortfall)
    // The notes so far on the page, as text, and what else decides the rest of the page: a pass
    // meets a block in the state an earlier one met it only with the same of these.
    this.noteSig = '';
    this.whereSig = null;
    this.pageNotesH = null;           // the height of the page's notes as last measured
    this.pendingCont = null;          // the geometry a continuous section gives the next page
    this.lastMoved = null;            // the block last moved on to a page whole
    this.lastBottom = this.pageStart; // where the page's content ends so far, its margin in
    this.placed = false;              // the page holds a block
    this.notesFor = typeof o.notesFor === 'function' ? o.notesFor : null;
    // Where each page begins, and the walk's state on reaching each block: a later pass that
    // reaches an unchanged block in the same state would decide the rest as this one did.
    this.pageTops = [this.pageStart];
    this.states = resume ? resume.states : new WeakMap();
    // The blocks this pass measured: their heights stand as read, unless cut afterwards.
    this.measured = new Set();
    this.clean = true;
    if (resume) {
      this.pages = resume.page + 1;
      this.pageGeom = resume.pageGeom;
      this.H = this.pageGeom.contentHeight;
      this.pageStart = resume.pageTop;
      this.lastBottom = this.pageStart;
      this.section = resume.pageSections[resume.page];
      this.sectGeom = resume.pageSects[resume.page];
      for (let p = 1; p <= resume.page; p++) {
        this.pageGeoms.push(resume.pageGeoms[p]); this.pageSections.push(resume.pageSections[p]); this.pageSects.push(resume.pageSects[p]); this.pageTops.push(resume.pageTops[p]);
        this.firsts.push(resume.firsts[p]); this.kinds.push(resume.kinds[p]);
      }
    }
    // The margins around a table's piece just cut off, as the table had them (see `table`).
    this.pieceMargins = new Map();
    this.failed = null;               // why the pass is to be laid out again

    this.limitSteps = flowSteps(flow);
    this.steps = 0;
    this.el = resume ? resume.start : firstTop(flow);   // the block the walk stands at
    if (resume) this.lastMoved = this.el;
    this.piece = null;                // the rest of a paragraph cut on paper, which the walk stands at
    // Resumed: the old layout after the walk is taken apart only as the walk reaches it, so
    // that it can stop where the pages come out as before and leave the rest standing.
    this.afterOld = false;
    this.passed = !resume;
    this.synced = -1;
    // Where the pass met the old pages a whole number of pages from where they stood.
    this.syncShift = null;
    // The old pages may be met again pages earlier or later only where nothing after them
    // depends on a page's number: a section that asks for an odd or even page would begin on
    // the other side after an odd shift.
    this.sided = null;
    this.readied = new Set();         // blocks made whole before the walk reached them
    this.lazy = !!resume;
    // Blocks measured since the last pause: a later slice pauses before a wrapper at rest (waking
    // one has the engine lay out all of its blocks), before merging an old cut back (the engine
    // then lays the block out again, and cutting it anew follows) and before a table (the engine
    // lays out its rows again when it is cut), unless that is the first thing it does, so that a
    // slice holds no more than one of them.
    this.sincePause = 0;
    // A later slice that has spent a while already pauses before cutting a block, or before a
    // heading whose follower has to be woken or merged: the block is measured again after the
    // pause, and begins the next slice.
    this.pauseNext = false;
    // Where the walk last paused of its own accord: each of a block's steps (1 waking its
    // wrapper, 2 merging its old cut, 3 cutting it or looking past it, 4 after readying the
    // block past it) waits at most once.
    this.waited = { el: null, stage: 0 };
  }

  // ---- the walk and its steps ----

  Pass.prototype.walk = function* () {
    while (this.el && this.steps++ < this.limitSteps) {
      if (this.ctl && !this.piece && this.due()) {
        const stop = yield* this.pauseHere();
        if (stop) return stop;
      }
      const verdict = this.step();
      if (verdict === DONE) break;
      if (verdict === AGAIN) return { failed: this.failed };
    }
    return this.finish();
  };

  // Whether a pass in slices pauses before `el`.
  Pass.prototype.due = function () {
    const el = this.el;
    const costly = this.later() && this.sincePause > 0 && (this.unready(el) || el.tagName === 'TABLE' || this.readiesNext(el));
    return this.ctl.due(this.pages - 1) || costly || this.pauseNext;
  };

  // Pauses before `el`, every spacer and cut so far put in; answers what ends the pass when the
  // walk cannot go on, else null.
  Pass.prototype.pauseHere = function* () {
    const ctl = this.ctl;
    this.pauseNext = false;
    this.flushHeld();
    // The block about to be laid out may have been measured before a page end moved it on.
    this.recorded.delete(this.el);
    // The wrapper the next slice begins in wakes now, and that of the block a heading or a
    // page break there looks ahead to: the engine lays them out in its frame, with what the
    // flush moved, and not in the next slice's first step.
    wake(this.el.parentNode);
    const ahead = this.aheadOf(this.el);
    if (ahead) wake(ahead.parentNode);
    this.mergeAhead();
    // What the flush moved is checked in the next slice: laying it out costs the engine a
    // few milliseconds, which on top of this slice's own work held the window too long.
    if (!(yield* this.pause())) return { abandon: true };
    // Reading the flow there laid out what the pause left (the flush, the wrappers woken):
    // when that was most of the slice, the check waits for the next.
    if (now() - ctl.start >= Paginate.slicePause && !(yield* this.pause())) return { abandon: true };
    const off = this.checkRecorded();
    if (off) return { failed: off };
    // That check may have been most of this slice: the block waits for the next.
    if (now() - ctl.start >= Paginate.slicePause && !(yield* this.pause())) return { abandon: true };
    this.sincePause = 0;
    return null;
  };

  // Pauses before `el`; answers whether it is still in the flow when the walk goes on.
  Pass.prototype.pause = function* () {
    yield { el: this.el, page: this.pages - 1 };
    // The view may have scrolled meanwhile; the flow's own positions stand.
    this.flowTop = this.flow.getBoundingClientRect().top;
    return this.el.isConnected;
  };

  // One block: passed over, placed, cut or moved on, by its kind.
  Pass.prototype.step = function () {
    const el = this.el;
    const piece = this.piece;
    if (wake(el.parentNode) && !piece) {
      // What waking cost is the engine's layout of the whole wrapper, done here.
      el.getClientRects();
      if (this.waitAt(1)) return WAIT;
    }
    if (this.lazy && !piece) {
      const resume = this.resume;
      if (resume.oldGen.has(el)) { const n = nextTop(el); if (!this.holdRetire(el, n)) retire(el); this.el = n; this.afterOld = true; return NEXT; }
      if (el === resume.syncFrom) this.passed = true;
      // Taking the old pages apart one by one makes the engine lay out the rest each time: a
      // pass that has not met the old pages again soon after the edit takes them all apart at once.
      // A pass in slices keeps to one page at a time: in wrappers that costs the wrapper only.
      if (!this.ctl && this.passed && this.pages - 1 > resume.to + 2) { this.lazy = false; this.retireHeld(); takeApartFrom(el, resume.oldGen); }
    }
    if (!piece) {
      if (isGeneratedEl(el) || outOfFlow(el) || !el.getClientRects().length) { this.el = nextTop(el); return NEXT; }
    }
    const cs = this.win.getComputedStyle(el);
    if (!piece && (cs.position === 'absolute' || cs.position === 'fixed')) { this.el = nextTop(el); return NEXT; }

    if (this.lazy && !piece && !this.readied.has(el)) {
      const was = this.passed && !this.afterOld ? this.states.get(el) : null;
      const same = was && sameState(was, this.pages, this.pageStart, this.lastBottom, this.placed, this.lastMoved === el, this.rectOf(el).top, this.where(), (d) => this.shiftable(d));
      if (same) {
        this.synced = this.pages - 1;
        if (same.pages) { this.syncShift = same; shiftStates(this.states, el, same); }
        return DONE;
      }
      if (el.hasAttribute('data-tavlen-cut')) {
        if (this.waitAt(2)) return WAIT;
        mergeOld(el, this.resume.oldGen);
      }
    }
    // Columns filled down the page by an earlier pass are measured afresh, as their text sets them.
    if (!piece && isColumns(el) && el.hasAttribute('data-tavlen-colfill') && !el.hasAttribute('data-tavlen-cut')) takeOffColfill(el);
    const b = this.measure(el, cs);
    if (!piece) {
      const verdict = this.floating(b) || this.sectionMark(b) || this.pageBreak(b);
      if (verdict) return verdict;
    }
    if (b.r.bottom + b.short <= b.limit + 0.5 && !this.columnsOver(b)) return this.fits(b);
    if (piece) return this.pieceOver(b);
    return this.cut(b) || this.moveWhole(b) || this.oversized(b);
  };

  // The block as the walk meets it: where it stands (`r`, read as if the held spacers were in),
  // its computed style, the margin under it, its own notes, the page's limit with the notes,
  // whether it begins its page, and the state an earlier pass met it in.
  Pass.prototype.measure = function (el, cs) {
    const piece = this.piece;
    const wasAfterOld = this.afterOld;
    this.afterOld = false;
    const r = piece ? { top: piece.top, bottom: piece.vc.realBottom + this.shift } : this.rectOf(el);
    if (piece) r.height = r.bottom - r.top;
    const oldState = piece ? null : this.states.get(el);
    if (!piece) { this.states.set(el, [this.pages, this.pageStart, this.lastBottom, this.placed, this.lastMoved === el, r.top, r.bottom - r.top, this.where()]); this.measured.add(el); this.sincePause++; }
    // The margin under the block as the next one meets it: a list's last item's counts too.
    const marginBottom = edgeMargin(el, false, this.win, cs);
    if (this.holding()) this.recorded.set(piece ? piece.vc : el, { top: r.top, bottom: r.bottom });
    const own = !piece && this.notesFor ? (this.notesFor(el) || []) : [];
    // The page's notes only change when a block brings its own: until then their height stands.
    let notesH = 0;
    if (own.length) notesH = this.notesHeight(this.pageNotes.concat(own));
    else if (this.pageNotes.length) {
      const known = this.pageNotesH;
      if (!known || known.list !== this.pageNotes || known.count !== this.pageNotes.length || known.section !== this.section) {
        this.pageNotesH = { list: this.pageNotes, count: this.pageNotes.length, section: this.section, h: this.notesHeight(this.pageNotes) };
      }
      notesH = this.pageNotesH.h;
    }
    const limit = this.pageStart + this.H - notesH - this.short;
    // A block that ends within a hair of the foot is read again where it finally stands. Read
    // while spacers above it are held, far down a long document, it can stand a 64th of a pixel
    // off, and passes that held different spacers (one over the whole document, one over an
    // edit) would end the page in two ways.
    if (!piece && this.holding() && Math.abs(r.bottom - (limit + 0.5)) < NEAR_FOOT) {
      this.flushHeld();
      this.recorded.delete(el);
      const fr = this.rectOf(el);
      r.top = fr.top; r.bottom = fr.bottom; r.height = fr.height;
      this.states.set(el, [this.pages, this.pageStart, this.lastBottom, this.placed, this.lastMoved === el, r.top, r.bottom - r.top, this.where()]);
    }
    const atTop = !this.placed || r.top <= this.pageStart + 0.5;
    const short = piece ? 0 : lineShortfall(el, cs, r.bottom - r.top);
    return { el, cs, r, marginBottom, own, limit, atTop, oldState, wasAfterOld, short };
  };

  // Leaves the block `b` to the next slice, to be measured there as if not reached yet.
  Pass.prototype.waitHere = function (b, stage) {
    if (!this.waitAt(stage || 3)) return false;
    if (b.oldState) this.states.set(b.el, b.oldState); else this.states.delete(b.el);
    this.afterOld = b.wasAfterOld;
    return true;
  };

  // ---- kinds of block ----

  // A floating picture whose box would pass the foot moves on with its paragraph.
  Pass.prototype.floating = function (b) {
    const el = b.el;
    const fp = floatingPicture(el);
    if (!fp || b.atTop || el === this.lastMoved) return null;
    const fr = fp.getBoundingClientRect();
    const fBottom = fr.bottom - this.flowTop + this.shift + px(this.win.getComputedStyle(fp).marginBottom);
    return fBottom > b.limit + 0.5 ? this.moveOn(el) : null;
  };

  // A continuous section mark takes no room: the next page takes the section's top and bottom
  // where its paper is the same.
  Pass.prototype.sectionMark = function (b) {
    const el = b.el;
    if (!el.classList.contains('s-sectionmark') || !el.hasAttribute('data-tavlen-continuous')) return null;
    const id = el.getAttribute('data-section') || '';
    const ref = this.sectGeom;
    const target = deriveSet(this.hasOwn(id) ? this.o.sections[id] : this.geom, this.reserve[this.section]);
    if (Math.abs(target.width - ref.width) <= 1 && Math.abs(target.height - ref.height) <= 1 &&
        ['marginTop', 'marginBottom', 'top', 'bottom'].some((k) => Math.abs(target[k] - ref[k]) > 0.5)) {
      const mm = ref.marginsMm.slice();
      mm[0] = target.marginsMm[0]; mm[2] = target.marginsMm[2];
      this.pendingCont = derive(ref, { top: target.top, bottom: target.bottom, marginTop: target.marginTop, marginBottom: target.marginBottom, marginsMm: mm });
      this.whereSig = null;
    }
    this.el = nextTop(el);
    return NEXT;
  };

  // A page or section break ends the page before the block after it; a section that must begin
  // on an odd or even page gets a blank page first when it would fall on the other side.
  Pass.prototype.pageBreak = function (b) {
    const el = b.el;
    if (!el.hasAttribute('data-page-break')) return null;
    const follower = nextContent(el);
    this.ready(follower);
    const bottom = b.r.bottom + b.marginBottom;
    if (!follower) {
      // Word sets the rest of the break's paragraph on the next page: a break that ends the
      // document leaves a blank page, which the break itself begins.
      this.endPage(el, Math.max(this.lastBottom, bottom), null, false, true);
      this.begin(el);
      this.lastMoved = null;
      this.el = nextTop(el);
      return PAGE_FULL;
    }
    let named = null, starts = false;
    if (el.hasAttribute('data-section')) {
      const id = el.getAttribute('data-section');
      if (this.hasOwn(id)) { named = this.sectionSets[id]; starts = true; this.section = id; } else { named = this.docSet; this.section = ''; }
    }
    const kind = el.getAttribute('data-break');
    const count = this.pages + 1;
    // After a section break the page keeps its first block's space before; after a page break
    // in a paragraph of its own Word drops it, as at a page the text ran on to.
    const keeps = el.hasAttribute('data-section');
    if ((kind === 'oddPage' && count % 2 === 0) || (kind === 'evenPage' && count % 2 === 1)) {
      // A blank page first, so that the section starts on the side it asks for.
      this.endPage(follower, bottom, named, false, true);
      this.endPage(follower, this.pageStart, null, starts, true);
      this.firsts[this.pages - 2] = follower;
    } else {
      this.endPage(follower, bottom, named, starts, keeps);
    }
    this.begin(follower);
    this.lastMoved = null;
    this.el = follower;
    return PAGE_FULL;
  };

  // The block fits: it stays, unless it keeps with the next block and that cannot follow it here.
  Pass.prototype.fits = function (b) {
    const el = b.el;
    if (!this.piece && keepWithNext(el) && !b.atTop && el !== this.lastMoved) {
      const f = nextContent(el);
      const readying = f && this.unready(f);
      if (readying && this.waitHere(b)) return WAIT;
      this.ready(f);
      // Woken or merged first thing in a slice: what that cost may leave the rest to the next.
      if (readying && f.getClientRects().length && this.waitHere(b, 4)) return WAIT;
      if (f && f.getClientRects().length) {
        const need = this.keptBelow(f, b.r.top) - b.r.bottom;
        // A chain taller than a page is cut where it falls, as Word cuts it.
        if (b.limit - b.r.bottom < need - 0.5 && need + (b.r.bottom - b.r.top) <= this.H) return this.moveOn(el);
      }
    }
    this.addNotes(b.own);
    if (b.short) { this.short += b.short; this.whereSig = null; }
    this.lastBottom = b.r.bottom + b.marginBottom;
    this.placed = true;
    this.el = nextTop(el);
    this.piece = null;
    return NEXT;
  };

  // Columns that fit their page as the engine evens them, set as Word sets them: filled down the
  // page where Word does not balance them. True when a column break sends a block past the last
  // column, so that the page ends there and the columns go on on the next.
  Pass.prototype.columnsOver = function (b) {
    const el = b.el;
    if (this.piece || !isColumns(el) || el.hasAttribute('data-sidebar')) return false;
    const paged = pageBreakIn(el) > 0;
    const down = paged || fillsDown(el);
    const broken = !!el.querySelector(':scope > [data-tavlen-column-break]');
    if (!down && !broken) return false;
    // Down to the page's foot, less the columns' own margin under them, which would run past it.
    const room = Math.floor(b.limit - b.r.top - b.marginBottom);
    if (down && room > 0) fillColumns(el, room);
    if (paged || (broken && pastLastColumn(el))) return true;
    if (down && room > 0) b.r.bottom = b.r.top + room;
    return false;
  };

  // A piece cut on paper that still does not fit is made real and measured again.
  Pass.prototype.pieceOver = function (b) {
    const cont = this.materialise(this.piece.vc);
    this.piece = null;
    if (!cont) {
      this.failed = { tag: b.el.tagName.toLowerCase(), className: b.el.className || '', index: -1, placed: [b.r.top, b.r.bottom], real: [b.r.top, b.r.bottom] };
      return AGAIN;
    }
    this.el = cont;
    return NEXT;
  };

  // A block that does not fit and can be cut is cut where the page ends, by its kind.
  Pass.prototype.cut = function (b) {
    const el = b.el;
    const room = b.limit - b.r.top;
    if (!(room > MIN_CHUNK) || !(breakable(el) || (b.atTop && keptPastPage(el)))) return null;
    if (this.waitHere(b)) return WAIT;
    let cut;
    if (isColumns(el)) cut = { cont: el.hasAttribute('data-sidebar') ? sidebarCut(el, room) : columnCut(el, room) };
    else if (isBibliography(el)) cut = { cont: containerCut(el, room, 2) };
    else if (el.tagName === 'TABLE') cut = this.table(b, room);
    else if (isContents(el)) cut = { cont: containerCut(el, room, 1) };
    else if (el.tagName === 'UL' || el.tagName === 'OL') cut = this.list(b, room);
    else cut = this.paragraph(b, room);
    if (cut.vc) return this.cutOnPaper(b, cut.vc);
    if (cut.cont) return this.cutInFlow(b, cut.cont);
    return null;
  };

  // A table is cut between rows at once: the engine then lays out the two pieces within their
  // wrapper, which costs less than laying out a copy of them beside the text to learn their heights.
  Pass.prototype.table = function (b, room) {
    const el = b.el;
    const rows = ownRows(el);
    const top = el.getBoundingClientRect().top;
    // The row the page ends in. Word cuts it at a line of its cells, unless the author kept
    // it whole: then it begins the next page, and is cut only where it begins a page and
    // still does not fit.
    let at = -1;
    for (let i = 0; i < rows.length; i++) if (rows[i].getBoundingClientRect().bottom - top > room) { at = i; break; }
    if (at < 0) return {};
    const merged = mergedAcross(rows, at);
    const plans = merged && (!rowKeptWhole(rows[at]) || (at === 0 && b.atTop)) ? rowPlans(rows[at], top + room, merged) : null;
    const split = plans ? at + 1 : at;
    // A table's margins are its own (its rows take no part in them) and the piece cut off
    // is a copy of it: read now, while the style is clean, they spare this step a style read
    // after the cut, which would have the engine style and lay out the whole piece here,
    // and not in the next slice or its own frame.
    const edges = split > 0 && b.cs.display === 'table' ? { above: b.marginBottom, top: edgeMargin(el, true, this.win, b.cs) } : null;
    let cont = null;
    // Measured as laid out, then given those columns: reading them before anything changes
    // costs no layout of its own.
    if (split > 0) {
      fixColumns(el);
      if (plans) rowCutAt(rows[at], plans, merged);
      // The person's table stays the first piece (the caret and the edits hold on to it): only
      // a piece the layout made is cut the other way about.
      const head = this.lazy || el.getAttribute('data-tavlen-cont') !== '1' ? null : tableCutAbove(el, split);
      if (head) { this.handOver(el, head); b.el = head; cont = el; } else cont = containerCutAt(el, split);
    }
    if (cont && edges) this.pieceMargins.set(cont, edges);
    return { cont };
  };

  // What the walk knows of block `el` as the piece its page holds passes to `head`, which took
  // its place there (`el` goes on as the next piece).
  Pass.prototype.handOver = function (el, head) {
    for (const map of [this.states, this.recorded, this.pieceMargins]) {
      if (map.has(el)) { map.set(head, map.get(el)); map.delete(el); }
    }
    for (const set of [this.measured, this.readied]) if (set.has(el)) set.add(head);
    for (let i = 0; i < this.firsts.length; i++) if (this.firsts[i] === el) this.firsts[i] = head;
    for (const h of this.held) if (h.before === el) h.before = head;
    if (this.lastMoved === el) this.lastMoved = head;
  };

  // A list of plain items is cut on paper between two items; one whose pieces cannot be told
  // from its items is cut at once.
  Pass.prototype.list = function (b, room) {
    const vc = b.own.length ? null : this.virtualListCut(b.el, room, b.r, b.cs);
    return vc ? { vc } : { cont: containerCut(b.el, room, 1) };
  };

  // A paragraph is cut at a line, widow control permitting: on paper where it can be.
  Pass.prototype.paragraph = function (b, room) {
    // Its own lines are short too: the cut goes where Word's lines would reach the foot.
    if (b.short > 0) room *= wholeLines(b.cs);
    const el = b.el;
    const kept = b.atTop ? { room } : widowRoom(el, room, b.cs);
    if (!(kept.room > 0)) return {};
    const vc = b.own.length ? null : this.virtualCut(el, kept.room, b.r, b.cs, kept);
    return vc ? { vc } : { cont: textCut(el, kept.room, kept) };
  };

  // The page ends under the head of a block cut on paper; the walk goes on at its rest.
  Pass.prototype.cutOnPaper = function (b, vc) {
    this.pending.add(vc);
    this.shift += vc.split;
    this.recorded.set(b.el, { top: b.r.top, bottom: vc.headBottom });
    const moved = this.endPage(vc, vc.headBottom + vc.mb, null, false);
    this.begin(vc);
    this.piece = { vc, top: vc.headBottom + collapse(vc.mb, vc.mt) + moved };
    this.lastMoved = null;
    return PAGE_FULL;
  };

  // The page ends where the head of a cut block really ends; the continuation begins the next.
  Pass.prototype.cutInFlow = function (b, cont) {
    const el = b.el;
    const hr = this.rectOf(el);
    if (this.recorded.has(el)) this.recorded.set(el, { top: hr.top, bottom: hr.bottom });
    this.addNotes(this.notesFor ? (this.notesFor(el) || []) : []);
    const cut = this.pieceMargins.get(cont);
    this.endPage(cont, hr.bottom + (cut ? cut.above : edgeMargin(el, false, this.win)), null, false);
    this.begin(cont);
    this.lastMoved = null;
    this.el = cont;
    return PAGE_FULL;
  };

  // A block that does not fit whole and was not cut begins the next page, once.
  Pass.prototype.moveWhole = function (b) {
    return !b.atTop && b.el !== this.lastMoved ? this.moveOn(b.el) : null;
  };

  // Taller than the page and whole: it spans pages, and the flow is realigned under it.
  Pass.prototype.oversized = function (b) {
    const el = b.el;
    this.addNotes(b.own);
    let under = b.r.bottom + b.marginBottom;
    if (this.pageNotes.length) {
      this.flushHeld();
      const box = this.notesBlock(this.pageNotes, this.section);
      el.after(box);
      under = box.getBoundingClientRect().bottom - this.flowTop;
      this.pageNotes = [];
      this.noteSig = '';
    }
    this.whereSig = null;
    const n = Math.max(1, Math.ceil(b.r.height / this.H));
    const pitch = this.H + this.gap + this.pageGeom.bottom + this.pageGeom.top;
    const nextStart = this.pageStart + n * pitch;
    for (let k = 1; k < n; k++) {
      this.pageGeoms.push(this.pageGeom); this.pageSections.push(this.section); this.pageSects.push(this.sectGeom);
      this.pageTops.push(this.pageStart + k * pitch); this.firsts.push(el); this.kinds.push('i');
    }
    const after = nextContent(el);
    if (!after) { this.pages += n - 1; this.lastBottom = under; return DONE; }
    // The old layout's spacer under the block goes before the new one comes.
    this.ready(after);
    // Never held: the realigning gap goes in at once, under the block.
    after.parentNode.insertBefore(makeGap(this.doc, Math.max(0, nextStart - under), false), after);
    this.pages += n;
    this.pageGeoms.push(this.pageGeom);
    this.pageSections.push(this.section);
    this.pageSects.push(this.sectGeom);
    this.pageTops.push(nextStart); this.firsts.push(after); this.kinds.push('a');
    this.pageStart = nextStart;
    this.lastBottom = this.pageStart;
    this.placed = false;
    this.lastMoved = null;
    this.el = after;
    return PAGE_FULL;
  };

  // The end of the walk: everything held put in and checked, the last page's notes, the answer.
  Pass.prototype.finish = function () {
    const flow = this.flow;
    this.flushHeld();
    const again = this.checkRecorded();
    if (again) return { failed: again };

    // Stopped where the pages come out as before, the page's notes stand as they were.
    if (this.pageNotes.length && this.synced < 0) {
      const nh = this.notesHeight(this.pageNotes);
      const pageEnd = this.pageStart + this.H;
      const fill = makeGap(this.doc, 0, false);
      fill.className = 'page-note-fill';
      const box = this.notesBlock(this.pageNotes, this.section);
      endOf(flow).appendChild(fill);
      endOf(flow).appendChild(box);
      this.placeFill(fill, box, nh, pageEnd);
    }
    if (this.o.insets) markGeneratedSections(flow);
    const pages = this.pages, kinds = this.kinds, pageTops = this.pageTops;
    const real = this.firsts.map((x) => (x ? this.realOf(x) : null));
    if (real.length !== pages || pageTops.length !== pages || real.some((x, p) => p > 0 && !x)) this.clean = false;
    return { pages, startsWith: startsOf(real, kinds), firsts: real, kinds, pageGeoms: this.pageGeoms.slice(0, pages), pageSections: this.pageSections.slice(0, pages),
      pageSects: this.pageSects.slice(0, pages), pageTops, states: this.states, measured: this.measured, resumed: !!this.resume, clean: this.clean,
      synced: this.synced, syncShift: this.syncShift };
  };

  // ---- ending pages ----

  // Ends the page before `el`, which begins the next one whole.
  Pass.prototype.moveOn = function (el) {
    this.endPage(el, this.lastBottom, null, false);
    this.begin(el);
    this.lastMoved = el;
    return PAGE_FULL;
  };

  // `x` begins the page just begun.
  Pass.prototype.begin = function (x) { this.firsts[this.pages - 1] = x; this.kinds[this.pages - 1] = 's'; };

  // A page a section break begins keeps its first block's space before, as Word keeps it; at a
  // page the text ran on to, or after a page break, Word drops it, and so does the spacer.
  Pass.prototype.spaceDropped = function (el) {
    if (el.x) return el.mt;
    const cut = this.pieceMargins.get(el);
    return cut ? cut.top : edgeMargin(el, true, this.win);
  };

  // Ends the page before `el` with its content ending at `bottom`; answers how far the spacer
  // moved what follows when it is held.
  Pass.prototype.endPage = function (el, bottom, named, startsSection, hard) {
    const nextSect = named || this.pendingCont || this.sectGeom;
    const nextGeom = startsSection && nextSect.first ? nextSect.first : nextSect;
    const gapPx = this.gap + this.pageGeom.bottom + nextGeom.top;
    const pageEnd = this.pageStart + this.H;
    const dropped = hard ? 0 : this.spaceDropped(el);
    let moved = 0;
    if (!this.pageNotes.length) {
      // `bottom` counts the last block's own bottom margin, which may reach past the foot: the
      // spacer takes it in, so the next page's text still begins at its page top.
      moved = this.placeGap(el, Math.max(0, pageEnd - bottom + gapPx - dropped), true, hard);
    } else {
      this.flushHeld();
      const real = this.realOf(el);
      // The notes go in before the block: where it was read to stand, while spacers above
      // it were held, it stands no more. Checked against that reading, the pass took itself
      // for wrong and the whole document was laid out again.
      this.recorded.delete(el);
      if (real !== el) this.recorded.delete(real);
      // The page's own section: at a section break the walk has taken up the next one already,
      // and the last page's notes were drawn at that section's width.
      const own = this.pageSections[this.pages - 1];
      const nh = this.notesHeight(this.pageNotes, own);
      const fill = makeGap(this.doc, 0, false);
      fill.className = 'page-note-fill';
      const box = this.notesBlock(this.pageNotes, own);
      real.parentNode.insertBefore(fill, real);
      real.parentNode.insertBefore(box, real);
      this.placeFill(fill, box, nh, pageEnd);
      const nb = box.getBoundingClientRect().bottom - this.flowTop;
      const after = makeGap(this.doc, Math.max(0, Math.max(0, pageEnd - nb) + gapPx - dropped), true);
      if (hard) after.setAttribute('data-gap-hard', '1');
      real.parentNode.insertBefore(after, real);
    }
    if (named || this.pendingCont) this.sectGeom = nextSect;
    this.pendingCont = null;
    this.pageGeom = nextGeom;
    this.pageStart = pageEnd + gapPx;
    this.H = this.pageGeom.contentHeight;
    this.pages++;
    this.pageGeoms.push(this.pageGeom);
    this.pageSections.push(this.section);
    this.pageSects.push(this.sectGeom);
    this.pageTops.push(this.pageStart);
    this.firsts.push(null);
    this.kinds.push('b');
    this.pageNotes = [];
    this.noteSig = '';
    this.whereSig = null;
    this.short = 0;
    this.lastBottom = this.pageStart;
    this.placed = false;
    return moved;
  };

  // ---- what the walk reads ----

  Pass.prototype.hasOwn = function (id) { return Object.prototype.hasOwnProperty.call(this.sectionSets, id); };

  // Spacers, paper cuts or old spacers are held: what the flow reads now is shifted.
  Pass.prototype.holding = function () { return this.held.length > 0 || this.pending.size > 0 || this.retiring.size > 0; };

  Pass.prototype.where = function () {
    if (this.whereSig === null) this.whereSig = [this.section, geomSig(this.sectGeom), geomSig(this.pageGeom), geomSig(this.pendingCont), this.noteSig, this.short.toFixed(2)].join('\u0002');
    return this.whereSig;
  };

  Pass.prototype.addNotes = function (list) {
    for (const n of list) { this.pageNotes.push(n); this.noteSig += '\u0001' + n.outerHTML; }
    if (list.length) this.whereSig = null;
  };

  Pass.prototype.rectOf = function (el) {
    wake(el.parentNode);
    const r = el.getBoundingClientRect();
    return { top: r.top - this.flowTop + this.shift, bottom: r.bottom - this.flowTop + this.shift, height: r.height };
  };

  Pass.prototype.notesBlock = function (list, sect) {
    const doc = this.doc, o = this.o;
    const box = doc.createElement('div');
    box.className = 'page-notes';
    box.setAttribute('data-tavlen-generated', 'notes');
    box.setAttribute('contenteditable', 'false');
    for (const n of list) box.appendChild(n.cloneNode(true));
    if (o.insets) {
      const inset = o.insets[sect] || o.insets[''];
      box.setAttribute('data-tavlen-sect', sect);
      const style = doc.getElementById('tavlen-section-insets');
      const rule = setIn(box, inset, new Set());
      if (style && rule && style.textContent.indexOf('"' + box.getAttribute('data-tavlen-inset') + '"') < 0) style.textContent += rule;
    }
    return box;
  };

  Pass.prototype.notesHeight = function (list, sect) {
    if (!list.length) return 0;
    const box = this.notesBlock(list, sect === undefined ? this.section : sect);
    this.flow.appendChild(box);
    const h = box.getBoundingClientRect().height;
    box.remove();
    return h;
  };

  // Where what keeps with the block before `f` must end on its page: through a chain of blocks
  // that keep with their next, the first two lines of the block the chain ends on (all of it
  // when it cannot be cut, or when widow control leaves it no two lines on each page).
  Pass.prototype.keptBelow = function (f, top) {
    for (;;) {
      const fr = this.rectOf(f);
      // A chain already taller than a page below `top` cannot stand on one page: followed no
      // further, it is cut where the page is full.
      if (keepWithNext(f) && fr.bottom - top <= this.H) {
        const g = nextContent(f);
        if (g) { this.ready(g); if (g.getClientRects().length) { f = g; continue; } }
      }
      if (!breakable(f)) return fr.bottom;
      const lh = lineHeight(f);
      const two = f.hasAttribute('data-tavlen-no-widow-control') || fr.height > 3.5 * lh ? 2 * lh : fr.height;
      return fr.top + Math.min(fr.height, two);
    }
  };

  // ---- held spacers and cuts on paper ----

  // A paragraph cut on paper becomes a real head and continuation.
  Pass.prototype.materialise = function (vc) {
    this.pending.delete(vc);
    vc.cont = vc.row ? containerCutAt(vc.x, vc.row) : textCutAt(vc.x, vc.offset);
    this.shift -= vc.split;
    if (!vc.cont) vc.failed = true;
    return vc.cont;
  };

  Pass.prototype.realOf = function (b) { return b && b.x ? b.cont : b; };

  // Every block placed while spacers were held stands where the walk put it, or the pass is
  // run again in another way.
  Pass.prototype.checkRecorded = function () {
    let again = null;
    for (const [key, rec] of this.recorded) {
      const real = this.realOf(key);
      if (key.x && key.failed) { again = { tag: key.x.tagName.toLowerCase(), className: key.x.className || '', index: -1, placed: [rec.top, rec.bottom], real: [0, 0] }; break; }
      if (real) wake(real.parentNode);
      if (!real || !real.isConnected || !real.getClientRects().length) continue;
      const rr = real.getBoundingClientRect();
      const top = rr.top - this.flowTop, bottom = rr.bottom - this.flowTop;
      if (Math.abs(top - rec.top) > 0.1 || Math.abs(bottom - rec.bottom) > 0.1) {
        const kids = tops(this.flow).filter((c) => !isGeneratedEl(c));
        again = { tag: real.tagName.toLowerCase(), className: real.className || '', index: kids.indexOf(real),
          placed: [rec.top, rec.bottom], real: [top, bottom] };
        break;
      }
    }
    this.recorded.clear();
    return again;
  };

  Pass.prototype.flushHeld = function () {
    for (const g of this.retiring.keys()) if (g.isConnected) retire(g);
    this.retiring.clear();
    for (const vc of Array.from(this.pending)) this.materialise(vc);
    for (const g of this.held) {
      const before = this.realOf(g.before);
      if (before && before.parentNode) before.parentNode.insertBefore(g.el, before);
    }
    this.held.length = 0;
    this.shift = 0;
  };

  // What a spacer's own margins add between a block with bottom margin `a` and one with top
  // margin `b`, over the two blocks' margins collapsed.
  Pass.prototype.aroundSpacer = function (a, b) { return collapse(a, this.probeTop) + collapse(this.probeBottom, b) - collapse(a, b); };

  // Holds back hiding the old spacer `g` the walk stands on, when it is a plain spacer between
  // two blocks: hiding it moves what follows up by its height and the margins either side of
  // it, less those margins collapsed. Answers whether it was held.
  Pass.prototype.holdRetire = function (g, next) {
    if (this.exactWay || !g.classList.contains('page-gap') || !next || isGeneratedEl(next) || !g.getClientRects().length) return false;
    wake(g.parentNode);
    const h = g.getBoundingClientRect().height;
    // An empty spacer lets the margins collapse through it: hiding it moves nothing.
    const moved = h > 0 ? h + this.aroundSpacer(marginAbove(g, this.retiring), edgeMargin(next, true, this.win)) : 0;
    this.retiring.set(g, moved);
    this.shift -= moved;
    return true;
  };

  // Hides at once the spacers held back, for a change that reads the flow as it stands.
  Pass.prototype.retireHeld = function () {
    for (const [g, moved] of this.retiring) { if (g.isConnected) retire(g); this.shift += moved; }
    this.retiring.clear();
  };

  Pass.prototype.placeGap = function (before, height, pageStartMark, hard) {
    const el = makeGap(this.doc, height, pageStartMark);
    // Print keeps the first block's space before on such a page only.
    if (hard) el.setAttribute('data-gap-hard', '1');
    if (this.exactWay) { before.parentNode.insertBefore(el, before); return 0; }
    const held = this.held;
    const prevHeld = held.length && held[held.length - 1].before === before ? held[held.length - 1] : null;
    let a, b;
    // A piece whose margins its cut carries (a cut on paper, a table's piece) is not read.
    const carried = before.x ? { above: before.mb, top: before.mt } : this.pieceMargins.get(before);
    if (carried) { a = carried.above; b = carried.top; } else { a = prevHeld ? this.probeBottom : marginAbove(before, this.retiring); b = edgeMargin(before, true, this.win); }
    if (prevHeld) a = this.probeBottom;
    const moved = gapHeight(height) + this.aroundSpacer(a, b);
    this.shift += moved;
    held.push({ el, before });
    return moved;
  };

  Pass.prototype.correctFill = function (fill, box, pageEnd) {
    const miss = (box.getBoundingClientRect().bottom - this.flowTop) - pageEnd;
    if (Math.abs(miss) > 0.5) fill.style.height = Math.max(0, parseFloat(fill.style.height) - miss - 1) + 'px';
  };

  // A note fill begins right under the last line: the block above gives up its bottom margin to
  // it, so notes that just fit are never pushed past the foot by a margin.
  Pass.prototype.placeFill = function (fill, box, nh, pageEnd) {
    fill.style.setProperty('margin-top', -marginAbove(fill) + 'px', 'important');
    const from = fill.getBoundingClientRect().top - this.flowTop;
    fill.style.height = Math.max(0, pageEnd - nh - from - 1) + 'px';
    this.correctFill(fill, box, pageEnd);
  };

  // Cuts a plain paragraph on paper: where its lines are all one height, the head keeps the
  // first k lines and every later position moves by what the split adds, so nothing is
  // changed (and nothing laid out again) until the end of the walk.
  Pass.prototype.virtualCut = function (x, room, r, cs, pre) {
    if (this.mode !== 'virtual' || this.pageNotes.length || !VIRTUAL_TAGS.has(x.tagName) || x.querySelector(BLOCKISH)) return null;
    if (px(cs.textIndent) !== 0) return null;
    const bt = px(cs.borderTopWidth), pt = px(cs.paddingTop), pb = px(cs.paddingBottom), bb = px(cs.borderBottomWidth);
    const real = x.getBoundingClientRect();
    const contentH = real.height - bt - pt - pb - bb;
    const known = pre && pre.off !== undefined;
    const boxes = known ? pre.boxes : new Map();
    const off = known ? pre.off : textCutOffset(x, room, boxes);
    if (off <= 0) return null;
    const text = plainText(x);
    if (!/\S/.test(text[off] || '')) return null;
    let j = off - 1;
    while (j >= 0 && /\s/.test(text[j])) j--;
    let f = 0;
    while (f < j && /\s/.test(text[f])) f++;
    // The search read the boxes of the lines either side of the cut already: the text up to
    // the cut ends in the last line the head keeps, and one character more in the next.
    const rk = boxes.get(off + 1) || charRect(x, off), rj = boxes.get(off) || charRect(x, j), rf = charRect(x, f);
    if (j < 0 || !rk || !rj || !rf) return null;
    // The line pitch, from the two lines either side of the cut; every line must share it.
    const P = rk.top - rj.top;
    if (!(P > 1)) return null;
    const N = Math.round(contentH / P);
    const k = Math.round((rk.top - rf.top) / P);
    if (N < 2 || k < 1 || k > N - 1 || Math.abs(N * P - contentH) > 0.02 || Math.abs(k * P - (rk.top - rf.top)) > 0.02) return null;
    // The head's lines are counted from its first character: a line before it with none (a
    // paragraph that begins with a line break) is one more than that count.
    if (Math.round((rk.top - (real.top + bt + pt)) / P) !== k) return null;
    const at = nodeAt(x, off, true);
    const cp = cutPoint(x, off);
    if (!at || !cp || cp.node !== at.node || cp.offset !== at.offset) return null;
    const mt = px(cs.marginTop), mb = px(cs.marginBottom);
    return {
      x, offset: off, mt, mb,
      headBottom: r.top + bt + pt + k * P + pb + bb,
      split: pb + bb + collapse(mb, mt) + bt + pt,
      realBottom: real.bottom - this.flowTop,
      cont: null,
    };
  };

  // A list of plain items is cut on paper between two items the same way.
  Pass.prototype.virtualListCut = function (x, room, r, cs) {
    if (this.mode !== 'virtual' || this.pageNotes.length || (x.tagName !== 'UL' && x.tagName !== 'OL')) return null;
    const split = containerSplit(x, room, 1);
    if (split < 1) return null;
    const rows = containerRows(x);
    const a = rows[split - 1], b = rows[split];
    if (a.tagName !== 'LI' || b.tagName !== 'LI') return null;
    for (const li of [a, b]) {
      const ls = this.win.getComputedStyle(li);
      if (px(ls.marginTop) !== 0 || px(ls.marginBottom) !== 0) return null;
    }
    const ra = a.getBoundingClientRect(), rb = b.getBoundingClientRect();
    if (Math.abs(rb.top - ra.bottom) > 0.01) return null;
    const bt = px(cs.borderTopWidth), pt = px(cs.paddingTop), pb = px(cs.paddingBottom), bb = px(cs.borderBottomWidth);
    const mt = px(cs.marginTop), mb = px(cs.marginBottom);
    const real = x.getBoundingClientRect();
    return {
      x, row: split, mt, mb,
      headBottom: r.top + (ra.bottom - real.top) + pb + bb,
      split: pb + bb + collapse(mb, mt) + bt + pt,
      realBottom: real.bottom - this.flowTop,
      cont: null,
    };
  };

  // ---- a pass over an edit: the old pages, readied as the walk reaches them ----

  Pass.prototype.shiftable = function (d) {
    if (d % 2 === 0) return true;
    if (this.sided === null) this.sided = !!this.flow.querySelector('[data-break="oddPage"], [data-break="evenPage"]');
    return !this.sided;
  };

  // A block the walk looks at before it reaches it is made whole and put where it now stands.
  Pass.prototype.ready = function (f) {
    if (!this.lazy || !f || this.readied.has(f)) return;
    this.readied.add(f);
    wakeAt(this.flow, f);
    let n = prevTop(f);
    while (n && isGeneratedEl(n)) {
      const prev = prevTop(n);
      if (this.resume.oldGen.has(n) && !this.retiring.has(n)) retire(n);
      n = prev;
    }
    if (f.hasAttribute('data-tavlen-cut')) mergeOld(f, this.resume.oldGen);
  };

  Pass.prototype.later = function () { return !!this.ctl && !this.ctl.first; };
  // A block whose wrapper is at rest, or an old cut not merged back yet.
  Pass.prototype.oldCut = function (x) { return this.lazy && !this.readied.has(x) && x.hasAttribute('data-tavlen-cut'); };
  Pass.prototype.unready = function (x) { return isResting(x.parentNode) || this.oldCut(x); };
  // A page break, or a heading (or what else keeps with the next block), whose next block must
  // be woken or merged before it can be placed: readying that block is the costly step.
  Pass.prototype.aheadOf = function (x) { return x.hasAttribute('data-page-break') || keepWithNext(x) ? nextContent(x) : null; };
  Pass.prototype.readiesNext = function (x) { const f = this.aheadOf(x); return !!f && this.unready(f); };

  Pass.prototype.waitAt = function (stage) {
    const ctl = this.ctl;
    if (!this.later() || now() - ctl.start < Paginate.slicePause) return false;
    if (this.waited.el === this.el && this.waited.stage >= stage) return false;
    this.waited.el = this.el; this.waited.stage = stage;
    this.pauseNext = true;
    return true;
  };

  // An old cut the next slice would merge back first, merged now, when the walk cannot meet the
  // old pages again at it wherever it stands: the engine lays the whole block out in its frame,
  // and not in that slice's first step.
  Pass.prototype.mergeAhead = function () {
    const el = this.el, resume = this.resume;
    if (!this.later() || this.piece || !this.oldCut(el) || resume.oldGen.has(el) || isGeneratedEl(el)) return;
    const was = (this.passed || el === resume.syncFrom) && !this.afterOld ? this.states.get(el) : null;
    if (was && sameState(was, this.pages, this.pageStart, this.lastBottom, this.placed, this.lastMoved === el, null, this.where(), (d) => this.shiftable(d))) return;
    mergeOld(el, resume.oldGen);
  };

  // The blocks that begin pages, as a layout answers them: the pages a block runs on to, a blank
  // page and the one after a block taller than a page have none of their own.
  function startsOf(firsts, kinds) {
    const out = [];
    for (let p = 1; p < firsts.length; p++) if (kinds[p] === 's' && firsts[p]) out.push(firsts[p]);
    return out;
  }

  // Whether the walk meets a block as an earlier pass met it: the same on its page, and on the
  // same page or a whole number of pages from it (a page break taken out moves all after it by a
  // page, and the pages after come out as before, numbered from elsewhere). Null if not, else
  // how many pages and pixels the old pages after it moved.
  function sameState(was, pages, pageStart, lastBottom, placed, moved, top, where, shiftable) {
    if (was[3] !== placed || was[4] !== moved || was[7] !== where) return null;
    const d = pages - was[0];
    const dy = pageStart - was[1];
    const near = (a, b) => Math.abs(a - b) < 0.01;
    if (d === 0 ? !near(dy, 0) : !(shiftable && shiftable(d))) return null;
    // With no `top`, whether a block in state `was` could be met in it wherever it stands.
    return near(lastBottom - was[2], dy) && (top === null || near(top - was[5], dy)) ? { pages: d, px: dy } : null;
  }

  // The states the old pages' blocks were met in, from `el` on, where they stand now.
  function shiftStates(states, el, by) {
    for (let n = el; n; n = nextTop(n)) {
      const s = states.get(n);
      if (s) { s[0] += by.pages; s[1] += by.px; s[2] += by.px; s[5] += by.px; }
    }
  }

  // Taking an element out of the flow makes the engine style and lay out everything after it
  // again (a third of a second in a long document), where hiding it costs what a height change
  // does: an old spacer or emptied piece is hidden, and goes at the next whole pass.
  function retire(el) {
    // One retired by an earlier pass stays as it is: doing it again cost each pass a handful of
    // changes and a style change for every spacer every pass before it had left behind.
    if (isRetired(el)) return;
    wake(el.parentNode);
    // Each attribute changed is a change for every watcher of the flow: what it keeps anyway is left.
    const keep = { 'data-tavlen-generated': 1, contenteditable: el.getAttribute('contenteditable') === 'false', hidden: 1, style: 1 };
    for (const a of Array.from(el.attributes)) if (!keep[a.name]) el.removeAttribute(a.name);
    el.setAttribute('data-tavlen-generated', RETIRED);
    if (!keep.contenteditable) el.setAttribute('contenteditable', 'false');
    el.hidden = true;
    el.setAttribute('style', 'display: none');
  }

  // Everything from `el` on made whole again, as one change.
  function takeApartFrom(el, oldGen) {
    for (const g of oldGen) if (g.isConnected) retire(g);
    for (let n = el; n; n = nextTop(n)) if (n.hasAttribute('data-tavlen-cut')) mergeOld(n, oldGen);
  }

  // An old head met by a resumed walk takes its old continuations back before it is measured.
  function mergeOld(head, oldGen) {
    for (let n = nextTop(head); n;) {
      wake(n.parentNode);
      if (oldGen.has(n)) { const next = nextTop(n); retire(n); n = next; continue; }
      if (n.getAttribute('data-tavlen-cont') !== '1') break;
      const next = nextTop(n);
      mergeContinuation(head, n);
      n.textContent = '';
      retire(n);
      n = next;
    }
    joinInline(head);
    head.normalize();
    head.removeAttribute('data-tavlen-cut');
    head.removeAttribute(JUSTIFY_ATTR);
    if (head.hasAttribute('data-tavlen-colfill')) takeOffColfill(head);
    if (head.hasAttribute(FIXED_ATTR)) unfixColumns(head);
    for (const x of Array.from(head.querySelectorAll('[data-tavlen-picked]'))) x.removeAttribute('data-tavlen-picked');
  }

  function padTo(list, n) {
    while (list.length < n) list.push(list[list.length - 1]);
    return list;
  }

  // What the last pass left, so that an edit which moved nothing needs no pass: the inputs that
  // decide every break, the answer, and each block's height.
  const memos = new WeakMap();

  function inputsKey(geom, o) {
    const g = (x) => (x ? JSON.stringify(x) + (x.first ? '|' + JSON.stringify(x.first) : '') : '');
    const sections = {};
    for (const id of Object.keys(o.sections || {})) sections[id] = g(o.sections[id]);
    return JSON.stringify([g(geom), typeof o.gap === 'number' ? o.gap : 24, o.reserve || null, sections, o.insets || null, !!(o.exact || Paginate.exact)]);
  }

  function blockHeight(el) { return el.getBoundingClientRect().height; }

  // An edit inside one block that left its height as it was moves no break: the last answer holds.
  function unchanged(flow, memo, key, changed, notesFor) {
    // Blocks put in or taken out move what follows, whatever the height of those beside them.
    if (!memo || memo.key !== key || !changed || changed.structural || changed.moved || memo.interrupted) return false;
    const el = quietBlock(flow, changed, notesFor);
    if (!el || !memo.heights.has(el)) return false;
    return Math.abs(blockHeight(el) - memo.heights.get(el)) < 0.01;
  }

  // The one block an edit changed, when a change of it that keeps its height moves nothing else.
  function quietBlock(flow, changed, notesFor) {
    const blocks = Array.from(changed.blocks || []);
    if (blocks.length !== 1) return null;
    const el = blocks[0];
    if (!el || !isTop(flow, el) || isGeneratedEl(el)) return null;
    // Headings, titles and captions feed the live parts; pictures and boxes that float move on
    // their own, and those in front of or behind the text are placed after a layout.
    if (HEADINGS.has(el.tagName) || el.classList.contains('s-title') || el.classList.contains('s-caption')) return null;
    if (isBox(el) || floatingPicture(el) || el.querySelector('img[data-wrap], .s-textbox, .s-shape, .s-chart')) return null;
    if (notesFor && (notesFor(el) || []).length) return null;
    return el;
  }

  // A pass in slices goes on where it paused after an edit of one block it has laid out already
  // that left the block as tall as the pass found it: nothing the pass decided moves. Typing
  // after a line moved would otherwise begin the pass again at every key.
  function carriesOn(flow, job, key, o) {
    const changed = o.changed;
    if (job.key !== key || !changed || changed.structural || changed.moved || !job.at || !job.at.el || !job.at.el.isConnected) return null;
    const el = quietBlock(flow, changed, typeof o.notesFor === 'function' ? o.notesFor : null);
    if (!el || el.hasAttribute('data-tavlen-cut') || el.getAttribute('data-tavlen-cont') === '1') return null;
    const start = job.resume.start, at = job.at.el;
    if (!(el === start || (start.compareDocumentPosition(el) & 4)) || !(el.compareDocumentPosition(at) & 4)) return null;
    const was = job.resume.states.get(el);
    if (!was || typeof was[6] !== 'number' || Math.abs(blockHeight(el) - was[6]) >= 0.01) return null;
    // Should the pass be left later, the one after it lays this block out again too.
    if (job.changed && job.changed.blocks) job.changed.blocks.add(el);
    return pausedAnswer(job, now());
  }

  function pausedAnswer(job, t0) {
    const m = job.memo.result;
    // A long pass pauses hundreds of times and its callers seldom read the pages so far: they
    // are copied only when read, so as not to leave the engine's collector that much more to do.
    return {
      partial: true, pages: m.pages,
      get startsWith() { return m.startsWith.slice(); },
      get pageGeoms() { return m.pageGeoms.slice(); },
      get pageSections() { return m.pageSections.slice(); },
      span: [job.resume.page, job.at.page], at: job.at.page, ms: now() - t0,
      more: (ms, before) => more(job, ms, before),
    };
  }

  function remember(flow, key, out, pass) {
    // A block at rest is as it was when it went to rest: measuring it would lay it out. One the
    // pass measured and did not cut is as tall as it read then.
    const was = memos.get(flow);
    const measured = pass.measured;
    const heightOf = (el) => {
      if (measured && measured.has(el) && !el.hasAttribute('data-tavlen-cut') && !el.hasAttribute('data-tavlen-cont')) return pass.states.get(el)[6];
      return was && isResting(el.parentNode) && was.heights.has(el) ? was.heights.get(el) : blockHeight(el);
    };
    let heights;
    if (pass.resumed && measured && was && was.heights) {
      // A pass that began near an edit left every block it did not reach as it was: only those
      // it laid out have new heights. Reading every block again cost the last slice of a long
      // pass several milliseconds.
      heights = was.heights;
      for (const el of measured) if (el.isConnected && !isGeneratedEl(el)) heights.set(el, heightOf(el));
    } else {
      heights = new WeakMap();
      for (const el of tops(flow)) if (!isGeneratedEl(el)) heights.set(el, heightOf(el));
    }
    memos.set(flow, { key, heights, result: out, pageTops: pass.pageTops, pageSects: pass.pageSects, firsts: pass.firsts, kinds: pass.kinds, states: pass.states, clean: !!pass.clean });
  }

  // The page (from 0) of the last layout that holds `node`, a child of the flow.
  function oldPageOf(starts, node) {
    let lo = 0, hi = starts.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const s = starts[mid];
      if (s === node || (node.compareDocumentPosition(s) & 2)) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // Where a pass over an edit may begin and from where it may stop: the start of the page before
  // the first changed one (a page that begins with a whole block), and the first page after the
  // last changed one that begins with a whole block. Null where only a whole pass will do.
  function resumePoint(flow, memo, key, changed) {
    if (!memo || !memo.clean || memo.key !== key || !changed || changed.structural) return null;
    const m = memo.result;
    const K = memo.kinds;
    if (!memo.firsts || memo.firsts.length !== m.pages || !memo.pageTops || memo.pageTops.length !== m.pages) return null;
    if (!memo.pageSects || memo.pageSects.length !== m.pages || m.pageSections.length !== m.pages) return null;
    // Page p + 1 begins with starts[p].
    const starts = memo.firsts.slice(1);
    // A pass left in slices: the pages from where it began to where it paused stand laid out
    // anew and the old ones after them, so this pass goes from before both to past the pause.
    const blocks = new Set(changed.blocks || []);
    const left = memo.interrupted;
    if (left) {
      if (!left.at || !isTop(flow, left.at) || isGeneratedEl(left.at)) return null;
      blocks.add(left.at);
      for (const n of left.blocks) if (n && isTop(flow, n)) blocks.add(n);
    }
    // A block that began a page and is gone since (joined to the one before, say) changed that
    // page; the pages of the others are found among the starts still there.
    const gone = new Set();
    starts.forEach((s, i) => { if (!s || !isTop(flow, s)) gone.add(i); });
    const kept = [];
    starts.forEach((s, i) => { if (!gone.has(i)) kept.push(i); });
    const keptStarts = kept.map((i) => starts[i]);
    const pageOf = (n) => { const q = oldPageOf(keptStarts, n); return q === 0 ? 0 : kept[q - 1] + 1; };
    let first = Infinity, last = -1;
    for (const n of blocks) {
      if (!n || !isTop(flow, n)) return null;
      const p = pageOf(n);
      first = Math.min(first, p);
      last = Math.max(last, p);
    }
    // Starts gone between the changed pages are theirs; more than two elsewhere, a whole pass.
    let away = 0;
    for (const i of gone) {
      if (i + 1 >= first && i + 1 <= last + 1) continue;
      away++;
      first = Math.min(first, i + 1);
      last = Math.max(last, i + 1);
    }
    if (away > 2) return null;
    if (last < 0) return null;
    const whole = (p) => p === 0 || (!gone.has(p - 1) && (K[p] === 's' || K[p] === 'a') && !starts[p - 1].hasAttribute('data-tavlen-cont'));
    // A page that begins with the rest of a block cut on the page before is laid out from that
    // piece, as a whole pass lays it out once it has cut the block. The page before the first
    // changed one is laid out again only when the change is what begins that page: a page that
    // begins as before, with everything before it as it was, ends the page before as it did.
    const untouchedStart = first > 0 && first < m.pages && !gone.has(first - 1) && !blocks.has(starts[first - 1]) && !isGeneratedEl(starts[first - 1]);
    let page = untouchedStart ? first : Math.max(0, first - 1);
    // A pass begins on a page that a block begins: not on a blank one, nor on one that a block
    // taller than a page runs on to.
    while (page > 0 && (gone.has(page - 1) || K[page] === 'b' || K[page] === 'i')) page--;
    let to = last + 1;
    while (to < m.pages && !whole(to)) to++;
    let start = page === 0 ? firstTop(flow) : starts[page - 1];
    if (page === 0) while (start && isGeneratedEl(start)) start = nextTop(start);
    if (!start || isGeneratedEl(start)) return null;
    const oldGen = new Set();
    for (let n = nextTop(start); n; n = nextTop(n)) if (isGeneratedEl(n)) oldGen.add(n);
    return {
      start, page, pageTop: memo.pageTops[page], pageGeom: m.pageGeoms[page], pageGeoms: m.pageGeoms, pageTops: memo.pageTops,
      pageSections: m.pageSections, pageSects: memo.pageSects, firsts: memo.firsts, kinds: K,
      oldGen, syncFrom: to < m.pages ? starts[to - 1] : null, to, states: memo.states, blocks,
    };
  }

  // A pass that began on page `resume.page` and, when it stopped early, the old pages after it.
  function joinPasses(memo, resume, r) {
    const m = memo.result;
    if (r.synced < 0) return Object.assign({}, r, { span: [resume.page, r.pages - 1] });
    const from = r.synced;
    // The old pages after the one the pass stopped on, moved by as many pages as it met them moved.
    const d = r.syncShift ? r.syncShift.pages : 0, dy = r.syncShift ? r.syncShift.px : 0;
    const old = from + 1 - d;
    const firsts = r.firsts.slice(0, from + 1).concat(memo.firsts.slice(old));
    const kinds = r.kinds.slice(0, from + 1).concat(memo.kinds.slice(old));
    return Object.assign({}, r, {
      span: [resume.page, from],
      pages: m.pages + d,
      firsts, kinds,
      startsWith: startsOf(firsts, kinds),
      pageGeoms: r.pageGeoms.slice(0, from + 1).concat(m.pageGeoms.slice(old)),
      pageSections: r.pageSections.slice(0, from + 1).concat(m.pageSections.slice(old)),
      pageSects: r.pageSects.slice(0, from + 1).concat(memo.pageSects.slice(old)),
      pageTops: r.pageTops.slice(0, from + 1).concat(memo.pageTops.slice(old).map((t) => t + dy)),
    });
  }

  // What mutation records of the flow touched, as its blocks, added into `into`: a block added
  // or taken away sets `moved` and is noted by where it was; a change that cannot be placed sets
  // `structural`.
  function noteRecords(flow, records, into) {
    const c = into || { blocks: new Set(), structural: false, moved: false };
    const own = (x) => !(x.nodeType === 1 && (x.hasAttribute('data-tavlen-generated') || isGroup(x)));
    wakeRecords(flow, records);
    for (const rec of records) {
      const t = rec.target;
      const inGroup = isGroup(t) && isLevel(flow, t);
      if (t === flow || inGroup) {
        if (rec.type !== 'childList') { if (t === flow) c.structural = true; continue; }
        const added = [];
        for (const x of Array.from(rec.addedNodes)) {
          if (isGroup(x)) { for (const k of throughNodes(x, true)) if (own(k)) added.push(k); } else if (own(x)) added.push(x);
        }
        const removed = Array.from(rec.removedNodes).filter(own);
        if (added.length || removed.length) c.moved = true;
        for (const x of added) c.blocks.add(x);
        if (removed.length) {
          let near = rec.previousSibling || rec.nextSibling;
          if (near && near.nodeType === 1 && isGroup(near)) near = enter(near, near === rec.nextSibling);
          if (!near && inGroup) near = prevTop(t) || nextTop(t);
          if (near) c.blocks.add(near); else c.structural = true;
        }
        continue;
      }
      const n = topOf(flow, t);
      // A node taken out since is noted by its own removal, on the block or the level it left.
      if (n) c.blocks.add(n); else if (t !== flow && !(t.nodeType === 1 && isGroup(t)) && flow.contains(t)) c.structural = true;
    }
    return c;
  }

  // Runs the layout-dependent parts' changes and answers the flow's blocks they touched.
  function touchedBy(flow, fn) {
    let records = null;
    watching(flow, () => fn(flow), (r) => { records = r; });
    if (!records) return null;
    const c = noteRecords(flow, records);
    return c.structural ? null : c.blocks;
  }

  // A pass in slices still going, by flow.
  const running = new WeakMap();

  function repaginate(flow, geom, options) {
    const t0 = now();
    const o = options || {};
    const key = inputsKey(geom, o);
    const job = running.get(flow);
    if (job) {
      const on = carriesOn(flow, job, key, o);
      if (on) return on;
      abandon(flow, job);
    }
    const memo = memos.get(flow);
    if (unchanged(flow, memo, key, o.changed, typeof o.notesFor === 'function' ? o.notesFor : null)) {
      const m = memo.result;
      return { pages: m.pages, startsWith: m.startsWith.slice(), pageGeoms: m.pageGeoms.slice(), pageSections: m.pageSections.slice(), ms: now() - t0, unchanged: true };
    }
    const caret = o.keepCaret === false ? null : saveCaret(flow, true, true);
    const exactWay = o.exact === true || Paginate.exact === true;
    if (o.group !== false) { group(flow); groupRules(docOf(flow)); }
    let r = null;
    // An edit re-lays out from the page before it and stops where a page comes out as before.
    if (!exactWay && Paginate.incremental === true && memo && memo.clean && o.changed && !o.changed.structural) {
      const changed = { blocks: new Set(o.changed.blocks || []), structural: false };
      // Tabs and the live parts are laid out at the width of their section.
      const placed = o.insets ? placeSections(flow, o.insets, changed.blocks) || [] : [];
      // The caller lays out again only what the edit changed and what took another width.
      const again = new Set(changed.blocks);
      for (const b of placed) again.add(b);
      const touched = typeof o.beforeLayout === 'function' ? touchedBy(flow, (f) => o.beforeLayout(f, again)) : new Set();
      if (touched) for (const n of touched) changed.blocks.add(n);
      const resume = touched ? resumePoint(flow, memo, key, changed) : null;
      if (resume && o.slices) {
        // The pages up to the one in view at once, the rest in slices the caller asks for.
        const ctl = { until: typeof o.slices.until === 'number' ? o.slices.until : -1, deadline: t0 + (o.slices.first || 40), first: true };
        ctl.due = (page) => (ctl.first && page > ctl.until) || now() > ctl.deadline;
        const started = { flow, geom, o, key, memo, resume, ctl, t0, changed, steps: walk(flow, geom, o, 'virtual', resume, ctl) };
        const out = step(started, caret);
        if (out) return out;
        r = null;
      } else if (resume) {
        const part = onePass(flow, geom, o, 'virtual', resume);
        if (!part.failed && !part.abandon) r = joinPasses(memo, resume, part);
      }
    }
    return wholePass(flow, geom, o, key, r, caret, exactWay, t0);
  }

  // Finishes a pass: a whole one unless `r` already holds the answer.
  function wholePass(flow, geom, o, key, r, caret, exactWay, t0) {
    if (!r) {
      normalise(flow);
      // Each block gets its section's width first: tabs laid out at the flow's whole width ran
      // on to a line more once the section narrowed it.
      placeSections(flow, o.insets || null);
      if (typeof o.beforeLayout === 'function') o.beforeLayout(flow);
      r = onePass(flow, geom, o, exactWay ? 'exact' : 'virtual');
    }
    let again = null;
    // A pass that finds a block out of place is thrown away and run again, with fewer guesses.
    for (const mode of ['fast', 'exact']) {
      if (!r.failed) break;
      if (!again) again = r.failed;
      normalise(flow);
      placeSections(flow, o.insets || null);
      r = onePass(flow, geom, o, mode);
    }
    if (caret) restoreCaret(flow, caret);
    const pages = Math.max(1, r.pages);
    const out = {
      pages,
      span: r.span || [0, pages - 1],
      startsWith: r.startsWith,
      pageFirsts: r.firsts,
      pageKinds: r.kinds,
      pageGeoms: padTo(r.pageGeoms, pages),
      pageSections: padTo(r.pageSections, pages),
      ms: 0,
    };
    remember(flow, key, out, r);
    out.ms = now() - t0;
    if (again) out.again = again;
    return out;
  }

  // Runs a pass in slices until it pauses or ends. Paused, it answers what stands so far and
  // `more(ms)` for the next slice; ended, the whole answer; null when it has to be run whole.
  function step(job, caret) {
    const { flow, memo, resume } = job;
    let x;
    try { x = job.steps.next(); } catch (e) { running.delete(flow); throw e; }
    if (caret) restoreCaret(flow, caret);
    if (!x.done) {
      job.at = x.value;
      running.set(flow, job);
      return pausedAnswer(job, job.t0);
    }
    running.delete(flow);
    const part = x.value;
    if (part.failed || part.abandon) {
      memos.delete(flow);
      return null;
    }
    const r = joinPasses(memo, resume, part);
    const out = wholePass(flow, job.geom, job.o, job.key, r, null, false, job.t0);
    out.sliced = true;
    return out;
  }

  // `before`: how long the window was busy with other work just before this slice; the slice
  // counts it as its own, since a key waiting meanwhile waits for both.
  function more(job, ms, before) {
    const flow = job.flow;
    if (running.get(flow) !== job) return null;
    const t0 = now();
    const spent = typeof before === 'number' && before > 0 ? before : 0;
    job.ctl.first = false;
    job.ctl.start = t0 - spent;
    job.ctl.deadline = t0 - spent + (typeof ms === 'number' ? ms : 6);
    // The caret is kept only when the walk may reach it: it stands where the walk goes on.
    let caret = null;
    const sel = docOf(flow).defaultView.getSelection();
    if (sel && sel.rangeCount && job.at.el && job.at.el.isConnected) {
      const at = job.at.el;
      const n = sel.getRangeAt(0).endContainer;
      if (flow.contains(n) && (at === n || at.contains(n) || (at.compareDocumentPosition(n) & 4))) caret = saveCaret(flow, true, true);
    }
    const out = step(job, caret);
    if (out) { out.ms = now() - t0; return out; }
    // The rest could not be laid out by pages: the whole pass, in one go.
    return wholePass(flow, job.geom, job.o, job.key, null, saveCaret(flow, true, true), false, t0);
  }

  // Leaves a pass in slices where it paused: the pages before its point are laid out anew and
  // the old ones after it. The last whole answer still describes the pages before the pass
  // began and after the pause, so the next pass is told what this one changed and where it
  // stopped, and lays out all of that again (a pass joined from two answers counts pages twice).
  function abandon(flow, job) {
    running.delete(flow);
    const memo = memos.get(flow);
    // The walk paused before `at`, which may be an old spacer: the first block from there on.
    let at = job && job.at && job.at.el;
    while (at && at.isConnected && isGeneratedEl(at)) at = nextTop(at);
    if (!memo || !job || job.memo !== memo || !at || !at.isConnected) { memos.delete(flow); return; }
    const was = memo.interrupted;
    const blocks = new Set(was ? was.blocks : []);
    for (const n of (job.changed && job.changed.blocks) || []) blocks.add(n);
    if (was && was.at && was.at.isConnected) blocks.add(was.at);
    memo.interrupted = { blocks, at };
  }

  // Whether a pass over an edit could begin near it (and so be cut into slices).
  function canResume(flow) {
    const memo = memos.get(flow);
    return !!(memo && memo.clean && Paginate.incremental === true && !Paginate.exact);
  }

  function now() {
    const p = root.performance;
    return p && typeof p.now === 'function' ? p.now() : Date.now();
  }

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
      const range = offsetRange(doc);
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
    for (const child of tops(rootEl)) {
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

  function topBlock(flow, node) { return topOf(flow, node); }

  // A block cut at page ends stands as its first piece and the pieces after it; a point in it
  // is kept as its first piece and an offset in the text of all of them, which a layout keeps
  // however it cuts the block again.
  function chainHead(flow, node) {
    let b = topOf(flow, node);
    while (b && b.nodeType === 1 && b.getAttribute('data-tavlen-cont') === '1') {
      let p = prevTop(b);
      while (p && isGeneratedEl(p)) p = prevTop(p);
      if (!p) break;
      b = p;
    }
    return b;
  }

  function chainOf(head) {
    const out = [head];
    for (let n = nextTop(head); n; n = nextTop(n)) {
      if (isGeneratedEl(n)) continue;
      if (n.getAttribute('data-tavlen-cont') !== '1') break;
      out.push(n);
    }
    return out;
  }

  // The pieces a top-level block stands in when it is cut at page ends, first to last; the block
  // alone when it is whole.
  function piecesOf(flow, el) {
    if (!flow || !el || !isTop(flow, el)) return el ? [el] : [];
    const head = chainHead(flow, el);
    return head && head.hasAttribute('data-tavlen-cut') ? chainOf(head) : [el];
  }

  // An edit that needs all of a cut block (a table's columns, deleting it) makes it whole first,
  // as a pass does before it measures it again; answers the whole block. Otherwise the edit would
  // reach only the rows of one page.
  function joinPieces(flow, el) {
    const pieces = piecesOf(flow, el);
    if (pieces.length < 2) return el;
    // The page spacers between the pieces go with them.
    const between = new Set();
    const last = pieces[pieces.length - 1];
    for (let n = nextTop(pieces[0]); n && n !== last; n = nextTop(n)) if (isGeneratedEl(n)) between.add(n);
    mergeOld(pieces[0], between);
    return pieces[0];
  }

  // The parts of a chain's text in the order of the whole block: its pieces, unless a row of a
  // table is cut across pages, whose cells go on in the next piece after the cells beside them
  // in the markup. Then every node of the pieces in order, except that each cell of a cut row
  // is followed by its rest in the next piece; with no row cut that is the order of the pieces.
  function textParts(chain) {
    if (chain[0].tagName !== 'TABLE' || !chain.some((p) => p.getAttribute('data-tavlen-cont') === '1' && ownRows(p).some(isRowCont))) return chain;
    const parts = [];
    let last = null;
    const row = (r) => {
      const cells = Array.from(r.cells);
      if (isRowCont(r) && last && last.length === cells.length) { cells.forEach((cell, i) => last[i].push(cell)); return; }
      last = [];
      for (const n of Array.from(r.childNodes)) {
        const slot = [n];
        parts.push(slot);
        if (n.nodeType === 1 && (n.tagName === 'TD' || n.tagName === 'TH')) last.push(slot);
      }
    };
    for (const piece of chain) {
      for (const c of Array.from(piece.childNodes)) {
        if (isGeneratedEl(c)) continue;
        if (c.nodeType === 1 && c.tagName === 'TR') { row(c); continue; }
        if (c.nodeType === 1 && (c.tagName === 'THEAD' || c.tagName === 'TBODY' || c.tagName === 'TFOOT')) {
          for (const n of Array.from(c.childNodes)) { if (n.nodeType === 1 && n.tagName === 'TR') row(n); else parts.push([n]); }
          continue;
        }
        parts.push([c]);
      }
    }
    const out = [];
    for (const slot of parts) out.push(...slot);
    return out;
  }

  // The length of a part's text, generated text left out.
  function partLength(part) {
    if (part.nodeType === 3) return part.data.length;
    if (part.nodeType !== 1 || isGeneratedEl(part)) return 0;
    return part.querySelector(GENERATED) ? offsetOf(part, part, part.childNodes.length) : textLength(part);
  }

  function chainOffset(chain, node, offset) {
    let n = 0;
    for (const piece of textParts(chain)) {
      if (piece === node) return n + (piece.nodeType === 3 ? offset : offsetOf(piece, node, offset));
      if (piece.nodeType === 1 && piece.contains(node)) return n + offsetOf(piece, node, offset);
      n += partLength(piece);
    }
    return -1;
  }

  function localPoint(flow, node, offset) {
    const head = chainHead(flow, node);
    if (!head) return null;
    const at = chainOffset(chainOf(head), node, offset);
    return at < 0 ? null : { head, at };
  }

  function saveCaret(flow, keepNodes, local) {
    const doc = docOf(flow);
    const win = doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel || !sel.rangeCount) return null;
    const range = sel.getRangeAt(0);
    if (!flow.contains(range.startContainer)) return null;
    const sc = range.startContainer;
    if (local) {
      const a = localPoint(flow, sc, range.startOffset);
      const b = a && localPoint(flow, range.endContainer, range.endOffset);
      if (a && b) {
        return { local: true, startNode: sc, startOffset: range.startOffset, endNode: range.endContainer, endOffset: range.endOffset, a, b };
      }
    }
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
      // A selection already there is left alone: setting it again tells every listener the
      // selection changed, and forgets where a line up or down should land.
      if (sel.rangeCount === 1) {
        const c = sel.getRangeAt(0);
        if (c.startContainer === sn && c.startOffset === so && c.endContainer === en && c.endOffset === eo) return;
      }
      const r = doc.createRange();
      r.setStart(sn, so);
      r.setEnd(en, eo);
      sel.removeAllRanges();
      sel.addRange(r);
    };
    const usable = (n, off) => n && doc.contains(n) && flow.contains(n) && !isGenerated(n) && off <= nodeLength(n);
    if (saved.local) {
      const same = (n, off, p) => { const q = usable(n, off) && localPoint(flow, n, off); return q && q.head === p.head && q.at === p.at; };
      if (same(saved.startNode, saved.startOffset, saved.a) && same(saved.endNode, saved.endOffset, saved.b)) {
        try { set(saved.startNode, saved.startOffset, saved.endNode, saved.endOffset); return; } catch (e) { /* falls through */ }
      }
      const find = (p, forward) => {
        if (!p.head.isConnected || !flow.contains(p.head)) return null;
        let left = p.at;
        const pieces = textParts(chainOf(p.head));
        for (let i = 0; i < pieces.length; i++) {
          const len = partLength(pieces[i]);
          if (left < len || (left === len && (!forward || i === pieces.length - 1))) {
            if (pieces[i].nodeType === 3) return { node: pieces[i], offset: left };
            const x = nodeAt(pieces[i], left, forward);
            return x || { node: pieces[i], offset: 0, element: true };
          }
          left -= len;
        }
        return null;
      };
      const a = find(saved.a, true), b = find(saved.b, false);
      if (!a || !b) return;
      const clamp = (x) => (x.element ? 0 : Math.min(x.offset, x.node.data.length));
      try { set(a.node, clamp(a), b.node, clamp(b)); } catch (e) { /* the selection stays as it was */ }
      return;
    }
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
    PAGE_SIZES, mmToPx, useDocument, paperMm, geometry, withReserve, deriveSet, sectionLayout, planPages, repaginate,
    breakable, keepWithNext, floatingPicture, normalise, mergeContinuation, joinInline, CUT_MARKS,
    GROUP_ATTR, REST_ATTR, GROUP_SIZE, SHELF_SIZE, isGroup, isShelf, isLevel, throughNodes, group, ungroup, rest, wake, wakeAt, wakeAll, wakeNear, wakeRange, wakeTouched, isResting, restingBlock, pageHolding, fixedHead, groupRules, throughGroups, tops, isTop, topOf, firstTop, lastTop, nextTop, prevTop, endOf, noteRecords,
    wordLines, saveCaret, restoreCaret, offsetOf, nodeAt, emptyBlockAt, emptyBlocksAt, canResume, headOf: chainHead, piecesOf, joinPieces,
    exact: false,
    // Passes over an edit that begin near it and stop where the pages come out as before.
    incremental: true,
    // Milliseconds of a later slice after which a costly step (a cut, a merge, a wrapper woken)
    // waits for the next slice.
    slicePause: 2,
    // The cutters, for the layout pass and its tests.
    textCut, containerCut, columnCut, sidebarCut,
    // The height a spacer gets, for its tests against the engine.
    gapHeight,
  };
  root.Paginate = Paginate;
  if (typeof module === 'object' && module.exports) module.exports = Paginate;
})(typeof window !== 'undefined' ? window : globalThis);
