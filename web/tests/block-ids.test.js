'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, flowOf, NO_DOM } = require('./helpers');
load('shell/ulid.js');
const B = load('shell/block-ids.js');

test('ensureIds mints for new blocks, repairs repeats, and drops stale absorbed ids', { skip: NO_DOM }, () => {
  const flow = flowOf('<p data-block-id="A">1</p><p data-block-id="A">2</p><p>3</p>' +
    '<p data-block-id="B" data-merged-ids="A Z">4</p><p data-block-id="C" data-merged-ids="Z Y">5</p>' +
    '<nav data-tavlen-generated="toc">t</nav><p data-tavlen-cont="1">cut</p>');
  assert.deepEqual(B.resolve(flow, 'A'), { block: null, via: 'id', ambiguous: 2 });
  const r = B.ensureIds(flow);
  assert.deepEqual(r, { minted: 1, repaired: 1, droppedMerged: 2 });
  const ps = flow.querySelectorAll('p');
  assert.equal(ps[0].getAttribute('data-block-id'), 'A');
  assert.notEqual(ps[1].getAttribute('data-block-id'), 'A');
  assert.equal(ps[3].getAttribute('data-merged-ids'), 'Z');
  assert.equal(ps[4].getAttribute('data-merged-ids'), 'Y');
  assert.equal(flow.querySelector('nav').hasAttribute('data-block-id'), false);
  assert.equal(ps[5].hasAttribute('data-block-id'), false);
  assert.equal(B.resolve(flow, 'Z').via, 'merged');
  assert.equal(B.repeatedId(flow), null);
});

test('merging carries the whole history; splitting at the start hands the identity to the text', { skip: NO_DOM }, () => {
  const flow = flowOf('<p data-block-id="A">a</p><p data-block-id="B">b</p><p data-block-id="C">c</p>');
  const [a, b, c] = flow.querySelectorAll('p');
  B.absorb(b, a);
  B.absorb(c, b);
  assert.deepEqual(B.mergedOf(c), ['B', 'A']);
  const first = flow.ownerDocument.createElement('p');
  const second = flow.ownerDocument.createElement('p');
  second.setAttribute('data-block-id', 'X');
  first.setAttribute('data-block-id', 'X');
  B.split(first, second, { identityGoesToSecond: true });
  assert.equal(second.getAttribute('data-block-id'), 'X');
  assert.notEqual(first.getAttribute('data-block-id'), 'X');
  const fresh = flow.ownerDocument.createElement('p');
  fresh.setAttribute('data-merged-ids', 'Q');
  B.freshen(fresh);
  assert.equal(fresh.hasAttribute('data-merged-ids'), false);
  assert.equal(fresh.getAttribute('data-block-id').length, 26);
});

test('the page index gives null for a page that begins inside a cut block and refuses a repeated id', { skip: NO_DOM }, () => {
  const flow = flowOf('<p data-block-id="A">a</p><p data-tavlen-cont="1">rest</p><p data-block-id="B">b</p><p data-block-id="B">c</p>');
  const ps = flow.querySelectorAll('p');
  assert.deepEqual(B.pageIndex([ps[0], ps[1], ps[2]]), { index: ['A', null, 'B'] });
  assert.deepEqual(B.pageIndex([ps[2], ps[3]]), { refused: 'a repeated id', id: 'B' });
});
