'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const N = load('shell/name-in-documents.js');

// A host of the three commands, with the answers given.
function host(answers) {
  const calls = [];
  const invoke = async (name, args) => {
    calls.push([name, args]);
    const a = answers[name];
    if (a instanceof Error) throw a;
    return typeof a === 'function' ? a(args) : a;
  };
  return { invoke, calls };
}
const tick = () => new Promise((r) => setTimeout(r, 0));

test('the switch and its line, for each state of the host', { skip: NO_DOM }, async () => {
  const cases = [
    [{ name_in_documents_get: true, name_in_documents_preview: 'Ada Lovelace' }, true, 'Documents you save record Ada Lovelace as the last person to save them.'],
    [{ name_in_documents_get: true, name_in_documents_preview: null }, true, 'There is no name to record on this computer, so documents you save record none.'],
    [{ name_in_documents_get: false, name_in_documents_preview: 'Ada' }, false, 'Documents you save record no name. The author you set in a document stays.'],
    [{ name_in_documents_get: true, name_in_documents_preview: new Error('gone') }, true, ''],
  ];
  for (const [answers, checked, line] of cases) {
    const win = dom();
    const into = win.document.createElement('div');
    const m = await N.mount({ into, invoke: host(answers).invoke, scope: 'Also in the other programs.' });
    await tick();
    assert.equal(m.input.checked, checked);
    assert.equal(into.querySelector('label.name-in-documents').textContent, ' Put my name in documents I save');
    const notes = Array.from(into.querySelectorAll('p.backstage-note')).map((p) => p.textContent);
    assert.deepEqual(notes, [line, 'Also in the other programs.']);
  }
});

test('a failed write puts the switch back and says why; no commands, no switch', { skip: NO_DOM }, async () => {
  const win = dom();
  const into = win.document.createElement('div');
  const h = host({ name_in_documents_get: true, name_in_documents_preview: 'Ada', name_in_documents_set: new Error('prefs.json is read-only') });
  const m = await N.mount({ into, invoke: h.invoke });
  await tick();
  m.input.checked = false;
  m.input.dispatchEvent(new win.Event('change'));
  await tick();
  assert.equal(m.input.checked, true);
  assert.equal(into.querySelector('p').textContent, 'The setting was not saved: prefs.json is read-only');
  assert.deepEqual(h.calls.find((c) => c[0] === 'name_in_documents_set'), ['name_in_documents_set', { on: false }]);
  assert.equal(await N.mount({ into: win.document.createElement('div'), invoke: host({ name_in_documents_get: new Error('unknown command') }).invoke }), null);
});

test('a late answer of an older refresh is dropped', { skip: NO_DOM }, async () => {
  const win = dom();
  const into = win.document.createElement('div');
  const waiting = [];
  const m = await N.mount({ into, invoke: async (name) => (name === 'name_in_documents_get' ? true : new Promise((r) => waiting.push(r))) });
  m.refresh();
  waiting[1]('Newer');
  await tick();
  waiting[0]('Older');
  await tick();
  assert.equal(into.querySelector('p').textContent, 'Documents you save record Newer as the last person to save them.');
});
