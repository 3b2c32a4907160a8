'use strict';
// The page inside a phone host: the slot rules, the command registry, the gestures' thresholds,
// the phone clipboard, reading on paper, the read-only rules and the loss notice.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { load, dom, NO_DOM, WEB } = require('./helpers');
const S = load('shell/ribbon-slots.js');
const P = load('phone-commands.js');
const Touch = load('shell/touch.js');
const PC = load('shell/phone-clipboard.js');
const Paper = load('phone-paper.js');
const PR = load('phone-ribbon.js');
const Icons = load('shell/icons.js');

const labels = (ids) => ids.map((id) => P.registry.find((c) => c.id === id).label);

// ---- slots ------------------------------------------------------------------------------------------

test('the phone layout ends at 600 dp', () => {
  for (const [w, want] of [[0, 'phone'], [390, 'phone'], [599, 'phone'], [599.9, 'phone'], [600, 'tablet'], [1024, 'tablet']]) {
    assert.equal(S.layoutFor(w), want, String(w));
  }
});

test('with nothing used yet each context shows its pinned commands, then the registry order', () => {
  const cases = [
    ['text', ['Comment', 'Link', 'Bold', 'Italic', 'Underline']],
    ['list', ['Bulleted list', 'Numbered list', 'Bold', 'Italic', 'Underline']],
    ['table', ['Row above', 'Row below', 'Bold', 'Italic', 'Underline']],
    ['image', ['Picture left', 'Picture centred', 'Paste', 'Find', 'Comment']],
  ];
  for (const [context, want] of cases) assert.deepEqual(labels(S.chooseSlots(P.registry, { context })), want, context);
});

test('recent commands lead after the pins, only where they serve, each once, never a bar command', () => {
  const cases = [
    // Five other commands used since: the table's two first pins still come first.
    ['table', ['copy', 'paste', 'find', 'strike', 'align-left'], ['row-above', 'row-below', 'copy', 'paste', 'find']],
    // A recent command that does not serve the context is skipped; a repeat appears once.
    ['image', ['bold', 'image-delete', 'image-delete', 'undo'], ['image-left', 'image-center', 'image-delete', 'paste', 'find']],
    ['text', ['row-above', 'save', 'italic'], ['comment-new', 'insert-link', 'italic', 'bold', 'underline']],
  ];
  for (const [context, recents, want] of cases) assert.deepEqual(S.chooseSlots(P.registry, { context, recents }), want, context);
  for (const context of ['text', 'list', 'table', 'image']) {
    const all = S.chooseSlots(P.registry, { context, recents: ['undo', 'redo', 'save'], slots: 40 });
    assert.deepEqual(all.filter((id) => ['undo', 'redo', 'save'].includes(id)), [], context);
  }
  assert.deepEqual(S.chooseSlots(P.registry, { context: 'table', slots: 1 }), ['row-above']);
});

test('recording a use puts it first, drops its earlier place and keeps six', () => {
  let recents = [];
  for (const id of ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']) recents = S.recordUse(recents, id);
  recents = S.recordUse(recents, 'c');
  assert.deepEqual(recents, ['c', 'h', 'g', 'f', 'e', 'd']);
  assert.deepEqual(S.recordUse(['x', 7, null, 'y'], 'y', 3), ['y', 'x']);
  assert.deepEqual(S.recordUse('nonsense', 'a'), ['a']);
});

test('the context of a selection: named, else the most specific fact, else text', () => {
  const cases = [
    [{}, 'text'], [null, 'text'], [{ text: false }, 'text'], [{ list: true }, 'list'], [{ table: true, list: true }, 'table'],
    [{ image: true, table: true }, 'image'], [{ context: 'cell', image: true }, 'cell'], [{ context: '', table: true }, 'table'],
  ];
  for (const [facts, want] of cases) assert.equal(S.contextOf(facts), want, JSON.stringify(facts));
});

test('the sheet: phone commands by tab in the given order, empty tabs and bar commands left out', () => {
  const tabs = S.sheetTabs(P.registry, P.tabs);
  assert.deepEqual(tabs.map((t) => [t.id, t.label]), [['home', 'Home'], ['insert', 'Insert'], ['table', 'Table'], ['picture', 'Picture'], ['review', 'Comments']]);
  assert.deepEqual(tabs[1].commands.map((c) => c.id), ['insert-link', 'insert-table', 'insert-image']);
  const all = tabs.flatMap((t) => t.commands);
  assert.equal(all.some((c) => c.bar || !c.phone), false);
  const own = [{ id: 'x', label: 'X', tab: 'b', phone: true, contexts: ['any'], control: 'c' }, { id: 'y', label: 'Y', tab: 'a', phone: true, contexts: ['any'], control: 'c' }];
  assert.deepEqual(S.sheetTabs(own).map((t) => t.id), ['b', 'a']);
  assert.deepEqual(S.sheetTabs(own, [{ id: 'a', label: 'A' }, { id: 'z', label: 'Z' }, { id: 'b', label: 'B' }]).map((t) => t.label), ['A', 'B']);
});

test('a registry is checked sentence by sentence', () => {
  const ok = { label: 'L', tab: 't', control: 'c', phone: true, contexts: ['text'] };
  const cases = [
    [[{ label: 'no id' }], ['a command has no id: {"label":"no id"}']],
    [[{ id: 'a', ...ok }, { id: 'a', ...ok }], ['a is listed twice']],
    [[{ id: 'a', ...ok, label: '' }], ['a has no label']],
    [[{ id: 'a', ...ok, run: 'go' }], ['a needs a control or a run (one of them)']],
    [[{ id: 'a', ...ok, phone: 'yes' }], ['a does not say whether a phone gets it']],
    [[{ id: 'a', label: 'L', control: 'c', phone: false, contexts: ['nowhere'] }], []],
    [[{ id: 'a', ...ok, tab: undefined }], ['a has no tab']],
    [[{ id: 'a', ...ok, tab: 'z' }], ['a is under the tab z, which does not exist']],
    [[{ id: 'a', ...ok, contexts: [] }], ['a has no contexts']],
    [[{ id: 'a', ...ok, contexts: ['moon'] }], ['a names the context moon, which does not exist']],
    [[{ id: 'a', ...ok, pin: { table: 1 } }], ['a is pinned in table but does not serve it']],
    [[{ id: 'a', ...ok, control: 'gone' }], ['a points at the control gone, which the desktop ribbon does not have']],
    [[{ id: 'a', ...ok, icon: 'nope' }], ['a names the icon nope, which shell/icons.js does not have']],
    [[{ id: 'a', ...ok, control: undefined, run: 'fly' }], ['a runs fly, which is not a phone action']],
  ];
  const options = { tabs: ['t'], controls: ['c'], icons: ['bold'], actions: ['go'] };
  for (const [registry, want] of cases) assert.deepEqual(S.validate(registry, options), want, JSON.stringify(registry));
});

test('the registry is usable: every control is on the page, every icon in the set, every tab in the sheet', () => {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  const controls = Array.from(html.matchAll(/\bid="([^"]+)"/g), (m) => m[1]);
  const problems = S.validate(P.registry, { controls, icons: Object.keys(Icons.ICONS), tabs: P.tabs.map((t) => t.id), actions: [] });
  assert.deepEqual(problems, []);
  // Commands whose desktop control shows words carry an icon of the set.
  for (const id of Object.keys(P.ICONS)) assert.ok(P.registry.find((c) => c.id === id).icon in Icons.ICONS, id);
});

// ---- gestures ------------------------------------------------------------------------------------------

// An element that records its listeners, and pointer events to hand it.
function target() {
  const on = {};
  return {
    on,
    ownerDocument: null,
    captured: [],
    addEventListener: (type, fn) => { (on[type] = on[type] || []).push(fn); },
    removeEventListener: (type, fn) => { on[type] = (on[type] || []).filter((f) => f !== fn); },
    setPointerCapture(id) { this.captured.push(id); },
    releasePointerCapture() {},
    fire(type, fields) {
      const e = { type, button: 0, pointerId: 1, clientX: 0, clientY: 0, defaultPrevented: false, stopped: false,
        preventDefault() { this.defaultPrevented = true; }, stopPropagation() { this.stopped = true; }, ...fields };
      for (const fn of on[type] || []) fn(e);
      return e;
    },
  };
}

test('a long press fires after 500 ms unless the pointer moves past 10 pixels, lifts or a second finger comes', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const cases = [
    ['held still', [], true],
    ['moved 9 pixels', [['pointermove', { clientX: 9 }]], true],
    ['moved 11 pixels', [['pointermove', { clientX: 11 }]], false],
    ['moved 8 and 8 (11.3 straight)', [['pointermove', { clientX: 8, clientY: 8 }]], false],
    ['another pointer moved far', [['pointermove', { pointerId: 2, clientX: 50 }]], true],
    ['lifted', [['pointerup', {}]], false],
    ['cancelled', [['pointercancel', {}]], false],
    ['a second finger', [['pointerdown', { pointerId: 2 }]], false],
  ];
  for (const [name, steps, fires] of cases) {
    const el = target();
    const got = [];
    const remove = Touch.longPress(el, { onLongPress: (p) => got.push(p) });
    el.fire('pointerdown', { clientX: 0, clientY: 0 });
    t.mock.timers.tick(300);
    for (const [type, fields] of steps) el.fire(type, fields);
    t.mock.timers.tick(200);
    assert.equal(got.length, fires ? 1 : 0, name);
    if (fires) {
      assert.deepEqual(got[0], { x: 0, y: 0 }, name);
      assert.equal(el.fire('click').stopped, true, name + ': the tap after the press is swallowed');
      assert.equal(el.fire('click').stopped, false, name + ': only that one');
    }
    remove();
    assert.equal(Object.values(el.on).flat().length, 0, name + ': removed');
  }
  const right = target();
  let fired = 0;
  Touch.longPress(right, { onLongPress: () => { fired += 1; } });
  right.fire('pointerdown', { button: 2 });
  t.mock.timers.tick(600);
  assert.equal(fired, 0, 'a secondary button is no press');
});

test('a drag starts past 6 pixels, claims its moves and ends once; declined, it leaves the page alone', () => {
  const cases = [
    ['within the slop', [5, 0], true, { starts: 0, moves: 0, ends: 0 }],
    ['past the slop', [7, 0], true, { starts: 1, moves: 1, ends: 1 }],
    ['declined', [30, 0], false, { starts: 1, moves: 0, ends: 0 }],
  ];
  for (const [name, [x, y], accept, want] of cases) {
    const el = target();
    const got = { starts: 0, moves: 0, ends: 0, end: null };
    Touch.drag(el, {
      onStart: () => { got.starts += 1; return accept; },
      onMove: () => { got.moves += 1; },
      onEnd: (p, d, e, cancelled) => { got.ends += 1; got.end = { d, cancelled }; },
    });
    el.fire('pointerdown', { clientX: 0, clientY: 0 });
    const move = el.fire('pointermove', { clientX: x, clientY: y });
    el.fire('pointerup', { clientX: x, clientY: y });
    assert.deepEqual({ starts: got.starts, moves: got.moves, ends: got.ends }, want, name);
    assert.equal(move.defaultPrevented, want.moves > 0, name + ': only a started drag claims its move');
    if (want.ends) assert.deepEqual(got.end, { d: { dx: x, dy: y }, cancelled: false }, name);
    if (want.moves) assert.deepEqual(el.captured, [1], name + ': the pointer is captured');
  }
  const el = target();
  let end = null;
  Touch.drag(el, { onEnd: (p, d, e, cancelled) => { end = cancelled; } });
  el.fire('pointerdown', {});
  el.fire('pointermove', { clientX: 20 });
  el.fire('pointercancel', { clientX: 20 });
  assert.equal(end, true, 'a cancelled drag ends as cancelled');
});

// ---- the phone clipboard -----------------------------------------------------------------------------

test('the phone clipboard: off on a desktop, and a copy is the same copy across line ends', async () => {
  assert.equal(PC.active(), false);
  assert.equal(await PC.paste(null), false);
  assert.equal(PC.watch({ defaultView: {} }), false);
  const cases = [['a\r\nb', 'a\nb', true], ['a\rb', 'a\nb', true], ['a\r\n\r\nb', 'a\n\nb', true], ['a b', 'a  b', false], ['a\n', 'a', false]];
  for (const [a, b, want] of cases) assert.equal(PC.same(a, b), want, JSON.stringify([a, b]));
});

test('on a phone a copied word keeps its bold when pasted back, and text from elsewhere comes in plain', { skip: NO_DOM }, async () => {
  const win = dom('<!DOCTYPE html><html><body><p id="p"><b><i>one</i> two</b> three</p></body></html>');
  const sent = [];
  globalThis.QueltMobile = { phone: true };
  globalThis.QueltBridge = { invoke: (name, args) => { sent.push([name, args]); return Promise.resolve(name === 'clipboard_read' ? clip : null); } };
  let clip = '';
  try {
    assert.equal(PC.active(), true);
    const d = win.document;
    const r = d.createRange();
    const two = d.querySelector('b').lastChild;
    r.setStart(two, 1);
    r.setEnd(two, 4);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    assert.equal(PC.onCopy({ clipboardData: null }, d), true);
    assert.deepEqual(sent, [['clipboard_write', { text: 'two' }]]);
    assert.deepEqual(PC.flavours('two'), { text: 'two', html: '<b>two</b>' });
    assert.deepEqual(PC.flavours('two\r\n'), { text: 'two\r\n', html: '' });
    assert.deepEqual(PC.flavours('other'), { text: 'other', html: '' });
    // What the application's own handler put on the clipboard wins over the selection.
    const data = { getData: (type) => ({ 'text/plain': 'a\r\nb', 'text/html': '<p>a</p><p>b</p>' })[type] };
    PC.onCopy({ clipboardData: data }, d);
    assert.deepEqual(PC.flavours('a\nb'), { text: 'a\nb', html: '<p>a</p><p>b</p>' });
    clip = '';
    assert.equal(await PC.paste(d.body), false, 'an empty clipboard pastes nothing');
  } finally {
    delete globalThis.QueltMobile;
    delete globalThis.QueltBridge;
  }
});

// ---- reading on paper --------------------------------------------------------------------------------

test('the fits of a view, a paper and a text column', () => {
  const near = (a, b) => Math.abs(a - b) < 1e-9;
  const cases = [
    // W, H, P, Q, C → width, page, text
    [[390, 700, 794, 1123, 602], [334 / 794, Math.min(334 / 794, 668 / 1123), 374 / 602]],
    [[2000, 3000, 400, 600, 100], [2.5, 2.5, 2.5]],
    [[40, 40, 794, 1123, 602], [0.25, 0.25, 0.25]],
    [[390, 700, 794, 1123, 0], [334 / 794, Math.min(334 / 794, 668 / 1123), 1]],
    [[0, 700, 794, 1123, 602], [0.25, 0.25, 1]],
  ];
  for (const [args, [w, p, t]] of cases) {
    const got = Paper.fitZooms(...args);
    assert.ok(near(got.width, w) && near(got.page, p) && near(got.text, t), JSON.stringify([args, got]));
  }
});

test('a pinch zooms by the fingers\u2019 distance and keeps the point under them', () => {
  const cases = [[[1, 100, 150], 1.5], [[1, 100, 10], 0.25], [[2, 100, 400], 2.5], [[1.2, 0, 50], 1.2], [[0, 100, 50], 1], [[3, -1, 50], 2.5]];
  for (const [args, want] of cases) assert.equal(Paper.pinchZoom(...args), want, JSON.stringify(args));
  assert.equal(Paper.heldScroll(100, 50, 50, 2), 250);
  assert.equal(Paper.heldScroll(0, 10, 400, 1.5), 0);
});

test('a double-tap: within 300 ms and 30 pixels; back to the width fit from closer in, else to the text', () => {
  const at = { t: 1000, x: 100, y: 100 };
  const cases = [[{ t: 1300, x: 100, y: 100 }, true], [{ t: 1301, x: 100, y: 100 }, false], [{ t: 1100, x: 118, y: 124 }, true], [{ t: 1100, x: 122, y: 122 }, false]];
  for (const [now, want] of cases) assert.equal(Paper.isDoubleTap(at, now), want, JSON.stringify(now));
  assert.equal(Paper.isDoubleTap(null, at), false);
  const targets = [
    [[0.5, 0.42, 'width'], { to: 'width', manual: false }],
    [[0.5, 0.42, 'text'], { to: 'width', manual: true }],
    [[0.44, 0.42, 'width'], { to: 'text', manual: true }],
  ];
  for (const [args, want] of targets) assert.deepEqual(Paper.doubleTapTarget(...args), want, JSON.stringify(args));
  for (const [kept, want] of [['page', 'page'], ['text', 'text'], ['width', 'width'], ['zoom', 'width'], [null, 'width']]) assert.equal(Paper.readFit(kept), want);
});

// ---- the phone editor's rules ---------------------------------------------------------------------------

test('read-only and view mode each keep the text from being changed', () => {
  const cases = [[false, false, true], [true, false, false], [false, true, false], [true, true, false]];
  for (const [readOnly, view, want] of cases) assert.equal(PR.editable(readOnly, view), want, JSON.stringify([readOnly, view]));
});

test('the read-only note names five items and counts the rest', () => {
  const head = 'Open for reading. This document has content a phone cannot keep when it saves (';
  const tail = '), so it is not edited here. Open it on a computer to change it.';
  const cases = [
    [['citations from a reference manager'], 'citations from a reference manager'],
    [['a', 'b', 'c', 'd', 'e'], 'a, b, c, d, e'],
    [['a', 'b', 'c', 'd', 'e', 'f', 'g'], 'a, b, c, d, e, and 2 more'],
  ];
  for (const [items, named] of cases) assert.equal(PR.readOnlyNote(items), head + named + tail);
});

test('fitting the text: the column across the screen, 8 pixels each side, within the slider', () => {
  const cases = [[[390, 602, 40, 200], 62], [[1200, 602, 40, 200], 196], [[2000, 602, 40, 200], 200], [[100, 602, 40, 200], 40], [[390, 0, 40, 200], null]];
  for (const [args, want] of cases) assert.equal(PR.fitPercent(...args), want, JSON.stringify(args));
});

test('keeping the caret on screen: scrolled by what it passes the 24-pixel margin', () => {
  const view = { top: 48, bottom: 784 };
  const cases = [[{ top: 400, bottom: 420 }, 0], [{ top: 750, bottom: 770 }, 10], [{ top: 60, bottom: 80 }, -12], [{ top: 900, bottom: 920 }, 160]];
  for (const [caret, want] of cases) assert.equal(PR.revealDelta(caret, view), want, JSON.stringify(caret));
});

// ---- the phone ribbon in a page ---------------------------------------------------------------------------

function phonePage(width) {
  const controls = P.registry.filter((c) => c.control).map((c) => `<button id="${c.control}">${c.label}</button>`).join('');
  // A page of an origin, so it has local storage.
  const { JSDOM } = require('jsdom');
  const win = new JSDOM(`<!DOCTYPE html><html><body><div class="ribbon">${controls}</div></body></html>`, { url: 'http://localhost/', pretendToBeVisual: true }).window;
  globalThis.RibbonSlots = S;
  globalThis.Icons = Icons;
  const R = load('shell/ribbon-mobile.js');
  let facts = { context: 'text' };
  const sent = [];
  const ribbon = R.install({
    registry: P.registry, tabs: P.tabs, storageKey: 'quelt-tavlen-phone-recent', root: win.document,
    width: () => width, facts: () => facts, hostBar: undefined,
  });
  return { win, doc: win.document, ribbon, sent, setFacts: (f) => { facts = f; } };
}

test('under 600 dp the phone ribbon is drawn; from 600 nothing of it', { skip: NO_DOM }, () => {
  const wide = phonePage(600);
  assert.equal(wide.doc.documentElement.classList.contains('phone-ribbon'), false);
  assert.equal(wide.doc.querySelector('.phone-bar, .phone-top, .phone-sheet'), null);
  const p = phonePage(599);
  assert.equal(p.doc.documentElement.classList.contains('phone-ribbon'), true);
  assert.deepEqual(Array.from(p.doc.body.children).slice(1).map((e) => e.className), ['phone-top', 'phone-sheet', 'phone-bar']);
  assert.deepEqual(Array.from(p.doc.querySelectorAll('.phone-top .phone-btn')).map((b) => b.getAttribute('aria-label')), ['Undo', 'Redo', 'Save']);
  const more = p.doc.querySelector('.phone-more');
  assert.equal(more.getAttribute('aria-label'), 'More commands');
  assert.equal(more.getAttribute('aria-expanded'), 'false');
  assert.equal(more.querySelector('.phone-label').textContent, 'More');
});

test('the sheet opens on the context\u2019s tab until the person picks one, and forgets it on a new context', { skip: NO_DOM }, async () => {
  const p = phonePage(390);
  const wait = () => new Promise((r) => setTimeout(r, 40));
  const selected = () => p.doc.querySelector('.phone-tab[aria-selected="true"]').textContent;
  p.setFacts({ table: true });
  p.ribbon.refresh();
  await wait();
  assert.equal(p.ribbon.context(), 'table');
  p.ribbon.openSheet();
  assert.equal(selected(), 'Table');
  assert.equal(p.doc.documentElement.classList.contains('phone-sheet-open'), true);
  p.doc.querySelector('.phone-tab[data-tab="home"]').click();
  assert.equal(selected(), 'Home');
  // The list commands do not serve a table: shown, dimmed.
  assert.deepEqual(Array.from(p.doc.querySelectorAll('.phone-cell.off-context')).map((b) => b.dataset.cmd), ['bullets', 'numbering', 'indent-less', 'indent-more']);
  p.ribbon.closeSheet();
  p.ribbon.openSheet();
  assert.equal(selected(), 'Home', 'the chosen tab stays while the caret stays in the table');
  p.setFacts({});
  p.ribbon.refresh();
  await wait();
  p.setFacts({ table: true });
  p.ribbon.refresh();
  await wait();
  p.ribbon.closeSheet();
  p.ribbon.openSheet();
  assert.equal(selected(), 'Table', 'out of the table and back: the Table tab again');
});

test('a press clicks the desktop control, a disabled one does nothing, and a use is remembered', { skip: NO_DOM }, () => {
  const p = phonePage(390);
  const clicks = [];
  p.doc.getElementById('btn-italic').addEventListener('click', () => clicks.push('italic'));
  p.doc.getElementById('btn-bold').disabled = true;
  p.doc.getElementById('btn-bold').addEventListener('click', () => clicks.push('bold'));
  p.ribbon.refresh();
  const slot = (id) => p.doc.querySelector('.phone-slots [data-cmd="' + id + '"]');
  p.doc.getElementById('btn-underline').classList.add('active');
  slot('italic').click();
  assert.equal(slot('bold').disabled, true, 'mirrors the disabled control');
  slot('bold').click();
  assert.deepEqual(clicks, ['italic']);
  assert.deepEqual(p.ribbon.recents(), ['italic']);
  assert.equal(p.win.localStorage.getItem('quelt-tavlen-phone-recent'), '["italic"]');
  assert.equal(slot('underline').getAttribute('aria-pressed'), 'true');
  assert.deepEqual(p.ribbon.slots(), ['comment-new', 'insert-link', 'italic', 'bold', 'underline']);
  // A bar command is pressed but not remembered.
  let undone = 0;
  p.doc.getElementById('btn-undo').addEventListener('click', () => { undone += 1; });
  assert.equal(p.ribbon.press('undo'), true);
  assert.equal(p.ribbon.press('bold'), false, 'only bar commands are pressed by the host');
  assert.equal(undone, 1);
  assert.deepEqual(p.ribbon.recents(), ['italic']);
});

test('the host bar hears of undo, redo and save only when that changes, and nothing is read-only-enabled', { skip: NO_DOM }, () => {
  const controls = P.registry.filter((c) => c.control).map((c) => `<button id="${c.control}">${c.label}</button>`).join('');
  const win = dom(`<!DOCTYPE html><html><body>${controls}</body></html>`);
  globalThis.RibbonSlots = S;
  const R = load('shell/ribbon-mobile.js');
  const sent = [];
  const ribbon = R.install({ registry: P.registry, tabs: P.tabs, root: win.document, width: () => 390, hostBar: (s) => { sent.push(s); return Promise.reject(new Error('no host')); } });
  const d = win.document;
  assert.equal(d.querySelector('.phone-top'), null, 'the host draws the top bar');
  assert.equal(d.documentElement.classList.contains('phone-hostbar'), true);
  d.getElementById('btn-redo').disabled = true;
  d.querySelector('.phone-slots .phone-btn').click();
  d.querySelector('.phone-slots .phone-btn').click();
  d.documentElement.classList.add('phone-readonly');
  ribbon.openSheet();
  assert.deepEqual(sent, [
    { undo: true, redo: true, save: true },
    { undo: true, redo: false, save: true },
    { undo: false, redo: false, save: false },
  ]);
});

// ---- the loss notice ----------------------------------------------------------------------------------------

test('the loss notice: one bar however often shown, one summary and Details, one sheet refilled', { skip: NO_DOM }, () => {
  const win = dom('<!DOCTYPE html><html><body><div id="bar"><span id="text">Full text.</span><button id="ok">OK</button></div><main></main></body></html>');
  globalThis.document = win.document;
  globalThis.window = undefined;
  try {
    const L = load('shell/loss-notice.js');
    const d = win.document;
    L.hide();
    L.show({ summary: 'Some Word features were not kept', title: 'Imported, with changes', sentences: ['One.', 'Two.'] });
    L.show({ summary: 'Again', sentences: ['Three.'] });
    const bars = d.querySelectorAll('.loss-bar');
    assert.equal(bars.length, 1);
    assert.equal(d.body.firstElementChild, bars[0]);
    assert.deepEqual(Array.from(bars[0].children).map((e) => e.className), ['loss-summary', 'loss-details btn-secondary', 'loss-dismiss btn-secondary']);
    bars[0].querySelector('.loss-details').click();
    bars[0].querySelector('.loss-details').click();
    const sheets = d.querySelectorAll('dialog.loss-sheet');
    assert.equal(sheets.length, 1);
    assert.deepEqual(Array.from(sheets[0].children).map((e) => e.textContent), ['Not kept when saved', 'Three.', 'Close']);
    bars[0].querySelector('.loss-dismiss').click();
    assert.equal(d.querySelectorAll('.loss-bar').length, 0);

    const bar = d.getElementById('bar');
    L.enhance({ bar, text: d.getElementById('text'), summary: 'Lost', title: 'T' });
    L.enhance({ bar, text: d.getElementById('text'), summary: 'Lost', title: 'T' });
    assert.deepEqual(Array.from(bar.children).map((e) => e.id || e.className), ['text', 'loss-summary', 'loss-details btn-secondary', 'ok']);
    assert.equal(d.getElementById('text').className, 'loss-full');
    bar.querySelector('.loss-details').click();
    assert.deepEqual(Array.from(d.querySelectorAll('dialog.loss-sheet')[0].children).map((e) => e.textContent), ['T', 'Full text.', 'Close']);
  } finally {
    delete globalThis.document;
    delete globalThis.window;
  }
});

test('on a desktop the loss notice\u2019s summary, Details and sheet are never displayed', () => {
  const css = fs.readFileSync(path.join(WEB, 'shell/ribbon-mobile.css'), 'utf8');
  const rule = css.split('\n').find((l) => l.startsWith('.loss-summary'));
  assert.match(rule, /\.loss-summary, \.loss-details, \.loss-sheet.*\{ display: none; \}/);
  for (const line of css.split('\n').filter((l) => /^[^/ ].*\{/.test(l) && /phone-|loss-/.test(l) && !l.startsWith('.loss-summary') && !l.startsWith('.phone-top'))) {
    assert.match(line, /^:root\.phone-ribbon/, line);
  }
});
