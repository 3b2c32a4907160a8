'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const G = load('shell/close-guard.js');
const W = load('shell/file-watch.js');

test('the close guard: Don\'t save discards then closes; Save and Cancel do not discard', async () => {
  const cases = [
    ['discard', true, null, ['prevent', 'discard', 'destroy']],
    ['save', true, true, ['prevent', 'save', 'destroy']],
    ['save', true, false, ['prevent', 'save']],
    ['cancel', true, null, ['prevent']],
    ['discard', false, null, []],
  ];
  for (const [answer, dirty, saves, want] of cases) {
    const log = [];
    const win = { destroy: () => log.push('destroy') };
    const h = G.guard({ isDirty: () => dirty, ask: async () => answer, save: async () => { log.push('save'); return saves; }, discard: async () => { log.push('discard'); throw new Error('no copy'); } }, win);
    await h({ preventDefault: () => log.push('prevent') });
    assert.deepEqual(log, want, answer + ' dirty=' + dirty);
  }
  // A host that only asks the page: a clean window is ended by the page itself.
  const log = [];
  const h = G.guard({ isDirty: () => false, ask: async () => 'cancel', save: async () => true }, { destroy: () => log.push('destroy') });
  await h({ event: 'window:close-requested', payload: null });
  assert.deepEqual(log, ['destroy']);
});

function watch(docs) {
  const sent = [];
  const shown = [];
  const ctl = W.controller({
    invoke: (name, args) => { sent.push(name + ' ' + args.id); return Promise.resolve(); },
    doc: (id) => docs[id] || null,
    show: (s) => shown.push(s),
    confirm: async () => docs.confirm,
  });
  return { ctl, sent, shown };
}

test('the bar describes changes and deletions in the system\'s words', () => {
  const clean = { name: 'a.qtvn', dirty: () => false };
  assert.deepEqual(W.describe('changed', clean), { text: '\u201Ca.qtvn\u201D was changed by another program.', actions: [{ action: 'reload', label: 'Reload' }, { action: 'keep', label: 'Keep this version' }] });
  const dirty = { name: 'a.qtvn', dirty: () => true, saveCopy: () => {} };
  const d = W.describe('changed', dirty);
  assert.equal(d.text, '\u201Ca.qtvn\u201D was changed by another program. Reload discards your unsaved changes.');
  assert.equal(d.actions[2].label, 'Save a copy\u2026');
  assert.equal(W.describe('removed', clean).text, '\u201Ca.qtvn\u201D was deleted or moved. Your version is still open; Save writes it back.');
});

test('several changes to one file leave one question; a failed reload brings it back', async () => {
  let marked = 0;
  let reloads = 0;
  const docs = { a: { name: 'a', dirty: () => false, markDirty: () => { marked++; }, reload: async () => { reloads++; return false; } } };
  const { ctl, sent } = watch(docs);
  ctl.changed('a', 'changed');
  ctl.changed('a', 'changed');
  ctl.changed('a', 'removed');
  assert.deepEqual(Array.from(ctl.pending), [['a', 'removed']]);
  assert.equal(ctl.current.change, 'removed');
  assert.equal(marked, 1);
  await ctl.answer('dismiss');
  assert.equal(ctl.current, null);
  ctl.changed('a', 'changed');
  await ctl.answer('reload');
  assert.equal(reloads, 1);
  assert.deepEqual(sent, ['file_keep a']);
  assert.equal(ctl.current.change, 'changed');
  ctl.changed('zz', 'changed');
  assert.equal(ctl.pending.has('zz'), false);
});

test('a save over an unanswered change asks; Cancel tells the host nothing', async () => {
  const docs = { a: { name: 'a', dirty: () => true, markDirty: () => {}, reload: async () => true }, confirm: false };
  const { ctl, sent } = watch(docs);
  ctl.changed('a', 'changed');
  assert.equal(await ctl.beforeSave('a'), false);
  assert.deepEqual(sent, []);
  docs.confirm = true;
  assert.equal(await ctl.beforeSave('a'), true);
  assert.deepEqual(sent, ['file_keep a']);
  assert.equal(ctl.pending.size, 0);
});

test('tracking sends watch and unwatch in order', () => {
  const { ctl, sent } = watch({});
  ctl.track('a'); ctl.track('a'); ctl.track('b'); ctl.track(null);
  assert.deepEqual(sent, ['file_watch a', 'file_unwatch a', 'file_watch b', 'file_unwatch b']);
});

test('an answered question gives the focus back where it was, into a frame of the same origin', { skip: require('./helpers').NO_DOM }, async () => {
  const { dom } = require('./helpers');
  const win = dom('<!DOCTYPE html><body><button id="before">Before</button><iframe id="f"></iframe></body>');
  const saved = globalThis.document;
  globalThis.document = win.document;
  try {
    // Focus in the page itself.
    win.document.getElementById('before').focus();
    let asked = G.ask('document');
    win.document.querySelector('.mq-close-guard-cancel').click();
    assert.equal(await asked, 'cancel');
    assert.equal(win.document.activeElement.id, 'before');
    // Focus on the text inside a frame.
    const inner = win.document.getElementById('f').contentDocument;
    inner.body.innerHTML = '<article id="flow" contenteditable="true">Text</article>';
    win.document.getElementById('f').focus();
    inner.getElementById('flow').focus();
    const back = G.holdFocus(win.document);
    win.document.getElementById('before').focus();
    inner.body.focus();
    back();
    assert.equal(inner.activeElement.id, 'flow');
  } finally {
    globalThis.document = saved;
  }
});
