'use strict';
// The order of a layout: the pass, the parts after it, the slices of a pass over an edit, and the
// pass again for headers and footers that did not fit, over a page of steps that writes down
// what it is asked.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
load('paginate.js');
const L = load('layout.js');

const PARTS = ['markRows', 'takePages', 'livePages', 'headings', 'trackHeadings', 'paintPages', 'placeOnPages', 'shortfalls', 'sizeFrame', 'finished', 'settled'];

// A page whose pass answers `answers` in turn (the last one again once they run out); `short`
// says for each attempt whether a header or footer did not fit, `paint` how many more turns the
// page boxes take.
function page({ answers, short = [], paint = 0 }) {
  const log = [];
  const turns = [];
  let n = 0;
  let paintLeft = paint;
  const host = {
    GAP: 24,
    canLayOut: () => true,
    prepare: (o, gap) => { log.push(['prepare', o.attempt || 0, gap, (o.extra || []).length]); return { pages: null, reserve: null, edits: { blocks: new Set(['b']) } }; },
    pass: (o, gap, plan, changed) => { log.push(['pass', o.attempt || 0, !!changed]); return answers[Math.min(n++, answers.length - 1)]; },
    afterKeyPass: () => log.push(['afterKeyPass']),
    flow: () => null,
    layingOut: (fn) => fn(),
    dropChanges: () => {},
    pending: () => false,
    turns: { at: (fn) => { turns.push(fn); return turns.length; }, drop: (h) => { if (h) turns[h - 1] = null; }, lastEnded: () => 0 },
    frames: { when: (fn) => fn() },
    sections: () => null,
  };
  let attempt = 0;
  for (const k of PARTS) {
    host[k] = (...args) => {
      log.push([k]);
      if (k === 'paintPages') { if (paintLeft > 0) { paintLeft--; return true; } return false; }
      if (k === 'shortfalls') { const s = short[attempt++]; return s ? (args[0] || []).concat([{ top: 1 }]) : null; }
      return null;
    };
  }
  // Runs the turns asked for so far, and those they ask for, to the end.
  const drain = () => { for (let i = 0; i < turns.length; i++) if (turns[i]) { const fn = turns[i]; turns[i] = null; fn(); } };
  return { host, log, drain };
}

const names = (log) => log.map((x) => x[0]);
const whole = (pages) => ({ pages, ms: 1 });

test('a whole pass runs every part once, in order, and answers the pass', () => {
  const cases = [
    // [what, page, what the parts log holds]
    ['all fit', { answers: [whole(3)] }, ['prepare', 'pass', 'markRows', 'takePages', 'livePages', 'headings', 'trackHeadings', 'paintPages', 'placeOnPages', 'shortfalls', 'sizeFrame', 'finished', 'settled', 'afterKeyPass']],
    ['page boxes over three calls', { answers: [whole(3)], paint: 2 }, ['prepare', 'pass', 'markRows', 'takePages', 'livePages', 'headings', 'trackHeadings', 'paintPages', 'paintPages', 'paintPages', 'placeOnPages', 'shortfalls', 'sizeFrame', 'finished', 'settled', 'afterKeyPass']],
    ['nothing moved', { answers: [{ pages: 3, ms: 1, unchanged: true }] }, ['prepare', 'pass', 'finished', 'afterKeyPass']],
  ];
  for (const [what, p, want] of cases) {
    const { host, log } = page(p);
    const layout = L.create(host);
    const out = layout.run({});
    assert.deepEqual(names(log), want, what);
    assert.equal(out.pages, 3, what);
    assert.equal(layout.stats().layouts, 1, what);
    assert.deepEqual(layout.stats().span, p.answers[0].unchanged ? null : [0, 2], what);
  }
});

test('a header that does not fit lays the pages out again with its room, at most twice', () => {
  const cases = [
    // [shortfalls by attempt, passes, the extra reserve each pass was given]
    [[true], 2, [0, 1]],
    [[true, true], 3, [0, 1, 2]],
    [[true, true, true, true], 3, [0, 1, 2]],
    [[], 1, [0]],
  ];
  for (const [short, passes, extras] of cases) {
    const { host, log } = page({ answers: [whole(2), whole(3), whole(4)], short });
    const out = L.create(host).run({});
    const prepared = log.filter((x) => x[0] === 'prepare');
    assert.equal(prepared.length, passes, JSON.stringify(short));
    assert.deepEqual(prepared.map((x) => x[3]), extras, JSON.stringify(short));
    // A pass laid out again takes no edits: it is a whole pass.
    assert.deepEqual(log.filter((x) => x[0] === 'pass').map((x) => x[2]), extras.map((e, i) => i === 0), JSON.stringify(short));
    // The last pass's answer stands, and the first pass's parts after the retry never ran.
    assert.equal(out.pages, 1 + passes, JSON.stringify(short));
    assert.equal(log.filter((x) => x[0] === 'settled').length, 1, JSON.stringify(short));
  }
});

test('a pass over an edit goes on in slices, then its parts a turn each; a layout meanwhile finishes them first', () => {
  const { host, log, drain } = page({ answers: [] });
  let slices = 0;
  const done = whole(5);
  const partial = () => ({ partial: true, pages: 5, ms: 1, span: [0, 1], more: () => (++slices < 3 ? partial() : done) });
  host.pass = (o) => { log.push(['pass', o.attempt || 0]); return partial(); };
  const layout = L.create(host);
  const first = layout.run({});
  assert.equal(first.partial, true);
  assert.ok(layout.busy());
  assert.deepEqual(names(log), ['prepare', 'pass', 'afterKeyPass'], 'no part before the slices end');
  drain();
  assert.equal(slices, 3);
  assert.equal(layout.busy(), false);
  assert.deepEqual(names(log).slice(3), ['markRows', 'takePages', 'livePages', 'headings', 'trackHeadings', 'paintPages', 'placeOnPages', 'shortfalls', 'sizeFrame', 'finished', 'settled']);

  // Left half-way, the parts still waiting run before the next layout's pass.
  const again = page({ answers: [] });
  again.host.pass = (o) => { again.log.push(['pass']); return again.log.length < 4 ? { partial: true, pages: 2, ms: 1, more: () => whole(2) } : whole(2); };
  const l2 = L.create(again.host);
  l2.run({});
  const turns = [];
  again.host.turns.at = (fn) => { turns.push(fn); return turns.length; };
  // The last slice: its parts wait for their turns.
  again.drain();
  assert.ok(l2.busy());
  const before = again.log.length;
  l2.run({});
  const after = names(again.log.slice(before));
  assert.deepEqual(after.slice(0, after.indexOf('prepare')), ['markRows', 'takePages', 'livePages', 'headings', 'trackHeadings', 'paintPages', 'placeOnPages', 'shortfalls', 'sizeFrame', 'finished', 'settled']);
});

test('a page that lacks a step is refused with its name', () => {
  const { host } = page({ answers: [whole(1)] });
  delete host.paintPages;
  assert.throws(() => L.create(host), /The layout needs paintPages/);
});
