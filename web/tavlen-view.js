/* TavlenView: the document in one of three view modes: Scroll (one column of pages), One page (a
   page at a time, turned instead of scrolled) and Two pages (a spread: the caret's page is the
   live frame, the facing page a copy that a click turns into the live one). Nothing here changes
   the flow, the pages or what is saved. */
(function (root) {
  'use strict';

  const KEY = 'tavlen.view';
  const MODES = ['scroll', 'one', 'two'];
  const GAP = 24;
  const COPY_PAUSE = 400;
  const WHEEL_STEP = 120;
  const TURN_PAUSE = 350;
  const SWIPE = 32;

  const $ = (id) => root.document.getElementById(id);
  let hooks = null;
  let mode = 'scroll';
  let shown = 0;
  let wheel = 0;
  let lastTurn = -Infinity;
  let touch = null;
  let facing = null;
  let copyTimer = null;
  let copiedAt = -1;
  const now = () => (root.performance ? root.performance.now() : Date.now());

  function storedMode() {
    try { const v = root.localStorage.getItem(KEY); return MODES.indexOf(v) >= 0 ? v : 'scroll'; } catch (e) { return 'scroll'; }
  }

  function pages() { return Math.max(1, hooks.pages() || 1); }
  function active() { return mode !== 'scroll'; }

  function facingFrame() {
    if (facing) return facing;
    facing = root.document.createElement('iframe');
    facing.id = 'doc-facing';
    facing.className = 'page-view-facing';
    facing.title = 'Facing page';
    facing.tabIndex = -1;
    facing.hidden = true;
    $('doc-stage').appendChild(facing);
    return facing;
  }

  function layout() {
    if (!hooks || !active()) return;
    const n = pages();
    shown = Math.max(0, Math.min(shown, n - 1));
    const z = hooks.zoom() || 1;
    const stage = $('doc-stage');
    const frame = $('doc-frame');
    const at = $('page-view-at');
    const prev = $('page-view-prev');
    const next = $('page-view-next');
    if (mode === 'one') {
      stage.style.height = hooks.pageHeight(shown) * z + 'px';
      frame.style.transform = 'translate(0px, ' + (-hooks.pageTop(shown) * z) + 'px) scale(' + z + ')';
      if (facing) facing.hidden = true;
      if (at) at.textContent = 'Page ' + (shown + 1) + ' of ' + n;
      if (prev) prev.disabled = shown <= 0;
      if (next) next.disabled = shown >= n - 1;
    } else {
      const first = shown - (shown % 2);
      const other = shown === first ? first + 1 : first;
      const pair = other < n && other !== shown;
      const w = hooks.width();
      stage.style.width = (2 * w * z + GAP) + 'px';
      stage.style.height = Math.max(hooks.pageHeight(shown), pair ? hooks.pageHeight(other) : 0) * z + 'px';
      const slot = (i) => (i === first ? 0 : w * z + GAP);
      frame.style.transform = 'translate(' + slot(shown) + 'px, ' + (-hooks.pageTop(shown) * z) + 'px) scale(' + z + ')';
      const f = facingFrame();
      if (pair) {
        f.hidden = false;
        f.style.width = frame.style.width;
        f.style.height = frame.style.height;
        f.style.transform = 'translate(' + slot(other) + 'px, ' + (-hooks.pageTop(other) * z) + 'px) scale(' + z + ')';
        if (parseFloat(frame.style.height) !== copiedAt) refreshSoon();
      } else f.hidden = true;
      if (at) at.textContent = pair ? 'Pages ' + (first + 1) + '\u2013' + (first + 2) + ' of ' + n : 'Page ' + (first + 1) + ' of ' + n;
      if (prev) prev.disabled = first <= 0;
      if (next) next.disabled = first + 2 >= n;
    }
    const scroll = $('doc-scroll');
    if (scroll) scroll.scrollTop = 0;
    // What the editor draws over the pages follows the page or spread now shown.
    if (hooks.afterLayout) hooks.afterLayout();
  }

  function refresh() {
    if (mode !== 'two' || !hooks) return;
    if (copyTimer) { clearTimeout(copyTimer); copyTimer = null; }
    copiedAt = parseFloat($('doc-frame').style.height) || 0;
    const f = facingFrame();
    f.onload = () => wireCopy(f.contentDocument);
    hooks.copy(f);
  }

  function refreshSoon() {
    if (copyTimer) clearTimeout(copyTimer);
    copyTimer = setTimeout(refresh, COPY_PAUSE);
  }

  function caretFromPoint(doc, x, y) {
    if (doc.caretRangeFromPoint) { const r = doc.caretRangeFromPoint(x, y); return r ? { node: r.startContainer, offset: r.startOffset } : null; }
    if (doc.caretPositionFromPoint) { const p = doc.caretPositionFromPoint(x, y); return p ? { node: p.offsetNode, offset: p.offset } : null; }
    return null;
  }

  function pathIn(flow, node) {
    const path = [];
    for (let n = node; n && n !== flow; n = n.parentNode) path.unshift(Array.prototype.indexOf.call(n.parentNode.childNodes, n));
    return path;
  }

  function wireCopy(doc) {
    if (!doc) return;
    const flow = doc.getElementById('flow');
    if (flow) { flow.setAttribute('contenteditable', 'false'); flow.setAttribute('spellcheck', 'false'); flow.style.cursor = 'text'; }
    // The live document's rules reach its blocks through the pagination's wrappers once their
    // selectors are rewritten, which its markup does not carry: the copy's are rewritten too.
    if (root.Paginate && root.Paginate.groupRules) root.Paginate.groupRules(doc);
    const MS = root.MarginSelect;
    if (MS) MS.mount(doc);
    doc.addEventListener('mousedown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      const live = hooks.flow();
      const ldoc = live.ownerDocument;
      if (MS) {
        const fake = { button: 0, detail: e.detail, shiftKey: e.shiftKey, clientX: e.clientX, clientY: e.clientY, target: ldoc.body, preventDefault() {} };
        // A click shows the caret's page however soon after a turn it comes.
        if (MS.press(fake)) { lastTurn = -Infinity; follow(); return; }
      }
      const at = caretFromPoint(doc, e.clientX, e.clientY);
      if (!at || !flow || !flow.contains(at.node)) return;
      let n = live;
      for (const i of pathIn(flow, at.node)) { if (!n.childNodes[i]) break; n = n.childNodes[i]; }
      const len = n.nodeType === 3 ? n.data.length : n.childNodes.length;
      const r = ldoc.createRange();
      r.setStart(n, Math.min(at.offset, len));
      r.collapse(true);
      const sel = ldoc.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
      try { live.focus({ preventScroll: true }); } catch (err) { /* focus stays */ }
      lastTurn = -Infinity;
      follow();
      refreshSoon();
    });
    watchTurning(doc);
  }

  function show(index) { shown = Math.max(0, Math.min(index, pages() - 1)); layout(); }

  function turn(direction) {
    if (!active()) return false;
    const n = pages();
    const step = mode === 'two' ? 2 : 1;
    const from = mode === 'two' ? shown - (shown % 2) : shown;
    const to = Math.max(0, Math.min(n - 1, from + direction * step));
    const same = mode === 'two' ? to - (to % 2) === from : to === shown;
    if (same) return false;
    lastTurn = now();
    show(to);
    return true;
  }

  function follow() {
    if (!active() || !hooks) return;
    const p = hooks.caretPage();
    if (p === shown || now() - lastTurn <= TURN_PAUSE) return;
    if (mode === 'two' && p - (p % 2) === shown - (shown % 2)) refreshSoon();
    show(p);
  }

  function showElement(el) {
    if (!active() || !hooks) return false;
    show(hooks.pageAt(hooks.flowTopOf(el)));
    return true;
  }

  function onWheel(e) {
    if (!active() || e.ctrlKey) return;
    e.preventDefault();
    wheel += e.deltaY || 0;
    if (Math.abs(wheel) < WHEEL_STEP || now() - lastTurn <= TURN_PAUSE) return;
    turn(wheel > 0 ? 1 : -1);
    wheel = 0;
  }

  function watchTurning(target) {
    target.addEventListener('wheel', onWheel, { passive: false });
    target.addEventListener('touchstart', (e) => { touch = e.touches.length === 1 ? { x: e.touches[0].clientX, y: e.touches[0].clientY } : null; }, { passive: true });
    target.addEventListener('touchend', (e) => {
      if (!touch || !active()) return;
      const t = e.changedTouches[0];
      const dx = t.clientX - touch.x, dy = t.clientY - touch.y;
      touch = null;
      if (Math.abs(dx) < SWIPE && Math.abs(dy) < SWIPE) return;
      const d = Math.abs(dx) > Math.abs(dy) ? dx : dy;
      turn(d < 0 ? 1 : -1);
    });
  }

  function setMode(m) {
    if (MODES.indexOf(m) < 0) return;
    const changed = m !== mode;
    mode = m;
    try { root.localStorage.setItem(KEY, m); } catch (e) { /* kept for this window */ }
    root.document.documentElement.setAttribute('data-page-view', active() ? 'pages' : 'scroll');
    const scroll = $('doc-scroll');
    if (scroll) scroll.classList.toggle('page-view-pages', active());
    const nav = $('page-view-nav');
    if (nav) nav.hidden = !active();
    for (const [id, v] of [['btn-view-scroll', 'scroll'], ['btn-view-pages', 'one'], ['btn-view-two', 'two']]) { const b = $(id); if (b) b.setAttribute('aria-pressed', v === m ? 'true' : 'false'); }
    if (active()) { shown = hooks ? hooks.caretPage() : 0; }
    if (m === 'two') refresh(); else if (facing) facing.hidden = true;
    if (!active()) { const frame = $('doc-frame'); if (frame && hooks) frame.style.transform = 'scale(' + (hooks.zoom() || 1) + ')'; }
    if (changed && hooks) { hooks.relayout(m); if (!active()) hooks.revealCaret(); }
    layout();
  }

  function init(h) {
    hooks = h;
    const scroll = $('doc-scroll');
    if (scroll) watchTurning(scroll);
    // The stage clips the pages and never scrolls itself: the engine, bringing the caret into
    // view from inside the frame, scrolled it along with the view, so a page or spread drew
    // the text pages away from the one its counter named.
    const stage = $('doc-stage');
    if (stage) stage.addEventListener('scroll', () => { if (stage.scrollTop || stage.scrollLeft) { stage.scrollTop = 0; stage.scrollLeft = 0; } });
    const prev = $('page-view-prev'), next = $('page-view-next');
    if (prev) prev.addEventListener('click', () => turn(-1));
    if (next) next.addEventListener('click', () => turn(1));
    for (const [id, v] of [['btn-view-scroll', 'scroll'], ['btn-view-pages', 'one'], ['btn-view-two', 'two']]) { const b = $(id); if (b) b.addEventListener('click', () => setMode(v)); }
    mode = 'scroll';
    setMode(storedMode());
  }

  function mount(doc) {
    watchTurning(doc);
    doc.addEventListener('input', () => { if (mode === 'two') refreshSoon(); });
    if (active()) { shown = 0; layout(); refresh(); }
  }

  root.TavlenView = {
    init, mount, follow, showElement, afterZoom: layout, active, setMode, turn, show,
    facing: () => facing, shown: () => shown, mode: () => mode,
  };
})(typeof window !== 'undefined' ? window : globalThis);
