'use strict';
// Resizable panes: widths clamped, remembered on release or key, forgotten on a double click.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const P = load('shell/panes.js');

function fakeHandle() {
  const listeners = {};
  const attrs = {};
  return {
    attrs, listeners,
    setAttribute(k, v) { attrs[k] = v; }, hasAttribute(k) { return k in attrs; },
    addEventListener(t, f) { listeners[t] = f; }, removeEventListener(t) { delete listeners[t]; },
    setPointerCapture() {}, releasePointerCapture() {},
    fire(t, e) { listeners[t](Object.assign({ preventDefault() {}, button: 0, pointerId: 1 }, e)); },
  };
}

function setUp(stored) {
  const store = new Map(Object.entries(stored || {}));
  globalThis.localStorage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, v), removeItem: (k) => store.delete(k) };
  const props = {};
  const target = { style: { setProperty: (k, v) => { props[k] = v; } } };
  return { store, props, target };
}

test('the start width: remembered and clamped, or the initial one; nonsense reads as nothing', () => {
  const cases = [[{}, 441, '441px'], [{ 'morsund.pane.o': '900' }, 441, '520px'], [{ 'morsund.pane.o': 'abc' }, 441, '441px'], [{}, 90, '150px']];
  for (const [stored, initial, want] of cases) {
    const t = setUp(stored);
    P.resizable({ handle: fakeHandle(), variable: '--w', key: 'o', min: 150, max: 520, initial, target: t.target });
    assert.equal(t.props['--w'], want, JSON.stringify(stored));
  }
  assert.equal(P.remembered('missing'), null);
});

test('dragging: a start-side pane widens, an end-side pane narrows; only the release is remembered', () => {
  for (const [edge, want] of [['start', 230], ['end', 170]]) {
    const t = setUp();
    const h = fakeHandle();
    const pane = P.resizable({ handle: h, variable: '--w', key: 'k', min: 100, max: 400, initial: 200, edge, target: t.target });
    h.fire('pointerdown', { clientX: 10 });
    h.fire('pointermove', { clientX: 40 });
    assert.equal(pane.width(), want);
    assert.equal(t.store.has('morsund.pane.k'), false);
    h.fire('pointerup', {});
    assert.equal(t.store.get('morsund.pane.k'), String(want));
    h.fire('pointerdown', { clientX: 0, button: 2 });
    h.fire('pointermove', { clientX: 500 });
    assert.equal(pane.width(), want, 'a right-button press starts no drag');
  }
});

test('keys widen by 16 or 48 and remember at once; a double click forgets', () => {
  const t = setUp();
  const h = fakeHandle();
  const pane = P.resizable({ handle: h, variable: '--w', key: 'k', min: 100, max: 400, initial: 200, target: t.target });
  h.fire('keydown', { key: 'ArrowRight', shiftKey: true });
  assert.equal(pane.width(), 248);
  assert.equal(t.store.get('morsund.pane.k'), '248');
  h.fire('keydown', { key: 'End' });
  assert.equal(pane.width(), 400);
  h.fire('dblclick', {});
  assert.equal(pane.width(), 200);
  assert.equal(t.store.has('morsund.pane.k'), false);
});
