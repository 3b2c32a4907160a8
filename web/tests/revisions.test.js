'use strict';
// Revisions that came with a Word file, on the page: the records the page keeps of each
// kind, how the flow draws them, how they are read back for the Word writer, and what
// accepting and rejecting them leaves.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');

const M = load('docmodel.js');
const T = load('track.js');

function flowOf(html) {
  const win = dom('<!DOCTYPE html><html><body><div class="flow"></div></body></html>');
  globalThis.window = win;
  const flow = win.document.querySelector('.flow');
  flow.innerHTML = html;
  return flow;
}

const p = (runs, extra) => Object.assign({ kind: 'p', style: 'Body', align: '', indentEm: 0, keepNext: false, keepTogether: false, runs }, extra || {});
const at = '2024-01-02T03:04:05Z';

test('change records keep their kind and a move its name', () => {
  const { changes } = M.reviewOf({ changes: [
    { id: 'a', kind: 'ins', author: 'A', at }, { id: 'b', kind: 'del', author: 'A', at },
    { id: 'c', kind: 'moveFrom', author: 'A', at, move: 'move1' }, { id: 'd', kind: 'moveTo', author: 'A', at, move: 'move1' },
    { id: 'e', kind: 'format?', author: 'A', at }, { id: 'f', kind: 'ins', move: 'move1' }, { id: 'g', kind: 'moveTo', move: 'a<b' },
    { kind: 'del' },
  ] });
  assert.deepEqual(Object.values(changes).map((c) => [c.id, c.kind, c.move]), [
    ['a', 'ins', undefined], ['b', 'del', undefined], ['c', 'moveFrom', 'move1'], ['d', 'moveTo', 'move1'],
    ['e', 'ins', undefined], ['f', 'ins', undefined], ['g', 'moveTo', undefined],
  ]);
});

test('moved text is drawn as deleted and inserted, and read back as the same move', { skip: NO_DOM }, () => {
  const model = { changes: [{ id: 'c', kind: 'moveFrom', author: 'A', at, move: 'm' }, { id: 'd', kind: 'moveTo', author: 'A', at, move: 'm' }],
    blocks: [p([{ text: 'gone', change: 'c' }, { text: ' here', change: 'd' }])] };
  const html = M.toFlow(model);
  assert.equal(html, '<p class="s-body"><del data-change="c" data-author="A">gone</del><ins data-change="d" data-author="A"> here</ins></p>');
  const flow = flowOf(html);
  assert.deepEqual(M.fromFlow(flow, {}).blocks[0].runs, [{ text: 'gone', change: 'c' }, { text: ' here', change: 'd' }]);
  // Markdown has no changes: there a deletion is struck text.
  assert.deepEqual(M.fromFlow(flow, {}, { struckDeletions: true }).blocks[0].runs[0], { text: 'gone', strike: true, change: 'c' });
  assert.deepEqual(M.fromFlow(flow, {}).blocks[0].runs[0], { text: 'gone', change: 'c' }, 'the option lasts one call');
  T.accept(flow, 'c');
  T.accept(flow, 'd');
  assert.equal(flow.innerHTML, '<p class="s-body"> here</p>');
});
