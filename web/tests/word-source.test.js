'use strict';
// A Word file's own parts carried for the next Word save, and the prints that tell which
// blocks still read as they did when the file was opened.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, flowOf, NO_DOM } = require('./helpers');

const M = load('docmodel.js');
const K = load('docx-parts.js');

const p = (text, extra) => Object.assign({ kind: 'p', style: 'Body', align: '', indentEm: 0, keepNext: false, keepTogether: false, runs: [{ text }] }, extra || {});

// "*": the paragraph's content was edited, its own properties read as they came; "+": only
// the text of its runs changed, their looks read as they came; "~": its own properties
// changed, and the page gives them as they were.
const ranges = (doc) => doc.blocks.map((b) => (b.sourceTo ? b.sourceFrom + '-' + b.sourceTo + (b.sourceCount > 1 ? '/' + b.sourceCount : '') +
  (b.sourceCount === 1 ? '*' : '') + (b.sourceLooks ? '+' : '') + (b.sourceProps ? '~' : '') : 'none'));

test('a block names its Word source only while it reads as it did on opening, under its own file', { skip: NO_DOM }, () => {
  const model = { blocks: [p('one', { sourceTo: 2 }), p('two', { sourceFrom: 2, sourceTo: 3, sourceCount: 2 }),
    p('three', { sourceFrom: 2, sourceTo: 3, sourceCount: 2 }), p('new')] };
  flowOf('');
  const html = M.stampSources(M.toFlow(model), 'k1');
  const cases = [
    ['as opened', (flow) => flow, 'k1', ['0-2', '2-3/2', '2-3/2', 'none']],
    ['a word typed into the second', (flow) => { flow.children[1].textContent = 'two!'; }, 'k1', ['0-2', '2-3/2+', '2-3/2', 'none']],
    ['the second made bold', (flow) => { flow.children[1].innerHTML = '<strong>two</strong>'; }, 'k1', ['0-2', 'none', '2-3/2', 'none']],
    ['made bold', (flow) => { flow.children[0].innerHTML = '<strong>one</strong>'; }, 'k1', ['0-2*', '2-3/2', '2-3/2', 'none']],
    ['part of it made bold', (flow) => { flow.children[0].innerHTML = 'o<strong>ne</strong>'; }, 'k1', ['0-2*', '2-3/2', '2-3/2', 'none']],
    ['a word typed into the first', (flow) => { flow.children[0].textContent = 'one!'; }, 'k1', ['0-2*+', '2-3/2', '2-3/2', 'none']],
    ['its text deleted', (flow) => { flow.children[0].textContent = ''; }, 'k1', ['0-2*', '2-3/2', '2-3/2', 'none']],
    ['a word typed with tracking on', (flow) => { flow.children[0].innerHTML = 'one<ins data-change="c1"> more</ins>'; }, 'k1',
      ['0-2*+', '2-3/2', '2-3/2', 'none']],
    ['a line break typed', (flow) => { flow.children[0].innerHTML = 'o<br>ne'; }, 'k1', ['0-2*+', '2-3/2', '2-3/2', 'none']],
    ['a line break typed in a look of its own', (flow) => { flow.children[0].innerHTML = 'o<strong><br>n</strong>e'; }, 'k1',
      ['0-2*', '2-3/2', '2-3/2', 'none']],
    ['a letter deleted with tracking on', (flow) => { flow.children[0].innerHTML = 'on<del data-change="c2">e</del>'; }, 'k1',
      ['0-2*+', '2-3/2', '2-3/2', 'none']],
    ['centred', (flow) => { flow.children[0].style.textAlign = 'center'; }, 'k1', ['0-2*+~', '2-3/2', '2-3/2', 'none']],
    ['centred with a word typed', (flow) => { flow.children[0].style.textAlign = 'center'; flow.children[0].textContent = 'one!'; },
      'k1', ['0-2*+~', '2-3/2', '2-3/2', 'none']],
    ['centred and made bold', (flow) => { flow.children[0].style.textAlign = 'center'; flow.children[0].innerHTML = '<strong>one</strong>'; },
      'k1', ['0-2*~', '2-3/2', '2-3/2', 'none']],
    ['centred, its properties as opened given otherwise', (flow) => {
      flow.children[0].style.textAlign = 'center';
      flow.children[0].setAttribute('data-tavlen-props', JSON.stringify(Object.assign(p('one'), { align: 'right', runs: [] })));
    }, 'k1', ['none', '2-3/2', '2-3/2', 'none']],
    ['the second, of a shared source, centred', (flow) => { flow.children[1].style.textAlign = 'center'; }, 'k1',
      ['0-2', 'none', '2-3/2', 'none']],
    ['split in two', (flow) => { flow.insertBefore(flow.children[0].cloneNode(true), flow.children[0]); flow.children[0].textContent = 'o'; },
      'k1', ['0-2*+', '0-2', '2-3/2', '2-3/2', 'none']],
    ['read under another file', () => {}, 'k2', ['none', 'none', 'none', 'none']],
    ['a damaged range', (flow) => { flow.children[0].setAttribute('data-tavlen-source', '3-1-1'); }, 'k1', ['none', '2-3/2', '2-3/2', 'none']],
  ];
  for (const [name, edit, key, want] of cases) {
    const flow = flowOf(html);
    edit(flow);
    assert.deepEqual(ranges(M.fromFlow(flow, {}, { sourceKey: key })), want, name);
  }
  // Without a key nothing is claimed: other readers of the flow see no source.
  assert.deepEqual(ranges(M.fromFlow(flowOf(html), {})), ['none', 'none', 'none', 'none']);
});

test('a table or list whose runs changed only their text says so to the writer, one that changed more does not', { skip: NO_DOM }, () => {
  const cell = (text) => ({ runs: [{ text }], head: false, align: '', colspan: 1, rowspan: 1, shade: '' });
  const model = { blocks: [
    { kind: 'table', head: [], rows: [[cell('a'), cell('b')]], borderColor: '', sourceTo: 1 },
    { kind: 'list', ordered: false, items: [{ runs: [{ text: 'one' }] }, { runs: [{ text: 'two' }] }], sourceFrom: 1, sourceTo: 3 }] };
  flowOf('');
  const html = M.stampSources(M.toFlow(model), 'k1');
  const cases = [
    ['as opened', () => {}, ['0-1', '1-3']],
    ['a word typed into a cell', (flow) => { flow.querySelector('td').textContent = 'a word'; }, ['0-1+', '1-3']],
    ['a cell made bold', (flow) => { flow.querySelector('td').innerHTML = '<strong>a</strong>'; }, ['none', '1-3']],
    ['a row added', (flow) => { const row = flow.querySelector('tr'); row.parentNode.appendChild(row.cloneNode(true)); }, ['none', '1-3']],
    ['a word typed into an item', (flow) => { flow.querySelector('li').textContent = 'one more'; }, ['0-1', '1-3+']],
    ['an item added', (flow) => { const li = flow.querySelector('li'); li.parentNode.appendChild(li.cloneNode(true)); }, ['0-1', 'none']],
  ];
  for (const [name, edit, want] of cases) {
    const flow = flowOf(html);
    edit(flow);
    assert.deepEqual(ranges(M.fromFlow(flow, {}, { sourceKey: 'k1' })), want, name);
  }
});

test('a list edited in some of its items says which of them read as they came, so the others keep their own paragraphs', { skip: NO_DOM }, () => {
  const model = { blocks: [
    { kind: 'list', ordered: true, items: [{ runs: [{ text: 'one' }] }, { runs: [{ text: 'two' }] }, { runs: [{ text: 'three' }] }], sourceTo: 3 }] };
  flowOf('');
  const html = M.stampSources(M.toFlow(model), 'k1');
  // The list's range and each item's state: 1 as it came, 2 its text alone changed, 3 its
  // content changed under its own properties, 0 edited.
  const states = (doc) => doc.blocks.map((b) => (b.sourceTo ? b.sourceFrom + '-' + b.sourceTo + ' ' + b.items.map((it) => it.sourceState || 0).join('') : 'none'));
  const li = (flow, k) => flow.querySelectorAll('li')[k];
  const cases = [
    ['as opened', () => {}, ['0-3 000']],
    ['a word typed into an item', (flow) => { li(flow, 1).textContent = 'two more'; }, ['0-3 000']],
    ['an item made bold', (flow) => { li(flow, 1).innerHTML = '<strong>two</strong>'; }, ['0-3 131']],
    ['a word typed into one, another made bold', (flow) => { li(flow, 0).textContent = 'one more'; li(flow, 2).innerHTML = 't<em>hree</em>'; }, ['0-3 213']],
    ['an item indented', (flow) => { li(flow, 2).style.marginLeft = '40pt'; }, ['0-3 110']],
    ['every item made bold', (flow) => { for (const it of flow.querySelectorAll('li')) it.innerHTML = '<strong>x</strong>'; }, ['0-3 333']],
    ['an item added', (flow) => { const it = li(flow, 0); it.parentNode.appendChild(it.cloneNode(true)); li(flow, 1).innerHTML = '<strong>two</strong>'; }, ['none']],
    ['the list made a bulleted one', (flow) => {
      const ol = flow.querySelector('ol');
      const ul = flow.ownerDocument.createElement('ul');
      for (const a of Array.from(ol.attributes)) ul.setAttribute(a.name, a.value);
      ul.innerHTML = ol.innerHTML;
      ul.querySelector('li').innerHTML = '<strong>one</strong>';
      ol.replaceWith(ul);
    }, ['none']],
  ];
  for (const [name, edit, want] of cases) {
    const flow = flowOf(html);
    edit(flow);
    assert.deepEqual(states(M.fromFlow(flow, {}, { sourceKey: 'k1' })), want, name);
  }
});

test('inside a section\'s columns each block names its own Word source while it reads as it came', { skip: NO_DOM }, () => {
  const model = { blocks: [p('above', { sourceTo: 1 }), { kind: 'columns', count: 2, sourceFrom: 1, sourceTo: 4,
    blocks: [p('one', { sourceFrom: 1, sourceTo: 2 }), p('two', { sourceFrom: 2, sourceTo: 3 }), p('three', { sourceFrom: 3, sourceTo: 4 })] }] };
  flowOf('');
  const html = M.stampSources(M.toFlow(model), 'k1');
  const inner = (doc) => ranges({ blocks: doc.blocks[1].blocks });
  const cases = [
    // As opened the columns name their children whole.
    ['as opened', () => {}, ['0-1', '1-4'], ['none', 'none', 'none']],
    ['a word typed into the middle one', (cols) => { cols.children[1].textContent = 'two!'; }, ['0-1', 'none'], ['1-2', '2-3*+', '3-4']],
    ['the last one centred', (cols) => { cols.children[2].style.textAlign = 'center'; }, ['0-1', 'none'], ['1-2', '2-3', '3-4*+~']],
    ['a paragraph added', (cols) => { cols.appendChild(cols.children[0].cloneNode(false)).textContent = 'new'; cols.lastChild.removeAttribute('data-tavlen-source'); },
      ['0-1', 'none'], ['1-2', '2-3', '3-4', 'none']],
  ];
  for (const [name, edit, outer, want] of cases) {
    const flow = flowOf(html);
    edit(flow.querySelector('.s-columns'));
    const doc = M.fromFlow(flow, {}, { sourceKey: 'k1' });
    assert.deepEqual(ranges(doc), outer, name);
    assert.deepEqual(inner(doc), want, name);
  }
  // Without a key nothing inside is claimed either.
  assert.deepEqual(inner(M.fromFlow(flowOf(html), {})), ['none', 'none', 'none']);
});

test('the source parts travel in the package under numbered paths, with the print beside the body', () => {
  const main = Buffer.from('<w:document/>').toString('base64');
  const model = { sourceParts: [{ name: '[Content_Types].xml', data: 'PFR5cGVzLz4=' }, { name: 'word/document.xml', data: main }] };
  const kept = K.fromModel(model);
  assert.deepEqual(Object.keys(kept.carriedAssets), ['docx-parts/source/0.part', 'docx-parts/source/1.part']);
  const source = K.sourceOf(kept.carried, kept.carriedAssets);
  assert.match(source.key, /^[0-9a-f]{16}$/);
  assert.equal(source.print, '');
  assert.deepEqual(source.parts, model.sourceParts);
  assert.deepEqual(K.toPayload(kept.carried, kept.carriedAssets).sourceParts, model.sourceParts);

  const doc = { blocks: [p('a')], furniture: [{ role: 'header', blocks: [p('h')] }], sourceParts: model.sourceParts };
  const print = K.restPrint(doc, source.key);
  const carried = K.withSourcePrint(kept.carried, print);
  assert.equal(K.sourceOf(carried, kept.carriedAssets).print, print);
  // The body is printed block by block: the rest's print leaves it out; a header is in it.
  assert.equal(K.restPrint(Object.assign({}, doc, { blocks: [] }), source.key), print);
  assert.notEqual(K.restPrint(Object.assign({}, doc, { furniture: [] }), source.key), print);

  // A missing part or a file without its main part carries no source.
  const lost = Object.assign({}, kept.carriedAssets);
  delete lost['docx-parts/source/1.part'];
  assert.equal(K.sourceOf(kept.carried, lost), null);
  assert.deepEqual(K.fromModel({ sourceParts: [model.sourceParts[0]] }).carriedAssets, {});
});

test('a save reads beside the body as opened though its records come back in another key order or its citations part is stamped anew', () => {
  const part = (at, library, title, more) => JSON.stringify({ format: 'morsund/citations', schema: 1, resolved: { library, at },
    works: [{ id: 'w1', csl: { title } }].concat(more || []) }, null, 2);
  const second = { id: 'w2', csl: { title: 'On Seas' } };
  const opened2 = (works) => ({ blocks: [p('a')], citationsPart: JSON.stringify({ format: 'morsund/citations', schema: 1, works }) });
  const opened = { blocks: [p('a')], headingNumbers: [{ fmt: 'decimal', text: '%1.', start: 1, left: 432 }],
    citationsPart: part('2027-01-01T10:00:00Z', '', 'On Rivers'), furniture: [{ role: 'header', blocks: [p('h')] }] };
  const source = { key: '0123456789abcdef', print: K.restPrint(opened, '0123456789abcdef') };
  const cases = [
    ['as opened', opened, true],
    ['heading numbers read back from the package, keys sorted',
      Object.assign({}, opened, { headingNumbers: [{ fmt: 'decimal', left: 432, start: 1, text: '%1.' }] }), true],
    ['the citations part resolved again later, from a library', Object.assign({}, opened, { citationsPart: part('2027-01-01T11:00:00Z', '01LIB', 'On Rivers') }), true],
    ['a work of the citations part changed', Object.assign({}, opened, { citationsPart: part('2027-01-01T10:00:00Z', '', 'On Lakes') }), false],
    ['a work added to the citations part', Object.assign({}, opened, { citationsPart: part('2027-01-01T10:00:00Z', '', 'On Rivers', [second]) }), false],
    ['a heading number changed', Object.assign({}, opened, { headingNumbers: [{ fmt: 'decimal', text: '%1)', start: 1, left: 432 }] }), false],
    ['the header edited', Object.assign({}, opened, { furniture: [{ role: 'header', blocks: [p('h!')] }] }), false],
    ['under another file', opened, false, { key: 'fedcba9876543210', print: source.print }],
    ['no print taken on opening', opened, false, { key: source.key, print: '' }],
  ];
  for (const [name, doc, want, src] of cases) assert.equal(K.restAsOpened(doc, src || source), want, name);
  // A package saved with the print as it was made before still reads as opened.
  assert.equal(K.restAsOpened(opened, { key: source.key, print: K.restPrint(opened, source.key, true) }), true);
  // The citations part gathered again in the order the text cites its works is the same part;
  // so it is for a package whose print took the works in their order.
  const two = opened2([{ id: 'w9', csl: { title: 'On Rivers' } }, second]);
  const swapped = opened2([second, { id: 'w9', csl: { title: 'On Rivers' } }]);
  for (const asBefore of [undefined, 'ordered']) {
    assert.equal(K.restAsOpened(swapped, { key: source.key, print: K.restPrint(two, source.key, asBefore) }), asBefore === undefined, String(asBefore));
    assert.equal(K.restAsOpened(two, { key: source.key, print: K.restPrint(two, source.key, asBefore) }), true, String(asBefore));
  }
});

test('a save reads beside the body as opened though the reviewer made tracked changes or turned tracking on or off', () => {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const zoom = ['w:zoom', '<w:zoom w:percent="120"/>'];
  const track = ['w:trackRevisions', '<w:trackRevisions/>'];
  const settings = (items) => ({ attrs: [['xmlns:w', W]], items });
  const theirs = { id: '7', kind: 'ins', author: 'Word User', at: '2026-12-01T10:00:00Z' };
  const mine = { id: '01JREVIEW', kind: 'ins', author: 'Ann', at: '2027-01-02T06:00:00.000Z' };
  const opened = { blocks: [p('a')], changes: [theirs], settings: settings([zoom, track]) };
  const source = { key: '0123456789abcdef', print: K.restPrint(opened, '0123456789abcdef') };
  const asOpened = { changes: [theirs], settings: opened.settings };
  const cases = [
    ['a word typed while tracking', { changes: [theirs, mine] }, true],
    ['tracking turned off', { settings: settings([zoom]) }, true],
    ['tracking turned off and on again', { settings: settings([zoom, track]) }, true, true],
    ["the file's own change accepted (its block goes back edited)", { changes: [] }, true],
    ['the author of a change the file came with renamed', { changes: [Object.assign({}, theirs, { author: 'Bo' })] }, false],
    ['another setting changed', { settings: settings([['w:zoom', '<w:zoom w:percent="90"/>'], track]) }, false],
    ['the settings gone', { settings: undefined }, false],
  ];
  for (const [name, edit, want, unknown] of cases) {
    const doc = Object.assign({}, opened, edit);
    if ('settings' in edit && !edit.settings) delete doc.settings;
    assert.equal(K.restAsOpened(doc, source, asOpened), want, name);
    // Without knowing what the file came with, any change of them is read as a change.
    assert.equal(K.restAsOpened(doc, source), unknown === true, name + ', not known');
  }
  // A file opened with no settings of its own, tracking turned on since.
  const bare = { blocks: [p('a')], changes: [] };
  const bareSource = { key: source.key, print: K.restPrint(bare, source.key) };
  assert.equal(K.restAsOpened(Object.assign({}, bare, { settings: settings([track]) }), bareSource, { changes: [], settings: undefined }), true);
});

test('a chart keeps its Word source once the editor has drawn its picture, and loses it when its data change', { skip: NO_DOM }, () => {
  const spec = JSON.stringify({ type: 'bar', title: 'Sales', series: [{ name: 'A', values: [1, 2] }] });
  const chart = (s) => `<div class="s-chart" data-keep-together="1" contenteditable="false" data-tavlen-chart="chart1" data-tavlen-source="1-2-1" data-chart="${s.replace(/"/g, '&quot;')}"></div>`;
  const html = M.stampSources('<p class="s-body" data-tavlen-source="0-1-1">Before</p>' + chart(spec), 'k1');
  // Drawn after opening: the picture the save sends in its place, and the drawing shown.
  const draw = (flow) => { const c = flow.querySelector('.s-chart'); c.setAttribute('data-png', 'iVBORw0KGgo='); c.innerHTML = '<svg width="560" height="300"></svg>'; };
  const cases = [
    ['as opened', () => {}, ['0-1', '1-2']],
    ['drawn by the editor', draw, ['0-1', '1-2']],
    ['its data changed', (flow) => { draw(flow); flow.querySelector('.s-chart').setAttribute('data-chart', spec.replace('[1,2]', '[1,3]')); }, ['0-1', 'none']],
  ];
  for (const [name, edit, want] of cases) {
    const flow = flowOf(html);
    edit(flow);
    assert.deepEqual(ranges(M.fromFlow(flow, {}, { sourceKey: 'k1' })), want, name);
  }
});

test('a drawing keeps its Word source when the save sends its picture, and loses it when it is redrawn', { skip: NO_DOM }, () => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"><title>Logo</title><rect width="120" height="80"/></svg>';
  const html = M.stampSources(`<p class="s-body" data-tavlen-source="0-1-1">${svg}</p>`, 'k1');
  const cases = [
    ['as opened', () => {}, ['0-1']],
    ['resized', (flow) => flow.querySelector('svg').setAttribute('width', '240'), ['none']],
  ];
  for (const [name, edit, want] of cases) {
    const flow = flowOf(html);
    edit(flow);
    // The save gives each inline drawing the picture drawn of it.
    const drawings = new Map([[flow.querySelector('svg'), { data: 'iVBORw0KGgo=', widthPx: 120, heightPx: 80 }]]);
    const doc = M.fromFlow(flow, {}, { sourceKey: 'k1', drawings });
    assert.deepEqual(ranges(doc), want, name);
    assert.equal(doc.blocks[0].kind, 'image', name + ': the picture is what a save from the model writes');
  }
});

test('a picture keeps its Word source when loading it gives its size or its preview in another form, and loses it when resized', { skip: NO_DOM }, () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"/>';
  const utf8 = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  const base64 = 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');
  // A picture in a text box, drawn at its own size, and a picture shown by its preview.
  const html = M.stampSources(`<div class="s-textbox" data-tavlen-source="0-1-2" style="width:288px"><p class="s-figure"><img alt="" src="${png}"></p></div>` +
    `<p class="s-figure" data-tavlen-source="0-1-2"><img alt="" style="width:40px;aspect-ratio:2 / 1" src="${utf8}" data-tavlen-original="data:image/x-wmf;base64,AQAJAA=="></p>`, 'k1');
  const loaded = (img) => { Object.defineProperty(img, 'naturalWidth', { value: 346 }); Object.defineProperty(img, 'naturalHeight', { value: 293 }); };
  const cases = [
    ['as opened', () => {}, ['0-1/2', '0-1/2']],
    ['the picture loaded', (flow) => loaded(flow.querySelector('.s-textbox img')), ['0-1/2', '0-1/2']],
    ['the preview back from a saved file in base64', (flow) => flow.querySelector('[data-tavlen-original]').setAttribute('src', base64), ['0-1/2', '0-1/2']],
    ['the picture resized', (flow) => { flow.querySelector('[data-tavlen-original]').style.width = '80px'; }, ['0-1/2', 'none']],
    ['the box\'s picture resized', (flow) => { flow.querySelector('.s-textbox img').style.width = '80px'; }, ['none', '0-1/2']],
  ];
  for (const [name, edit, want] of cases) {
    const flow = flowOf(html);
    edit(flow);
    const doc = M.fromFlow(flow, {}, { sourceKey: 'k1' });
    assert.deepEqual(ranges(doc), want, name);
  }
  // The save still writes what the page shows: the loaded size, the preview.
  const flow = flowOf(html);
  loaded(flow.querySelector('.s-textbox img'));
  const doc = M.fromFlow(flow, {}, { sourceKey: 'k1' });
  assert.equal(doc.blocks[0].blocks[0].widthPx, 346);
  assert.equal(doc.blocks[1].preview, undefined, 'a preview not in base64 is not sent');
});
