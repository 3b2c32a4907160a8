'use strict';
// The editing commands on a DOM without layout: block styles, lists, numbering, breaks, columns,
// anchors, citations, the Tab key and the word count.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const C = load('commands.js');

// A flow with `html`; `at` is a CSS selector and a character offset where the caret goes (or a
// pair of them for a selection).
function setUp(html, at, to) {
  const win = dom('<body><div id="flow">' + html + '</div></body>');
  const doc = win.document;
  const flow = doc.getElementById('flow');
  globalThis.MutationObserver = win.MutationObserver;
  C.init(flow, doc);
  const point = ([sel, off]) => {
    const el = flow.querySelector(sel);
    const w = doc.createTreeWalker(el, 4);
    let n, total = 0;
    while ((n = w.nextNode())) { if (off <= total + n.data.length) return [n, off - total]; total += n.data.length; }
    return [el, 0];
  };
  if (at) {
    const r = doc.createRange();
    const [a, ao] = point(at);
    r.setStart(a, ao);
    if (to) { const [b, bo] = point(to); r.setEnd(b, bo); } else r.collapse(true);
    win.getSelection().removeAllRanges();
    win.getSelection().addRange(r);
  }
  return { win, doc, flow };
}

test('a paragraph style keeps the block\'s other attributes and the caret; a list becomes one block per item; a chart takes no style', { skip: NO_DOM }, () => {
  let t = setUp('<p class="s-body" id="x" data-block-id="B1" data-keep-with-next="1">text</p>', ['p', 2]);
  C.applyStyle('h2');
  assert.equal(t.flow.innerHTML, '<h2 id="x" data-block-id="B1" data-keep-with-next="1" class="s-h2">text</h2>');
  assert.equal(C.currentStyle(), 'h2');
  assert.equal(t.win.getSelection().anchorNode.parentNode.tagName, 'H2');
  t = setUp('<ul><li>a</li><li>b</li><li>c</li></ul>', ['li', 0]);
  C.applyStyle('quote');
  assert.equal(t.flow.innerHTML, '<blockquote class="s-quote">a</blockquote><blockquote class="s-quote">b</blockquote><blockquote class="s-quote">c</blockquote>');
  t = setUp('<div class="s-chart" contenteditable="false">chart</div>', ['div', 0]);
  C.applyStyle('body');
  assert.equal(t.flow.innerHTML, '<div class="s-chart" contenteditable="false">chart</div>');
});

test('styles the engine copies from a page wrapper onto joined text are taken out; real ones stay; the caret keeps its place', { skip: NO_DOM }, () => {
  const copied = 'font-family: inherit; font-size: inherit; font-style: inherit; font-variant-caps: inherit; text-indent: inherit;';
  const cases = [
    [`<p>one <span style="${copied}">two</span> three</p>`, '<p>one two three</p>', 1],
    [`<p>a<span style="${copied} font-weight: bold;">b</span></p>`, '<p>a<span style="font-weight: bold;">b</span></p>', 0],
    [`<p>a<span style="color: inherit;" data-comment="c1">b</span></p>`, '<p>a<span data-comment="c1">b</span></p>', 1],
    // inherit on a property a child does not take from its parent does something: it stays
    [`<p>a<span style="background-color: inherit;">b</span></p>`, '<p>a<span style="background-color: inherit;">b</span></p>', 0],
    [`<p>a<span style="font-family: inherit;"><b>b</b><span style="font-size: inherit;">c</span></span></p>`, '<p>a<b>b</b>c</p>', 2],
  ];
  for (const [html, want, changed] of cases) {
    const { flow } = setUp(html);
    assert.equal(C.dropInheritedStyles(flow.firstChild), changed, html);
    assert.equal(flow.innerHTML, want, html);
  }
  // The caret inside the span, by text and by element offset.
  let { win, flow } = setUp(`<p>one <span style="${copied}">two</span> three</p>`, ['span', 1]);
  C.dropInheritedStyles(flow.firstChild);
  let r = win.getSelection().getRangeAt(0);
  assert.deepEqual([r.startContainer.data, r.startOffset], ['two', 1]);
  ({ win, flow } = setUp(`<p>one <span style="${copied}">two<br>x</span></p>`));
  const span = flow.querySelector('span');
  const at = win.document.createRange(); at.setStart(span, 2); at.collapse(true);
  win.getSelection().removeAllRanges(); win.getSelection().addRange(at);
  C.dropInheritedStyles(flow.firstChild);
  r = win.getSelection().getRangeAt(0);
  assert.deepEqual([r.startContainer, r.startOffset, flow.firstChild.childNodes[r.startOffset].data], [flow.firstChild, 3, 'x']);
});

test('a space the engine typed as a no-break space becomes plain once a word stands after it; the document\'s own stay', { skip: NO_DOM }, () => {
  const NB = '\u00a0';
  // [markup, the text node typed in (a selector and its child), the keys typed there one by one
  // (each as the engine leaves it), the block's text afterwards]
  const cases = [
    // After bold ends: the space waits for the next word, then goes plain, and again when the
    // engine makes it a no-break space at the next key.
    ['<p>hello <b>world</b><span id="t"></span></p>', ['#t', 0], [NB, NB + 'a', NB + 'ag'], 'hello world ag'],
    // Typed before a word that stands there already (a tracked insertion): plain at once.
    ['<p>quick <ins id="t"></ins>brown</p>', ['#t', 0], ['v', 'very', 'very' + NB], 'quick very brown'],
    // Two spaces: the second one is needed to show them both.
    ['<p>a<b>b</b><span id="t"></span></p>', ['#t', 0], [' ', ' ' + NB, ' ' + NB + 'c'], 'ab ' + NB + 'c'],
    // At the end of the block the next block's text does not count.
    ['<p>end<span id="t"></span></p><p>Next</p>', ['#t', 0], [NB], 'end' + NB],
    // A no-break space the document had is never touched.
    ['<p><span id="t">10' + NB + 'kg</span></p>', ['#t', 0], ['10' + NB + 'kg' + NB, '10' + NB + 'kg' + NB + 'x'], '10' + NB + 'kg x'],
  ];
  for (const [html, [sel], states, want] of cases) {
    const { win, flow } = setUp(html);
    const host = flow.querySelector(sel);
    const node = host.firstChild || host.appendChild(win.document.createTextNode(''));
    const spaces = C.typedSpaces();
    let was = node.data;
    for (const text of states) {
      // What the key added: the new text at the end, typed as a space where the engine put a no-break one.
      const typed = text.slice(was.length).replace(/\u00a0/g, ' ');
      // The engine may also make a plain space before the caret a no-break one again.
      node.data = text;
      const r = win.document.createRange(); r.setStart(node, node.data.length); r.collapse(true);
      win.getSelection().removeAllRanges(); win.getSelection().addRange(r);
      spaces.note(node, node.data.length, typed);
      spaces.settle((n) => n.parentElement.closest('p'));
      was = text;
      assert.equal(win.getSelection().focusOffset, node.data.length, html + ': the caret stays at the end');
    }
    assert.equal(host.closest('p').textContent, want, html);
  }
});

test('a space at the seam of a deletion or a split that the engine made a no-break one goes plain once it stands inside a line; the document\'s own stay', { skip: NO_DOM }, () => {
  const NB = '\u00a0';
  const blockOf = (n) => (n.nodeType === 1 ? n : n.parentElement).closest('p');
  // [markup, the stretch taken away (selector and offset, twice), what the engine leaves after
  // it (the caret's selector and offset, the caret's node's new text), what is typed then (a
  // selector for the node it goes in), the paragraphs' text at the end]
  const cases = [
    // A bold word deleted: the space after it became a no-break one in its own node.
    ['<p>Hello <b>big</b><span id="r"> world</span></p>', [['b', 0], ['b', 3]], (flow) => { flow.querySelector('#r').firstChild.data = NB + 'world'; return [flow.querySelector('b'), 0]; }, ['b', 'x'], ['Hello x world']],
    // A selection across two paragraphs: the second's rest joins the first.
    ['<p>Hello <i>world</i></p><p>Second<span id="r"> line</span></p>', [['i', 0], ['p + p', 6]], (flow) => {
      const [a, b] = flow.querySelectorAll('p');
      a.querySelector('i').remove();
      const r = b.querySelector('#r'); r.firstChild.data = NB + 'line'; a.appendChild(r); b.remove();
      a.insertBefore(flow.ownerDocument.createElement('u'), r);
      return [a.querySelector('u'), 0];
    }, ['u', 'X'], ['Hello X line']],
    // A space the document had as a no-break one is not the engine's.
    ['<p>A 10' + NB + '<b>kg</b> bag</p>', [['b', 0], ['b', 2]], (flow) => [flow.querySelector('b'), 0], ['b', 'lb'], ['A 10' + NB + 'lb bag']],
    // The block's text changed elsewhere: another edit, nothing is noted.
    ['<p>Hello <b>big</b><span id="r"> world</span></p>', [['b', 0], ['b', 3]], (flow) => { flow.querySelector('#r').firstChild.data = NB + 'wide world'; flow.firstChild.firstChild.data = 'Oh '; return [flow.querySelector('b'), 0]; }, ['b', 'x'], ['Oh x' + NB + 'wide world']],
  ];
  for (const [html, [[sa, oa], [sb, ob]], engine, [into, typed], want] of cases) {
    const { win, flow } = setUp(html);
    const doc = win.document;
    const spaces = C.typedSpaces();
    const point = (sel, off) => { const el = flow.querySelector(sel); return el.firstChild && el.firstChild.nodeType === 3 ? [el.firstChild, off] : [el, off]; };
    const r = doc.createRange();
    r.setStart(...point(sa, oa)); r.setEnd(...point(sb, ob));
    spaces.aim(r, blockOf);
    const el = flow.querySelector(sa);
    if (el.firstChild) el.firstChild.data = '';
    const [caretNode] = engine(flow);
    spaces.seam(caretNode, blockOf);
    spaces.settle(blockOf);
    const host = flow.querySelector(into);
    const node = host.firstChild || host.appendChild(doc.createTextNode(''));
    node.data = typed;
    spaces.note(node, typed.length, typed);
    spaces.settle(blockOf);
    assert.deepEqual(Array.from(flow.querySelectorAll('p')).map((p) => p.textContent), want, html);
  }
  // Cut in two: the space at the start of the second half shows as a no-break one, and goes
  // plain when the halves join again; a block that begins with a picture keeps its plain space,
  // and text deleted under review stays as it was deleted.
  const { flow } = setUp('<p>Hello</p><p> world</p><p><img src="x.png"> after</p><p>The <del>quick </del></p>');
  const spaces = C.typedSpaces();
  const [a, b, c, d] = flow.querySelectorAll('p');
  for (const p of [a, b, c, d]) spaces.edges(p);
  assert.deepEqual([a.textContent, b.textContent, c.textContent, d.textContent], ['Hello', NB + 'world', ' after', 'The quick ']);
  while (b.firstChild) a.appendChild(b.firstChild);
  b.remove();
  spaces.settle(blockOf);
  assert.equal(a.textContent, 'Hello world');
});

test('lists: made from paragraphs, given back as body paragraphs; numbering restarts or continues', { skip: NO_DOM }, () => {
  let t = setUp('<p class="s-body">a</p><p class="s-body">b</p>', ['p', 0], ['p + p', 1]);
  C.toggleList('ordered');
  assert.equal(t.flow.innerHTML, '<ol><li>a</li><li>b</li></ol>');
  C.toggleList('ordered');
  assert.equal(t.flow.innerHTML, '<p class="s-body">a</p><p class="s-body">b</p>');
  t = setUp('<ol start="3"><li>a</li><li>b</li></ol><p>x</p><ol start="9"><li>c</li></ol>', ['ol:last-child li', 0]);
  assert.equal(C.numbering('continue'), 1);
  assert.equal(t.flow.lastElementChild.getAttribute('start'), '5');
  C.numbering('restart');
  assert.equal(t.flow.lastElementChild.hasAttribute('start'), false);
  t = setUp('<p>x</p>', ['p', 0]);
  assert.equal(C.numbering('restart'), 0);
});

test('making or undoing a list keeps the caret or the selection where it was in the text', { skip: NO_DOM }, () => {
  // [markup, caret or selection, kind, the selected text afterwards (or the caret's block text and offset)]
  const cases = [
    ['<p class="s-body">one</p><p class="s-body">two words</p><p class="s-body">three</p>', [['p + p', 4]], 'bullet', { block: 'two words', offset: 4 }],
    ['<ul><li>one</li><li>two words</li><li>three</li></ul>', [['li + li', 4]], 'bullet', { block: 'two words', offset: 4 }],
    ['<p class="s-body">alpha</p><p class="s-body">beta</p><p class="s-body">gamma</p>', [['p', 2], ['p + p + p', 3]], 'ordered', { text: 'phabetagam' }],
    ['<ol><li>alpha</li><li>beta</li></ol><p class="s-body">gamma</p>', [['li', 1], ['p', 2]], 'bullet', { text: 'lphabetaga' }],
    ['<p class="s-body"><br></p><p class="s-body">b</p>', [['p', 0]], 'bullet', { block: '', offset: 0 }],
  ];
  for (const [html, [at, to], kind, want] of cases) {
    const t = setUp(html, at, to);
    C.toggleList(kind);
    const sel = t.win.getSelection();
    const r = sel.getRangeAt(0);
    if (want.text !== undefined) {
      assert.equal(r.toString().replace(/\s+/g, ''), want.text, html);
    } else {
      assert.equal(r.collapsed, true, html);
      const block = (r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode).closest('li, p');
      assert.equal(block.textContent, want.block, html);
      const pre = t.doc.createRange();
      pre.setStart(block, 0); pre.setEnd(r.startContainer, r.startOffset);
      assert.equal(pre.toString().length, want.offset, html);
    }
  }
  // Everything selected from the flow's edges: the whole text stays selected.
  const t = setUp('<p class="s-body">a</p><p class="s-body">b</p>');
  const r = t.doc.createRange();
  r.selectNodeContents(t.flow);
  t.win.getSelection().removeAllRanges(); t.win.getSelection().addRange(r);
  C.toggleList('bullet');
  assert.equal(t.flow.innerHTML, '<ul><li>a</li><li>b</li></ul>');
  assert.equal(t.win.getSelection().getRangeAt(0).toString().replace(/\s+/g, ''), 'ab');
  // A selection that begins in an empty list: the lists still go, and the caret lands in the text.
  const e = setUp('<ul></ul><ul><li>a</li></ul>');
  const er = e.doc.createRange();
  er.setStart(e.flow.firstChild, 0); er.setEnd(e.flow.lastChild.firstChild.firstChild, 1);
  e.win.getSelection().removeAllRanges(); e.win.getSelection().addRange(er);
  C.toggleList('bullet');
  assert.equal(e.flow.innerHTML, '<p class="s-body">a</p>');
  assert.equal(e.flow.contains(e.win.getSelection().anchorNode), true);
});

test('nesting and lifting list items keeps every item at its level', { skip: NO_DOM }, () => {
  const t = setUp('<ul><li>a</li><li id="b">b</li><li>c</li></ul>', ['#b', 0]);
  C.indent(2);
  assert.equal(t.flow.innerHTML, '<ul><li>a<ul><li id="b">b</li></ul></li><li>c</li></ul>');
  C.indent(-2);
  assert.equal(t.flow.innerHTML, '<ul><li>a</li><li id="b">b</li><li>c</li></ul>');
});

test('a page break: in the middle of a paragraph it splits it and the second half has no identity', { skip: NO_DOM }, () => {
  const cases = [
    { name: 'middle', html: '<p class="s-body" data-block-id="B1" id="a">onetwo</p>', at: ['p', 3],
      want: '<p class="s-body" data-block-id="B1" id="a">one</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body">two</p>' },
    { name: 'start', html: '<p class="s-body">one</p>', at: ['p', 0],
      want: '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body">one</p>' },
    { name: 'end', html: '<p class="s-body">one</p>', at: ['p', 3],
      want: '<p class="s-body">one</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body"><br></p>' },
  ];
  for (const c of cases) {
    const t = setUp(c.html, c.at);
    C.insertPageBreak();
    assert.equal(t.flow.innerHTML, c.want, c.name);
  }
  const t = setUp('<p class="s-body">one</p>', ['p', 3]);
  C.insertPageBreak('S1');
  assert.match(t.flow.innerHTML, /<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="S1" contenteditable="false"><\/div>/);
});

test('tables, columns and gaps as the format writes them', { skip: NO_DOM }, () => {
  let t = setUp('<p class="s-body">x</p>', ['p', 1]);
  C.insertTable(3, 2, true);
  const table = t.flow.querySelector('table');
  assert.equal(table.querySelectorAll('thead tr').length, 1);
  assert.equal(table.querySelectorAll('tbody tr').length, 2);
  t = setUp('<p class="s-body">x</p>', ['p', 1]);
  C.insertTable(1, 2, true);
  assert.equal(t.flow.querySelectorAll('tbody tr').length, 1);
  for (const [count, gap, cols, style] of [[1, 6, '2', null], [7, 10, '4', 'column-gap: 10mm;'], ['x', 40, '2', null]]) {
    t = setUp('<p class="s-body">x</p>', ['p', 1]);
    const box = C.insertColumns(count, { gapMm: gap });
    assert.equal(box.getAttribute('data-columns'), cols);
    assert.equal(box.getAttribute('style'), style);
  }
});

test('Tab: a tab in text, the next cell, a new row after the last cell; Shift+Tab in the first cell stays', { skip: NO_DOM }, () => {
  let t = setUp('<p>ab</p>', ['p', 1]);
  assert.equal(C.tabKey(false), true);
  assert.equal(t.flow.innerHTML, '<p>a<span class="doc-tab" contenteditable="false">\t</span>b</p>');
  t = setUp('<table><tbody><tr><td>1</td><td>2</td></tr></tbody></table>', ['td', 0]);
  C.tabKey(true);
  assert.equal(t.flow.querySelectorAll('tr').length, 1);
  C.tabKey(false);
  assert.equal(t.win.getSelection().toString(), '2');
  C.tabKey(false);
  assert.equal(t.flow.querySelectorAll('tr').length, 2);
  assert.equal(t.flow.querySelectorAll('tr')[1].children.length, 2);
});

test('anchor names, and a second anchor of the same name', { skip: NO_DOM }, () => {
  const t = setUp('<p>x</p>', ['p', 0]);
  assert.equal(C.anchorName('Section 2: Results'), 'section-2-results');
  assert.equal(C.anchorName('  ***  '), 'anchor');
  C.insertAnchor('Section 2: Results');
  assert.equal(C.anchorName('Section 2: Results'), 'section-2-results-2');
  assert.equal(t.flow.querySelector('a.doc-anchor').id, 'section-2-results');
});

test('citations: a space after a full stop, none after a bracket; works sorted by what they show; the last removed takes the field', { skip: NO_DOM }, () => {
  let t = setUp('<p>End.</p>', ['p', 4]);
  const field = C.insertCitation([{ id: 'w2', inline: '(Smith, 2020)' }, { id: 'w1', inline: '(Adams, 2019)' }, { id: 'w2', inline: '(x)' }, { inline: '(none)' }]);
  assert.equal(t.flow.innerHTML, '<p>End. <span class="doc-field" data-field="cite" data-cite="w1 w2">(Adams, 2019; Smith, 2020)</span></p>');
  assert.equal(C.addToCitation(field, { id: 'w3', inline: '(Brown, 2001)' }), true);
  assert.equal(field.textContent, '(Adams, 2019; Brown, 2001; Smith, 2020)');
  assert.equal(C.setCitationLocator(field, 'w3', '12', ''), true);
  assert.equal(C.setCitationLocator(field, 'w9', '12', ''), false);
  assert.equal(C.removeFromCitation(field, 'w3'), true);
  assert.equal(field.hasAttribute('data-cite-locators'), false);
  C.removeFromCitation(field, 'w1');
  C.removeFromCitation(field, 'w2');
  assert.equal(t.flow.querySelector('[data-field]'), null);
  t = setUp('<p>see (</p>', ['p', 5]);
  C.insertCitation({ id: 'w1', inline: 'Adams 2019' });
  assert.equal(t.flow.innerHTML, '<p>see (<span class="doc-field" data-field="cite" data-cite="w1">(Adams 2019)</span></p>');
  assert.equal(C.citationGroupText(['b', '', 'a']), '(a; b)');
});

test('the word count leaves out what the editor drew, hidden and deleted text, and never runs two paragraphs together', { skip: NO_DOM }, () => {
  const t = setUp('<p>one two</p><p>three</p><div data-tavlen-generated="notes">four five</div><p>six <span data-tavlen-hidden="1">seven</span> <del data-change="1">eight</del></p>');
  assert.deepEqual(C.wordCount(), { words: 4, chars: 'one two three six'.length });
  t.flow.querySelector('p').textContent = 'one';
  assert.deepEqual(C.wordCount(), { words: 3, chars: 'one three six'.length });
  // A table cut over two pages: the second piece repeats the header row.
  const head = '<thead><tr><th>Item</th><th>Amount</th></tr></thead>';
  setUp('<table data-tavlen-cut="1">' + head + '<tbody><tr><td>a</td><td>1</td></tr></tbody></table>' +
    '<div class="page-gap" data-tavlen-generated="gap"></div><table data-tavlen-cont="1">' + head + '<tbody><tr><td>b</td><td>2</td></tr></tbody></table>');
  assert.equal(C.wordCount().words, 6, 'the header counted once');
  // The same through the layout's wrappers of blocks: blocks on either side of a wrapper's edge
  // stay two words, and a run of similar blocks crosses the edge.
  const P = load('paginate.js');
  const many = Array.from({ length: 30 }, (_, i) => '<p class="s-body">w' + i + '</p>').join('');
  const g = setUp(many, ['p', 0]);
  P.group(g.flow);
  assert.ok(P.isGroup(g.flow.firstElementChild));
  assert.deepEqual(C.wordCount(), { words: 30, chars: Array.from({ length: 30 }, (_, i) => 'w' + i).join(' ').length });
  assert.deepEqual(C.selectSimilar(), { count: 30, elsewhere: 0 });
});

test('a count kept for a wrapper of blocks follows every change inside it', { skip: NO_DOM }, () => {
  const P = load('paginate.js');
  const many = Array.from({ length: 60 }, (_, i) => '<p class="s-body">w' + i + '</p>').join('');
  // Each change after a count; the count after it must be the one a fresh count of the
  // same flow gives, counted by hand.
  const changes = [
    ['text typed in a block', (f) => { f.querySelectorAll('p')[5].firstChild.data = 'two words'; }, 61],
    ['a block moved from one wrapper to the next', (f) => { f.querySelectorAll('[data-tavlen-group]')[2].prepend(f.querySelectorAll('p')[3]); }, 60],
    ['a block removed', (f) => { f.querySelectorAll('p')[40].remove(); }, 59],
    ['a block hidden', (f) => { f.querySelectorAll('p')[7].setAttribute('data-tavlen-hidden', '1'); }, 59],
    ['a span in a block marked deleted', (f) => { const p = f.querySelectorAll('p')[8]; p.innerHTML = 'kept <del>gone</del>'; p.querySelector('del').setAttribute('data-change', '1'); }, 60],
    ['a block added in a wrapper', (f) => { const p = f.ownerDocument.createElement('p'); p.textContent = 'new one'; f.querySelectorAll('[data-tavlen-group]')[1].append(p); }, 62],
    // Out of the flow between two counts, changed while out, then put back.
    ['a block changed while out of the flow', (f) => {
      const p = f.querySelectorAll('p')[9]; const at = p.nextSibling; const parent = p.parentNode; p.remove();
      C.wordCount(); p.textContent = 'three more words'; parent.insertBefore(p, at); }, 62],
    ['a wrapper changed while out of the flow', (f) => {
      const g = f.querySelectorAll('[data-tavlen-group]')[1]; const at = g.nextSibling; const parent = g.parentNode; g.remove();
      C.wordCount(); g.querySelector('p').textContent = 'and two'; parent.insertBefore(g, at); }, 61],
  ];
  for (const [what, change, words] of changes) {
    const g = setUp(many, ['p', 0]);
    P.group(g.flow);
    const first = [];
    for (let x = null; !x;) { x = C.wordCount(() => true); first.push(x); }
    assert.ok(first.length >= 30, 'about one block a turn: ' + first.length);
    assert.equal(first.at(-1).words, 60);
    change(g.flow);
    // Counted a block at a time, over as many calls as it takes.
    let sliced = null, calls = 0;
    while (!sliced && calls < 500) { sliced = C.wordCount(() => true); calls++; }
    assert.equal(sliced.words, words, what + ': counted over turns');
    assert.equal(C.wordCount().words, words, what);
    const t = Array.from(g.flow.querySelectorAll('p')).filter((p) => !p.hasAttribute('data-tavlen-hidden'))
      .map((p) => Array.from(p.childNodes).filter((n) => !(n.nodeType === 1 && n.hasAttribute('data-change'))).map((n) => n.textContent).join('').trim()).join(' ');
    assert.equal(C.wordCount().chars, t.replace(/\s+/g, ' ').length, what + ': characters');
  }
});

test('select similar: the run around the caret and how many match elsewhere; run twice it selects the same run', { skip: NO_DOM }, () => {
  const html = '<p class="s-body">a</p><p class="s-body">b</p><h1 class="s-h1">h</h1><p class="s-body">c</p><p class="s-body">d</p>';
  const cases = [
    [['p', 0], { count: 2, elsewhere: 2 }, 'ab'],
    [['h1', 0], { count: 1, elsewhere: 0 }, 'h'],
  ];
  for (const [at, want, text] of cases) {
    const t = setUp(html, at);
    assert.deepEqual(C.selectSimilar(), want);
    assert.equal(t.win.getSelection().toString(), text);
    assert.deepEqual(C.selectSimilar(), want, 'again, from a selection that starts between blocks');
    assert.equal(t.win.getSelection().toString(), text);
  }
  const g = setUp('<p class="s-body">a</p><div class="page-gap" data-tavlen-generated="gap"></div><p class="s-body">b</p>', ['p', 0]);
  assert.deepEqual(C.selectSimilar(), { count: 1, elsewhere: 1 }, 'a generated element ends the run');
  void g;
  const none = setUp('<p class="s-body">a</p>');
  none.win.getSelection().removeAllRanges();
  assert.deepEqual(C.selectSimilar(), { count: 0, elsewhere: 0 });
});

test('units that cannot be typed in keep their order when inserted one after another, each followed by a paragraph to type in', { skip: NO_DOM }, () => {
  const t = setUp('<p class="s-body">text</p>', ['p', 4]);
  C.insertEquation('x^2');
  C.insertChart({ columns: ['a'], rows: [] }, '');
  const kids = Array.from(t.flow.children).map((e) => e.tagName.toLowerCase() + (e.className ? '.' + e.className : ''));
  assert.deepEqual(kids, ['p.s-body', 'div.s-equation', 'div.s-chart', 'p.s-body']);
  assert.equal(t.flow.lastElementChild.innerHTML, '<br>');
  const sel = t.win.getSelection();
  assert.equal(sel.anchorNode === t.flow.lastElementChild || sel.anchorNode.parentNode === t.flow.lastElementChild, true, 'the caret waits in the paragraph after them');
});

test('font size: whole blocks take the size and lose the sizes inside; part of a paragraph is wrapped', { skip: NO_DOM }, () => {
  let t = setUp('<p class="s-body">one <span style="font-size: 9pt; color: red">two</span></p>', ['p', 0], ['p', 7]);
  C.fontSize(14);
  assert.equal(t.flow.innerHTML, '<p class="s-body" style="font-size: 14pt;">one <span style="color: red;">two</span></p>');
  t = setUp('<p class="s-body">one two</p>', ['p', 2]);
  C.fontSize(12);
  C.fontSize('');
  assert.equal(t.flow.innerHTML, '<p class="s-body">one two</p>', 'a collapsed caret sets the block, and empty clears it');
  t = setUp('<p class="s-body">one two</p>', ['p', 0], ['p', 3]);
  C.fontSize(24);
  assert.equal(t.flow.innerHTML, '<p class="s-body"><span style="font-size: 24pt;">one</span> two</p>');
});
