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
