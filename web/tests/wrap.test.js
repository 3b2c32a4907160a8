'use strict';
// Text wrap: the attributes a wrap lives in, the style drawn from them, wraps read back from
// attributes and from plain styles, and drawings placed behind or in front of the text.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const W = load('wrap.js');

const wrap = (mode, more) => Object.assign({ mode, side: '', dist: [0, 0, 0, 0], h: { from: 'column', align: '', offset: 0 }, v: { from: 'paragraph', align: '', offset: 0 }, extra: '' }, more || {});

test('positions as text and back', () => {
  const cases = [
    [{ from: 'margin', align: 'center', offset: 0 }, 'margin:align:center'],
    [{ from: 'paragraph', align: '', offset: -20.004 }, 'paragraph:offset:-20'],
    [{ from: '', align: '', offset: 0 }, ':offset:0'],
  ];
  for (const [pos, text] of cases) assert.equal(W.posText(pos), text);
  assert.deepEqual(W.posParse('page:offset:12.5'), { from: 'page', align: '', offset: 12.5 });
  assert.deepEqual(W.posParse('column:align:right:x'), { from: 'column', align: 'right', offset: 0 });
  assert.deepEqual(W.posParse('page'), { from: 'page', align: '', offset: 0 });
  assert.deepEqual(W.posParse('page:offset:abc'), { from: 'page', align: '', offset: 0 });
});

test('attributes and style of each mode', () => {
  const cases = [
    { w: wrap('square', { side: 'left', dist: [1, 2, 3, 4] }), attrs: { 'data-wrap': 'square', 'data-wrap-side': 'left', 'data-wrap-dist': '1,2,3,4', 'data-anchor-h': 'column:offset:0', 'data-anchor-v': 'paragraph:offset:0' },
      style: { float: 'right', 'margin-top': '1px', 'margin-bottom': '2px', 'margin-left': '3px', 'margin-right': '0px' } },
    { w: wrap('square', { h: { from: 'column', align: 'center', offset: 0 } }), attrs: { 'data-wrap': 'square', 'data-anchor-h': 'column:align:center', 'data-anchor-v': 'paragraph:offset:0' },
      style: { float: 'left', 'margin-top': '0px', 'margin-bottom': '0px', 'margin-left': '0px', 'margin-right': '0px' } },
    { w: wrap('top-bottom', { dist: [6, 6, 0, 0], h: { from: 'column', align: 'right', offset: 0 } }), attrs: null,
      style: { clear: 'both', display: 'block', 'margin-top': '6px', 'margin-bottom': '6px', 'margin-left': 'auto', 'margin-right': '0px' } },
    { w: wrap('top-bottom', { h: { from: 'column', align: '', offset: 30 } }), attrs: null,
      style: { clear: 'both', display: 'block', 'margin-top': '0px', 'margin-bottom': '0px', 'margin-left': '30px', 'margin-right': 'auto' } },
    { w: wrap('behind'), attrs: null, style: { position: 'absolute', 'z-index': '-1', left: '0px', top: '0px', 'margin-top': '0px', 'margin-bottom': '0px', 'margin-left': '0px', 'margin-right': '0px' } },
    { w: wrap('odd'), attrs: {}, style: {} },
  ];
  for (const c of cases) {
    if (c.attrs) assert.deepEqual(W.attrsOf(c.w), c.attrs, c.w.mode);
    assert.deepEqual(W.styleFor(c.w, {}), c.style, c.w.mode);
  }
  assert.deepEqual(W.attrsOf(wrap('front', { h: { from: '', align: '', offset: 0 }, v: { from: '', align: '', offset: 0 } })), { 'data-wrap': 'front' },
    'no distances and no position write nothing more');
  // The float side from the offset when nothing else says it.
  assert.equal(W.styleFor(wrap('square', { h: { from: 'column', align: '', offset: 400 } }), { colWidth: 600, width: 100 }).float, 'right');
  assert.equal(W.styleFor(wrap('square', { h: { from: 'column', align: '', offset: 100 } }), { colWidth: 600, width: 100 }).float, 'left');
});

// A floating drawing stands at its Word position across the column: the float's margin on the
// column side carries it there, the text side keeps its distance.
test('a floating drawing stands where its position says, measured from what it names', () => {
  const geo = { colWidth: 600, marginLeft: 96, marginRight: 96, pageWidth: 792, width: 100 };
  const cases = [
    ['an offset from the column, left of the middle', wrap('square', { dist: [0, 0, 12, 12], h: { from: 'column', align: '', offset: 200 } }),
      { float: 'left', 'margin-left': '200px', 'margin-right': '12px' }],
    ['an offset from the column, right of the middle', wrap('square', { dist: [0, 0, 12, 12], h: { from: 'column', align: '', offset: 400 } }),
      { float: 'right', 'margin-left': '12px', 'margin-right': '100px' }],
    ['an offset from the page edge', wrap('square', { h: { from: 'page', align: '', offset: 150 } }), { float: 'left', 'margin-left': '54px' }],
    ['centred in the column', wrap('square', { h: { from: 'column', align: 'center', offset: 0 } }), { float: 'left', 'margin-left': '250px' }],
    ['centred on the page', wrap('square', { h: { from: 'page', align: 'center', offset: 0 } }), { float: 'left', 'margin-left': '250px' }],
    ['right of the right margin area', wrap('square', { h: { from: 'rightMargin', align: 'left', offset: 0 } }), { float: 'left', 'margin-left': '600px' }],
    ['in the left margin area', wrap('square', { h: { from: 'leftMargin', align: '', offset: 10 } }), { float: 'left', 'margin-left': '-86px' }],
    ['text on the left only', wrap('square', { side: 'left', dist: [0, 0, 9, 0], h: { from: 'margin', align: '', offset: 50 } }),
      { float: 'right', 'margin-left': '9px', 'margin-right': '450px' }],
    ['below its paragraph top by its offset', wrap('square', { dist: [4, 0, 0, 0], v: { from: 'paragraph', align: '', offset: 30 } }), { 'margin-top': '30px' }],
    ['a place on the page keeps its distance above', wrap('square', { dist: [4, 0, 0, 0], v: { from: 'page', align: '', offset: 300 } }), { 'margin-top': '4px' }],
    ['above and below, from the page edge', wrap('top-bottom', { h: { from: 'page', align: '', offset: 196 } }), { 'margin-left': '100px', 'margin-right': 'auto' }],
    ['above and below, centred on the page', wrap('top-bottom', { h: { from: 'page', align: 'center', offset: 0 } }), { 'margin-left': '250px', 'margin-right': 'auto' }],
    ['above and below at the column\'s left edge', wrap('top-bottom', { h: { from: 'column', align: '', offset: 0 } }), { 'margin-left': '0px', 'margin-right': 'auto' }],
    ['above and below, centred in the column', wrap('top-bottom', { h: { from: 'column', align: 'center', offset: 0 } }), { 'margin-left': 'auto', 'margin-right': 'auto' }],
  ];
  for (const [what, w, want] of cases) {
    const got = W.styleFor(w, geo);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, what + ': ' + k);
  }
  // Without the page's geometry a place that needs it falls back to the column's edge.
  assert.equal(W.styleFor(wrap('square', { h: { from: 'column', align: 'center', offset: 0 } }), {})['margin-left'], '0px');
  assert.equal(W.hPlace({ from: 'rightMargin', align: 'left' }, {}), null);
});

test('a drawing\'s effect extent takes room beside it as the drawing does', () => {
  // 95250 EMU is 10 px: a shadow 10 px to the right and below, 5 px on the other sides.
  const effect = (l, t, r, b) => JSON.stringify({ effect: [String(l), String(t), String(r), String(b)] });
  const cases = [
    ['text on its right', wrap('square', { dist: [0, 0, 12, 12], h: { from: 'column', align: '', offset: 200 }, extra: effect(47625, 47625, 95250, 95250) }),
      { float: 'left', 'margin-left': '200px', 'margin-right': '22px', 'margin-top': '5px', 'margin-bottom': '10px' }],
    ['text on its left', wrap('square', { side: 'left', dist: [0, 0, 9, 0], extra: effect(95250, 0, 0, 0) }), { float: 'right', 'margin-left': '19px' }],
    ['above and below', wrap('top-bottom', { dist: [6, 6, 0, 0], extra: effect(0, 95250, 0, 47625) }), { 'margin-top': '16px', 'margin-bottom': '11px' }],
    ['an effect that is not a length', wrap('square', { dist: [0, 0, 12, 12], extra: effect('x', -95250, 'NaN', 1e12) }), { 'margin-right': '12px', 'margin-top': '0px', 'margin-bottom': '0px' }],
    ['a tight wrap\'s outline keeps it off the text too', wrap('tight', { dist: [0, 0, 5, 7], extra: JSON.stringify({ poly: [[0, 0], [0, 21600], [21600, 21600]], effect: ['0', '0', '95250', '0'] }) }),
      { 'shape-margin': '17px' }],
  ];
  for (const [what, w, want] of cases) {
    const got = W.styleFor(w, { colWidth: 600, width: 100 });
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, what + ': ' + k);
  }
  // The wrap's distances stay as the file gave them.
  assert.equal(W.attrsOf(cases[0][1])['data-wrap-dist'], '0,0,12,12');
});

test('outlines of tight and through wraps', () => {
  const square = JSON.stringify({ poly: [[0, 0], [0, 21600], [21600, 21600], [21600, 0]] });
  assert.equal(W.shapeFor(wrap('tight', { extra: square })), 'polygon(0% 0%, 0% 100%, 100% 100%, 100% 0%)');
  assert.equal(W.shapeFor(wrap('tight', { extra: JSON.stringify({ poly: [[0, 0], [1, 1]] }) })), '');
  assert.equal(W.shapeFor(wrap('tight', { extra: JSON.stringify({ poly: [[0, 0], [1, 'a'], [2, 2]] }) })), '');
  assert.equal(W.shapeFor(wrap('square', { extra: square })), '');
  assert.equal(W.shapeFor(wrap('through', { extra: 'not json' })), '');
  const style = W.styleFor(wrap('tight', { extra: square, dist: [0, 0, 5, 7] }), {});
  assert.equal(style['shape-outside'], 'polygon(0% 0%, 0% 100%, 100% 100%, 100% 0%) border-box');
  assert.equal(style['shape-margin'], '7px');
});

test('markup of a wrap, escaped, with the base style first', () => {
  const m = W.markup(wrap('square', { extra: '{"a":"<&\\""}' }), 'width:10px', 10);
  assert.ok(m.includes(' data-docx-anchor="{&quot;a&quot;:&quot;&lt;&amp;\\&quot;&quot;}"'), m);
  assert.ok(m.includes(' style="width:10px;float:left;margin-top:0px;'), m);
  assert.equal(W.markup(null, 'width:1px'), ' style="width:1px"');
  assert.equal(W.markup(null, ''), '');
  assert.equal(W.withSemicolon('a:b;;  '), 'a:b;');
  assert.equal(W.withSemicolon(''), '');
});

test('apply, read back, keep the Word anchor, and styles written by hand', { skip: NO_DOM }, () => {
  const win = dom('<body><img id="a" style="width:50px"><img id="b" style="float:right;margin:4px"><img id="c"></body>');
  const d = win.document;
  const img = d.getElementById('a');
  const w = wrap('square', { side: 'right', dist: [0, 0, 12, 12], h: { from: 'column', align: 'right', offset: 0 }, v: { from: 'paragraph', align: '', offset: 10 }, extra: '{"relativeHeight":"5"}' });
  W.apply(img, w, { colWidth: 600, width: 50 });
  assert.deepEqual(W.fromImg(img), w);
  assert.equal(img.style.width, '50px', 'styles the module does not own stay');
  assert.ok(W.isFloat(img));
  W.apply(img, wrap('top-bottom'));
  assert.equal(img.getAttribute('data-docx-anchor'), '{"relativeHeight":"5"}', 'a wrap without extra keeps the Word anchor');
  W.apply(img, null);
  assert.equal(img.hasAttribute('data-docx-anchor'), false);
  assert.equal(img.hasAttribute('data-wrap'), false);
  assert.equal(img.getAttribute('style'), 'width: 50px;');
  assert.deepEqual(W.fromImg(d.getElementById('b')), wrap('square', { side: 'left', dist: [4, 4, 4, 4], h: { from: 'column', align: 'right', offset: 0 } }));
  assert.equal(W.fromImg(d.getElementById('c')), null, 'in line');
  const c = d.getElementById('c');
  c.setAttribute('style', 'shape-outside:circle()');
  assert.equal(W.strayShape(c), true);
});

test('drawings behind or in front are placed from their anchors', { skip: NO_DOM }, () => {
  const win = dom('<body><article id="flow"><p id="p1">one</p><div class="s-textbox" data-wrap="front" data-anchor-h="column:align:right" data-anchor-v="paragraph:offset:5"></div>'
    + '<p class="s-figure"><img id="pic" data-wrap="behind" data-anchor-h="page:offset:20" data-anchor-v="page:align:bottom"></p><p id="p2">two</p><p id="p3">words<img id="own" data-wrap="front" data-anchor-v=":offset:4"></p></article></body>');
  const d = win.document;
  const flow = d.getElementById('flow');
  const rect = (r) => () => Object.assign({ top: 0, left: 0, width: 0, height: 0 }, r);
  flow.getBoundingClientRect = rect({ top: 100, left: 50, width: 600, height: 1000 });
  d.getElementById('p1').getBoundingClientRect = rect({ top: 130, left: 50, width: 600, height: 20 });
  d.getElementById('p2').getBoundingClientRect = rect({ top: 1300, left: 50, width: 600, height: 20 });
  const box = d.querySelector('.s-textbox');
  box.getBoundingClientRect = rect({ width: 200, height: 80 });
  const pic = d.getElementById('pic');
  pic.getBoundingClientRect = rect({ width: 40, height: 30 });
  const pages = [{ top: 90, left: 0, width: 800, height: 1100, marginTop: 40, marginBottom: 40 }, { top: 1210, left: 0, width: 800, height: 1100, marginTop: 40, marginBottom: 40 }];
  d.getElementById('p3').getBoundingClientRect = rect({ top: 1400, left: 50, width: 600, height: 20 });
  const own = d.getElementById('own');
  own.getBoundingClientRect = rect({ width: 10, height: 10 });
  assert.equal(W.placeAnchored(flow, pages), 3);
  assert.equal(own.style.top, '1304px', 'a drawing inside a paragraph with text is anchored in that paragraph');
  assert.equal(box.style.left, '400px', 'a text box at the column right, anchored in the block before it');
  assert.equal(box.style.top, '35px');
  assert.equal(pic.style.left, '-30px', 'a picture from the page edge, on the page of the block after it');
  assert.equal(pic.style.top, '2180px');
  // The margin areas of the page the anchor is on.
  box.setAttribute('data-anchor-h', 'rightMargin:offset:10');
  box.setAttribute('data-anchor-v', 'bottomMargin:align:top');
  pic.setAttribute('data-anchor-h', 'leftMargin:align:center');
  pic.setAttribute('data-anchor-v', 'topMargin:align:center');
  W.placeAnchored(flow, pages);
  assert.equal(box.style.left, '610px');
  assert.equal(box.style.top, '1050px');
  assert.equal(pic.style.left, '-45px', 'centred in the 50px left of the column');
  assert.equal(pic.style.top, '1115px', 'centred in the top margin of the page after');
});

test('a drawing with no block beside it is placed from where it stands in the text, the same at every layout', { skip: NO_DOM }, () => {
  const win = dom('<body><article id="flow"><div class="s-textbox" data-wrap="front" data-anchor-h="column:offset:10" data-anchor-v="paragraph:offset:50"></div></article></body>');
  const d = win.document;
  const flow = d.getElementById('flow');
  flow.getBoundingClientRect = () => ({ top: 100, left: 50, width: 600, height: 1000 });
  const box = d.querySelector('.s-textbox');
  // Positioned, its box is where "top" puts it; with "top: auto" it stands in the text, below
  // the flow's top margin.
  box.getBoundingClientRect = () => {
    const t = box.style.top;
    return { top: 100 + (t && t !== 'auto' ? parseFloat(t) : 96), left: 60, width: 200, height: 80 };
  };
  const pages = [{ top: 100, left: 0, width: 800, height: 1100, marginTop: 96, marginBottom: 96 }];
  const tops = [];
  for (let i = 0; i < 3; i++) { W.placeAnchored(flow, pages); tops.push(box.style.top); }
  assert.deepEqual(tops, ['146px', '146px', '146px']);
});
