/* QueltWheelZoom: Ctrl with the wheel, and a touchpad pinch, zoom the application's own view
   instead of the engine's whole page, keeping the point under the pointer still. */
(function (root) {
  'use strict';

  const NOTCH = 100;
  const MAX_NOTCHES = 3;
  const PINCH_RATE = 0.01;
  const LINE = 16;
  const PAGE = 800;
  const DEFAULT_NOTCH = 1.1;

  function travel(e) {
    const dy = Number(e && e.deltaY) || 0;
    if (e && e.deltaMode === 1) return dy * LINE;
    if (e && e.deltaMode === 2) return dy * PAGE;
    return dy;
  }

  function factorFor(e, notch) {
    const t = travel(e);
    if (t === 0) return 1;
    const base = notch > 1 ? notch : DEFAULT_NOTCH;
    if ((e.deltaMode === 1 || e.deltaMode === 2) || Math.abs(t) >= NOTCH / 2) {
      const notches = Math.max(-MAX_NOTCHES, Math.min(MAX_NOTCHES, t / NOTCH));
      return Math.pow(base, -notches);
    }
    return Math.exp(-t * PINCH_RATE);
  }

  function wants(e, isMac) { return !!(e && (e.ctrlKey || (isMac && e.metaKey))); }

  function platformIsMac() {
    const nav = root.navigator || {};
    const text = nav.platform || nav.userAgent || '';
    return /mac|iphone|ipad/i.test(text);
  }

  function attach(options) {
    const o = options || {};
    const isMac = typeof o.isMac === 'boolean' ? o.isMac : platformIsMac();
    const targets = [];

    function handle(e, toTop) {
      if (!wants(e, isMac)) return;
      e.preventDefault();
      if (typeof o.enabled === 'function' && !o.enabled(e)) return;
      const factor = factorFor(e, o.notch);
      if (factor === 1) return;
      e.stopPropagation();
      const at = toTop ? toTop(e) : { clientX: e.clientX, clientY: e.clientY };
      if (typeof o.zoomBy === 'function') { o.zoomBy(factor, at); return; }
      const before = o.get();
      let next = before * factor;
      if (typeof o.min === 'number') next = Math.max(o.min, next);
      if (typeof o.max === 'number') next = Math.min(o.max, next);
      if (!(before > 0) || Math.abs(next - before) < 1e-9) return;
      const scroller = typeof o.scroller === 'function' ? o.scroller() : null;
      let point = null;
      if (scroller) {
        const box = scroller.getBoundingClientRect();
        point = { x: at.clientX - box.left, y: at.clientY - box.top, left: scroller.scrollLeft, top: scroller.scrollTop };
      }
      o.set(next, at);
      if (point) {
        const ratio = o.get() / before;
        if (ratio > 0 && ratio !== 1) {
          scroller.scrollLeft = (point.left + point.x) * ratio - point.x;
          scroller.scrollTop = (point.top + point.y) * ratio - point.y;
        }
      }
    }

    function add(target, toTop) {
      if (!target || targets.some((t) => t.target === target)) return;
      const listener = (e) => handle(e, toTop);
      target.addEventListener('wheel', listener, { capture: true, passive: false });
      targets.push({ target, listener });
    }

    function remove(target) {
      const i = targets.findIndex((t) => t.target === target);
      if (i < 0) return;
      targets[i].target.removeEventListener('wheel', targets[i].listener, { capture: true });
      targets.splice(i, 1);
    }

    add(o.target || root.document, null);
    return {
      add, remove, handle,
      detach() { for (const t of targets.slice()) remove(t.target); },
    };
  }

  const QueltWheelZoom = { attach, factorFor, wants };
  root.QueltWheelZoom = QueltWheelZoom;
  if (typeof module === 'object' && module.exports) module.exports = QueltWheelZoom;
})(typeof window !== 'undefined' ? window : globalThis);
