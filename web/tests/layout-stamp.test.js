'use strict';
// The layout stamp: the rules digest over fixed inputs, and what a comparison reports.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
load('tavlen-doc.js');
load('paginate.js');
const LS = load('layout-stamp.js');

test('the canonical plan is five pages, and the digest moves only when the generated rules move', async () => {
  const plan = JSON.parse(LS.rulesetInputs().plan);
  const show = plan.map((p) => p.map((e) => e.index + 1 + (e.cut !== null ? '(' + e.height + ')' : e.continued ? '(' + e.height + ')' : '')).join(','));
  assert.deepEqual(show, ['1,2', '3,4(999)', '4(401)', '5,6', '7,8']);
  const a = await LS.ruleset();
  assert.match(a, /^[0-9a-f]{64}$/);
  assert.equal(await LS.ruleset(), a);
  const T = globalThis.TavlenDoc;
  const real = T.documentStylesheet;
  T.documentStylesheet = (...args) => real(...args) + ' ';
  try { assert.notEqual(await LS.ruleset(), a); } finally { T.documentStylesheet = real; }
});

test('comparing: nothing for a document without a stamp or a new time; pages counted or breaks moved; engines as objects', async () => {
  const s = await LS.stamp({ size: 'A4', margins: [25, 25, 25, 25] }, { pageStarts: ['a', 'b', null] });
  assert.deepEqual(Object.keys(s), ['fonts', 'sample', 'at', 'engine', 'ruleset', 'pages', 'page']);
  assert.deepEqual(LS.compare(null, s), []);
  assert.deepEqual(LS.compare(s, Object.assign({}, s, { at: '2000-01-01T00:00:00.000Z' })), []);
  const more = Object.assign({}, s, { pages: ['a', 'b', null, 'c'] });
  assert.deepEqual(LS.compare(s, more), [{ what: 'the number of pages', was: 3, is: 4 }]);
  const moved = Object.assign({}, s, { pages: ['a', 'x', 'y'] });
  assert.deepEqual(LS.compare(s, moved), [{ what: 'where 2 pages break', was: 'as saved', is: 'differently now' }]);
  const eng = LS.compare(Object.assign({}, s, { engine: { name: 'Engine', version: '1' } }), Object.assign({}, s, { engine: 'Engine 2' }));
  assert.deepEqual(eng, [{ what: 'the browser engine', was: 'Engine 1', is: 'Engine 2' }]);
  const pageDiff = LS.compare(s, Object.assign({}, s, { page: { size: 'Letter', orientation: 'portrait', margins: [25, 25, 25, 25] } }));
  assert.deepEqual(pageDiff, [{ what: 'the page setup', was: 'A4 portrait 25/25/25/25', is: 'Letter portrait 25/25/25/25' }]);
});

test('the face that renders: the first family that measures differently, or a generic one', () => {
  const widths = { MorsundNoSuchFamily: 100, Georgia: 100, 'Times New Roman': 120 };
  const measure = (f) => widths[f];
  assert.equal(LS.resolvedFace("Georgia, 'Times New Roman', serif", measure), 'Times New Roman');
  delete widths['Times New Roman'];
  widths['Times New Roman'] = 100;
  assert.equal(LS.resolvedFace("Georgia, 'Times New Roman', serif", measure), 'serif');
  assert.deepEqual(LS.familiesOf(' "A B" , C,, serif '), ['A B', 'C', 'serif']);
});
