'use strict';
// The document's citations kept current: one render per change with the whole document, stale
// answers dropped, the citations part embedded before a save, a citation inserted from the pane.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const E = load('cite-editor.js');
const Live = load('live.js');
const Commands = load('commands.js');

// A page around a flow: a mocked invoke that records its calls and answers from `answer`.
function page(html, answer) {
  const win = dom('<body><span id="saved"></span><div id="flow" contenteditable="true">' + html + '</div></body>');
  const doc = win.document;
  const flow = doc.getElementById('flow');
  globalThis.MutationObserver = win.MutationObserver;
  Commands.init(flow, doc);
  const calls = [];
  const toasts = [];
  const pending = [];
  const t = {
    win, doc, flow, calls, toasts, pending,
    manifest: { parts: ['data/other.json'] },
    carried: { 'data/other.json': '{}' },
    commits: [],
    dirty: 0,
    layouts: 0,
    answer,
  };
  t.cite = E.create({
    ready: () => true, flow: () => flow, doc: () => doc, manifest: () => t.manifest,
    carried: () => t.carried, setCarried: (c) => { t.carried = c; },
    invoke: (name, args) => { calls.push([name, JSON.parse(JSON.stringify(args))]); return t.answer(name, args); },
    Live: () => Live, Commands: () => Commands, DocModel: () => null,
    history: () => ({ commit: (l) => t.commits.push(l), settle: () => {} }),
    markDirty: () => { t.dirty++; }, layout: () => { t.layouts++; },
    toast: (text, kind) => toasts.push([text, kind]), savedMark: () => doc.getElementById('saved'), sidebar: () => null,
    timers: { set: (fn) => { pending.push(fn); return pending.length; }, clear: () => {} },
  });
  return t;
}

const apa = (name, args) => Promise.resolve(name === 'cite_render'
  ? { noteStyle: false, citations: args.groups.map((g) => '(' + g.map((c) => (typeof c === 'string' ? c : c.id + ', p. ' + c.locator)).join('; ') + ')'),
    citationsHtml: args.groups.map(() => null), missing: [], bibliography: [{ id: 'w1', text: 'Adams, A. (2019). Rivers.', html: 'Adams, A. (2019). <span style="font-style: italic;">Rivers</span>.' }] }
  : null);

const FIELD = '<span class="doc-field" data-field="cite" data-cite="w1">(Adams 2019)</span>';

test('an opened document renders nothing until its citations change; then one call renders them all', { skip: NO_DOM }, async () => {
  const t = page('<p>A ' + FIELD + ' and ' + FIELD.replace('w1', 'w2') + '.</p>', apa);
  t.cite.recordRendered();
  assert.equal(await t.cite.renderCitations(false, false), false);
  assert.equal(t.calls.length, 0);
  t.flow.querySelectorAll('[data-field="cite"]')[1].setAttribute('data-cite-locators', '{"w2":{"locator":"12","label":"page"}}');
  assert.equal(await t.cite.renderCitations(false, false), true);
  assert.deepEqual(t.calls, [['cite_render', { groups: [['w1'], [{ id: 'w2', locator: '12', label: 'page' }]], style: 'apa', document: null }]]);
  assert.deepEqual(Array.from(t.flow.querySelectorAll('[data-field="cite"]')).map((f) => f.textContent), ['(w1)', '(w2, p. 12)']);
  // The same citations again: nothing is asked.
  assert.equal(await t.cite.renderCitations(false, false), false);
  assert.equal(t.calls.length, 1);
  // A style change renders everything again in one call.
  t.cite.setCitationStyle('ieee');
  await new Promise((r) => setImmediate(r));
  assert.equal(t.manifest.citations.style, 'ieee');
  assert.equal(t.calls.length, 2);
  assert.equal(t.calls[1][1].style, 'ieee');
});

test('an answer for citations that moved on is dropped, and edits during a render make exactly one more', { skip: NO_DOM }, async () => {
  let release;
  const t = page('<p>' + FIELD + '</p>', (name, args) => new Promise((r) => { release = () => r(apa(name, args)); }));
  const first = t.cite.renderCitations(true, false);
  // Two quick changes while the library answers.
  t.flow.querySelector('p').insertAdjacentHTML('beforeend', FIELD.replace('w1', 'w3'));
  assert.equal(await t.cite.renderCitations(false, false), false);
  t.flow.querySelector('p').insertAdjacentHTML('beforeend', FIELD.replace('w1', 'w4'));
  assert.equal(await t.cite.renderCitations(false, false), false);
  release();
  assert.equal(await first, false);
  assert.equal(t.flow.querySelector('[data-field="cite"]').textContent, '(Adams 2019)', 'the stale answer is not applied');
  assert.equal(t.pending.length, 1, 'one follow-up is scheduled');
  t.answer = apa;
  t.pending.shift()();
  await new Promise((r) => setImmediate(r));
  assert.equal(t.calls.length, 2);
  assert.deepEqual(t.calls[1][1].groups, [['w1'], ['w3'], ['w4']]);
  assert.equal(t.pending.length, 0);
});

test('a reference list without citations renders without the library; a failure is kept and told only when forced', { skip: NO_DOM }, async () => {
  const t = page('<p>text</p>', apa);
  t.flow.appendChild(Live.newBibliography(t.doc, 'apa'));
  assert.equal(await t.cite.renderCitations(true, false), true);
  assert.equal(t.calls.length, 0);
  const f = page('<p>' + FIELD + '</p>', () => Promise.reject('the library is locked'));
  assert.equal(await f.cite.renderCitations(false, false), false);
  assert.equal(f.doc.getElementById('saved').getAttribute('data-cite-error'), 'the library is locked');
  assert.deepEqual(f.toasts, []);
  await f.cite.renderCitations(true, true);
  assert.deepEqual(f.toasts, []);
  await f.cite.renderCitations(true, false);
  assert.deepEqual(f.toasts, [['Could not update citations: the library is locked', 'error']]);
});

test('the rendered list enters the document cleaned: markup from the library runs nothing', { skip: NO_DOM }, async () => {
  const t = page('<p>' + FIELD + '</p>', (name) => Promise.resolve(name === 'cite_render' ? {
    noteStyle: false, citations: ['(<img src=x onerror=alert(1)>)'], citationsHtml: [null], missing: [],
    bibliography: [{ id: 'w1', text: 'Evil <img src=x onerror=alert(1)> entry', html: 'Evil <img src=x onerror=alert(1)><script>alert(2)</script> entry' }],
  } : null));
  t.flow.appendChild(Live.newBibliography(t.doc, 'apa'));
  await t.cite.renderCitations(true, false);
  assert.equal(t.flow.querySelector('img'), null);
  assert.equal(t.flow.querySelector('script'), null);
  assert.equal(t.flow.querySelector('[data-field="cite"]').textContent, '(<img src=x onerror=alert(1)>)');
});

test('embedding sends each cited id once and declares, replaces or removes the part', { skip: NO_DOM }, async () => {
  let answer = 'PART';
  const t = page('<p>' + FIELD + FIELD + FIELD.replace('w1', 'w2') + FIELD + '</p>', (name) => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer)));
  await t.cite.refreshCitationsPart();
  assert.deepEqual(t.calls[0], ['cite_embed', { ids: ['w1', 'w2'], existing: null }]);
  assert.equal(t.carried['data/citations.json'], 'PART');
  assert.deepEqual(t.manifest.parts, ['data/other.json', { file: 'data/citations.json', role: 'citations' }]);
  answer = new Error('locked');
  await t.cite.refreshCitationsPart();
  assert.equal(t.calls[1][1].existing, 'PART');
  assert.equal(t.carried['data/citations.json'], 'PART', 'a failed embed keeps the part');
  answer = null;
  await t.cite.refreshCitationsPart();
  assert.equal('data/citations.json' in t.carried, false);
  assert.deepEqual(t.manifest.parts, ['data/other.json']);
  assert.equal(t.carried['data/other.json'], '{}');
});

test('a citation inserted after "downstream." sits before the full stop with a space before it', { skip: NO_DOM }, async () => {
  const cases = [
    ['water flows downstream.', 'water flows downstream (Adams, 2019).'],
    ['water flows downstream', 'water flows downstream (Adams, 2019)'],
    ['water flows ', 'water flows (Adams, 2019)'],
  ];
  for (const [text, expected] of cases) {
    const t = page('<p>' + text + '</p>', apa);
    const node = t.flow.querySelector('p').firstChild;
    const r = t.doc.createRange();
    r.setStart(node, text.length);
    r.collapse(true);
    t.win.getSelection().removeAllRanges();
    t.win.getSelection().addRange(r);
    t.cite.captureCiteSelection();
    assert.equal(t.cite.insertSidebarCitation({ id: 'w1', inline: '(Adams, 2019)' }), true);
    assert.equal(t.flow.querySelector('p').textContent, expected);
    assert.deepEqual(t.commits, ['citation']);
    assert.equal(t.flow.querySelector('[data-field="cite"]').getAttribute('data-cite'), 'w1');
  }
});
