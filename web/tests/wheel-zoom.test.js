'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const W = load('shell/wheel-zoom.js');

test('wheel travel becomes a zoom factor: notches for a wheel, a smooth rate for a pinch', () => {
  const close = (a, b) => Math.abs(a - b) < 1e-12;
  const cases = [
    [{ deltaY: 0, deltaMode: 0 }, 1],
    [{ deltaY: 120, deltaMode: 0 }, Math.pow(1.1, -1.2)],
    [{ deltaY: 1000, deltaMode: 0 }, Math.pow(1.1, -3)],
    [{ deltaY: -1000, deltaMode: 0 }, Math.pow(1.1, 3)],
    [{ deltaY: 40, deltaMode: 0 }, Math.exp(-0.4)],
    [{ deltaY: 3, deltaMode: 1 }, Math.pow(1.1, -0.48)],
    [{ deltaY: 1, deltaMode: 2 }, Math.pow(1.1, -3)],
  ];
  for (const [e, want] of cases) assert.ok(close(W.factorFor(e, 0), want), JSON.stringify(e));
  assert.ok(close(W.factorFor({ deltaY: 100, deltaMode: 0 }, 1.25), 1 / 1.25));
  assert.equal(W.wants({ ctrlKey: false, metaKey: true }, false), false);
  assert.equal(W.wants({ ctrlKey: false, metaKey: true }, true), true);
  assert.equal(W.wants({ ctrlKey: true }, false), true);
});

test('a zoom gesture is always cancelled, declined while a dialog is open, and clamped to the range', () => {
  let listener = null;
  const target = { addEventListener: (name, fn) => { listener = fn; }, removeEventListener() {} };
  let zoom = 2.4;
  let enabled = true;
  W.attach({ get: () => zoom, set: (v) => { zoom = v; }, min: 0.25, max: 2.5, enabled: () => enabled, target, isMac: false });
  const event = (deltaY, ctrlKey) => ({ deltaY, deltaMode: 0, ctrlKey, clientX: 0, clientY: 0, prevented: false, stopped: false,
    preventDefault() { this.prevented = true; }, stopPropagation() { this.stopped = true; } });
  const plain = event(-300, false);
  listener(plain);
  assert.equal(plain.prevented, false);
  enabled = false;
  const declined = event(-300, true);
  listener(declined);
  assert.equal(declined.prevented, true);
  assert.equal(zoom, 2.4);
  enabled = true;
  listener(event(-300, true));
  assert.equal(zoom, 2.5);
  listener(event(-300, true));
  assert.equal(zoom, 2.5);
});

test('the point under the pointer stays still, from the offsets taken before the change; nothing scrolls at the end of the range', () => {
  let listener = null;
  const target = { added: 0, addEventListener(name, fn, opts) { this.added++; listener = fn; this.opts = opts; }, removeEventListener() { this.removed = true; } };
  const scroller = { scrollLeft: 200, scrollTop: 1000, getBoundingClientRect: () => ({ left: 100, top: 50 }) };
  let zoom = 1;
  const attachment = W.attach({
    get: () => zoom,
    // A setter that moves the scroll position itself is not moved twice.
    set: (v) => { scroller.scrollTop = scroller.scrollTop / zoom * v; zoom = v; },
    min: 0.25, max: 2.5, scroller: () => scroller, target, isMac: false,
  });
  assert.deepEqual(target.opts, { capture: true, passive: false });
  const wheel = (deltaY) => ({ deltaY, deltaMode: 0, ctrlKey: true, clientX: 300, clientY: 250, preventDefault() {}, stopPropagation() {} });
  listener(wheel(-1000)); // three notches in: 1.1^3
  const z = Math.pow(1.1, 3);
  assert.ok(Math.abs(zoom - z) < 1e-12);
  assert.ok(Math.abs(scroller.scrollLeft - ((200 + 200) * z - 200)) < 1e-9);
  assert.ok(Math.abs(scroller.scrollTop - ((1000 + 200) * z - 200)) < 1e-9);
  zoom = 2.5;
  scroller.scrollLeft = 7; scroller.scrollTop = 9;
  listener(wheel(-300));
  assert.deepEqual([zoom, scroller.scrollLeft, scroller.scrollTop], [2.5, 7, 9]);
  // A frame's document is watched once however often it is added; its events map through toTop.
  const frameDoc = { n: 0, fn: null, addEventListener(name, fn) { this.n++; this.fn = fn; }, removeEventListener() { this.gone = true; } };
  attachment.add(frameDoc, (e) => ({ clientX: e.clientX * 2, clientY: e.clientY * 2 }));
  attachment.add(frameDoc, null);
  assert.equal(frameDoc.n, 1);
  zoom = 1;
  scroller.scrollLeft = 0; scroller.scrollTop = 0;
  frameDoc.fn(Object.assign(wheel(-100), { clientX: 100, clientY: 100 })); // one notch at (200, 200) in the window
  assert.ok(Math.abs(scroller.scrollLeft - (100 * 1.1 - 100)) < 1e-9);
  attachment.detach();
  assert.equal(frameDoc.gone, true);
  assert.equal(target.removed, true);
});

test('a caller whose zoom takes a factor gets the factor and the pointer, and clamps itself', () => {
  let listener = null;
  const target = { addEventListener: (n, fn) => { listener = fn; }, removeEventListener() {} };
  const calls = [];
  W.attach({ zoomBy: (factor, at) => calls.push([factor, at.clientX, at.clientY]), notch: 1.2, target, isMac: true });
  listener({ deltaY: 100, deltaMode: 0, ctrlKey: false, metaKey: true, clientX: 5, clientY: 6, preventDefault() {}, stopPropagation() {} });
  assert.equal(calls.length, 1);
  assert.ok(Math.abs(calls[0][0] - 1 / 1.2) < 1e-12);
  assert.deepEqual(calls[0].slice(1), [5, 6]);
});
