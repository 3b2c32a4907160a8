/* Panes: the boundary between a side pane and the rest of the window can be dragged, by pointer
   and by keyboard, and each pane's width is remembered on this machine. Only a CSS custom property
   is set; the page's stylesheet decides what it means. */
(function (root) {
  'use strict';

  const PREFIX = 'morsund.pane.';

  function storage() { try { return root.localStorage || null; } catch (e) { return null; } }

  function remembered(key) {
    try {
      const s = storage();
      const v = s ? s.getItem(PREFIX + key) : null;
      if (v === null || v === undefined) return null;
      const n = Number(v);
      return isFinite(n) && String(v).trim() !== '' ? n : null;
    } catch (e) { return null; }
  }

  function remember(key, width) { try { const s = storage(); if (s) s.setItem(PREFIX + key, String(Math.round(width))); } catch (e) { /* forgotten */ } }
  function forget(key) { try { const s = storage(); if (s) s.removeItem(PREFIX + key); } catch (e) { /* stays */ } }

  function resizable(options) {
    const o = options || {};
    const handle = o.handle;
    if (!handle) return null;
    const min = typeof o.min === 'number' ? o.min : 120;
    const max = typeof o.max === 'number' ? o.max : 640;
    const initial = Math.min(max, Math.max(min, typeof o.initial === 'number' ? o.initial : min));
    const target = o.target || (root.document && root.document.documentElement);
    const end = o.edge === 'end';
    let width = initial;
    let drag = null;

    function apply(w, keep) {
      width = Math.min(max, Math.max(w, min));
      if (target) target.style.setProperty(o.variable, width + 'px');
      handle.setAttribute('aria-valuenow', String(Math.round(width)));
      if (keep) remember(o.key, width);
      if (typeof o.onChange === 'function') o.onChange(width);
      return width;
    }

    handle.setAttribute('role', 'separator');
    handle.setAttribute('aria-orientation', 'vertical');
    handle.setAttribute('aria-valuemin', String(Math.round(min)));
    handle.setAttribute('aria-valuemax', String(Math.round(max)));
    if (!handle.hasAttribute('tabindex')) handle.tabIndex = 0;
    if (!handle.hasAttribute('aria-label')) handle.setAttribute('aria-label', 'Resize panel');
    const start = remembered(o.key);
    apply(start === null ? initial : start, false);

    const down = (e) => {
      if (e.button !== 0) return;
      drag = { x: e.clientX, width };
      try { handle.setPointerCapture(e.pointerId); } catch (err) { /* a fast drag may leave the handle */ }
      if (root.document) root.document.documentElement.classList.add('pane-resizing');
      e.preventDefault();
    };
    const move = (e) => {
      if (!drag) return;
      const d = e.clientX - drag.x;
      apply(end ? drag.width - d : drag.width + d, false);
      e.preventDefault();
    };
    const up = (e) => {
      if (!drag) return;
      drag = null;
      try { handle.releasePointerCapture(e.pointerId); } catch (err) { /* not captured */ }
      if (root.document) root.document.documentElement.classList.remove('pane-resizing');
      remember(o.key, width);
    };
    const key = (e) => {
      const step = e.shiftKey ? 48 : 16;
      let w = null;
      if (e.key === 'ArrowLeft') w = width + (end ? step : -step);
      else if (e.key === 'ArrowRight') w = width + (end ? -step : step);
      else if (e.key === 'Home') w = min;
      else if (e.key === 'End') w = max;
      else if (e.key === 'Enter' || e.key === ' ') w = initial;
      if (w === null) return;
      e.preventDefault();
      apply(w, true);
    };
    const dbl = () => { forget(o.key); apply(initial, false); };
    handle.addEventListener('pointerdown', down);
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
    handle.addEventListener('pointercancel', up);
    handle.addEventListener('keydown', key);
    handle.addEventListener('dblclick', dbl);
    return {
      set: (w) => apply(w, true),
      reset: dbl,
      width: () => width,
      destroy() {
        handle.removeEventListener('pointerdown', down);
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('pointerup', up);
        handle.removeEventListener('pointercancel', up);
        handle.removeEventListener('keydown', key);
        handle.removeEventListener('dblclick', dbl);
      },
    };
  }

  const Panes = { resizable, remembered, forget };
  root.Panes = Panes;
  if (typeof module === 'object' && module.exports) module.exports = Panes;
})(typeof window !== 'undefined' ? window : globalThis);
