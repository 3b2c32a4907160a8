/* Spelling: the document's misspellings underlined as the person types, with corrections on a
   right-click. Each paragraph's words go to the host once per dictionary; the misses are drawn
   with the CSS Custom Highlight API, so nothing is added to the document and nothing has to be
   stripped when it is saved. The context menu reads the same ranges the underline was drawn
   from, so it offers corrections for exactly the words that are marked. */
(function (root) {
  'use strict';

  const HIGHLIGHT = 'quelt-misspelled';
  const BLOCKS = 'p, h1, h2, h3, h4, h5, h6, li, td, th, blockquote, figcaption, dt, dd, div, section, article, summary, caption';
  // Text drawn in capitals (Word's All caps) reads as capitals: like NASA typed so, its words are
  // not asked about, which also keeps a heading set in capitals unmarked when the dictionary is of
  // another language than its words.
  const DRAWN_CAPS = '[data-tavlen-caps]';
  const NOT_CHECKED = "a, code, pre, kbd, samp, script, style, [data-tavlen-generated], [data-tavlen-noproof], [data-tavlen-hidden], [data-field], [data-tex], .s-math, .s-equation, .s-chart, .s-code, .doc-badge, .doc-button, [contenteditable='false']";
  // The engine works out where every range of a highlight stands again in each frame after any
  // change to the document or the selection, 40 to 70 us a range: a long document's hundreds of
  // marks made every frame after a key or a layout step 20 ms longer. So only the marks of blocks
  // within a screen of the view are in the highlight, and none in a wrapper the layout set at
  // rest (the engine draws nothing there).
  const NEAR_VIEW = '100% 0px';
  const DELAY = 600;
  const SLICE = 40;
  const PAUSE = 10;
  // ms a batch may hold the page in one turn: the layout's slices go on between batches.
  const BUDGET = 3;
  // A chunk that reads as one word to a dictionary but is an address, a path or a file name.
  const NOT_WORDS = /@|:\/\/|www\.|\/|\\|_|[\p{L}\p{N}]\.[a-z]{2,4}(?![A-Za-z])/u;
  const NO_MATCH = 'The dictionary has no close match for this word.';
  // Longhands: the engine refuses the shorthand inside ::highlight.
  const STYLE = '::highlight(' + HIGHLIGHT + '){text-decoration-line:underline;text-decoration-style:wavy;text-decoration-color:#d6322b;' +
    'text-decoration-thickness:1.5px;text-underline-offset:2px}' +
    '@media print{::highlight(' + HIGHLIGHT + '){text-decoration:none}}';

  // ---- the word rules (pure) ----------------------------------------------------------------------

  function canCheck(word) {
    const w = String(word);
    if (w.length < 2) return false;
    if (/\p{N}/u.test(w)) return false;
    if (w === w.toUpperCase() && w !== w.toLowerCase()) return false;
    if (/^\p{Ll}/u.test(w) && /\p{Lu}/u.test(w.slice(1))) return false;
    return true;
  }

  function form(word) { return String(word).replace(/[\u2019\u02BC]/g, "'"); }

  // Making a word breaker costs far more than using one: one per language, kept.
  const segmenters = new Map();
  function segmenter(lang) {
    const key = lang || '';
    let s = segmenters.get(key);
    if (!s) {
      try { s = new Intl.Segmenter(lang || undefined, { granularity: 'word' }); } catch (e) { s = new Intl.Segmenter(undefined, { granularity: 'word' }); }
      segmenters.set(key, s);
    }
    return s;
  }

  // The words of a text worth asking about: {word, start, end} in UTF-16 offsets.
  function tokens(text, lang) {
    const out = [];
    const s = String(text);
    for (const seg of segmenter(lang).segment(s)) {
      if (!seg.isWordLike) continue;
      const word = seg.segment;
      const start = seg.index;
      const end = start + word.length;
      if (!canCheck(word)) continue;
      let a = start;
      while (a > 0 && !/\s/.test(s[a - 1])) a--;
      let b = end;
      while (b < s.length && !/\s/.test(s[b])) b++;
      if (NOT_WORDS.test(s.slice(a, b))) continue;
      out.push({ word, start, end });
    }
    return out;
  }

  function supported(win) {
    return !!(win && win.CSS && win.CSS.highlights && typeof win.Highlight === 'function' && win.Intl && typeof win.Intl.Segmenter === 'function');
  }

  // ---- one checker per document frame ------------------------------------------------------------

  function attach(options) {
    const doc = options.doc;
    const flow = options.flow;
    const win = doc && doc.defaultView;
    if (!supported(win)) return null;
    const invoke = options.invoke;
    const language = typeof options.language === 'function' ? options.language : () => options.language;
    const editWrapper = options.edit;
    // The attribute the layout marks a wrapper at rest with, if it sets any at rest.
    const restAttr = options.restAttr || '';

    const highlight = new win.Highlight();
    const found = new Map();        // block -> hits
    const checkedAs = new WeakMap(); // block -> { text, answers, hits } of its last whole check
    const dirty = new Set();        // blocks waiting, in the order marked
    let answers = new Map();        // code -> Map(form -> known)
    let codes = new Map();          // language tag -> code or null
    const ignored = new Set();      // lower-cased forms ignored in this document
    let suggestions = new Map();    // code + '\n' + form -> corrections
    let timer = 0;                  // the one pending batch timer
    let running = 0;                // batches under way
    let on = false;
    let gone = false;
    let observer = null;
    // For benchmarks: how many batches ran and how long they held the page.
    const stats = { batches: 0, busyMs: 0, lastEnd: 0, longestTurn: 0 };
    // When the page's present turn began: a batch resumes in a turn of its own after each
    // answer from the host.
    let turnAt = 0;
    let hostCalls = 0;
    const now = () => (win.performance ? win.performance.now() : Date.now());

    const style = doc.createElement('style');
    style.id = 'tavlen-spelling';
    style.setAttribute('data-tavlen-generated', 'spelling');
    style.textContent = STYLE;
    (doc.head || doc.documentElement).appendChild(style);
    win.CSS.highlights.set(HIGHLIGHT, highlight);

    function inFlow(node) { return !!node && (node === flow || flow.contains(node)); }

    function blockOf(node) {
      if (!inFlow(node)) return null;
      for (let e = node.nodeType === 1 ? node : node.parentElement; e && e !== flow; e = e.parentElement) {
        if (e.matches(BLOCKS)) return e;
      }
      return flow;
    }

    function unchecked(el) {
      for (let e = el; e && e !== flow; e = e.parentElement) if (e.matches(NOT_CHECKED)) return true;
      return !!(el === flow && flow.matches(NOT_CHECKED));
    }

    function languageOf(el) {
      for (let e = el; e; e = e.parentElement) {
        if (e.hasAttribute('lang') && e.getAttribute('lang')) return e.getAttribute('lang');
        if (e === flow) break;
      }
      return language() || 'en';
    }

    // The block's own text, in runs of one language. Nested blocks and text that is never
    // checked are skipped whole, so no text node has to look up its ancestors.
    function runsOf(block) {
      const runs = [];
      if (block !== flow && block.parentElement && unchecked(block.parentElement)) return runs;
      if (block.matches(NOT_CHECKED) || block.matches(DRAWN_CAPS)) return runs;
      const base = languageOf(block);
      let cut = false; // text that is not checked ends a run: words never join across it
      const filter = {
        acceptNode(n) {
          if (n.nodeType !== 1) return 1; // FILTER_ACCEPT
          if (n.matches(BLOCKS)) return 2; // FILTER_REJECT: skip its subtree
          if (n.matches(NOT_CHECKED) || n.matches(DRAWN_CAPS)) { cut = true; return 2; }
          return 3; // FILTER_SKIP: look inside
        },
      };
      const walker = doc.createTreeWalker(block, 1 | 4 /* elements and text */, filter);
      const langs = new Map();
      const langOf = (el) => {
        if (el === block) return base;
        let v = langs.get(el);
        if (v === undefined) { v = el.hasAttribute('lang') && el.getAttribute('lang') ? el.getAttribute('lang') : langOf(el.parentElement); langs.set(el, v); }
        return v;
      };
      let run = null;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const lang = langOf(node.parentElement);
        if (cut) { run = null; cut = false; }
        if (!run || run.lang !== lang) { run = { lang, text: '', nodes: [] }; runs.push(run); }
        run.nodes.push({ node, start: run.text.length });
        run.text += node.data;
      }
      return runs;
    }

    function rangeOf(run, start, end) {
      let a = null;
      let b = null;
      for (let i = run.nodes.length - 1; i >= 0 && (!a || !b); i--) {
        const n = run.nodes[i];
        if (!a && n.start <= start) a = n;
        if (!b && n.start < end) b = n;
      }
      if (!a || !b) return null;
      const r = doc.createRange();
      r.setStart(a.node, start - a.start);
      r.setEnd(b.node, end - b.start);
      return r;
    }

    // Blocks with marks within a screen of the view, as the engine reports them after a frame,
    // and the blocks it watches: those with marks, kept while they are checked again so that
    // their marks stay on screen meanwhile.
    const near = new Set();
    const watched = new Set();
    const Watch = win.IntersectionObserver;
    const view = typeof Watch === 'function' ? new Watch(nearView, { rootMargin: NEAR_VIEW }) : null;

    function nearView(entries) {
      for (const e of entries) {
        if (e.isIntersecting) near.add(e.target); else near.delete(e.target);
        showMarks(e.target);
      }
    }

    // Whether the marks of `block` are drawn: near the view, and not inside a wrapper at rest.
    function shown(block) { return (!view || near.has(block)) && !(restAttr && block.closest('[' + restAttr + ']')); }

    function showMarks(block) {
      const show = shown(block);
      for (const h of found.get(block) || []) { if (show) highlight.add(h.range); else highlight.delete(h.range); }
    }

    // A wrapper went to rest or woke: its blocks' marks leave the highlight or come back.
    function restChanged(wrapper) {
      for (const block of [wrapper, ...wrapper.querySelectorAll(BLOCKS)]) showMarks(block);
    }

    function forget(block) {
      const hits = found.get(block);
      if (hits) for (const h of hits) highlight.delete(h.range);
      found.delete(block);
    }

    // A block without marks any more, or gone, is no longer watched.
    function untrack(block) {
      if (!watched.delete(block)) return;
      near.delete(block);
      view.unobserve(block);
    }

    function clearAll() {
      highlight.clear();
      found.clear();
      near.clear();
      watched.clear();
      if (view) view.disconnect();
    }

    async function codeFor(lang) {
      if (codes.has(lang)) return codes.get(lang);
      let code = null;
      try {
        hostCalls++;
        const r = await invoke('spell_resolve', { lang });
        code = r && r.code ? r.code : null;
      } catch (e) { code = null; /* no host or no dictionary: the run stays unmarked */ }
      turnAt = now();
      if (!codes.has(lang)) codes.set(lang, code);
      return codes.get(lang);
    }

    async function ask(code, forms) {
      if (!answers.has(code)) answers.set(code, new Map());
      const known = answers.get(code);
      const wanted = [];
      for (const f of forms) if (!known.has(f) && !wanted.includes(f)) wanted.push(f);
      if (!wanted.length) return;
      let reply;
      hostCalls++;
      try { reply = await invoke('spell_check_words', { code, words: wanted }); } finally { turnAt = now(); }
      const map = answers.get(code) || known;
      wanted.forEach((f, i) => map.set(f, !(Array.isArray(reply) && reply[i] === false)));
    }

    // A block's text and languages, as checked.
    function texts(runs) { return runs.map((r) => r.lang + '\u0001' + r.text).join('\u0000'); }

    async function checkBlock(block) {
      forget(block);
      if (!block.isConnected || !on) return;
      const runs = runsOf(block);
      const before = texts(runs);
      // The layout moves whole blocks from page to page, and each one moved comes here again:
      // with its text and the dictionaries' answers as they were, only its marks are drawn anew
      // (a move takes them off), without breaking it into words again.
      const last = checkedAs.get(block);
      if (last && last.text === before && last.answers === answers) {
        for (const h of last.hits) drawMark(block, runs[h.run], h);
        return;
      }
      const calls = hostCalls;
      const hits = [];
      for (let i = 0; i < runs.length; i++) {
        const run = runs[i];
        const code = await codeFor(run.lang);
        if (!code || gone) continue;
        const toks = tokens(run.text, run.lang);
        if (!toks.length) continue;
        try {
          await ask(code, toks.map((t) => form(t.word)));
        } catch (e) { return; /* the block stays as far as it was drawn; asked again next time */ }
        if (gone || !on || !block.isConnected) return;
        // Only while the host answered can the text have changed.
        if (hostCalls !== calls && texts(runsOf(block)) !== before) { dirty.add(block); later(DELAY); return; }
        const known = answers.get(code);
        for (const t of toks) {
          const f = form(t.word);
          if (known.get(f) !== false || ignored.has(f.toLowerCase())) continue;
          const h = { run: i, start: t.start, end: t.end, word: t.word, form: f, code };
          hits.push(h);
          drawMark(block, run, h);
        }
      }
      checkedAs.set(block, { text: before, answers, hits });
    }

    function drawMark(block, run, h) {
      const range = rangeOf(run, h.start, h.end);
      if (!range) return;
      if (shown(block)) highlight.add(range);
      if (!found.has(block)) found.set(block, []);
      // Its first report comes after the next frame, and draws the marks if it is near.
      if (view && !watched.has(block)) { watched.add(block); view.observe(block); }
      found.get(block).push({ range, word: h.word, form: h.form, lang: run.lang, code: h.code });
    }

    function mark(block) { if (block) dirty.add(block); }

    function markAll() {
      for (const b of flow.querySelectorAll(BLOCKS)) dirty.add(b);
      dirty.add(flow);
    }

    function later(ms) {
      if (timer || gone) return;
      timer = setTimeout(work, ms);
    }

    async function work() {
      timer = 0;
      if (gone || !on) return;
      running++;
      const began = now();
      turnAt = began;
      let checked = 0;
      try {
        // Blocks one by one, in the order marked, until the batch is full or has held the page
        // its while: the rest wait for the next batch.
        while (dirty.size && checked < SLICE && now() - turnAt < BUDGET) {
          const b = dirty.values().next().value;
          dirty.delete(b);
          checked++;
          try { await checkBlock(b); } catch (e) { /* keeps what was drawn; the batch goes on */ }
          if (!found.has(b)) untrack(b);
          stats.longestTurn = Math.max(stats.longestTurn, now() - turnAt);
        }
      } finally {
        running--;
        stats.batches++;
        stats.busyMs += now() - began;
        stats.lastEnd = now();
      }
      if (dirty.size && on && !gone) later(PAUSE);
    }

    function generated(node) {
      const el = node && (node.nodeType === 1 ? node : node.parentElement);
      return !el || !!el.closest('[data-tavlen-generated]');
    }

    // Blocks taken out of the document take their underlines with them.
    function dropRemoved() {
      for (const block of Array.from(found.keys())) if (!block.isConnected) forget(block);
      for (const block of Array.from(watched)) if (!block.isConnected) untrack(block);
      for (const block of Array.from(dirty)) if (!block.isConnected) dirty.delete(block);
    }

    function observe(records) {
      if (records.some((r) => r.removedNodes && r.removedNodes.length)) dropRemoved();
      for (const rec of records) {
        if (!rec.target || generated(rec.target)) continue;
        if (rec.type === 'attributes' && restAttr && rec.attributeName === restAttr) { restChanged(rec.target); continue; }
        mark(blockOf(rec.target));
        if (rec.type === 'attributes' && rec.target.nodeType === 1) {
          for (const b of rec.target.querySelectorAll(BLOCKS)) mark(b);
        }
        for (const added of rec.addedNodes || []) {
          if (added.nodeType !== 1 || generated(added)) continue;
          if (added.matches(BLOCKS)) mark(added);
          for (const b of added.querySelectorAll(BLOCKS)) mark(b);
        }
      }
      if (dirty.size) later(DELAY);
    }

    function setEnabled(value) {
      const v = !!value;
      if (gone || v === on) return;
      on = v;
      if (on) {
        observer = new (win.MutationObserver || root.MutationObserver)(observe);
        observer.observe(flow, { childList: true, characterData: true, subtree: true, attributes: true, attributeFilter: restAttr ? ['lang', restAttr] : ['lang'] });
        markAll();
        later(0);
      } else {
        if (observer) observer.disconnect();
        observer = null;
        dirty.clear();
        clearAll();
      }
    }

    function refresh() {
      if (gone) return;
      answers = new Map();
      codes = new Map();
      suggestions = new Map();
      if (!on) return;
      markAll();
      if (timer) { clearTimeout(timer); timer = 0; }
      later(0);
    }

    function caretAt(x, y) {
      if (x === undefined || y === undefined) {
        const sel = doc.getSelection();
        if (!sel || !sel.rangeCount) return null;
        const r = sel.getRangeAt(0);
        return { node: r.startContainer, offset: r.startOffset };
      }
      if (doc.caretRangeFromPoint) {
        const r = doc.caretRangeFromPoint(x, y);
        return r ? { node: r.startContainer, offset: r.startOffset } : null;
      }
      if (doc.caretPositionFromPoint) {
        const p = doc.caretPositionFromPoint(x, y);
        return p ? { node: p.offsetNode, offset: p.offset } : null;
      }
      return null;
    }

    function hitAt(x, y) {
      if (gone) return null;
      const at = caretAt(x, y);
      if (!at) return null;
      const hits = found.get(blockOf(at.node));
      if (!hits) return null;
      const pointed = x !== undefined && y !== undefined;
      for (const h of hits) {
        const r = h.range;
        if (r.collapsed) continue;
        let inside = false;
        try { inside = r.comparePoint(at.node, at.offset) === 0; } catch (e) { inside = false; }
        if (!inside) continue;
        if (pointed) {
          const boxes = Array.from(r.getClientRects());
          if (!boxes.some((b) => x >= b.left - 1 && x <= b.right + 1 && y >= b.top - 1 && y <= b.bottom + 1)) continue;
        }
        return h;
      }
      return null;
    }

    async function suggest(hit) {
      const key = hit.code + '\n' + hit.form;
      if (suggestions.has(key)) return suggestions.get(key);
      let list = [];
      try {
        const r = await invoke('spell_suggest', { code: hit.code, word: hit.form });
        list = Array.isArray(r) ? r : [];
      } catch (e) { list = []; /* shown as "No suggestions" */ }
      suggestions.set(key, list);
      return list;
    }

    function replace(hit, correction) {
      const run = () => {
        const sel = doc.getSelection();
        sel.removeAllRanges();
        sel.addRange(hit.range.cloneRange());
        doc.execCommand('insertText', false, correction);
      };
      if (typeof editWrapper === 'function') editWrapper('spelling', run)(); else run();
    }

    async function menuItems(x, y) {
      if (!on || gone) return [];
      const hit = hitAt(x, y);
      if (!hit) return [];
      const list = (await suggest(hit)).slice(0, 5);
      const items = list.length
        ? list.map((c) => ({ label: c, action: () => replace(hit, c) }))
        : [{ label: 'No suggestions', disabled: NO_MATCH }];
      items.push({ separator: true });
      items.push({ label: 'Ignore', action: () => { ignored.add(hit.form.toLowerCase()); refresh(); } });
      items.push({
        label: 'Add to dictionary',
        action: () => { invoke('spell_add', { code: hit.code, word: hit.form }).then(() => refresh(), () => { /* the word stays marked */ }); },
      });
      items.push({ separator: true });
      return items;
    }

    function destroy() {
      if (gone) return;
      gone = true;
      on = false;
      if (timer) clearTimeout(timer);
      timer = 0;
      if (observer) observer.disconnect();
      observer = null;
      dirty.clear();
      clearAll();
      try { if (win.CSS.highlights.get(HIGHLIGHT) === highlight) win.CSS.highlights.delete(HIGHLIGHT); } catch (e) { /* the frame is gone already */ }
      try { style.remove(); } catch (e) { /* the frame is gone already */ }
    }

    function markCount() {
      let n = 0;
      for (const hits of found.values()) n += hits.length;
      return n;
    }

    function misspelled() {
      const out = [];
      for (const hits of found.values()) for (const h of hits) out.push(h.word);
      return out;
    }

    function idle() {
      return new Promise((resolve) => {
        let steps = 0;
        const tick = () => {
          if ((!dirty.size && !timer && !running) || gone || ++steps > 200) resolve();
          else setTimeout(tick, 25);
        };
        tick();
      });
    }

    return { setEnabled, refresh, menuItems, hitAt, destroy, misspelled, idle, stats: () => Object.assign({ marks: markCount() }, stats) };
  }

  const Spelling = { HIGHLIGHT, BLOCKS, NOT_CHECKED, DELAY, SLICE, BUDGET, NOT_WORDS, supported, canCheck, form, tokens, attach };
  root.Spelling = Spelling;
  if (typeof module === 'object' && module.exports) module.exports = Spelling;
})(typeof window !== 'undefined' ? window : globalThis);
