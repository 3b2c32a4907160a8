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
