'use strict';
// The Word save's payload: the record completed from the page's context, the pictures a Word
// file cannot hold, and the kept Word parts carried inside the editor's own package.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');

const P = load('docx-payload.js');
const K = load('docx-parts.js');

test('build: always-set members get empty values, conditional ones keep the model\'s', () => {
  const model = { sections: [{ id: 'ws1' }, { id: 'ws2' }], lineNumbers: { countBy: 2 }, protection: { edit: 'forms' }, headingNumbers: [1] };
  P.build(model, { sectionFurniture: { ws1: [{ role: 'header', blocks: [] }], ws2: [] }, bodySizePt: 0, lang: '' });
  assert.deepEqual([model.citationsPart, model.bodyFont, model.header, model.bodySizePt], ['', '', '', 0]);
  assert.deepEqual([model.looks, model.furniture, model.changes, model.comments, model.keptParts, model.keptCharts], [[], [], [], [], [], []]);
  assert.deepEqual(model.lineNumbers, { countBy: 2 });
  assert.deepEqual(model.protection, { edit: 'forms' });
  assert.deepEqual(model.headingNumbers, [1]);
  assert.deepEqual(model.headingLists, []);
  assert.equal(model.lang, undefined);
  assert.deepEqual(model.sections[0].furniture, [{ role: 'header', blocks: [] }]);
  assert.equal(model.sections[1].furniture, undefined);
});

test('pictureSource: what a Word file can carry, and why not', () => {
  const long = 'https://example.org/' + 'x'.repeat(80);
  const cases = [
    ['data:image/png;base64,iVBO Rw==', { mime: 'image/png', data: 'iVBORw==' }],
    ['data:image/png;base64,abc', { left: 'its data is damaged (not valid base64)' }],
    ['data:text/plain;base64,QUJD', { left: 'its data is of type text/plain, not an image' }],
    ['data:image/svg+xml,%3Csvg%3E', { mime: 'image/svg+xml', data: Buffer.from('<svg>').toString('base64') }],
    ['https://example.org/a.png', { left: 'its source is a web address, which is not read into the file', detail: 'https://example.org/a.png' }],
    [long, { left: 'its source is a web address, which is not read into the file', detail: long.slice(0, 67) + '...' }],
    ['C:\\pics\\a.png', { left: 'its source is a file path, which is not read into the file', detail: 'C:\\pics\\a.png' }],
    ['', { left: 'it has no source' }],
    ['data:image/svg+xml;charset=latin1,x', { left: 'its text is in the latin1 encoding, which is not read' }],
  ];
  for (const [src, want] of cases) assert.deepEqual(P.pictureSource(src), want, src);
});

test('picturesLeftOut numbers a header\'s pictures after the flow\'s and says where each stands', { skip: NO_DOM }, () => {
  const win = dom('<!DOCTYPE html><body><div id="flow"><img src="data:image/png;base64,QUJD"><h2 class="s-h1">Intro</h2><img src="https://x.org/a.png" alt="logo"></div><div id="head"><img src="blob:x"></div></body>');
  const d = win.document;
  const left = P.picturesLeftOut([d.getElementById('flow'), d.getElementById('head')]);
  assert.deepEqual(left.map((l) => [l.n, l.where, l.alt]), [[2, 'after the heading "Intro"', 'logo'], [3, 'in a header or footer', '']]);
});

test('kept parts: carried into the package and back as the writer takes them', () => {
  const xml = '<w:drawing>é</w:drawing>';
  const model = {
    keptParts: [{ name: 'customXml/item1.xml', contentType: '', data: 'PGEvPg==' }, { name: '../evil', data: 'AA==' }],
    keptRels: [{ from: 'document', id: 'rId9', type: 't', target: '../customXml/item1.xml' }, { from: 'document', id: 'rId8', target: '../customXml/item2.xml' }],
    blocks: [{ kind: 'shape', shape: { id: 'shape1', xml, rels: [{ id: 'r1', target: 'media/a.png', external: false }], media: [{ name: 'a.png', data: 'QUJD' }] } },
      { kind: 'shape', shape: { id: 'shape1', xml: '<second/>' } }, { kind: 'shape', shape: { id: 'bad id', xml } }, { kind: 'shape', shape: { id: 'shape3', xml: '' } }],
  };
  const out = K.fromModel(model);
  assert.deepEqual(out.parts, [{ file: K.INDEX, role: 'docx-parts' }]);
  const index = JSON.parse(out.carried[K.INDEX]);
  assert.deepEqual(index.parts.map((p) => [p.name, p.contentType]), [['customXml/item1.xml', 'application/xml']]);
  assert.deepEqual(index.fragments.map((f) => f.id), ['shape1']);
  const back = K.toPayload(out.carried, out.carriedAssets);
  assert.deepEqual(back.keptParts, [{ name: 'customXml/item1.xml', contentType: 'application/xml', data: 'PGEvPg==' }]);
  assert.deepEqual(back.keptRels.map((r) => r.id), ['rId9'], 'a relationship to a part that is not kept goes');
  assert.deepEqual(back.keptFragments, [{ id: 'shape1', xml, rels: [{ id: 'r1', type: '', target: 'media/a.png' }], media: [{ name: 'a.png', contentType: '', data: 'QUJD' }] }]);
  assert.deepEqual(K.fromModel({ blocks: [] }), { carried: {}, carriedAssets: {}, parts: [] });
  assert.deepEqual(K.toPayload({ [K.INDEX]: '{not json' }, {}), { keptParts: [], keptRels: [], keptFragments: [], keptCharts: [], sourceParts: [], keptChanges: [] });
});

test('prune drops drawings no longer shown and never changes the maps it was given', () => {
  const out = K.fromModel({ blocks: [{ kind: 'shape', shape: { id: 'a', xml: '<a/>' } }, { kind: 'shape', shape: { id: 'b', xml: '<b/>', media: [{ name: 'p.png', data: 'QUJD' }] } }] });
  const same = K.prune(out.carried, out.carriedAssets, new Set(['a', 'b']));
  assert.equal(same.carried, out.carried);
  assert.equal(same.carriedAssets, out.carriedAssets);
  const before = JSON.stringify(out);
  const pruned = K.prune(out.carried, out.carriedAssets, new Set(['a']));
  assert.equal(JSON.stringify(out), before);
  assert.deepEqual(JSON.parse(pruned.carried[K.INDEX]).fragments.map((f) => f.id), ['a']);
  assert.deepEqual(Object.keys(pruned.carriedAssets).sort(), ['docx-parts/shapes/a.xml']);
});

test('plainBodyParagraph: the body look comes from a paragraph that does not set it itself', { skip: NO_DOM }, () => {
  const win = dom();
  const flow = win.document.createElement('article');
  flow.innerHTML = '<table><tbody><tr><td><p class="s-body">in a cell</p></td></tr></tbody></table>' +
    '<h1>T</h1><p class="s-body" style="font-size:11pt;text-align:center">small</p>' +
    '<p class="s-body" style="font-family:Cambria">own font</p><p class="s-body">plain</p>';
  const [, small, ownFont, plain] = flow.querySelectorAll('.s-body');
  assert.equal(P.plainBodyParagraph(flow, 'font-size'), ownFont);
  assert.equal(P.plainBodyParagraph(flow, 'font-family'), small);
  plain.style.fontSize = '9pt';
  ownFont.style.fontSize = '9pt';
  assert.equal(P.plainBodyParagraph(flow, 'font-size'), flow, 'every one sets it: the flow');
  assert.equal(P.plainBodyParagraph(null, 'font-size'), null);
});

test('bodyLook: the first family of the first body paragraph, none for a generic one, points to the half', () => {
  const cases = [
    ['"Times New Roman", serif', '16px', { bodyFont: 'Times New Roman', bodySizePt: 12 }],
    ["'Carlito', 'Noto Sans', sans-serif", '14.6667px', { bodyFont: 'Carlito', bodySizePt: 11 }],
    ['sans-serif', '16px', { bodyFont: '', bodySizePt: 12 }],
    ['ui-serif, Georgia', '13px', { bodyFont: '', bodySizePt: 10 }],
    ['system-ui', '', { bodyFont: '', bodySizePt: 0 }],
    ['Georgia', '15px', { bodyFont: 'Georgia', bodySizePt: 11.5 }],
  ];
  for (const [family, size, want] of cases) assert.deepEqual(P.bodyLook(family, size), want, family);
});
