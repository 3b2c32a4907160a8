/* TavlenPhonePaper: reading on paper inside a phone host. In view mode the document is read on
   its pages as the desktop lays them out, fitted to the screen by width, page or text column,
   with pinch and double-tap zoom. Zoom scales the frame and never reflows it, so no zoom moves
   a page break. The rules are pure functions; `install` joins them to the page. */
(function (root) {
  'use strict';

  const MIN = 0.25;
  const MAX = 2.5;
  const TAP_MS = 300;
  const TAP_SLOP = 30;
  const TEXT_EDGE = 8;
  const FITS = ['width', 'page', 'text'];
  const FIT_KEY = 'quelt-tavlen-phone-fit';

  // ---- the rules --------------------------------------------------------------------------------

  const clamp = (z) => Math.max(MIN, Math.min(MAX, z));

  // The zoom under two fingers that started `startDistance` apart at `startZoom`.
  function pinchZoom(startZoom, startDistance, distance) {
    if (!(startZoom > 0) || !(startDistance > 0) || !(distance > 0)) return clamp(startZoom > 0 ? startZoom : 1);
    return clamp(startZoom * distance / startDistance);
  }

  // The scroll that keeps the point that was under `from` (at scroll `start`) under `to`.
  function heldScroll(start, from, to, ratio) {
    return Math.max(0, (start + from) * ratio - to);
  }

  // The zoom that puts a text column C wide across a view W wide.
  function textZoom(W, C) {
    if (!(W > 0) || !(C > 0)) return 1;
    return clamp((W - 2 * TEXT_EDGE) / C);
  }

  // The three fits for a view W × H, a paper P × Q and a text column C.
  function fitZooms(W, H, P, Q, C) {
    const across = Math.max(1, W - 56);
    return {
      width: clamp(across / P),
      page: clamp(Math.min(across / P, Math.max(1, H - 32) / Q)),
      text: textZoom(W, C),
    };
  }

  // Where a double-tap goes: back to the width fit from a closer zoom, else to the text fit.
  function doubleTapTarget(zoom, widthFit, keptFit) {
    if (zoom > 1.05 * widthFit) return { to: 'width', manual: keptFit !== 'width' };
    return { to: 'text', manual: true };
  }

  // Whether a tap at `now` ({ t, x, y }) is the second of a double-tap after `last`.
  function isDoubleTap(last, now) {
    if (!last || !now) return false;
    return now.t - last.t <= TAP_MS && Math.hypot(now.x - last.x, now.y - last.y) <= TAP_SLOP;
  }

  const readFit = (text) => (FITS.indexOf(text) >= 0 ? text : 'width');

  // ---- the page -----------------------------------------------------------------------------------

  function install() {
    const M = root.QueltMobile;
    if (!M || M.phone !== true) return null;
    const doc = root.document;
    const html = doc.documentElement;
    const $ = (id) => doc.getElementById(id);
    const frame = () => $('doc-frame');
    const scroller = () => $('doc-scroll');
    const flow = () => { const f = frame(); const d = f && f.contentDocument; return d ? d.getElementById('flow') : null; };
    const zoomNow = () => (M.zoom && typeof M.zoom.get === 'function' ? Number(M.zoom.get()) || 1 : 1);

    let fit = 'width';
    try { fit = readFit(root.localStorage.getItem(FIT_KEY)); } catch (e) { fit = 'width'; }
    let manual = false;     // a pinch or a double-tap made the zoom the person's
    let retry = 0;          // the timer of the fit being tried again
    let lastTap = null;

    const viewing = () => M.view === true;

    // The text column's left edge in unscaled pixels of the frame.
    function textLeft(f) {
      const r = f.getBoundingClientRect();
      return r.left;
    }

    function apply(which) {
      const f = flow();
      const s = scroller();
      if (!f || !s || !M.zoom || typeof M.zoom.set !== 'function') return false;
      if (which === 'text') {
        const z = textZoom(s.clientWidth, f.offsetWidth);
        M.zoom.set(z);
        s.scrollLeft = Math.max(0, textLeft(f) * z - TEXT_EDGE);
      } else {
        M.zoom.set(which === 'page' ? 'page' : 'fit');
        s.scrollLeft = 0;
      }
      return true;
    }

    // Tried again until the document and the zoom are there.
    function fitSoon() {
      if (retry) root.clearTimeout(retry);
      let tries = 0;
      const attempt = () => {
        retry = 0;
        if (!viewing() || manual) return;
        if (apply(fit) || ++tries >= 40) return;
        retry = root.setTimeout(attempt, 250);
      };
      retry = root.setTimeout(attempt, 120);
    }

    // ---- the zoom badge --------------------------------------------------------------------------

    let badgeTimer = 0;
    function badge(z) {
      let b = $('phone-zoom-badge');
      if (!b) {
        b = doc.createElement('div');
        b.id = 'phone-zoom-badge';
        b.setAttribute('role', 'status');
        doc.body.appendChild(b);
      }
      b.textContent = Math.round(z * 100) + '%';
      b.hidden = false;
      if (badgeTimer) root.clearTimeout(badgeTimer);
      badgeTimer = root.setTimeout(() => { b.hidden = true; }, 900);
    }

    function zoomTo(z) {
      M.zoom.set(z);
      badge(zoomNow());
    }

    // ---- pinch and double-tap ----------------------------------------------------------------------

    let pinch = null;   // { zoom, distance, mid, left, top }

    // Touch points in window coordinates: those in the frame go through its box and zoom.
    function points(e, inFrame) {
      const list = Array.from(e.touches || []);
      if (!inFrame) return list.map((t) => ({ x: t.clientX, y: t.clientY }));
      const r = frame().getBoundingClientRect();
      const z = zoomNow();
      return list.map((t) => ({ x: r.left + t.clientX * z, y: r.top + t.clientY * z }));
    }

    function inScroller(p) {
      const r = scroller().getBoundingClientRect();
      return { x: p.x - r.left, y: p.y - r.top };
    }

    function touchStart(e, inFrame) {
      if (!M.zoom || !scroller()) return;
      const pts = points(e, inFrame);
      if (pts.length >= 2) {
        const s = scroller();
        pinch = {
          zoom: zoomNow(),
          distance: Math.hypot(pts[1].x - pts[0].x, pts[1].y - pts[0].y),
          mid: inScroller({ x: (pts[0].x + pts[1].x) / 2, y: (pts[0].y + pts[1].y) / 2 }),
          left: s.scrollLeft, top: s.scrollTop,
        };
        lastTap = null;
        return;
      }
      if (pts.length !== 1 || !viewing()) return;
      // While editing a double-tap selects a word: only view mode zooms on it.
      const now = { t: Date.now(), x: pts[0].x, y: pts[0].y };
      if (isDoubleTap(lastTap, now)) {
        lastTap = null;
        e.preventDefault();
        doubleTap(now);
        return;
      }
      lastTap = now;
    }

    function touchMove(e, inFrame) {
      if (!pinch) return;
      const pts = points(e, inFrame);
      if (pts.length < 2) return;
      e.preventDefault();
      const z = pinchZoom(pinch.zoom, pinch.distance, Math.hypot(pts[1].x - pts[0].x, pts[1].y - pts[0].y));
      zoomTo(z);
      const ratio = zoomNow() / pinch.zoom;
      const to = inScroller({ x: (pts[0].x + pts[1].x) / 2, y: (pts[0].y + pts[1].y) / 2 });
      const s = scroller();
      s.scrollLeft = heldScroll(pinch.left, pinch.mid.x, to.x, ratio);
      s.scrollTop = heldScroll(pinch.top, pinch.mid.y, to.y, ratio);
      manual = true;
    }

    function touchEnd(e) {
      if (pinch && (e.touches ? e.touches.length : 0) < 2) pinch = null;
    }

    function doubleTap(at) {
      const f = flow();
      const s = scroller();
      if (!f || !s || !M.zoom) return;
      const paper = typeof M.zoom.paper === 'function' ? M.zoom.paper() : { width: 1, height: 1 };
      const fits = fitZooms(s.clientWidth, s.clientHeight, paper.width, paper.height, f.offsetWidth);
      const before = zoomNow();
      const target = doubleTapTarget(before, fits.width, fit);
      if (target.to === 'width') {
        M.zoom.set('fit');
        s.scrollLeft = 0;
      } else {
        // The tapped point stays where it is.
        const p = inScroller(at);
        const left = s.scrollLeft, top = s.scrollTop;
        M.zoom.set(fits.text);
        const ratio = zoomNow() / before;
        s.scrollLeft = heldScroll(left, p.x, p.x, ratio);
        s.scrollTop = heldScroll(top, p.y, p.y, ratio);
      }
      manual = target.manual;
      badge(zoomNow());
    }

    function listen(target, inFrame) {
      target.addEventListener('touchstart', (e) => touchStart(e, inFrame), { passive: false });
      target.addEventListener('touchmove', (e) => touchMove(e, inFrame), { passive: false });
      target.addEventListener('touchend', touchEnd);
      target.addEventListener('touchcancel', touchEnd);
    }

    const s0 = scroller();
    if (s0) listen(s0, false);
    const f0 = frame();
    const hearFrame = () => { const d = f0 && f0.contentDocument; if (d) listen(d, true); };
    if (f0) f0.addEventListener('load', hearFrame);
    hearFrame();

    // ---- view mode ---------------------------------------------------------------------------------

    root.addEventListener('quelt-phone-view', () => { if (viewing() && !manual) fitSoon(); });
    root.addEventListener('quelt-phone-settled', () => {
      manual = false;
      if (viewing()) fitSoon();
    });
    root.addEventListener('resize', () => { if (viewing() && !manual) fitSoon(); });

    const paper = {
      setFit(which) {
        if (FITS.indexOf(which) < 0) return false;
        fit = which;
        // A storage that refuses keeps the fit for this run.
        try { root.localStorage.setItem(FIT_KEY, which); } catch (e) { /* kept in memory */ }
        manual = false;
        apply(fit);
        return true;
      },
      fit: () => fit,
      owns: () => viewing(),
      refit() { manual = false; return apply(fit); },
    };
    M.paper = paper;
    return paper;
  }

  const TavlenPhonePaper = Object.freeze({
    clamp, pinchZoom, heldScroll, textZoom, fitZooms, doubleTapTarget, isDoubleTap, readFit, install,
    MIN, MAX, TAP_MS, TAP_SLOP, FIT_KEY,
  });
  root.TavlenPhonePaper = TavlenPhonePaper;
  if (typeof module === 'object' && module.exports) module.exports = TavlenPhonePaper;
  if (root.document && root.QueltMobile && root.QueltMobile.phone === true) install();
})(typeof window !== 'undefined' ? window : globalThis);
