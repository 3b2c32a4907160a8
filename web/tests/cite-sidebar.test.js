'use strict';
// The citation pane with a mocked invoke: loading and listing the library, searching, citing,
// the document rows and their notes, adding carried works, importing BibTeX and the styles.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const S = load('cite-sidebar.js');
load('commands.js');

const PANE = '<aside id="cite-sidebar" class="hidden"><div class="cite-tabs"><button id="cite-tab-search">Search</button>' +
  '<button id="cite-tab-library">My Library</button><button id="cite-tab-citations">Citations</button><button id="cite-tab-settings">Settings</button></div>' +
  '<div id="cite-body"></div><a id="cite-style-credit" href="#">Citation Style Language project</a><button id="btn-cite-import">Import BibTeX</button></aside>';

const WORKS = [
  { id: 'w1', title: 'Rivers', author: 'Adams', year: '2019', inline: '(Adams, 2019)' },
  { id: 'w2', title: 'Hills <b>high</b>', author: 'Brown', year: '2021', inline: '(Brown, 2021)' },
];

function pane(flowHtml, handlers) {
  const win = dom('<body>' + PANE + '<div id="flow">' + (flowHtml || '') + '</div></body>');
  globalThis.window = win;
  const doc = win.document;
  const calls = [];
  const t = { win, doc, calls, inserted: [], marked: null, part: null, rendered: new Map(), style: null };
  const answers = Object.assign({
    cite_styles: () => [{ id: 'apa', name: 'APA 7th edition' }, { id: 'ieee', name: 'IEEE' }],
    cite_library: () => ({ path: '/lib', id: 'LIB', works: WORKS.length }),
    cite_list: () => WORKS,
    cite_document_works: () => [],
  }, handlers || {});
  t.sidebar = S.create({
    root: doc.getElementById('cite-sidebar'),
    invoke: async (name, args) => { calls.push([name, args]); const a = answers[name]; if (!a) throw new Error('no ' + name); return a(args); },
    pickFile: async () => t.picked || null,
    getFlow: () => doc.getElementById('flow'),
    documentPart: () => t.part,
    documentStyle: () => 'no-such-style',
    styleChanged: (id) => { t.style = id; },
    renderedText: (f) => (t.rendered.has(f) ? t.rendered.get(f) : undefined),
    libraryChanged: () => { t.libraryChanged = true; },
    repoint: () => false,
    captureSelection: () => {},
    insert: (w) => { t.inserted.push(w.id); return true; },
    insertedForm: async () => '(Adams, 2019)',
    navigate: () => {},
    replace: (f, text) => { f.textContent = text; return true; },
    citationAtCaret: () => null,
    addToCitation: () => false,
    setLocator: () => true,
    removeFromCitation: () => false,
    markMissing: (fields) => { t.marked = fields; },
    visibility: (open) => { t.visible = open; },
  });
  t.$ = (sel) => doc.querySelector(sel);
  t.texts = (sel) => Array.from(doc.querySelectorAll(sel)).map((e) => e.textContent);
  return t;
}

test('opening loads the library, lists its works as text and cites the row that was pressed', { skip: NO_DOM }, async () => {
  const t = pane();
  await t.sidebar.open();
  assert.equal(t.visible, true);
  assert.equal(t.$('#cite-status').textContent, 'Local library loaded: 2 works.');
  assert.equal(t.$('#cite-library-count').textContent, '2');
  assert.deepEqual(t.texts('.cite-work-title'), ['Rivers', 'Hills <b>high</b>']);
  assert.equal(t.$('.cite-work b b'), null, 'a title is set as text');
  assert.equal(t.$('#cite-results-title').textContent, 'Local search results (2)');
  // A search for part of a year; the library tab ignores it.
  t.$('#cite-search').value = '202';
  t.$('#cite-search').dispatchEvent(new t.win.Event('input'));
  assert.deepEqual(t.texts('.cite-work-title'), ['Hills <b>high</b>']);
  t.$('#cite-tab-library').click();
  assert.equal(t.$('#cite-results-title').textContent, 'My Library (2)');
  t.$('[data-cite-work="w1"]').click();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(t.inserted, ['w1']);
  assert.equal(t.$('#cite-status').textContent, 'Inserted (Adams, 2019)');
  // The style picker falls back on apa for a style it does not offer.
  assert.equal(t.$('#cite-style').value, 'apa');
  t.$('#cite-style').value = 'ieee';
  t.$('#cite-style').dispatchEvent(new t.win.Event('change'));
  assert.equal(t.style, 'ieee');
  assert.equal(t.$('#cite-status').textContent, 'Citations now follow IEEE.');
});

test('the library notes: one work, none, and a library that cannot be read', { skip: NO_DOM }, async () => {
  const cases = [
    [{ cite_list: () => [WORKS[0]] }, 'Local library loaded: 1 work.', ['Rivers']],
    [{ cite_list: () => [] }, 'Local library loaded: 0 works.', ['Your local library is empty. Import a BibTeX file to add works.']],
    [{ cite_library: () => { throw new Error('the folder is locked'); } }, 'Cannot read the local library: the folder is locked', ['The local library is unavailable. Try Refresh library.']],
  ];
  for (const [handlers, status, rows] of cases) {
    const t = pane('', handlers);
    await t.sidebar.open();
    assert.equal(t.$('#cite-status').textContent, status);
    assert.deepEqual(t.texts('#cite-list .cite-work-title, #cite-list .cite-empty'), rows);
  }
});

test('document rows: unlinked, matching, differing, pointing at a page, and carried works', { skip: NO_DOM }, async () => {
  const flow = '<span data-field="cite">(Old)</span>' +
    '<span data-field="cite" data-cite="w1">(Adams, 2019)</span>' +
    '<span data-field="cite" data-cite="w2">(Brown 2021)</span>' +
    '<span data-field="cite" data-cite="w1" data-cite-locators=\'{"w1":{"locator":"12","label":"page"}}\'>(Adams, 2019, p. 12)</span>' +
    '<span data-field="cite" data-cite="gone">(Gone, 2000)</span>';
  const t = pane(flow, { cite_document_works: () => [
    { id: 'gone', title: 'G', author: 'Gone', year: '2000', inline: '(Gone, 2000)', standing: 'missing' },
    { id: 'x', inline: '(X, 1)', standing: 'deleted' }, { id: 'y', inline: '(Y, 2)', standing: 'missing' }] });
  t.part = 'PART';
  await t.sidebar.open();
  t.$('#cite-tab-citations').click();
  const notes = Array.from(t.doc.querySelectorAll('.cite-document-row')).map((r) => r.querySelector('p.cite-note:last-of-type').textContent);
  assert.deepEqual(notes, [
    'Unlinked citation. Its stored text is kept.',
    'Matches the local library.',
    'The document and local library differ.',
    'Points at a page. Compared with the library once the citations are next rendered.',
    'Not in your library. This document carries its reference.',
  ]);
  assert.ok(t.doc.querySelector('.cite-document-row').classList.contains('cite-missing'));
  assert.equal(t.$('.cite-difference').textContent, 'Local library: (Brown, 2021)');
  assert.equal(t.$('#cite-add-all').hidden, false);
  assert.equal(t.$('#cite-add-all').textContent, 'Add 3 references from this document to my library');
  assert.equal(t.$('[data-cite-add-carried="gone"]').textContent, 'Add (Gone, 2000) to my library');
  // Use library text replaces the field's text.
  t.$('[data-cite-use="2"]').click();
  assert.equal(t.doc.querySelectorAll('[data-field="cite"]')[2].textContent, '(Brown, 2021)');
  // Mark unresolved: the unlinked field and the one whose work is absent.
  t.$('#cite-mark-missing').click();
  assert.deepEqual(t.marked.map((f) => f.textContent), ['(Old)', '(Gone, 2000)']);
  assert.equal(t.$('#cite-status').textContent, '2 unresolved citations marked; their text is unchanged.');
});

test('adding carried works reports added and restored, then renders from the library', { skip: NO_DOM }, async () => {
  const t = pane('<span data-field="cite" data-cite="gone">(Gone, 2000)</span>', {
    cite_document_works: () => [{ id: 'gone', inline: '(Gone, 2000)', standing: 'missing' }],
    cite_add_from_document: (args) => ({ added: 1, restored: 1, refused: ['a:b: its id cannot be a library id'] }),
  });
  t.part = 'PART';
  await t.sidebar.open();
  t.$('[data-cite-add-carried="gone"]').click();
  await new Promise((r) => setTimeout(r, 10));
  const add = t.calls.find((c) => c[0] === 'cite_add_from_document');
  assert.deepEqual(add[1], { part: 'PART', ids: ['gone'] });
  assert.equal(t.$('#cite-status').textContent, '1 reference added, 1 restored to your library. Not added: a:b: its id cannot be a library id');
  assert.equal(t.libraryChanged, true);
});

test('importing BibTeX: a cancelled dialog changes nothing; problems are listed as text', { skip: NO_DOM }, async () => {
  const t = pane('', { cite_import_bibtex: () => ({ added: 2, problems: ['line 4: <b>broken</b>'] }) });
  await t.sidebar.importBibtex();
  assert.equal(t.$('#btn-cite-import').textContent, 'Import BibTeX');
  assert.equal(t.calls.some((c) => c[0] === 'cite_import_bibtex'), false);
  t.picked = { id: 'f1', name: 'refs.bib' };
  await t.sidebar.importBibtex();
  assert.equal(t.$('#cite-status').textContent, '2 works added. 1 entries could not be read.');
  assert.deepEqual(t.texts('#cite-import-problems li'), ['line 4: <b>broken</b>']);
  assert.equal(t.$('#cite-import-problems b'), null);
  assert.equal(t.$('#btn-cite-import').disabled, false);
});

test('the header mark, the settings and the footer: every button is there, the unbuilt ones disabled with their notes', { skip: NO_DOM }, async () => {
  const t = pane();
  const mark = t.$('.cite-header img');
  assert.equal(mark.getAttribute('src'), 'cite-mark.png');
  assert.equal(mark.getAttribute('width'), '23');
  assert.equal(mark.getAttribute('height'), '23');
  assert.ok(t.$('#cite-settings-panel #cite-style-credit'), 'the credit sits in the settings panel');
  const button = (text) => Array.from(t.doc.querySelectorAll('#cite-sidebar button')).find((b) => b.textContent === text);
  for (const [text, note] of [['Change library', 'Not yet built'], ['Sync', 'Unavailable'], ['Manage sources', 'Not yet built']]) {
    const b = button(text);
    assert.ok(b, text);
    assert.equal(b.disabled, true, text);
    assert.equal(b.title, note, text);
    assert.equal(b.nextElementSibling.textContent, note, text);
  }
  assert.ok(button('Change library').closest('#cite-settings-panel'));
  assert.ok(button('Manage sources').closest('.cite-footer'));
  // Open local library selects the library tab and focuses it.
  await t.sidebar.open();
  const open = t.$('#cite-open-library');
  assert.equal(open.textContent, 'Open local library');
  assert.ok(open.closest('.cite-footer'));
  open.click();
  assert.equal(t.$('#cite-tab-library').getAttribute('aria-selected'), 'true');
  assert.equal(t.doc.activeElement, t.$('#cite-tab-library'));
  assert.equal(t.$('#cite-results-title').textContent, 'My Library (2)');
});

test('log lines and files the library cannot read are named after the load', { skip: NO_DOM }, async () => {
  const cases = [
    [{ unreadLines: 0, unreadFiles: 0 }, 'Local library loaded: 2 works.'],
    [{ unreadLines: 1, unreadFiles: 0 }, 'Local library loaded: 2 works. 1 line of its logs could not be read and is left out.'],
    [{ unreadLines: 2, unreadFiles: 1 }, 'Local library loaded: 2 works. 2 lines of its logs and 1 log file could not be read and are left out.'],
    [{ unreadFiles: 3 }, 'Local library loaded: 2 works. 3 log files could not be read and are left out.'],
  ];
  for (const [unread, want] of cases) {
    const t = pane('', { cite_library: () => Object.assign({ path: '/lib', id: 'LIB', works: 2 }, unread) });
    await t.sidebar.open();
    assert.equal(t.$('#cite-status').textContent, want);
  }
});
