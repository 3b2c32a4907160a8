'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
load('tavlen-doc.js');
const History = load('history.js');

// A document that is only markup and a page setup, with timers the test runs by hand.
// With `caret` the document has a caret the history reads and writes.
function harness(caret) {
  const doc = { html: '<p>a</p>', page: { size: 'A4' }, caret: caret || null };
  const timers = [];
  const h = History.create({
    read: () => ({ html: doc.html, caret: doc.caret, page: JSON.parse(JSON.stringify(doc.page)) }),
    caret: caret ? () => doc.caret : undefined,
    write: (s) => { doc.html = s.html; doc.page = s.page; doc.caret = s.caret; },
    timers: { set: (fn) => { timers.push(fn); return timers.length; }, clear: (t) => { timers[t - 1] = null; } },
  });
  h.reset();
  const pause = () => { for (let i = 0; i < timers.length; i++) if (timers[i]) { const f = timers[i]; timers[i] = null; f(); } };
  // As the engine types: the page is told before the change (beforeinput) and after it (input).
  const type = (text) => { for (const ch of text) { h.before(); doc.html = doc.html.replace('</p>', ch + '</p>'); h.typed(); } };
  return { h, doc, pause, type, timers };
}

test('a burst of typing is one step that undo removes whole', () => {
  const { h, doc, pause, type } = harness();
  type('bcd');
  pause();
  assert.equal(doc.html, '<p>abcd</p>');
  assert.equal(h.undo(), true);
  assert.equal(doc.html, '<p>a</p>');
  assert.equal(h.redo(), true);
  assert.equal(doc.html, '<p>abcd</p>');
});

test('two commits with no change between them record one step', () => {
  const { h, doc } = harness();
  h.commit('bold');
  doc.html = '<p><b>a</b></p>';
  h.commit('bold');
  h.commit('bold');
  assert.equal(h.state().depth, 2);
  // The step recorded after the change holds what is shown already: undo passes over it.
  h.undo();
  assert.equal(doc.html, '<p>a</p>');
});

test('every undo changes what is seen: typing, then bold on a word, then three undos', () => {
  const { h, doc, pause, type } = harness();
  type(' word');
  pause(); // the person stops typing to select the word
  h.commit('bold');
  doc.html = '<p>a <b>word</b></p>';
  h.typed(); // the engine's input event for the bold
  pause();
  const seen = [];
  while (h.undo()) seen.push(doc.html);
  assert.deepEqual(seen, ['<p>a word</p>', '<p>a</p>']);
  const again = [];
  while (h.redo()) again.push(doc.html);
  assert.deepEqual(again, ['<p>a word</p>', '<p>a <b>word</b></p>']);
});

test('the undo stack keeps the newest 120 steps', () => {
  const { h, doc } = harness();
  for (let i = 0; i < 125; i++) { h.commit('edit'); doc.html = '<p>' + i + '</p>'; }
  assert.equal(h.state().depth, 120);
  let n = 0;
  while (h.undo()) n++;
  assert.equal(n, 120);
  assert.equal(doc.html, '<p>4</p>');
});

test('typing after an undo empties the redo stack', () => {
  const { h, doc, pause, type } = harness();
  h.commit('x');
  doc.html = '<p>ax</p>';
  h.undo();
  type('y');
  pause();
  assert.equal(h.redo(), false);
  assert.equal(doc.html, '<p>ay</p>');
});

test('a picture is pooled once across steps and dropped when no step names it', () => {
  const { h, doc } = harness();
  const pic = '<img src="data:image/png;base64,' + 'A'.repeat(1000) + '">';
  h.commit('paste');
  doc.html = '<p>a</p>' + pic;
  for (let i = 0; i < 10; i++) { h.commit('edit'); doc.html = '<p>' + i + '</p>' + pic; }
  assert.equal(h.stats().pictures, 1);
  while (h.undo()) { /* back to before the paste */ }
  assert.equal(doc.html, '<p>a</p>');
  h.commit('other');
  doc.html = '<p>b</p>';
  assert.equal(h.stats().pictures, 0);
});

test('a document whose text holds the token prefix is not handed a pooled picture', () => {
  const { h, doc } = harness();
  const fake = '<img src="tavlen-history-abcdefgh:1">';
  const pic = '<img src="data:image/png;base64,QUJD">';
  doc.html = fake + pic;
  h.commit('x');
  doc.html = '<p>z</p>';
  h.undo();
  assert.equal(doc.html, fake + pic);
});

test('undo restores the paper together with the words', () => {
  const { h, doc } = harness();
  h.commit('page');
  doc.page = { size: 'Letter' };
  doc.html = '<p>b</p>';
  h.undo();
  assert.deepEqual(doc.page, { size: 'A4' });
  assert.equal(doc.html, '<p>a</p>');
});

test('typing after a command is its own step: undo takes the typing first, then the command', () => {
  // A command can come while a burst of typing is still going: it ends the burst. The engine's
  // own formatting raises an input event while the command runs, which is no typing either.
  for (const [typedBefore, echo] of [['', false], ['z', false], ['z', true]]) {
    const { h, doc, pause, type } = harness();
    type(typedBefore);
    const start = doc.html;
    h.commit('bold');
    doc.html = '<p><b>' + start.slice(3, -4) + '</b></p>';
    if (echo) h.typed();
    const bold = doc.html;
    h.settle();
    type('x');
    pause();
    const seen = [];
    while (h.undo()) seen.push(doc.html);
    assert.deepEqual(seen, [bold, start, '<p>a</p>'].slice(0, typedBefore ? 3 : 2), JSON.stringify({ typedBefore, echo }));
  }
});

test('the document after a command is read later, but always before the next change to it', () => {
  // `reads` counts the history's reads of the document; the settle after a command waits.
  const cases = [
    // The edit is painted (its timer runs) before the person types.
    { name: 'painted first', painted: true },
    // A key comes before the edit is painted: it is read before the key changes anything.
    { name: 'typed first', painted: false },
  ];
  for (const c of cases) {
    const doc = { html: '<p>a</p>', page: {} };
    let reads = 0;
    const timers = [];
    const h = History.create({
      read: () => { reads++; return { html: doc.html, caret: null, page: {} }; },
      write: (s) => { doc.html = s.html; },
      timers: { set: (fn) => { timers.push(fn); return timers.length; }, clear: (t) => { timers[t - 1] = null; } },
    });
    h.reset();
    h.commit('bold');
    doc.html = '<p><b>a</b></p>';
    const before = reads;
    h.settle();
    assert.equal(reads, before, c.name + ': settle reads nothing at once');
    if (c.painted) { const f = timers.find((t) => t); timers[timers.indexOf(f)] = null; f(); }
    h.before();
    doc.html = '<p><b>a</b>x</p>';
    h.typed();
    for (let i = 0; i < timers.length; i++) if (timers[i]) { const f = timers[i]; timers[i] = null; f(); }
    const seen = [];
    while (h.undo()) seen.push(doc.html);
    assert.deepEqual(seen, ['<p><b>a</b></p>', '<p>a</p>'], c.name);
  }
});

test('undoing a burst of typing puts the caret where the burst began, not where it last settled', () => {
  // The caret is where the person types; a click moves it without an edit.
  const { h, doc, pause } = harness('end of a');
  const key = (html, caret) => { h.before(); doc.html = html; doc.caret = caret; h.typed(); };
  key('<p>ab</p>', 'end of ab');
  pause();
  doc.caret = 'page 40'; // a click far away, no edit
  key('<p>ab</p><p>x</p>', 'after x');
  key('<p>ab</p><p>xy</p>', 'after y'); // the same burst: its start is kept
  pause();
  const seen = [];
  while (h.undo()) seen.push([doc.html, doc.caret]);
  assert.deepEqual(seen, [['<p>ab</p>', 'page 40'], ['<p>a</p>', 'end of a']]);
  // Redo puts the caret back where it stood when the step was undone.
  const again = [];
  while (h.redo()) again.push([doc.html, doc.caret]);
  assert.deepEqual(again, [['<p>ab</p>', 'page 40'], ['<p>ab</p><p>xy</p>', 'after y']]);
});
