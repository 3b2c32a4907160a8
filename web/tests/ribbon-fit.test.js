'use strict';
// The fitting plan: the order controls leave their groups, spread evenly, floors first.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const R = load('shell/ribbon-fit.js');

test('controls leave one per group per round, groups keep their floors until every group is at its floor', () => {
  const groups = [{ queue: 3, floor: 1, more: true }, { queue: 4, floor: 2, more: true }, { queue: 2, floor: 1, more: false }, { queue: 1, floor: 1, more: true }];
  const plan = R.shedOrder(groups).map(([g, k]) => g + ':' + k);
  assert.deepEqual(plan, [
    '0:0', '1:0', // round one of stage one; group 3 keeps its only control (floor 1), group 2 has no More
    '0:1', '1:1', // round two: both reach their floors
    '0:2', '1:2', '3:0', // stage two: below the floors, the first group in the row first
    '1:3',
  ]);
});

test('at the floors, the next control to leave is the first group\'s', () => {
  const plan = R.shedOrder([{ queue: 2, floor: 2, more: true }, { queue: 2, floor: 2, more: true }]);
  assert.deepEqual(plan[0], [0, 0]);
  assert.equal(plan.length, 4);
});

test('the leaving order: lowest data-shed first, fractions between, ties in document order', () => {
  const items = [{ id: 'a', order: 6 }, { id: 'b', order: 5.5 }, { id: 'c', order: 5 }, { id: 'd', order: 5 }];
  assert.deepEqual(R.leavingOrder(items).map((i) => i.id), ['c', 'd', 'b', 'a']);
  assert.equal(R.shedValue('5.5'), 5.5);
  assert.equal(R.shedValue('x'), 0);
});

test('an open More\'s menu stays inside the window with an 8-pixel margin', () => {
  const cases = [
    [[100, 140, 200, 1000], -92],
    [[900, 940, 200, 1000], -160],
    [[10, 40, 300, 1000], -2],
    [[0, 20, 1200, 1000], 8],
  ];
  for (const [[l, r, w, win], want] of cases) assert.equal(R.menuOffset(l, r, w, win), want, JSON.stringify([l, r, w, win]));
});

// ---- a pass over a page, with widths counted instead of laid out ----------------------------------

const fs = require('node:fs');
const path = require('node:path');
const { WEB, NO_DOM } = require('./helpers');
let JSDOM = null;
try { JSDOM = require('jsdom').JSDOM; } catch (e) { JSDOM = null; }

// Three groups: Clipboard (floor 2, a More), Styles (floor 1, a permanent More titled "Every style"
// whose menu already holds a list, and a control its application hid) and one without a More.
// Every control counts 100 pixels and every More on show 20.
function fitPage() {
  const win = new JSDOM(`<!DOCTYPE html><body><div class="ribbon"><div class="ribbon-content"><div class="ribbon-panel" data-tab="home">
    <div class="ribbon-group" data-floor="2"><div class="ribbon-rows">
      <div class="ribbon-row" id="r1"><button id="a" data-shed="3"></button><button id="b" data-shed="1"></button></div>
      <div class="ribbon-row" id="r2"><button id="c" data-shed="2"></button><details class="group-more" id="m1" hidden><summary title="More"></summary><div data-more-menu></div></details></div>
    </div><div class="ribbon-group-label" id="l1">Clipboard</div></div>
    <div class="ribbon-group"><div class="ribbon-rows"><div class="ribbon-row">
      <button id="d" data-shed="2"></button><button id="e" data-shed="1"></button><button id="f" data-shed="0.5" style="display: none"></button>
      <details class="group-more" id="m2" data-permanent><summary title="Every style"></summary><div data-more-menu id="menu2"><div id="list"></div></div></details>
    </div></div><div class="ribbon-group-label" id="l2">Styles</div></div>
    <div class="ribbon-group"><div class="ribbon-row"><button id="g" data-shed="1"></button></div></div>
  </div></div></div></body>`, { runScripts: 'outside-only', pretendToBeVisual: true }).window;
  const panel = win.document.querySelector('.ribbon-panel');
  let room = 10000;
  win.HTMLElement.prototype.getClientRects = function () {
    for (let el = this; el; el = el.parentElement) if (el.hidden || (el.style && el.style.display === 'none')) return [];
    return [{}];
  };
  Object.defineProperty(panel, 'clientWidth', { get: () => room });
  Object.defineProperty(panel, 'scrollWidth', {
    get: () => {
      let w = 0;
      for (const el of panel.querySelectorAll('[data-shed]')) if (!el.closest('.more-shed') && el.getClientRects().length) w += 100;
      for (const m of panel.querySelectorAll('details')) if (!m.hidden) w += 20;
      return w;
    },
  });
  win.eval(fs.readFileSync(path.join(WEB, 'shell', 'ribbon-fit.js'), 'utf8'));
  const $ = (id) => win.document.getElementById(id);
  const at = (width) => { room = width; win.RibbonFit.layout(); return arrangement(); };
  const arrangement = () => ({
    m1: Array.from($('m1').querySelectorAll('.more-shed > *')).map((el) => el.id).join(','),
    m2: Array.from($('m2').querySelectorAll('.more-shed > *')).map((el) => el.id).join(','),
    rows: ['r1', 'r2'].map((r) => Array.from($(r).children).map((el) => el.id).join(',') + ($(r).hidden ? ' hidden' : '')),
    folded: ['m1', 'm2'].filter((m) => $(m).classList.contains('collapsed')).join(','),
    overflowing: panel.classList.contains('ribbon-overflowing'),
  });
  return { win, $, at, arrangement };
}

test('a pass sheds one control per group per round, floors first, folds an emptied group to its name and puts everything back in place', { skip: NO_DOM }, () => {
  const p = fitPage();
  const full = p.at(10000);
  assert.deepEqual(full, { m1: '', m2: '', rows: ['a,b', 'c,m1'], folded: '', overflowing: false });
  assert.equal(p.$('m1').hidden, true, 'an empty More hides');
  assert.equal(p.$('m2').hidden, false, 'a permanent More shows with nothing in it');
  const steps = [
    // [room, Clipboard's More, Styles' More, rows, folded]
    [600, 'b', '', ['a', 'c,m1'], ''],
    [420, 'b,c', 'e', ['a', 'm1'], ''],
    [250, 'b,c', 'e,d', ['a', 'm1'], 'm2'],
    [150, 'b,c,a', 'e,d', [' hidden', 'm1'], 'm1,m2'],
  ];
  const down = [];
  for (const [room, m1, m2, rows, folded] of steps) {
    const got = p.at(room);
    down.push(got);
    assert.deepEqual(got, { m1, m2, rows, folded, overflowing: false }, 'at ' + room);
    assert.equal(p.$('f').closest('.more-shed'), null, 'a control hidden by its application never enters a More');
  }
  assert.equal(p.$('menu2').firstElementChild.className, 'more-shed', 'shed controls stand above what the menu held');
  assert.equal(p.$('l2').hidden, true);
  assert.equal(p.$('m2').querySelector('summary').title, 'Styles');
  assert.equal(p.$('m2').querySelector('summary .more-name').textContent, 'Styles');
  assert.equal(p.at(50).overflowing, true, 'a panel that cannot fit scrolls');
  // Widening: the same arrangement at every width, and all back in document order at full width.
  for (let i = steps.length - 1; i >= 0; i--) assert.deepEqual(p.at(steps[i][0]), down[i], 'widening to ' + steps[i][0]);
  assert.deepEqual(p.at(10000), full);
  assert.equal(p.$('l2').hidden, false);
  assert.equal(p.$('m2').querySelector('summary').title, 'Every style', 'the markup\'s own tooltip comes back');
  assert.equal(p.$('m1').querySelector('summary').title, 'More');
});
