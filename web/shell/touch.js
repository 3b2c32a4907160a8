/* Touch: a long press and a drag built on pointer events, so a mouse and a finger take the same
   path. For the suite's phone editors; served with the page's assets. */
(function (root) {
  'use strict';

  const LONG_PRESS_MS = 500;
  const LONG_PRESS_SLOP = 10;
  const DRAG_SLOP = 6;

  const point = (e) => ({ x: e.clientX, y: e.clientY });
  const distance = (a, b) => Math.hypot(b.x - a.x, b.y - a.y);
  // The main button, or none (a finger or a pen reports no button on its way down).
  const mainButton = (e) => e.button === 0 || e.button === undefined || e.button === -1;

  function longPress(element, options) {
    const o = options || {};
    const ms = o.ms === undefined ? LONG_PRESS_MS : o.ms;
    const slop = o.slop === undefined ? LONG_PRESS_SLOP : o.slop;
    const win = (element.ownerDocument && element.ownerDocument.defaultView) || root;
    let held = null;       // { id, at, event, timer }
    let fired = false;     // the click after a long press is swallowed

    const cancel = () => { if (held) { win.clearTimeout(held.timer); held = null; } };
    const down = (e) => {
      if (held) { cancel(); return; } // a second finger: a pinch or a scroll, not a press
      if (!mainButton(e)) return;
      fired = false;
      const at = point(e);
      held = { id: e.pointerId, at, event: e, timer: win.setTimeout(() => {
        const h = held;
        held = null;
        fired = true;
        if (typeof o.onLongPress === 'function') o.onLongPress(h.at, h.event);
      }, ms) };
    };
    const move = (e) => { if (held && e.pointerId === held.id && distance(held.at, point(e)) > slop) cancel(); };
    const end = (e) => { if (held && e.pointerId === held.id) cancel(); };
    const click = (e) => {
      if (!fired) return;
      fired = false;
      e.stopPropagation();
      e.preventDefault();
    };
    element.addEventListener('pointerdown', down);
    element.addEventListener('pointermove', move);
    element.addEventListener('pointerup', end);
    element.addEventListener('pointercancel', end);
    element.addEventListener('click', click, true);
    return function remove() {
      cancel();
      element.removeEventListener('pointerdown', down);
      element.removeEventListener('pointermove', move);
      element.removeEventListener('pointerup', end);
      element.removeEventListener('pointercancel', end);
      element.removeEventListener('click', click, true);
    };
  }

  function drag(element, options) {
    const o = options || {};
    const slop = o.slop === undefined ? DRAG_SLOP : o.slop;
    let held = null;       // { id, at, started }

    const delta = (p) => ({ dx: p.x - held.at.x, dy: p.y - held.at.y });
    const down = (e) => {
      if (held || !mainButton(e)) return;
      held = { id: e.pointerId, at: point(e), started: false };
    };
    const move = (e) => {
      if (!held || e.pointerId !== held.id) return;
      const p = point(e);
      if (!held.started) {
        if (distance(held.at, p) <= slop) return;
        if (typeof o.onStart === 'function' && o.onStart(held.at, e) === false) { held = null; return; }
        held.started = true;
        try { element.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is already gone */ }
      }
      e.preventDefault();
      if (typeof o.onMove === 'function') o.onMove(p, delta(p), e);
    };
    const finish = (cancelled) => (e) => {
      if (!held || e.pointerId !== held.id) return;
      const h = held;
      held = null;
      if (!h.started) return;
      try { element.releasePointerCapture(e.pointerId); } catch (err) { /* already released */ }
      const p = point(e);
      if (typeof o.onEnd === 'function') o.onEnd(p, { dx: p.x - h.at.x, dy: p.y - h.at.y }, e, cancelled);
    };
    const up = finish(false);
    const cancel = finish(true);
    element.addEventListener('pointerdown', down);
    element.addEventListener('pointermove', move);
    element.addEventListener('pointerup', up);
    element.addEventListener('pointercancel', cancel);
    return function remove() {
      held = null;
      element.removeEventListener('pointerdown', down);
      element.removeEventListener('pointermove', move);
      element.removeEventListener('pointerup', up);
      element.removeEventListener('pointercancel', cancel);
    };
  }

  const Touch = Object.freeze({ longPress, drag, LONG_PRESS_MS, LONG_PRESS_SLOP, DRAG_SLOP });
  root.Touch = Touch;
  if (typeof module === 'object' && module.exports) module.exports = Touch;
})(typeof window !== 'undefined' ? window : globalThis);
