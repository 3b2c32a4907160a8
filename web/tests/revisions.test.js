'use strict';
// Revisions that came with a Word file, on the page: the records the page keeps of each
// kind, how the flow draws them, how they are read back for the Word writer, and what
// accepting and rejecting them leaves.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, flowOf, NO_DOM } = require('./helpers');

const M = load('docmodel.js');
const T = load('track.js');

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

test('a paragraph end inserted or deleted is drawn as its mark and read back as the paragraph\'s last run', { skip: NO_DOM }, () => {
  const model = { changes: [{ id: 'i', kind: 'ins', author: 'A', at }, { id: 'd', kind: 'del', author: 'B', at }],
    blocks: [p([{ text: 'one' }, { text: '', paraMark: true, change: 'd' }]), p([{ text: '', paraMark: true, change: 'i' }]), p([{ text: 'two' }])] };
  const html = M.toFlow(model);
  assert.equal(html, '<p class="s-body">one<del data-change="d" data-author="B" data-tavlen-para-mark="1" contenteditable="false"></del></p>\n'
    + '<p class="s-body"><ins data-change="i" data-author="A" data-tavlen-para-mark="1" contenteditable="false"></ins><br></p>\n<p class="s-body">two</p>');
  const flow = flowOf(html);
  assert.deepEqual(M.fromFlow(flow, {}).blocks.map((b) => b.runs), [
    [{ text: 'one' }, { text: '', paraMark: true, change: 'd' }], [{ text: '', paraMark: true, change: 'i' }], [{ text: 'two' }]]);
  assert.deepEqual(T.ids(flow), ['d', 'i']);
});

test('deciding on a paragraph end joins the paragraphs only where the end goes', { skip: NO_DOM }, () => {
  const mark = (tag, id) => '<' + tag + ' data-change="' + id + '" data-author="A" data-tavlen-para-mark="1" contenteditable="false"></' + tag + '>';
  const cases = [
    // [flow, decision, id, flow after]
    ['<p>one' + mark('del', 'd') + '</p><h2>two</h2>', 'accept', 'd', '<h2>onetwo</h2>'],
    ['<p>one' + mark('del', 'd') + '</p><h2>two</h2>', 'reject', 'd', '<p>one</p><h2>two</h2>'],
    ['<p>one</p><p>' + mark('ins', 'i') + '<br></p><p>two</p>', 'reject', 'i', '<p>one</p><p>two</p>'],
    ['<p>one</p><p>' + mark('ins', 'i') + '<br></p><p>two</p>', 'accept', 'i', '<p>one</p><p><br></p><p>two</p>'],
    ['<ul><li>a' + mark('del', 'd') + '</li><li>b</li></ul>', 'accept', 'd', '<ul><li>ab</li></ul>'],
    ['<table><tbody><tr><td>a' + mark('del', 'd') + '</td></tr></tbody></table><p>b</p>', 'accept', 'd', '<table><tbody><tr><td>a</td></tr></tbody></table><p>b</p>'],
    ['<p>last' + mark('del', 'd') + '</p>', 'accept', 'd', '<p>last</p>'],
  ];
  for (const [html, decision, id, after] of cases) {
    const flow = flowOf(html);
    T[decision](flow, id);
    assert.equal(flow.innerHTML, after, html + ' ' + decision);
  }
});

test('a table\'s changes kept on its cells go to the page and back whole', { skip: NO_DOM }, () => {
  const row = '<w:ins w:id="3" w:author="A" w:date="' + at + '"/>';
  const cell = '<w:tcPrChange w:id="4" w:author="B" w:date="' + at + '"><w:tcPr><w:shd w:val="clear" w:fill="FF0000"/></w:tcPr></w:tcPrChange>';
  const model = { blocks: [{ kind: 'table', head: [], rows: [[{ runs: [{ text: 'a' }], rev: row + cell }, { runs: [{ text: 'b' }] }]] }] };
  const flow = flowOf(M.toFlow(model));
  assert.equal(flow.querySelector('td').getAttribute('data-tavlen-rev'), row + cell);
  assert.deepEqual(M.fromFlow(flow, {}).blocks[0].rows[0].map((c) => c.rev), [row + cell, undefined]);
  // What is not an element of Word's stays on neither side.
  const odd = { blocks: [{ kind: 'table', head: [], rows: [[{ runs: [{ text: 'a' }], rev: 'text<w:ins/>' }]] }] };
  assert.equal(flowOf(M.toFlow(odd)).querySelector('td').hasAttribute('data-tavlen-rev'), false);
});

test('accepting or rejecting all decides the kept row and cell changes too', { skip: NO_DOM }, () => {
  const td = (text, rev) => '<td' + (rev ? ' data-tavlen-rev="' + rev.replace(/"/g, '&quot;') + '"' : '') + '>' + text + '</td>';
  const table = (rows) => '<table><tbody>' + rows.map((r) => '<tr>' + r.join('') + '</tr>').join('') + '</tbody></table>';
  const ins = '<w:ins w:id="1" w:author="A"/>', del = '<w:del w:id="2" w:author="A"/>';
  const cellIns = '<w:cellIns w:id="3"/>', format = '<w:tcPrChange w:id="4"><w:tcPr/></w:tcPrChange>';
  const flow = table([[td('new row', ins), td('x')], [td('old row', del), td('y')], [td('kept'), td('new cell', cellIns)], [td('shaded', format), td('z')]]);
  const cases = [
    // [decision, rows' first texts after, count]
    ['ins', ['new row', 'kept', 'shaded'], 4],
    ['del', ['old row', 'kept', 'shaded'], 4],
  ];
  for (const [keep, rows, count] of cases) {
    const f = flowOf(flow);
    assert.equal(T.decideKept(f, keep), count, keep);
    assert.deepEqual(Array.from(f.querySelectorAll('tr')).map((tr) => tr.cells[0].textContent), rows, keep);
    assert.equal(f.querySelectorAll('[data-tavlen-rev]').length, 0, keep);
    const inserted = f.querySelectorAll('tr')[1].cells[1];
    assert.equal(inserted.textContent, keep === 'ins' ? 'new cell' : '', keep);
  }
});

// Word's changes of a look stay beside the runs and paragraphs ("rev=N" among their kept
// tokens naming the document's keptChanges): through the page and the editor's own package,
// and gone with accepting or rejecting all, which keep the present look.
test('kept changes of a look travel with their runs and paragraphs and go with deciding all', { skip: NO_DOM }, () => {
  const K = load('docx-parts.js');
  const change = '<w:rPrChange w:id="1" w:author="A"><w:rPr><w:i/></w:rPr></w:rPrChange>';
  const model = { blocks: [p([{ text: 'bold now', b: true, kept: 'rev=1' }, { text: ' plain' }], { kept: 'rev=2;snapToGrid=0' }), p([{ text: 'other' }])],
    keptChanges: [change, '<w:pPrChange w:id="2"><w:pPr/></w:pPrChange>'] };
  const kept = K.fromModel(model);
  assert.deepEqual(K.toPayload(kept.carried, kept.carriedAssets).keptChanges, model.keptChanges);
  for (const keep of ['ins', 'del']) {
    const flow = flowOf(M.toFlow(model));
    flow.querySelectorAll('p')[1].textContent = 'other, edited';
    const back = M.fromFlow(flow, {}).blocks;
    assert.equal(back[0].kept, 'rev=2;snapToGrid=0');
    assert.deepEqual(back[0].runs.map((r) => [r.text, r.kept]), [['bold now', 'rev=1'], [' plain', undefined]]);
    assert.equal(T.decideKept(flow, keep), 2, keep);
    const decided = M.fromFlow(flow, {}).blocks;
    assert.equal(decided[0].kept, 'snapToGrid=0', keep);
    assert.deepEqual(decided[0].runs.map((r) => [r.text, r.b, r.kept]), [['bold now', true, undefined], [' plain', undefined, undefined]], keep);
  }
});
