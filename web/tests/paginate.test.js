'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const P = load('paginate.js');

test('page geometry in CSS pixels from the manifest page', () => {
  const mm = 96 / 25.4;
  const a4 = P.geometry({});
  assert.equal(a4.size, 'A4');
  assert.ok(Math.abs(a4.width - 210 * mm) < 1e-9);
  assert.ok(Math.abs(a4.contentWidth - 160 * mm) < 1e-9);
  const cases = [
    [{ size: 'Letter', orientation: 'landscape' }, [279.4, 215.9]],
    [{ size: 'Custom', widthMm: 400, heightMm: 100 }, [100, 400]],
    [{ size: 'Custom', widthMm: 10, heightMm: 100 }, [210, 297]],
    [{ size: 'B9' }, [210, 297]],
  ];
  for (const [page, [w, h]] of cases) {
    const g = P.geometry(page);
    assert.deepEqual([g.widthMm, g.heightMm], [w, h], JSON.stringify(page));
  }
  assert.deepEqual(P.geometry({ margins: ['x', -3, 500, 10] }).marginsMm.map((m) => Math.round(m * 10) / 10), [25, 0, 118.8, 10]);
  assert.deepEqual(P.geometry({ margins: [1, 2] }).marginsMm, [25, 25, 25, 25]);
});

test('caret offsets skip generated text, and an offset on a seam goes forward only when asked', { skip: NO_DOM }, () => {
  const win = dom('<body><div id="flow"><p>ab</p><div data-tavlen-generated="notes">NOTE</div><p>cd</p><p></p><p></p></div></body>');
  const flow = win.document.getElementById('flow');
  const ps = flow.querySelectorAll('p');
  assert.equal(P.offsetOf(flow, ps[1].firstChild, 1), 3);
  const back = P.nodeAt(flow, 2, false);
  assert.equal(back.node.data, 'ab');
  assert.equal(back.offset, 2);
  const fwd = P.nodeAt(flow, 2, true);
  assert.equal(fwd.node.data, 'cd');
  assert.equal(fwd.offset, 0);
  assert.deepEqual(P.emptyBlocksAt(flow, 4), [ps[2], ps[3]]);
  assert.equal(P.emptyBlockAt(flow, 4, 9), ps[3]);
});

test('normalise takes the layout\'s spacers out of the author\'s markup', { skip: NO_DOM }, () => {
  const win = dom('<body><div id="flow"><p>a</p><div class="page-gap" data-tavlen-generated="gap"></div><p data-tavlen-sect="">b</p></div></body>');
  const flow = win.document.getElementById('flow');
  P.normalise(flow);
  assert.equal(flow.innerHTML, '<p>a</p><p>b</p>');
});

test('margins are held to two fifths of the paper across them; custom paper is turned portrait', () => {
  const cases = [
    [{ margins: [10, 10, 90, 10] }, 90],
    [{ margins: [10, 10, 150, 10] }, 118.8],
    [{ margins: [10, 10, NaN, 10] }, 25],
  ];
  for (const [page, bottom] of cases) assert.ok(Math.abs(P.geometry(page).marginsMm[2] - bottom) < 1e-9, JSON.stringify(page));
  assert.deepEqual(P.paperMm({ size: 'Custom', widthMm: 300, heightMm: 200 }), { size: 'Custom', mm: [200, 300] });
  assert.deepEqual(P.paperMm({ size: 'Custom', widthMm: 40, heightMm: 200 }), { size: 'A4', mm: [210, 297] });
  assert.deepEqual(P.paperMm({ size: 'toString' }), { size: 'A4', mm: [210, 297] });
});

test('a reserve moves an edge only past half a pixel, rounded up, and never changes the geometry given', () => {
  const g = P.geometry({});
  assert.equal(P.withReserve(g, { top: g.top + 0.4, bottom: 0 }), g);
  const moved = P.withReserve(g, { top: g.top + 10.2, bottom: 0 });
  assert.equal(moved.top, Math.ceil(g.top + 10.2));
  assert.equal(moved.marginTop, g.marginTop);
  assert.ok(Math.abs(moved.contentHeight - (g.height - moved.top - g.bottom)) < 1e-9);
  assert.ok(Math.abs(g.contentHeight - (g.height - g.top - g.bottom)) < 1e-9);

  assert.equal(P.deriveSet(g, null), g);
  const onlyFirst = P.deriveSet(g, { rest: { top: 0, bottom: 0 }, first: { top: g.top + 40, bottom: 0 } });
  assert.notEqual(onlyFirst, g);
  assert.equal(onlyFirst.top, g.top);
  assert.equal(onlyFirst.first.top, Math.ceil(g.top + 40));
  assert.equal(g.first, undefined);
  assert.ok(!Object.keys(onlyFirst).includes('first'));
  const same = P.deriveSet(g, { rest: { top: g.top + 20, bottom: 0 }, first: null });
  assert.equal(same.first, undefined);
});

test('sections of two paper sizes: the frame is the widest page, narrower pages are centred on screen and at the edge on paper', () => {
  const a4 = P.geometry({});
  const a5 = P.geometry({ size: 'A5' });
  assert.equal(P.sectionLayout({ '': a4 }), null);
  const screen = P.sectionLayout({ '': a4, s1: a5 }, false);
  assert.equal(screen.frameWidth, a4.width);
  assert.ok(Math.abs(screen.insets.s1.pageLeft - (a4.width - a5.width) / 2) < 1e-9);
  assert.equal(screen.insets[''].pageLeft, 0);
  const paper = P.sectionLayout({ '': a4, s1: a5 }, true);
  assert.equal(paper.insets.s1.pageLeft, 0);
  for (const L of [screen, paper]) {
    for (const id of ['', 's1']) {
      const i = L.insets[id];
      assert.ok(Math.abs(i.left + i.width + i.right - L.flowWidth) < 0.02, id);
    }
  }
});

test('the page plan over measured heights', () => {
  const b = (height, more) => Object.assign({ height, breakable: false, keepWithNext: false, floatHeight: 0 }, more);
  const starts = (plan) => plan.map((page) => page.map((e) => e.index + (e.continued ? 'c' : '')).join(','));
  const cases = [
    { name: 'no blocks', blocks: [], want: [''] },
    { name: 'two fit', blocks: [b(40), b(50)], want: ['0,1'] },
    { name: 'a whole block moves on', blocks: [b(80), b(40)], want: ['0', '1'] },
    { name: 'a heading goes with a follower that does not fit', blocks: [b(50), b(20, { keepWithNext: true }), b(40)], want: ['0', '1,2'] },
    { name: 'a heading at the top never moves', blocks: [b(20, { keepWithNext: true }), b(200)], want: ['0', '1'] },
    { name: 'a breakable block is cut into pieces', blocks: [b(60), b(230, { breakable: true })], want: ['0,1', '1c', '1c'] },
    { name: 'a piece smaller than a chunk moves the block whole', blocks: [b(90), b(50, { breakable: true })], want: ['0', '1'] },
    { name: 'an uncuttable block taller than a page overflows its own page', blocks: [b(10), b(250), b(10)], want: ['0', '1', '2'] },
    { name: 'a float taller than the room left ends the page first', blocks: [b(70), b(10, { floatHeight: 40 })], want: ['0', '1'] },
  ];
  for (const c of cases) assert.deepEqual(starts(P.planPages(c.blocks, 100)), c.want, c.name);
  const cut = P.planPages([b(60), b(230, { breakable: true })], 100);
  assert.deepEqual(cut[0][1], { index: 1, offset: 60, height: 40, cut: 40 });
  assert.deepEqual(cut[1][0], { index: 1, offset: 0, height: 100, cut: 100, continued: true });
  assert.deepEqual(cut[2][0], { index: 1, offset: 0, height: 90, cut: null, continued: true });
  assert.deepEqual(Object.keys(cut[1][0]), ['index', 'offset', 'height', 'cut', 'continued']);
});

test('block rules: what may be cut and what keeps with what follows', { skip: NO_DOM }, () => {
  const win = dom('<body><div id="flow">' +
    '<h2 id="h">Head</h2><p id="p">text</p><p id="empty"> </p><p id="keep" data-keep-together>text</p>' +
    '<table id="t1"><thead><tr><td>h</td></tr></thead><tbody><tr><td>1</td></tr></tbody></table>' +
    '<table id="t3"><tbody><tr><td> </td></tr></tbody></table><table id="t4" data-keep-together><tbody><tr><td>1</td></tr></tbody></table>' +
    '<table id="t2"><tbody><tr><td>1<table><tr><td>n</td></tr><tr><td>n</td></tr></table></td></tr><tr><td>2</td></tr></tbody></table>' +
    '<p id="cap" class="s-caption">Figure</p><p id="pic"><img src="data:,"></p><p id="cap2" class="s-caption">under</p>' +
    '<ul id="l1"><li>a</li></ul><nav id="toc" class="s-contents"><ol><li>a</li><li>b</li></ol></nav>' +
    '<div id="box" class="s-textbox" data-wrap="square">x</div><div id="fig" class="s-figure"><img id="fimg" data-wrap="tight" src="data:,"></div>' +
    '</div></body>');
  const $ = (id) => win.document.getElementById(id);
  const cases = [
    // A table of one row may be cut across pages inside its row, unless it has no text or is kept together.
    ['h', false, true], ['p', true, false], ['empty', false, false], ['keep', false, false], ['t1', true, false], ['t3', false, false], ['t4', false, false],
    ['t2', true, false], ['cap', true, true], ['pic', false, true], ['cap2', true, false], ['l1', false, false], ['toc', true, false],
  ];
  for (const [id, cut, keep] of cases) {
    assert.equal(P.breakable($(id)), cut, id + ' breakable');
    assert.equal(P.keepWithNext($(id)), keep, id + ' keepWithNext');
  }
  assert.equal(P.floatingPicture($('box')), $('box'));
  assert.equal(P.floatingPicture($('fig')), $('fimg'));
  assert.equal(P.floatingPicture($('p')), null);
});

test('merging puts every kind of cut back as it was', { skip: NO_DOM }, () => {
  const cases = [
    {
      name: 'a paragraph cut inside a bold run',
      html: '<p class="s-body" data-block-id="a" data-tavlen-cut="1">one <b>two</b></p><p class="s-body" data-tavlen-cont="1"><b> three</b> four</p>',
      want: '<p class="s-body" data-block-id="a">one <b>two three</b> four</p>',
    },
    {
      name: 'two links with other targets stay two',
      html: '<p data-tavlen-cut="1"><a href="#a">x</a></p><p data-tavlen-cont="1"><a href="#b">y</a></p>',
      want: '<p><a href="#a">x</a><a href="#b">y</a></p>',
    },
    {
      name: 'a table keeps one header row and its rows in order',
      html: '<table data-tavlen-cut="1"><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>' +
        '<table data-tavlen-cont="1"><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>2</td></tr></tbody></table>' +
        '<table data-tavlen-cont="1"><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>3</td></tr></tbody></table>',
      want: '<table><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></tbody></table>',
    },
    {
      name: 'a row cut across two page ends: each cell takes its rest back, a paragraph cut in it is one paragraph, the row its own height',
      html: '<table data-tavlen-cut="1"><thead><tr><th>h</th></tr></thead><tbody><tr><td>0</td><td>0</td><td>0</td></tr>' +
        '<tr style="height: 40pt; color: red;" data-tavlen-row-style="sheight: 40pt; color: red;" data-tavlen-cut="1" data-tavlen-cantsplit="1"><td><p>a1</p><p data-tavlen-cut="1" data-tavlen-justify="1">a2 <b>bo</b></p></td>' +
        '<td>x <i>it</i></td><td><ul data-tavlen-cut="1"><li>l1</li></ul></td></tr></tbody></table>' +
        '<div class="page-gap" data-tavlen-generated="gap"></div>' +
        '<table data-tavlen-cont="1" data-tavlen-cut="1"><thead data-tavlen-generated="header"><tr><th>h</th></tr></thead><tbody>' +
        '<tr style="color: red;" data-tavlen-cont="row" data-tavlen-cut="1" data-tavlen-cantsplit="1"><td><p data-tavlen-cont="1" data-tavlen-cut="1"><b>ld</b> a3</p></td>' +
        '<td data-tavlen-cont="text"><i>al</i>ic</td><td><ul data-tavlen-cont="1"><li>l2</li></ul><p>after</p></td></tr></tbody></table>' +
        '<table data-tavlen-cont="1"><thead data-tavlen-generated="header"><tr><th>h</th></tr></thead><tbody>' +
        '<tr style="color: red;" data-tavlen-cont="row" data-tavlen-cantsplit="1"><td><p data-tavlen-cont="1"> a4</p><p>a5</p></td><td contenteditable="false"></td><td contenteditable="false"></td></tr>' +
        '<tr><td>9</td><td>9</td><td>9</td></tr></tbody></table>',
      want: '<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>0</td><td>0</td><td>0</td></tr>' +
        '<tr style="height: 40pt; color: red;" data-tavlen-cantsplit="1"><td><p>a1</p><p>a2 <b>bold</b> a3 a4</p><p>a5</p></td><td>x <i>ital</i>ic</td><td><ul><li>l1</li><li>l2</li></ul><p>after</p></td></tr>' +
        '<tr><td>9</td><td>9</td><td>9</td></tr></tbody></table>',
    },
    {
      name: 'a contents list does not grow',
      html: '<nav class="s-contents" data-tavlen-cut="1"><h2>Contents</h2><ol><li>a</li></ol></nav><nav class="s-contents" data-tavlen-cont="1"><ol><li>b</li></ol></nav>',
      want: '<nav class="s-contents"><h2>Contents</h2><ol><li>a</li><li>b</li></ol></nav>',
    },
    {
      name: 'a sidebar layout takes its strip back',
      html: '<div class="s-columns" data-sidebar="left" data-tavlen-cut="1"><div class="s-side"><p>s1</p></div><p>t1</p></div>' +
        '<div class="s-columns" data-sidebar="left" data-tavlen-cont="1"><div class="s-side"><p>s2</p></div><p>t2</p></div>',
      want: '<div class="s-columns" data-sidebar="left"><div class="s-side"><p>s1</p><p>s2</p></div><p>t1</p><p>t2</p></div>',
    },
    {
      name: 'a column block loses its fixed height',
      html: '<div class="s-columns" style="height: 300px; column-fill: auto;" data-tavlen-colfill="1" data-tavlen-cut="1"><p>a</p></div><div class="s-columns" data-tavlen-cont="1"><p>b</p></div>',
      want: '<div class="s-columns"><p>a</p><p>b</p></div>',
    },
    {
      name: 'a continuation with nothing before it stays as a block',
      html: '<p data-tavlen-cont="1">orphan</p>',
      want: '<p>orphan</p>',
    },
    {
      name: 'generated elements and marks go',
      html: '<p data-tavlen-sect="" data-tavlen-inset="1_2_3">a</p><div class="page-gap" data-tavlen-generated="gap"></div><p><img data-tavlen-picked="1" src="data:,"></p>',
      want: '<p>a</p><p><img src="data:,"></p>',
    },
  ];
  for (const c of cases) {
    const win = dom('<body><div id="flow">' + c.html + '</div></body>');
    const flow = win.document.getElementById('flow');
    P.normalise(flow);
    assert.equal(flow.innerHTML, c.want, c.name);
    const p = flow.firstElementChild;
    if (p && p.tagName === 'P') assert.equal(p.childNodes.length, Array.from(p.childNodes).filter((n, i, all) => !(n.nodeType === 3 && all[i + 1] && all[i + 1].nodeType === 3)).length, c.name + ': text nodes joined');
  }
});

test('a numbered list cut after its fourth item numbers on from 5, or from 14 when it starts at 10', { skip: NO_DOM }, () => {
  for (const [attrs, want] of [['', '5'], [' start="10"', '14'], [' style="--hang-start: 20"', '24']]) {
    const win = dom('<body><div id="flow"><ol data-block-id="x"' + attrs + '><li>1</li><li>2</li><li>3</li><li>4</li><li>5</li><li>6</li></ol></div></body>');
    const ol = win.document.querySelector('ol');
    // jsdom lays nothing out: every item reports a bottom of 0, so cut by rows through the split.
    const items = Array.from(ol.children);
    items.forEach((li, i) => { li.getBoundingClientRect = () => ({ top: i * 10, bottom: (i + 1) * 10, left: 0, right: 10, width: 10, height: 10 }); });
    ol.getBoundingClientRect = () => ({ top: 0, bottom: 60, left: 0, right: 10, width: 10, height: 60 });
    const cont = P.containerCut(ol, 45, 1);
    assert.ok(cont, attrs);
    assert.equal(cont.getAttribute('start'), want);
    assert.equal(cont.style.getPropertyValue('--hang-start'), want);
    assert.equal(cont.hasAttribute('data-block-id'), false);
    assert.equal(ol.children.length, 4);
    P.normalise(win.document.getElementById('flow'));
    assert.equal(ol.children.length, 6);
    assert.equal(win.document.querySelectorAll('ol').length, 1);
  }
});

test('a block cut over thousands of pages is whole again after one normalise', { skip: NO_DOM }, () => {
  const n = 6000;
  let html = '<table data-tavlen-cut="1"><tbody><tr><td>0</td></tr></tbody></table>';
  for (let i = 1; i < n; i++) {
    html += '<div class="page-gap" data-tavlen-generated="gap"></div><table data-tavlen-cont="1"' + (i < n - 1 ? ' data-tavlen-cut="1"' : '') + '><tbody><tr><td>' + i + '</td></tr></tbody></table>';
  }
  const win = dom('<body><div id="flow"><p>before</p>' + html + '<p>after</p></div></body>');
  const flow = win.document.getElementById('flow');
  P.normalise(flow);
  assert.equal(flow.querySelectorAll('table').length, 1);
  assert.equal(flow.querySelectorAll('tr').length, n);
  assert.equal(flow.querySelector('tr:last-child td').textContent, String(n - 1));
  assert.equal(flow.querySelectorAll('[data-tavlen-cont], [data-tavlen-cut], [data-tavlen-generated]').length, 0);
  assert.equal(flow.children.length, 3);
});

// ---- wrappers of blocks --------------------------------------------------------------------------

test('wrappers of blocks: the flow\'s blocks are read through them, and a copy is written without them', { skip: NO_DOM }, () => {
  // Enough for more than one shelf of wrappers.
  const n = Math.round((P.SHELF_SIZE + 2.5) * P.GROUP_SIZE);
  const blocks = Array.from({ length: n }, (_, i) => '<p class="s-body">P' + i + '</p>').join('') + '<div data-tavlen-generated="gap" class="page-gap"></div><h1>End</h1>';
  const win = dom('<body><article id="flow" class="flow">' + blocks + '</article></body>');
  const flow = win.document.getElementById('flow');
  const before = flow.innerHTML;
  assert.equal(P.group(flow), true);
  assert.ok(flow.children.length > 1 && Array.from(flow.children).every((g) => P.isShelf(g)), 'every child a shelf');
  assert.ok(Array.from(flow.children).every((s) => Array.from(s.children).every((g) => P.isGroup(g) && !P.isShelf(g))), 'shelves hold wrappers');
  const tops = P.tops(flow);
  assert.deepEqual(tops.map((e) => e.textContent), Array.from({ length: n }, (_, i) => 'P' + i).concat(['', 'End']));
  // Walking either way crosses from one wrapper to the next.
  for (let i = 0; i < tops.length; i++) {
    assert.equal(P.nextTop(tops[i]), tops[i + 1] || null, 'next of ' + i);
    assert.equal(P.prevTop(tops[i]), tops[i - 1] || null, 'previous of ' + i);
    assert.equal(P.isTop(flow, tops[i]), true);
  }
  assert.equal(P.firstTop(flow), tops[0]);
  assert.equal(P.lastTop(flow), tops[tops.length - 1]);
  const inner = win.document.createElement('b');
  const k = P.GROUP_SIZE + 1;
  tops[k].appendChild(inner);
  assert.equal(P.topOf(flow, inner), tops[k]);
  assert.equal(P.topOf(flow, flow.children[0]), null, 'a shelf is no block');
  assert.equal(P.topOf(flow, flow.children[1].firstElementChild), null, 'a wrapper is no block');
  assert.equal(P.isTop(flow, inner), false);
  inner.remove();
  // Grouping again changes nothing; a copy is normalised to the markup as written.
  assert.equal(P.group(flow), false);
  const copy = flow.cloneNode(true);
  assert.equal(P.normalise(copy).innerHTML, before.replace('<div data-tavlen-generated="gap" class="page-gap"></div>', ''));
  assert.equal(P.ungroup(flow).innerHTML, before);
});

test('wrappers of blocks: one grown too large is split, blocks added beside them are wrapped, an empty one goes', { skip: NO_DOM }, () => {
  const win = dom('<body><article id="flow" class="flow"></article></body>');
  const doc = win.document;
  const flow = doc.getElementById('flow');
  const big = doc.createElement('div');
  big.setAttribute(P.GROUP_ATTR, '');
  const G = P.GROUP_SIZE, n = 8 * G + 4;
  for (let i = 0; i < n; i++) { const p = doc.createElement('p'); p.textContent = 'b' + i; big.appendChild(p); }
  flow.appendChild(big);
  const stray = doc.createElement('p');
  stray.textContent = 'stray';
  flow.appendChild(stray);
  const empty = doc.createElement('div');
  empty.setAttribute(P.GROUP_ATTR, '');
  flow.appendChild(empty);
  P.group(flow);
  const wellFormed = () => Array.from(flow.children).every((s) => P.isShelf(s) && s.children.length > 0 && s.children.length <= 4 * P.SHELF_SIZE &&
    Array.from(s.children).every((g) => P.isGroup(g) && !P.isShelf(g) && g.children.length > 0 && g.children.length <= 4 * G));
  assert.ok(wellFormed());
  assert.deepEqual(P.tops(flow).map((e) => e.textContent), Array.from({ length: n }, (_, i) => 'b' + i).concat(['stray']));
  // A few blocks put beside the wrappers later are wrapped where they stand: in a shelf, or in
  // the flow after a shelf, whose wrappers they then join.
  const shelf = flow.firstElementChild, first = shelf.firstElementChild;
  for (const t of ['x', 'y']) { const p = doc.createElement('p'); p.textContent = t; shelf.insertBefore(p, first.nextSibling); }
  const z = doc.createElement('p');
  z.textContent = 'z';
  flow.appendChild(z);
  assert.equal(P.group(flow), true);
  assert.equal(flow.firstElementChild, shelf, 'the shelf stays');
  assert.equal(shelf.firstElementChild, first, 'the wrappers around them stay');
  assert.ok(wellFormed());
  const texts = P.tops(flow).map((e) => e.textContent);
  assert.deepEqual(texts.slice(0, 2 * G + 2), Array.from({ length: 2 * G }, (_, i) => 'b' + i).concat(['y', 'x']));
  assert.deepEqual(texts.slice(-2), ['stray', 'z']);
  // A shelf grown large is split, its wrappers kept.
  const many = Array.from({ length: 5 * P.SHELF_SIZE }, (_, i) => { const g = doc.createElement('div'); g.setAttribute(P.GROUP_ATTR, ''); g.innerHTML = '<p>m' + i + '</p>'; return g; });
  shelf.append(...many);
  assert.equal(P.group(flow), true);
  assert.ok(wellFormed());
  assert.equal(many[0].parentNode, shelf);
  assert.deepEqual(P.tops(flow).map((e) => e.textContent).slice(-5 * P.SHELF_SIZE - 2), ['stray', 'z'].concat(many.map((_, i) => 'm' + i)));
});

test('rules for the flow\'s own children reach blocks in wrappers, with the same order and weight', () => {
  const cases = [
    ['.flow > .s-h1', '.flow > .s-h1, .flow > :where([data-tavlen-group]) > .s-h1, .flow > :where([data-tavlen-group]) > :where([data-tavlen-group]) > .s-h1'],
    ['.flow > *', '.flow > *, .flow > :where([data-tavlen-group]) > *, .flow > :where([data-tavlen-group]) > :where([data-tavlen-group]) > *'],
    ['.flow p, .flow > .s-columns[data-x="a,b"] > :not(.s-side)', '.flow p, .flow > .s-columns[data-x="a,b"] > :not(.s-side), .flow > :where([data-tavlen-group]) > .s-columns[data-x="a,b"] > :not(.s-side), ' +
      '.flow > :where([data-tavlen-group]) > :where([data-tavlen-group]) > .s-columns[data-x="a,b"] > :not(.s-side)'],
    ['#flow > table', '#flow > table, #flow > :where([data-tavlen-group]) > table, #flow > :where([data-tavlen-group]) > :where([data-tavlen-group]) > table'],
    ['.flow .s-body', null],
    ['.page > p', null],
    ['.flow > p, .flow > :where([data-tavlen-group]) > p', null],
  ];
  for (const [given, want] of cases) assert.equal(P.throughGroups(given), want, given);
});

test('changes noted through wrappers name the flow\'s blocks', { skip: NO_DOM }, async () => {
  const win = dom('<body><article id="flow" class="flow">' + Array.from({ length: 20 }, (_, i) => '<p>p' + i + '</p>').join('') + '</article></body>');
  const flow = win.document.getElementById('flow');
  P.group(flow);
  const tops = P.tops(flow);
  const mo = new win.MutationObserver(() => {});
  mo.observe(flow, { childList: true, subtree: true, characterData: true, attributes: true });
  tops[3].firstChild.data = 'changed';
  const added = win.document.createElement('p');
  tops[15].after(added);
  tops[12].remove();
  const c = P.noteRecords(flow, mo.takeRecords());
  mo.disconnect();
  assert.equal(c.structural, false);
  assert.equal(c.moved, true);
  assert.ok(c.blocks.has(tops[3]) && c.blocks.has(added));
  assert.ok(c.blocks.has(tops[13]) || c.blocks.has(tops[11]), 'a block taken out is noted by its neighbour');
  assert.ok(Array.from(c.blocks).every((b) => !P.isGroup(b)));
});

test('the caret kept through a layout stands at the same place in a block however it is cut again', { skip: NO_DOM }, () => {
  const win = dom('<body><article id="flow" class="flow"><p>Before</p><p data-tavlen-cut="1">Head part of the text </p>' +
    '<div data-tavlen-generated="gap" class="page-gap" data-page-start="1"></div><p data-tavlen-cont="1">and its continuation here</p><p>After</p></article></body>');
  globalThis.window = win;
  const doc = win.document;
  const flow = doc.getElementById('flow');
  P.group(flow);
  const cont = flow.querySelector('[data-tavlen-cont]');
  const r = doc.createRange();
  r.setStart(cont.firstChild, 8);
  r.collapse(true);
  win.getSelection().removeAllRanges();
  win.getSelection().addRange(r);
  const saved = P.saveCaret(flow, true, true);
  assert.equal(saved.local, true);
  // The pieces joined again (as a layout does before it cuts the block anew).
  P.normalise(flow);
  assert.equal(flow.querySelector('[data-tavlen-cont]'), null);
  P.restoreCaret(flow, saved);
  const s = win.getSelection();
  const text = P.topOf(flow, s.anchorNode).textContent;
  assert.equal(text, 'Head part of the text and its continuation here');
  assert.equal(P.offsetOf(P.topOf(flow, s.anchorNode), s.anchorNode, s.anchorOffset), 'Head part of the text '.length + 8);
});
