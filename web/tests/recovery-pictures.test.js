'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const M = load('main.js');

const PNG_A = 'data:image/png;base64,' + 'A'.repeat(400);
const PNG_B = 'data:image/png;base64,' + 'B'.repeat(400);

// A flow with two pictures of the same data, a remote picture and a picture with a class and
// a description; every read of a picture's source is counted.
function setUp() {
  const win = dom('<!DOCTYPE html><body><article id="flow">' +
    '<p><img src="' + PNG_A + '" alt="one" class="s-figure"></p>' +
    '<p><img src="' + PNG_A + '" alt="same data"></p>' +
    '<p><img src="http://example.invalid/x.png" alt="remote"></p>' +
    '<p><img src="' + PNG_B + '" alt="other" style="width: 50%"></p>' +
    '</article></body>');
  const flow = win.document.getElementById('flow');
  const reads = { n: 0 };
  for (const img of flow.querySelectorAll('img')) {
    const get = img.getAttribute.bind(img);
    img.getAttribute = (name) => { if (name === 'src') reads.n++; return get(name); };
  }
  const digests = [];
  const assetName = async (url) => { digests.push(url); return 'assets/' + url.slice(22, 26) + '.png'; };
  const into = win.document.implementation.createHTMLDocument('');
  const P = M.recoveryPictures(assetName);
  // The whole copy in one turn.
  P.copy = (f, to) => P.copier(f, to, 1).next(() => false);
  return { win, flow, reads, digests, P, into };
}

test('pictures are digested once per data and their sources read once per element', { skip: NO_DOM }, async () => {
  const { flow, reads, digests, P, into } = setUp();
  const first = await P.name(flow, new Map());
  assert.deepEqual([...first.entries()], [[PNG_A, 'assets/AAAA.png'], [PNG_B, 'assets/BBBB.png']]);
  assert.deepEqual(digests, [PNG_A, PNG_B]);
  assert.equal(reads.n, 4);

  const second = await P.name(flow, first);
  assert.deepEqual([...second.entries()], [...first.entries()]);
  assert.equal(digests.length, 2, 'nothing digested again');
  assert.equal(reads.n, 4, 'no named source read again');

  const c = P.copy(flow, into);
  assert.equal(reads.n, 4, 'the copy reads no named source');
  assert.equal(c.flow.ownerDocument, into);
  assert.equal(c.flow.innerHTML,
    '<p><img src="../assets/AAAA.png" alt="one" class="s-figure"></p>' +
    '<p><img src="../assets/AAAA.png" alt="same data"></p>' +
    '<p><img src="http://example.invalid/x.png" alt="remote"></p>' +
    '<p><img src="../assets/BBBB.png" alt="other" style="width: 50%"></p>');
  assert.deepEqual([...c.used.entries()], [['assets/AAAA.png', PNG_A], ['assets/BBBB.png', PNG_B]]);
  assert.equal(flow.querySelectorAll('img')[0].getAttribute('src'), PNG_A, 'the flow itself is untouched');
});

test('a picture given another source is named again; a picture known from the last copy is not digested', { skip: NO_DOM }, async () => {
  const { flow, digests, P, into } = setUp();
  const first = await P.name(flow, new Map([[PNG_A, 'assets/known-a.png']]));
  assert.deepEqual(digests, [PNG_B], 'the known picture keeps the name of the last copy');
  assert.equal(first.get(PNG_A), 'assets/known-a.png');

  const PNG_C = 'data:image/png;base64,' + 'C'.repeat(400);
  flow.querySelectorAll('img')[3].setAttribute('src', PNG_C);
  const second = await P.name(flow, first);
  assert.deepEqual(digests, [PNG_B, PNG_C]);
  assert.equal(second.get(PNG_C), 'assets/CCCC.png');
  assert.equal(second.has(PNG_B), false);
  const c = P.copy(flow, into);
  assert.match(c.flow.innerHTML, /src="..\/assets\/CCCC.png" alt="other" style="width: 50%"/);

  // A source changed after naming and before the copy is copied as it is, to be named in the text.
  flow.querySelectorAll('img')[1].setAttribute('src', PNG_B);
  const late = P.copy(flow, into);
  assert.match(late.flow.innerHTML, new RegExp('<img src="' + PNG_B.replace(/[+/]/g, '\\$&') + '" alt="same data">'));
  assert.equal([...late.used.keys()].includes('assets/BBBB.png'), false);
});

test('another flow forgets every name', { skip: NO_DOM }, async () => {
  const { win, flow, digests, P } = setUp();
  await P.name(flow, new Map());
  const other = win.document.createElement('article');
  other.innerHTML = '<p><img src="' + PNG_A + '"></p>';
  win.document.body.appendChild(other);
  const names = await P.name(other, new Map());
  assert.deepEqual([...names.entries()], [[PNG_A, 'assets/AAAA.png']]);
  assert.deepEqual(digests, [PNG_A, PNG_B, PNG_A]);
});

test('a copy written a few nodes at a time is the markup one whole pass writes', { skip: NO_DOM }, () => {
  const Pg = load('paginate.js');
  // Blocks cut at page ends, with spacers and text between their pieces, in wrappers.
  const cut = (i) => '<table data-tavlen-cut="1"><tbody><tr><td>t' + i + 'a</td></tr></tbody></table>\n' +
    '<div class="page-gap" data-tavlen-generated="gap"></div>' +
    '<table data-tavlen-cont="1" data-tavlen-cut="1"><tbody><tr><td>t' + i + 'b</td></tr></tbody></table>' +
    '<div class="page-gap" data-tavlen-generated="gap"></div>\n' +
    '<table data-tavlen-cont="1"><tbody><tr><td>t' + i + 'c</td></tr></tbody></table>' +
    '<p data-tavlen-cut="1">Hello </p><div class="page-gap" data-tavlen-generated="gap"></div><p data-tavlen-cont="1">world ' + i + '</p>';
  let blocks = '';
  for (let i = 0; i < 120; i++) blocks += '<p class="s-body" data-tavlen-sect="">P' + i + ' &amp; &lt;x&gt;</p>' + (i % 7 === 3 ? cut(i) : '') + '\n<!-- c' + i + ' -->';
  for (const size of [1, 2, 5, 300]) {
    const win = dom('<body><article id="flow" class="flow">' + blocks + '</article></body>');
    const flow = win.document.getElementById('flow');
    Pg.group(flow);
    const whole = Pg.ungroup(Pg.normalise(flow.cloneNode(true))).innerHTML;
    const copy = flow.cloneNode(true);
    const write = M.plainWriter(Pg.throughNodes(copy, false), win.document.createElement('div'), Pg, size);
    let out = null, turns = 0;
    while (out === null && turns < 10000) { out = write(() => true); turns++; }
    assert.equal(out, whole, 'in steps of ' + size);
    assert.ok(size > 1 || turns > 100, 'written over many turns');
    assert.equal(out.indexOf('data-tavlen'), -1);
    assert.equal((out.match(/<table>/g) || []).length, (out.match(/t\d+c/g) || []).length, 'each cut table whole');
  }
});

test('a copy made one child at a time is the flow as it stands when the copy is whole', { skip: NO_DOM }, async () => {
  const PNG_C = 'data:image/png;base64,' + 'C'.repeat(400);
  // Each change comes after the first two wrappers were copied and before the rest are.
  const changes = [
    ['text of a copied block', (f) => { f.querySelector('#b0').firstChild.data = 'changed'; }],
    ['block moved from a copied wrapper to one not copied yet', (f) => { f.children[3].prepend(f.querySelector('#b1')); }],
    ['block moved into a copied wrapper', (f) => { f.children[0].append(f.querySelector('#b7')); }],
    ['wrapper added before the copied ones', (f) => { const w = f.ownerDocument.createElement('div'); w.innerHTML = '<p>new</p>'; f.prepend(w); }],
    ['copied wrapper removed', (f) => { f.children[1].remove(); }],
    ['text between the wrappers changed', (f) => { f.childNodes[1].data = ' x '; }],
    ['attribute of a copied wrapper', (f) => { f.children[0].setAttribute('data-at-rest', '1'); }],
    ['picture of a copied wrapper given new data', (f) => { f.querySelector('img').setAttribute('src', PNG_C); }],
  ];
  for (const [what, change] of changes) {
    const { flow, P, into } = setUp();
    let body = '';
    for (let w = 0; w < 5; w++) {
      body += '<div class="wrap">';
      for (let b = 0; b < 2; b++) body += '<p id="b' + (w * 2 + b) + '">w' + w + ' b' + b + '</p>';
      body += '</div> ';
    }
    flow.innerHTML = '<div class="wrap"><p><img src="' + PNG_A + '"></p></div> ' + body;
    await P.name(flow, new Map());
    const c = P.copier(flow, into);
    let turns = 0, done = null;
    const step = () => { turns++; return c.next(() => true); };
    assert.equal(step(), null);
    assert.equal(step(), null);
    change(flow);
    while (!done && turns < 50) done = step();
    assert.ok(done, what + ': finished');
    assert.equal(done.flow.innerHTML, P.copy(flow, into).flow.innerHTML, what);
    assert.equal(done.flow.ownerDocument, into);
    const named = /AAAA/.test(done.flow.innerHTML);
    assert.deepEqual([...done.used.keys()], named ? ['assets/AAAA.png'] : [], what + ': the names it uses');
  }
});

test('a flow that changes at every turn still gets its copy after the turns allowed', { skip: NO_DOM }, () => {
  const { flow, P, into } = setUp();
  const c = P.copier(flow, into, 5);
  let done = null, turns = 0;
  while (!done && turns < 20) {
    flow.firstElementChild.textContent = 'turn ' + turns;
    turns++;
    done = c.next(() => true);
  }
  assert.equal(turns, 5);
  assert.equal(done.flow.firstElementChild.textContent, 'turn 4');
});
