/* TavlenPhoneRibbon: the editor inside a phone host. Installs the phone ribbon with this
   program's command registry, keeps the caret line on screen above the bottom bar, fits the text
   column to the screen, and opens for reading only a document the editor would not keep whole
   on saving. Nothing here runs without window.QueltMobile saying it is a phone. */
(function (root) {
  'use strict';

  const REVEAL_MARGIN = 24;
  const TEXT_EDGE = 8;
  const SHOWN_ITEMS = 5;

  // The note shown over a document open for reading, from what the editor would lose.
  function readOnlyNote(items) {
    const list = (Array.isArray(items) ? items : []).map(String);
    let named = list.slice(0, SHOWN_ITEMS).join(', ');
    if (list.length > SHOWN_ITEMS) named += ', and ' + (list.length - SHOWN_ITEMS) + ' more';
    return 'Open for reading. This document has content a phone cannot keep when it saves (' + named
      + '), so it is not edited here. Open it on a computer to change it.';
  }

  // The zoom, in per cent of the slider, that puts a text column `text` wide across `width`.
  function fitPercent(width, text, min, max) {
    if (!(width > 0) || !(text > 0)) return null;
    const pct = Math.floor((width - 2 * TEXT_EDGE) / text * 100);
    return Math.max(min, Math.min(max, pct));
  }

  // How far the scroller moves so a caret box stays inside it, `margin` from its edges.
  function revealDelta(caret, view, margin) {
    const m = margin === undefined ? REVEAL_MARGIN : margin;
    if (caret.bottom > view.bottom - m) return caret.bottom - (view.bottom - m);
    if (caret.top < view.top + m) return caret.top - (view.top + m);
    return 0;
  }

  // Read-only and view mode each keep the text from being changed.
  const editable = (readOnly, view) => !readOnly && !view;

  function install() {
    const M = root.QueltMobile;
    const R = root.RibbonMobile;
    const P = root.TavlenPhoneCommands;
    if (!M || M.phone !== true || !R || !P) return null;
    const doc = root.document;
    const html = doc.documentElement;
    const $ = (id) => doc.getElementById(id);
    const frameDoc = () => { const f = $('doc-frame'); return f ? f.contentDocument : null; };
    const flow = () => { const d = frameDoc(); return d ? d.getElementById('flow') : null; };
    const readOnly = () => html.classList.contains('phone-readonly');
    const phoneLayout = () => html.classList.contains('phone-ribbon');

    function facts() {
      const showing = (kind) => !!doc.querySelector('.ribbon-tab[data-context="' + kind + '"]:not(.hidden):not([hidden])');
      let list = false;
      const d = frameDoc();
      const sel = d && d.getSelection ? d.getSelection() : null;
      if (sel && sel.rangeCount) {
        let n = sel.getRangeAt(0).commonAncestorContainer;
        if (n && n.nodeType !== 1) n = n.parentNode;
        list = !!(n && n.closest && n.closest('li'));
      }
      return { table: showing('table'), image: showing('image'), list };
    }

    let attachedTo = null;
    function watch(changed) {
      const strip = doc.querySelector('.ribbon-tabs');
      if (strip) new MutationObserver(changed).observe(strip, { subtree: true, attributes: true, attributeFilter: ['class'] });
      const buttons = new MutationObserver(changed);
      for (const id of ['btn-undo', 'btn-redo', 'btn-save']) { const b = $(id); if (b) buttons.observe(b, { attributes: true, attributeFilter: ['disabled'] }); }
      // The document frame gets a new document with each load.
      const attach = () => {
        const d = frameDoc();
        if (!d || d === attachedTo) return;
        attachedTo = d;
        d.addEventListener('selectionchange', changed);
      };
      const f = $('doc-frame');
      if (f) f.addEventListener('load', attach);
      attach();
    }

    const hostBar = M.hostBar
      ? (state) => (root.QueltBridge && typeof root.QueltBridge.invoke === 'function' ? root.QueltBridge.invoke('bar_state', state) : null)
      : undefined;

    const ribbon = R.install({
      registry: P.registry,
      tabs: P.tabs,
      storageKey: P.STORAGE_KEY,
      width: () => (typeof M.width === 'function' ? Number(M.width()) || root.innerWidth : root.innerWidth),
      hostBar,
      facts,
      watch,
    });
    M.ribbon = ribbon;
    // The host's title bar presses undo, redo or save; never while the document is only read.
    root.__queltPress = (id) => (readOnly() ? false : ribbon.press(id));

    // ---- fitting the text column ------------------------------------------------------------------

    function fitText() {
      if (!phoneLayout()) return false;
      // The page view marks its paged modes on the root element.
      if (html.getAttribute('data-page-view') === 'pages' || (M.paper && typeof M.paper.owns === 'function' && M.paper.owns())) return true;
      const s = $('doc-scroll');
      const f = flow();
      const slider = $('zoom-slider');
      if (!s || !f || !slider || !s.clientWidth || !f.offsetWidth) return false;
      const pct = fitPercent(s.clientWidth, f.offsetWidth, Number(slider.min) || 40, Number(slider.max) || 200);
      slider.value = String(pct);
      // Applied as a person's drag of the slider would be.
      slider.dispatchEvent(new root.Event('input', { bubbles: true }));
      const z = Number(slider.value) / 100;
      s.scrollLeft = Math.max(0, f.getBoundingClientRect().left * z - TEXT_EDGE);
      return true;
    }

    let fitTimer = 0;
    const fitLater = () => { if (fitTimer) root.clearTimeout(fitTimer); fitTimer = root.setTimeout(() => { fitTimer = 0; fitText(); }, 500); };
    (function firstFit(tries) {
      if (fitText() || tries >= 40) return;
      root.setTimeout(() => firstFit(tries + 1), 500);
    })(0);
    root.addEventListener('resize', fitLater);
    root.addEventListener('quelt-phone-settled', fitLater);
    const frame = $('doc-frame');
    if (frame) frame.addEventListener('load', fitLater);

    // ---- keeping the caret on screen ---------------------------------------------------------------

    function revealCaret() {
      if (!phoneLayout() || readOnly()) return false;
      const d = frameDoc();
      const s = $('doc-scroll');
      const f = $('doc-frame');
      const sel = d && d.getSelection ? d.getSelection() : null;
      if (!sel || !sel.rangeCount || !sel.isCollapsed || !s || !f) return false;
      const range = sel.getRangeAt(0);
      let box = range.getBoundingClientRect();
      if (!box || (!box.height && !box.width)) {
        // A caret in an empty line has no box of its own: its element's stands for it.
        let el = range.startContainer;
        if (el && el.nodeType !== 1) el = el.parentNode;
        if (!el || !el.getBoundingClientRect) return false;
        box = el.getBoundingClientRect();
      }
      const fr = f.getBoundingClientRect();
      const scale = f.offsetHeight ? fr.height / f.offsetHeight : 1;
      const caret = { top: fr.top + box.top * scale, bottom: fr.top + box.bottom * scale };
      const view = s.getBoundingClientRect();
      const delta = revealDelta(caret, { top: view.top, bottom: view.bottom }, REVEAL_MARGIN);
      if (delta) s.scrollTop += delta;
      return true;
    }

    const revealSoon = () => {
      if (typeof root.requestAnimationFrame === 'function') root.requestAnimationFrame(revealCaret); else revealCaret();
      root.setTimeout(revealCaret, 150);
      // The page grows after a later layout.
      root.setTimeout(revealCaret, 500);
    };
    let revealDoc = null;
    const hearTyping = () => {
      const d = frameDoc();
      if (!d || d === revealDoc) return;
      revealDoc = d;
      d.addEventListener('input', revealSoon);
      d.addEventListener('keyup', revealSoon);
    };
    if (frame) frame.addEventListener('load', hearTyping);
    hearTyping();
    if (root.visualViewport) root.visualViewport.addEventListener('resize', () => root.setTimeout(revealCaret, 150));

    // ---- opening for reading -------------------------------------------------------------------------

    function note() {
      let n = $('phone-readonly');
      if (!n) {
        n = doc.createElement('div');
        n.id = 'phone-readonly';
        n.setAttribute('role', 'status');
        n.hidden = true;
        doc.body.appendChild(n);
      }
      return n;
    }

    function setEditable() {
      const f = flow();
      if (f) f.setAttribute('contenteditable', editable(readOnly(), M.view === true) ? 'true' : 'false');
    }

    root.addEventListener('quelt-phone-readonly', (e) => {
      html.classList.add('phone-readonly');
      ribbon.refresh();
      setEditable();
      const n = note();
      n.textContent = readOnlyNote(e && e.detail && e.detail.items);
      n.hidden = false;
      fitLater();
    });
    root.addEventListener('quelt-phone-editable', () => {
      html.classList.remove('phone-readonly');
      ribbon.refresh();
      setEditable();
      const n = $('phone-readonly');
      if (n) n.hidden = true;
      fitLater();
    });

    M.fitText = fitText;
    M.revealCaret = revealCaret;
    return ribbon;
  }

  const TavlenPhoneRibbon = Object.freeze({ install, readOnlyNote, fitPercent, revealDelta, editable, REVEAL_MARGIN });
  root.TavlenPhoneRibbon = TavlenPhoneRibbon;
  if (typeof module === 'object' && module.exports) module.exports = TavlenPhoneRibbon;
  if (root.document && root.QueltMobile && root.QueltMobile.phone === true) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', install);
    else install();
  }
})(typeof window !== 'undefined' ? window : globalThis);
