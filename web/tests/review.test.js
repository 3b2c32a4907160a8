'use strict';
// Comment anchors and tracked-change marks in a flow: wrapping, unwrapping, order, marking
// typing and deleting, accepting and rejecting.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const C = load('comments.js');
const T = load('track.js');

function setUp(html) {
  const win = dom('<body><div id="flow">' + html + '</div></body>');
  return { win, D: win.document, flow: win.document.getElementById('flow') };
}
// A range from the n-th character of the flow's text to the m-th.
function rangeAt(D, flow, a, b) {
  const r = D.createRange();
  const at = (k) => { const w = D.createTreeWalker(flow, 4); let run = 0; let last = null;
    for (let n = w.nextNode(); n; n = w.nextNode()) { if (run + n.data.length >= k) return [n, k - run]; run += n.data.length; last = n; }
    return [last, last.data.length]; };
  const [sn, so] = at(a); const [en, eo] = at(b);
  r.setStart(sn, so); r.setEnd(en, eo);
  return r;
}

test('wrap: words, spans, nesting, pictures and blanks', { skip: NO_DOM }, () => {
  const cases = [
    ['caret inside a word', '<p>one two three</p>', [5, 5], 1, '<p>one <span data-comment="X">two</span> three</p>'],
    ['caret between two spaces', '<p>a  b</p>', [2, 2], 0, '<p>a  b</p>'],
    ['across two paragraphs', '<p>ab</p><p>cd</p>', [1, 3], 2, '<p>a<span data-comment="X">b</span></p><p><span data-comment="X">c</span>d</p>'],
    ['exactly a span', '<p>x<span data-comment="A">yz</span></p>', [1, 3], 1, '<p>x<span data-comment="A X">yz</span></p>'],
    ['part of a span nests', '<p><span data-comment="A">yz</span></p>', [0, 1], 1, '<p><span data-comment="A"><span data-comment="X">y</span>z</span></p>'],
    ['picture alone', '<p><img src="a.png"></p>', null, 0, '<p><img src="a.png"></p>'],
    ['generated text is left out', '<p>ab<span data-tavlen-generated="x">12</span></p>', [0, 4], 1, '<p><span data-comment="X">ab</span><span data-tavlen-generated="x">12</span></p>'],
  ];
  for (const [name, html, at, count, after] of cases) {
    const { D, flow } = setUp(html);
    let r;
    if (at) r = rangeAt(D, flow, at[0], at[1]);
    else { r = D.createRange(); r.selectNode(flow.querySelector('img')); }
    assert.equal(C.wrap(D, flow, r, 'X'), count, name);
    assert.equal(flow.innerHTML, after, name);
  }
});

test('unwrap, text, ids at a node, order with detached threads last', { skip: NO_DOM }, () => {
  const { D, flow } = setUp('<p>a<span data-comment="A B">bc</span> d</p><p><span data-comment="B">e  f</span><span data-tavlen-generated="n"><span data-comment="G">g</span></span></p>');
  assert.equal(C.textFor(flow, 'B'), 'bc e f');
  assert.deepEqual(C.elementsFor(flow, 'G'), []);
  // All comments' texts in one scan are what each asked alone gives.
  let scans = 0;
  const scan = flow.querySelectorAll.bind(flow);
  flow.querySelectorAll = (sel) => { scans++; return scan(sel); };
  const texts = C.textsFor(flow);
  assert.equal(scans, 1);
  assert.deepEqual([...texts.entries()].sort(), [['A', 'bc'], ['B', 'bc e f']]);
  for (const id of ['A', 'B', 'G']) assert.equal(texts.get(id) || '', C.textFor(flow, id), id);
  flow.querySelectorAll = scan;
  assert.deepEqual(C.idsAt(flow.querySelector('[data-comment="B"]').firstChild), ['B']);
  assert.deepEqual(C.idsAt(flow.querySelector('span').firstChild), ['B', 'A']);
  const threads = [{ id: 'gone', at: '2024-01-01' }, { id: 'B', at: '2024-03-01' }, { id: 'A', at: '2024-02-01' }, { id: 'G', at: '1' }, { id: 'lost', at: '2023-01-01' }];
  assert.deepEqual(C.ordered(flow, threads).map((t) => t.id), ['A', 'B', 'G', 'lost', 'gone']);
  assert.deepEqual(threads.map((t) => t.id), ['gone', 'B', 'A', 'G', 'lost'], 'sorted on a copy');
  C.focus(flow, 'B');
  assert.equal(flow.querySelectorAll('.comment-active').length, 2);
  C.unwrap(flow, 'A');
  assert.equal(flow.firstChild.innerHTML, 'a<span data-comment="B" class="comment-active">bc</span> d');
  C.unwrap(flow, 'B');
  assert.equal(flow.firstChild.innerHTML, 'a<span class="comment-active">bc</span> d');
  const again = setUp('<p>a<span data-comment="B">bc</span> d</p>');
  C.unwrap(again.flow, 'B');
  assert.equal(again.flow.innerHTML, '<p>abc d</p>');
  assert.equal(again.flow.firstChild.childNodes.length, 1, 'the text is one node again');
  assert.deepEqual(C.saved([{ id: 'a', text: '', draft: true }, { id: 'b', text: ' x' }, { id: 'c', text: '', replies: [{}] }]).map((t) => t.id), ['b', 'c']);
  assert.ok(/^C[0-9a-z]+$/.test(C.newId()));
});

test('saved threads: a draft nothing was written in stays behind, a file\'s empty comment goes back', () => {
  const C = load('comments.js');
  // [thread, kept]
  const rows = [
    [{ id: 'draft', author: 'A', at: '2024-01-01', text: '', replies: [], draft: true }, false],
    [{ id: 'blank', author: 'A', at: '2024-01-01', text: '  ', replies: [], draft: true }, false],
    [{ id: 'posted', author: 'A', at: '2024-01-01', text: 'Yes', replies: [] }, true],
    [{ id: 'wc18', author: 'Arman', at: '2011-04-20T15:56:00Z', text: '', replies: [], resolved: false }, true],
    [{ id: 'wc19', author: 'Pam', at: '2011-04-20T15:56:00Z', text: '', replies: [{ id: 'r', text: 'What' }] }, true],
  ];
  const out = C.saved(rows.map((r) => r[0]));
  assert.deepEqual(out.map((t) => t.id), rows.filter((r) => r[1]).map((r) => r[0].id));
  assert.ok(out.every((t) => !('draft' in t)), 'the draft mark is the pane\'s, never saved');
});

test('typing marks: one ins per run of typing, authors apart, own text left alone', { skip: NO_DOM }, () => {
  const { D, flow } = setUp('<p>xy</p>');
  const records = {};
  const p = flow.firstChild;
  // Type "abc" a key at a time after "x".
  let text = p.firstChild;
  for (const ch of 'abc') {
    const at = T.pointOf(D, flow, text, 0) && T.nodeAt(D, p, 1 + ['a', 'b', 'c'].indexOf(ch));
    at.node.insertData(at.offset, ch);
    const r = D.createRange();
    const pos = T.nodeAt(D, p, 1 + ['a', 'b', 'c'].indexOf(ch));
    r.setStart(pos.node, pos.offset); r.setEnd(pos.node, pos.offset + 1);
    T.markInserted(D, r, 'Ann', records, 't1');
    text = p.firstChild;
  }
  assert.equal(p.innerHTML.replace(/data-change="[^"]+"/, 'data-change="I"'), 'x<ins data-change="I" data-author="Ann">abc</ins>y');
  assert.equal(p.querySelector('ins').childNodes.length, 1);
  assert.equal(Object.keys(records).length, 1);
  assert.deepEqual(T.pointOf(D, flow, p.querySelector('ins').firstChild, 2), { block: p, offset: 3 });
  // Bo types after the y: a mark of Bo's own.
  p.lastChild.insertData(1, 'z');
  const r = D.createRange(); r.setStart(p.lastChild, 1); r.setEnd(p.lastChild, 2);
  T.markInserted(D, r, 'Bo', records, 't2');
  assert.equal(Object.keys(records).length, 2);
  assert.deepEqual(Array.from(p.querySelectorAll('ins')).map((e) => e.getAttribute('data-author') + ':' + e.textContent), ['Ann:abc', 'Bo:z']);
});

test('a picture is marked whole by a new change of its own, even beside the same author\'s mark', { skip: NO_DOM }, () => {
  const { D, flow } = setUp('<p><ins data-change="i1" data-author="Ann">a</ins><img src="x.png"></p>');
  const records = {};
  const id = T.markElement(D, flow.querySelector('img'), 'ins', 'Ann', records, 't1');
  assert.notEqual(id, 'i1');
  assert.equal(flow.firstChild.innerHTML, '<ins data-change="i1" data-author="Ann">a</ins><ins data-change="' + id + '" data-author="Ann"><img src="x.png"></ins>');
  assert.deepEqual(Object.keys(records), [id]);
});

test('delete marks: own insertions go, others are marked, deleted text stays', { skip: NO_DOM }, () => {
  const cases = [
    ['plain text', '<p>abcd</p>', [1, 3], 'a<del data-author="Ann">bc</del>d'],
    ['own insertion emptied', '<p>a<ins data-change="i1" data-author="Ann">bc</ins>d</p>', [1, 3], 'ad'],
    ['inside own insertion', '<p>a<ins data-change="i1" data-author="Ann">bcd</ins></p>', [2, 3], 'a<ins data-change="i1" data-author="Ann">bd</ins>'],
    ['another author\'s insertion', '<p>a<ins data-change="i1" data-author="Bo">bc</ins></p>', [1, 2], 'a<ins data-change="i1" data-author="Bo"><del data-author="Ann">b</del>c</ins>'],
    ['already deleted', '<p>a<del data-change="d1" data-author="Bo">bc</del></p>', [1, 3], 'a<del data-change="d1" data-author="Bo">bc</del>'],
  ];
  for (const [name, html, at, after] of cases) {
    const { D, flow } = setUp(html);
    const records = {};
    T.markDeleted(D, rangeAt(D, flow, at[0], at[1]), 'Ann', records, 't');
    assert.equal(flow.firstChild.innerHTML.replace(/ data-change="T[^"]+"/g, ''), after, name);
  }
});

test('accept and reject, ids in order, live records, the Unknown rename', { skip: NO_DOM }, () => {
  const html = '<p>a<ins data-change="i" data-author="A">b</ins><del data-change="d" data-author="A">c</del>e</p><p><ins data-change="i" data-author="A">f</ins><span data-tavlen-generated="x"><ins data-change="g" data-author="A">g</ins></span></p>';
  const cases = [
    ['accept insertion', (f) => T.accept(f, 'i'), 'abce|f'],
    ['reject insertion', (f) => T.reject(f, 'i'), 'ace|'],
    ['accept deletion', (f) => T.accept(f, 'd'), 'abe|f'],
    ['reject deletion', (f) => T.reject(f, 'd'), 'abce|f'],
  ];
  for (const [name, fn, text] of cases) {
    const { flow } = setUp(html);
    fn(flow);
    assert.equal(Array.from(flow.children).map((p) => Array.from(p.childNodes).filter((n) => !(n.nodeType === 1 && n.hasAttribute('data-tavlen-generated'))).map((n) => n.textContent).join('')).join('|'), text, name);
  }
  const { flow } = setUp(html);
  assert.deepEqual(T.ids(flow), ['i', 'd']);
  assert.equal(T.idAt(flow.querySelector('del').firstChild), 'd');
  const records = { i: { id: 'i', author: 'Unknown', at: '2024-05-01T00:00:01.000Z' }, d: { id: 'd', author: 'Unknown', at: '2024-05-01T00:00:05.000Z' }, old: { id: 'old' } };
  assert.deepEqual(Object.keys(T.live(flow, records)), ['i', 'd']);
  // Only this window's changes take the name; a record from the file keeps "Unknown".
  assert.equal(T.rename(flow, records, new Set(['d']), '2024-05-01T00:00:00.000Z', 'Ann'), 1);
  assert.equal(records.d.author, 'Ann');
  assert.equal(records.i.author, 'Unknown');
  assert.equal(flow.querySelector('del').getAttribute('data-author'), 'Ann');
});
