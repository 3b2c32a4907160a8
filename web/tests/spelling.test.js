'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const Spelling = load('spelling.js');
const SpellingDialog = load('spelling-dialog.js');

test('canCheck leaves out short words, numbers, acronyms and product names', () => {
  const cases = [
    ['a', false], ['ab', true], ['NASA', false], ['iPhone', false], ['B2B', false], ['McDonald', true],
    ['Hello', true], ['hello', true], ['\u65e5\u672c', true], ['2nd', false], ['don\u2019t', true],
  ];
  for (const [word, ok] of cases) assert.equal(Spelling.canCheck(word), ok, word);
});

test('form turns typographic and modifier apostrophes into the plain one', () => {
  assert.equal(Spelling.form('don\u2019t'), "don't");
  assert.equal(Spelling.form('o\u02bcclock'), "o'clock");
});

test('tokens skip addresses, paths and file names but keep a word before its full stop', () => {
  const words = (text) => Spelling.tokens(text, 'en').map((t) => t.word);
  assert.deepEqual(words('Write to mail@host.com or see https://www.example.com now.'), ['Write', 'to', 'or', 'see', 'now']);
  assert.deepEqual(words('Open report.pdf and /usr/share/x or C:\\dir\\file, and some_name here.'), ['Open', 'and', 'or', 'and', 'here']);
  assert.deepEqual(words('The end.'), ['The', 'end']);
  const t = Spelling.tokens('Teh quick', 'en');
  assert.deepEqual(t[0], { word: 'Teh', start: 0, end: 3 });
  assert.deepEqual(Spelling.tokens('mot juste', 'not a tag!!').map((x) => x.word), ['mot', 'juste']);
});

test('megabytes: nothing for 0, whole kilobytes below a mebibyte, one decimal above', () => {
  const cases = [[0, ''], [undefined, ''], [500, '1 KB'], [10240, '10 KB'], [1048576, '1.0 MB'], [1572864, '1.5 MB'], [2621440, '2.5 MB']];
  for (const [n, text] of cases) assert.equal(SpellingDialog.megabytes(n), text, String(n));
});

test('rows label each state and offer Download or Remove', () => {
  const rows = SpellingDialog.rows([
    { code: 'en-US', name: 'English (United States)', licence: 'SCOWL', gpl: false, size: 0, state: 'bundled' },
    { code: 'fr', name: 'French', licence: 'MPL', gpl: false, size: 2621440, state: 'available' },
    { code: 'de', name: 'German', licence: 'GPL', gpl: true, size: 10240, state: 'installed' },
    { code: 'x', name: 'X', licence: '', gpl: false, size: 1, state: 'odd' },
  ]);
  assert.deepEqual(rows.map((r) => [r.status, r.action, r.size]), [
    ['Built in', '', ''], ['Not installed', 'Download', '2.5 MB'], ['Installed', 'Remove', '10 KB'], ['odd', '', '1 KB']]);
});

const DIALOG = '<div class="modal hidden" id="modal-dictionaries"><p id="dict-note"></p><ul id="dict-list"></ul><button id="dict-close">Close</button></div>';

test('the dialog lists, downloads with every button disabled meanwhile, and shows a failure as its note', { skip: NO_DOM }, async () => {
  const win = dom('<!DOCTYPE html><html><body>' + DIALOG + '</body></html>');
  const doc = win.document;
  let installed = false;
  let release;
  const calls = [];
  const invoke = (name, args) => {
    calls.push([name, args]);
    if (name === 'spell_languages') {
      return Promise.resolve({ online: true, message: null, languages: [
        { code: 'en-US', name: 'English (United States)', licence: 'SCOWL', gpl: false, size: 0, state: 'bundled' },
        { code: 'fr', name: 'French <b>', licence: 'MPL', gpl: false, size: 2621440, state: installed ? 'installed' : 'available' },
        { code: 'it', name: 'Italian', licence: 'GPL', gpl: false, size: 100, state: 'available' },
      ] });
    }
    if (name === 'spell_download' && args.code === 'fr') return new Promise((r) => { release = () => { installed = true; r(null); }; });
    return Promise.reject('example.org answered 404 for the dictionary.');
  };
  let changed = 0;
  await SpellingDialog.open({ invoke, changed: () => changed++, document: doc });
  assert.equal(doc.getElementById('modal-dictionaries').classList.contains('hidden'), false);
  assert.equal(doc.getElementById('dict-note').textContent, 'A dictionary you download works offline from then on.');
  const detail = () => Array.from(doc.querySelectorAll('.dict-detail')).map((x) => x.textContent);
  assert.deepEqual(detail(), ['Built in \u00b7 SCOWL', 'Not installed \u00b7 MPL \u00b7 2.5 MB', 'Not installed \u00b7 GPL \u00b7 1 KB']);
  assert.equal(doc.querySelector('.dict-row[data-code="fr"] .dict-name').textContent, 'French <b>');
  assert.equal(doc.querySelector('[data-code="en-US"] button'), null);
  doc.querySelector('[data-code="fr"] button').click();
  await new Promise((r) => setTimeout(r, 10));
  const buttons = Array.from(doc.querySelectorAll('.dict-action'));
  assert.ok(buttons.every((b) => b.disabled));
  assert.equal(doc.querySelector('[data-code="fr"] button').textContent, 'Working\u2026');
  release();
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(changed, 1);
  assert.equal(doc.querySelector('[data-code="fr"] button').textContent, 'Remove');
  doc.querySelector('[data-code="it"] button').click();
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(doc.getElementById('dict-note').textContent, 'example.org answered 404 for the dictionary.');
  doc.getElementById('dict-close').click();
  assert.ok(doc.getElementById('modal-dictionaries').classList.contains('hidden'));
});

test('an offline listing says why and that the built-in dictionaries still work', { skip: NO_DOM }, async () => {
  const win = dom('<!DOCTYPE html><html><body>' + DIALOG + '</body></html>');
  const invoke = () => Promise.resolve({ online: false, message: 'Could not reach www.morsund.org.', languages: [] });
  await SpellingDialog.open({ invoke, document: win.document });
  assert.equal(win.document.getElementById('dict-note').textContent, 'Could not reach www.morsund.org. Built-in and installed dictionaries still work.');
  const failing = () => Promise.reject(new Error('the dictionary list is busy'));
  await SpellingDialog.open({ invoke: failing, document: win.document });
  assert.equal(win.document.getElementById('dict-note').textContent, 'The dictionaries could not be listed: the dictionary list is busy');
});

test('attach answers null where the engine cannot draw highlights', { skip: NO_DOM }, () => {
  const win = dom();
  assert.equal(Spelling.supported(win), false);
  assert.equal(Spelling.attach({ doc: win.document, flow: win.document.body, invoke: () => Promise.resolve(null) }), null);
});

// A window that can draw highlights, as the checker needs.
function highlightWindow() {
  const win = dom();
  win.CSS = { highlights: new Map() };
  win.Highlight = class extends Set {};
  win.Intl = Intl;
  return win;
}

test('a block the layout moves keeps its marks without its words being read again; an edited one is read anew', { skip: NO_DOM }, async (t) => {
  const win = highlightWindow();
  const doc = win.document;
  // Counts how often a text is broken into words.
  let broken = 0;
  const segment = Intl.Segmenter.prototype.segment;
  Intl.Segmenter.prototype.segment = function (text) { broken++; return segment.call(this, text); };
  t.after(() => { Intl.Segmenter.prototype.segment = segment; });
  const flow = doc.body;
  flow.innerHTML = '<div data-tavlen-group><p id="a">Fine wrongg text</p><p id="b">Another mistakke</p></div><div data-tavlen-group></div>';
  let asked = 0;
  const invoke = (name, args) => { if (name === 'spell_check_words') asked++; return Promise.resolve(name === 'spell_resolve' ? { code: 'en' } : args.words.map((w) => !/^(wrongg|mistakke|wordd)$/.test(w))); };
  const checker = Spelling.attach({ doc, flow, invoke, language: () => 'en' });
  checker.setEnabled(true);
  await checker.idle();
  const marks = () => Array.from(win.CSS.highlights.values().next().value, (r) => r.toString()).sort();
  assert.deepEqual(marks(), ['mistakke', 'wrongg']);
  const [readBefore, askedBefore] = [broken, asked];
  // As a page's layout moves a block: out of one wrapper into the next, which takes its marks off.
  flow.lastChild.appendChild(doc.getElementById('a'));
  await new Promise((r) => setTimeout(r, 700));
  await checker.idle();
  assert.deepEqual(marks(), ['mistakke', 'wrongg']);
  assert.equal(broken, readBefore, 'the moved block was broken into words again');
  assert.equal(asked, askedBefore);
  // An edit to a block reads it again.
  doc.getElementById('b').firstChild.data = 'Another mistakke wordd';
  await new Promise((r) => setTimeout(r, 700));
  await checker.idle();
  assert.deepEqual(marks(), ['mistakke', 'wordd', 'wrongg']);
  assert.ok(broken > readBefore);
  checker.destroy();
});

test('text drawn in capitals is not asked about, like a word typed in capitals; small capitals and the rest still are', { skip: NO_DOM }, async () => {
  const win = highlightWindow();
  const doc = win.document;
  const flow = doc.body;
  // A Spanish document with no Spanish dictionary whose heading style names English and draws
  // its text in capitals, as Word files made from an English template do.
  flow.innerHTML = '<h1 lang="en-US"><span lang="en-US" data-tavlen-caps="1">An\u00e1lisis de los datos</span></h1>' +
    '<p>Los resultados muestran</p>' +
    '<p lang="en">Teh <span data-tavlen-caps="1">wrongg</span> and <span data-tavlen-smallcaps="1">mistakke</span></p>' +
    '<h2 lang="en" data-tavlen-caps="1">Chapterr</h2>';
  const sent = [];
  const invoke = (name, args) => {
    if (name === 'spell_resolve') return Promise.resolve({ code: /^en/.test(args.lang) ? 'en-US' : null });
    sent.push(...args.words);
    return Promise.resolve(args.words.map((w) => !/^(Teh|wrongg|mistakke|Chapterr|An\u00e1lisis|los|datos)$/.test(w)));
  };
  const checker = Spelling.attach({ doc, flow, invoke, language: () => 'es' });
  checker.setEnabled(true);
  await checker.idle();
  const marks = Array.from(win.CSS.highlights.values().next().value, (r) => r.toString()).sort();
  assert.deepEqual(marks, ['Teh', 'mistakke']);
  assert.deepEqual(sent.filter((w) => /wrongg|Chapterr|lisis|los|datos|resultados/.test(w)), [], 'words in capitals or without a dictionary were sent');
  checker.destroy();
});

test('the marks of blocks in a wrapper at rest leave the highlight and come back when it wakes', { skip: NO_DOM }, async () => {
  const win = highlightWindow();
  const doc = win.document;
  const flow = doc.body;
  // The second wrapper rests from the start; the third holds a resting wrapper of its own.
  flow.innerHTML = '<div data-tavlen-group><p>Fine wrongg text</p></div>' +
    '<div data-tavlen-group data-tavlen-rest><p>Another mistakke</p><ul><li>A listt item</li></ul></div>' +
    '<div data-tavlen-group><div data-tavlen-group data-tavlen-rest><p>Deepp inside</p></div></div>';
  const invoke = (name, args) => Promise.resolve(name === 'spell_resolve' ? { code: 'en' } : args.words.map((w) => !/^(wrongg|mistakke|listt|Deepp)$/.test(w)));
  const checker = Spelling.attach({ doc, flow, invoke, language: () => 'en', restAttr: 'data-tavlen-rest' });
  checker.setEnabled(true);
  await checker.idle();
  const drawn = () => Array.from(win.CSS.highlights.get(Spelling.HIGHLIGHT), (r) => r.toString()).sort();
  const settle = () => new Promise((r) => setTimeout(r, 0));
  const [, resting, outer] = flow.children;
  const inner = outer.firstElementChild;
  const cases = [
    ['at the start', () => {}, ['wrongg']],
    ['the wrapper wakes', () => resting.removeAttribute('data-tavlen-rest'), ['listt', 'mistakke', 'wrongg']],
    ['the inner wrapper wakes', () => inner.removeAttribute('data-tavlen-rest'), ['Deepp', 'listt', 'mistakke', 'wrongg']],
    ['the outer wrapper rests', () => outer.setAttribute('data-tavlen-rest', ''), ['listt', 'mistakke', 'wrongg']],
    ['the first wrapper rests', () => flow.firstElementChild.setAttribute('data-tavlen-rest', ''), ['listt', 'mistakke']],
  ];
  for (const [what, change, want] of cases) {
    change();
    await settle();
    assert.deepEqual(drawn(), want, what);
    // Found all the same: the menu and the count read every mark.
    assert.deepEqual(checker.misspelled().sort(), ['Deepp', 'listt', 'mistakke', 'wrongg'], what);
  }
  checker.destroy();
});

test('only the marks of blocks near the view are drawn; a block checked again keeps its marks on screen', { skip: NO_DOM }, async () => {
  const win = highlightWindow();
  // The engine's watch of what is near the view, reported by hand.
  const watches = [];
  win.IntersectionObserver = class {
    constructor(fn) { this.fn = fn; this.targets = new Set(); watches.push(this); }
    observe(el) { this.targets.add(el); }
    unobserve(el) { this.targets.delete(el); }
    disconnect() { this.targets.clear(); }
  };
  const doc = win.document;
  const flow = doc.body;
  flow.innerHTML = '<p id="a">Fine wrongg text</p><p id="b">Another mistakke</p><p id="c">All good here</p>';
  const invoke = (name, args) => Promise.resolve(name === 'spell_resolve' ? { code: 'en' } : args.words.map((w) => !/^(wrongg|mistakke|wordd)$/.test(w)));
  const checker = Spelling.attach({ doc, flow, invoke, language: () => 'en' });
  checker.setEnabled(true);
  await checker.idle();
  const [watch] = watches;
  const drawn = () => Array.from(win.CSS.highlights.get(Spelling.HIGHLIGHT), (r) => r.toString()).sort();
  const report = (id, near) => watch.fn([{ target: doc.getElementById(id), isIntersecting: near }]);
  const after = () => new Promise((r) => setTimeout(r, 700)).then(() => checker.idle());
  // Only blocks with marks are watched, and nothing is drawn before the first report.
  assert.deepEqual(Array.from(watch.targets, (el) => el.id).sort(), ['a', 'b']);
  assert.deepEqual(drawn(), []);
  report('a', true);
  assert.deepEqual(drawn(), ['wrongg']);
  report('b', true);
  report('a', false);
  assert.deepEqual(drawn(), ['mistakke']);
  // Typing in a block near the view checks it again: its marks are there at once.
  doc.getElementById('b').firstChild.data = 'Another mistakke wordd';
  await after();
  assert.deepEqual(drawn(), ['mistakke', 'wordd']);
  // A block whose last mark goes, or that is taken out, is no longer watched.
  doc.getElementById('b').firstChild.data = 'Another word';
  await after();
  assert.deepEqual(drawn(), []);
  doc.getElementById('a').remove();
  await after();
  assert.deepEqual(watch.targets.size, 0);
  assert.deepEqual(checker.misspelled(), []);
  checker.destroy();
});

test('a batch stops once it has held the page its while, and the rest follow in later batches', { skip: NO_DOM }, async () => {
  const win = highlightWindow();
  const doc = win.document;
  // Each block costs 1 ms on the page's clock (its language is asked once). Only the first
  // block's words go to the host: its answer ends that turn, as it does in the engine.
  let clock = 0;
  win.performance.now = () => clock;
  const flow = doc.body;
  flow.innerHTML = Array.from({ length: 30 }, (_, i) => '<p>Paragraph number ' + i + ' wrongg here</p>').join('');
  const invoke = (name, args) => Promise.resolve(name === 'spell_resolve' ? { code: 'en' } : args.words.map((w) => !/^wrongg/.test(w)));
  const checker = Spelling.attach({ doc, flow, invoke, language: () => { clock += 1; return 'en'; } });
  checker.setEnabled(true);
  await checker.idle();
  const s = checker.stats();
  // Every block checked: each one's misspelling is marked.
  assert.equal(checker.misspelled().length, 30);
  // The block that used up the budget is the last of its turn.
  assert.ok(s.longestTurn < Spelling.BUDGET + 1 + 1, 'longest turn ' + s.longestTurn);
  assert.ok(s.batches >= 30 * 1 / (Spelling.BUDGET + 1), 'batches ' + s.batches);
  checker.destroy();
});
