'use strict';
// Live parts and the outline: contents lists, notes, captions and cross-references, brought up to
// date only where they differ; heading numbers as Word numbered them.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const O = load('outline.js');
const L = load('live.js');

function setUp(html) {
  const win = dom('<body><div id="flow">' + html + '</div></body>');
  globalThis.Outline = O;
  return { win, doc: win.document, flow: win.document.getElementById('flow') };
}

test('heading numbers: patterns per level, a counter set by a mark, a level that never restarts', () => {
  const lv = (text, more) => Object.assign({ fmt: 'decimal', text, start: 1 }, more || {});
  const main = [lv('%1.'), lv('%1.%2'), lv('%1.%2.%3'), lv(''), lv(''), lv('')];
  const e = (level, more) => Object.assign({ level, off: false, at: null, list: null, numLevel: null }, more || {});
  assert.deepEqual(O.numberLabels(main, [e('h1'), e('h2'), e('h2'), e('h1'), e('h2')], []), ['1.', '1.1', '1.2', '2.', '2.1']);
  assert.deepEqual(O.numberLabels(main, [e('h1'), e('h2', { at: 5 }), e('h2')], []), ['1.', '1.5', '1.6']);
  const keep = [lv('%1.'), lv('%2', { restart: 0 }), lv(''), lv(''), lv(''), lv('')];
  assert.deepEqual(O.numberLabels(keep, [e('h1'), e('h2'), e('h1'), e('h2')], []), ['1.', '1', '2.', '2']);
  assert.deepEqual(O.numberLabels([lv('%1')], [e('h1')], []), ['']);
  assert.deepEqual(['lowerLetter', 'upperRoman', 'decimalZero', 'none'].map((f) => O.formatCounter(27, f)), ['aa', 'XXVII', '27', '']);
  assert.equal(O.formatCounter(3, 'decimalZero'), '03');
  assert.equal(O.spaced('1Access'), '1 Access');
  assert.equal(O.spaced('2.3.Results'), '2.3. Results');
});

test('the outline lists headings in columns in reading order and empty ones as (empty)', { skip: NO_DOM }, () => {
  const { flow } = setUp('<h1 class="s-title">T</h1><h2 class="s-h1"></h2><div class="s-columns"><div class="s-side"><h3 class="s-h2">side</h3></div><h2 class="s-h1">col</h2></div>' +
    // Headings inside a quotation, a table or a sidebar that stands in no columns are not the document's.
    '<blockquote><h2 class="s-h1">quoted</h2></blockquote><table><tr><td><h2 class="s-h1">cell</h2></td></tr></table>' +
    '<div class="s-columns"><div><div class="s-side"><h3 class="s-h2">deep</h3></div></div></div>' +
    '<section data-cite-bibliography=""><h2>References</h2></section><h2 class="s-h1">last</h2>');
  O.setNumbering(null, []);
  assert.deepEqual(O.scan(flow).map((i) => i.level + ':' + i.text), ['title:T', 'h1:(empty)', 'h2:side', 'h1:col', 'h2:References', 'h1:last']);
});

test('a contents list fills in from the headings, keeps to its depth, and a second run changes nothing', { skip: NO_DOM }, () => {
  const { doc, flow } = setUp('<nav class="s-contents" data-levels="2"><ol></ol></nav><h2 class="s-h1" data-block-id="A">One</h2><h3 class="s-h2">Two</h3><h4 class="s-h3">Three</h4>');
  O.setNumbering(null, []);
  assert.equal(L.structure(flow, doc), true);
  const rows = () => Array.from(flow.querySelectorAll('nav li')).map((li) => li.className + ':' + li.textContent + ':' + (li.getAttribute('data-toc-target') || ''));
  assert.deepEqual(rows(), ['toc-h1:One:A', 'toc-h2:Two:']);
  assert.equal(L.structure(flow, doc), false);
  assert.equal(L.pages(flow, doc, (el) => (el.textContent === 'One' ? 3 : 4)), true);
  assert.deepEqual(rows(), ['toc-h1:One3:A', 'toc-h2:Two4:']);
  assert.equal(L.structure(flow, doc), false, 'pages shown stay while typing');
  // The reference list's heading is listed at its own level, as the outline and Word list it.
  const refs = setUp('<nav class="s-contents"><ol></ol></nav><h2 class="s-h1">One</h2><section data-cite-bibliography=""><h2 class="s-bibliography-heading">References</h2><p class="cite-bibliography-entry">A.</p></section>');
  L.structure(refs.flow, refs.doc);
  assert.deepEqual(Array.from(refs.flow.querySelectorAll('nav li')).map((li) => li.className + ':' + li.textContent), ['toc-h1:One', 'toc-h2:References']);
  const empty = setUp('<nav class="s-contents"><ol></ol></nav>');
  L.structure(empty.flow, empty.doc);
  assert.equal(empty.flow.querySelector('li').className, 'toc-empty');
  assert.equal(empty.flow.querySelector('.toc-text').textContent, 'Headings appear here as you add them.');
});

test('a Word contents list shows the lines Word saved while the headings are the ones they came from, and its switches\' levels when built anew', { skip: NO_DOM }, () => {
  const heads = '<h2 class="s-h1" data-block-id="A">ChapterOne</h2><h3 class="s-h2" data-block-id="B">SectionOne</h3><h4 class="s-h3">DeepOne</h4><h2 class="s-h1" data-block-id="C">ChapterTwo</h2>';
  // The host's print of those headings down to level 2, as the Word reader gives it.
  const saved = (instr, result, print) => '<nav class="s-contents" data-levels="2" data-tavlen-toc-instr="' + instr + '" data-tavlen-toc-result="'
    + JSON.stringify(result).replace(/"/g, '&quot;') + '" data-tavlen-toc-print="' + print + '"><ol></ol></nav>';
  const result = [[1, 'SavedOne\t1'], [2, '1.1\tSavedTwo\t1'], [1, 'SavedThree\t2']];
  const rows = (flow) => Array.from(flow.querySelectorAll('nav li')).map((li) => li.className + ':' + li.querySelector('.toc-text').textContent + ':' + li.querySelector('.toc-page').textContent);
  const cases = [
    ['the saved lines, with Word\'s page numbers', saved('TOC \\o &quot;1-2&quot; \\h', result, '471823f507d746db') + heads,
      ['toc-h1:SavedOne:1', 'toc-h2:1.1 SavedTwo:1', 'toc-h1:SavedThree:2']],
    ['headings changed since: built anew', saved('TOC \\o &quot;1-2&quot; \\h', result, '471823f507d746db') + heads.replace('ChapterTwo', 'Renamed'),
      ['toc-h1:ChapterOne:7', 'toc-h2:SectionOne:7', 'toc-h1:Renamed:7']],
    ['a print that does not parse: built anew', saved('TOC \\o &quot;1-2&quot;', result, 'nothex') + heads,
      ['toc-h1:ChapterOne:7', 'toc-h2:SectionOne:7', 'toc-h1:ChapterTwo:7']],
    ['levels 2 to 3 only', '<nav class="s-contents" data-levels="3" data-tavlen-toc-instr="TOC \\o &quot;2-3&quot;"><ol></ol></nav>' + heads,
      ['toc-h2:SectionOne:7', 'toc-h3:DeepOne:7']],
    ['the heading styles \\t names', '<nav class="s-contents" data-tavlen-toc-instr="TOC \\h \\t &quot;Heading 1,1,Heading 3,3&quot;"><ol></ol></nav>' + heads,
      ['toc-h1:ChapterOne:7', 'toc-h3:DeepOne:7', 'toc-h1:ChapterTwo:7']],
  ];
  for (const [label, html, want] of cases) {
    const { doc, flow } = setUp(html);
    O.setNumbering(null, []);
    L.structure(flow, doc);
    L.pages(flow, doc, () => 7);
    assert.deepEqual(rows(flow), want, label);
    assert.equal(L.structure(flow, doc), false, label + ': a second run changes nothing');
  }
});

test('notes: deleting a marker takes its note and renumbers; endnotes turn Roman only while there are footnotes', { skip: NO_DOM }, () => {
  const { doc, flow } = setUp('<p>a<sup class="footnote-ref" data-note-id="f1" data-note-kind="foot">*</sup> b<sup class="footnote-ref" data-note-id="e1">*</sup></p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="f1">foot one</li></ol><ol class="s-footnotes"><li data-note-id="e1">end one</li></ol>');
  L.notes(flow, doc);
  const end = flow.querySelector('sup[data-note-id="e1"]');
  assert.equal(flow.querySelector('sup[data-note-id="f1"]').textContent, '1');
  assert.equal(end.textContent, 'i');
  assert.equal(flow.querySelector('ol.s-footnotes:not([data-note-kind])').getAttribute('type'), 'i');
  flow.querySelector('sup[data-note-id="f1"]').remove();
  L.notes(flow, doc);
  assert.equal(end.textContent, '1');
  assert.equal(flow.querySelector('ol[data-note-kind="foot"]'), null);
  assert.equal(flow.querySelector('ol.s-footnotes').hasAttribute('type'), false);
  const para = L.footnotesIn(flow, doc, flow.querySelector('p'));
  assert.equal(para.length, 0, 'endnotes are not drawn at the foot of a page');
});

test('a layout pass finds each block\'s footnotes through one scan of the notes, and again only when they changed', { skip: NO_DOM }, () => {
  const count = 200;
  let html = '';
  for (let i = 0; i < count; i++) html += '<p>t<sup class="footnote-ref" data-note-id="n' + i + '" data-note-kind="foot">' + (i + 1) + '</sup></p>';
  html += '<p>lost<sup class="footnote-ref" data-note-id="gone" data-note-kind="foot">*</sup></p><ol class="s-footnotes" data-note-kind="foot">';
  for (let i = 0; i < count; i++) html += '<li data-note-id="n' + i + '">note ' + i + '</li>';
  html += '<li data-note-id="n0">a second item of the same id</li></ol>';
  const { doc, flow } = setUp(html);
  let scans = 0;
  const scan = flow.querySelectorAll.bind(flow);
  flow.querySelectorAll = (sel) => { if (sel.includes('li[data-note-id]')) scans++; return scan(sel); };
  const texts = (notes) => notes.map((p) => p.textContent);
  const blocks = Array.from(flow.querySelectorAll(':scope > p'));
  const pass = L.notesForPass(flow, doc);
  scans = 0;
  const drawn = blocks.map((b) => texts(pass(b)));
  assert.equal(scans, 1, 'one scan for the pass, the miss included');
  assert.deepEqual(drawn.slice(0, 3), [['1note 0'], ['2note 1'], ['3note 2']]);
  assert.deepEqual(drawn[count], ['*'], 'a marker without its note draws its number alone');
  assert.deepEqual(drawn, blocks.map((b) => texts(L.footnotesIn(flow, doc, b))), 'as each block asked alone');
  const cases = [
    // [what changes between two asks, block asked, note drawn]
    ['an item taken out', () => flow.querySelector('li[data-note-id="n5"]').remove(), 5, ['6']],
    ['an item given another id', () => flow.querySelector('li[data-note-id="n6"]').setAttribute('data-note-id', 'm6'), 6, ['7']],
    ['an item replaced by a new one', () => { const li = flow.querySelector('li[data-note-id="n7"]'); const n = doc.createElement('li'); n.setAttribute('data-note-id', 'n7'); n.textContent = 'new'; li.replaceWith(n); }, 7, ['8new']],
  ];
  for (const [what, change, at, want] of cases) {
    change();
    assert.deepEqual(texts(pass(blocks[at])), want, what);
  }
});

test('a layout pass over a flow without note marks looks into none of its blocks, and draws every mark there is', { skip: NO_DOM }, () => {
  const row = (i) => '<tr><td><p>row ' + i + '</p><p>more</p></td></tr>';
  const note = '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">the note</li></ol>';
  const mark = '<sup class="footnote-ref" data-note-id="n1" data-note-kind="foot">1</sup>';
  const cases = [
    // [what, flow, block asked (selector, or a block built outside the flow), notes drawn, blocks looked into]
    ['no mark anywhere: a long table asked on each of its pages', '<table>' + Array.from({ length: 50 }, (_, i) => row(i)).join('') + '</table><p>end</p>', 'table', [], 0],
    ['a mark deep in a table', '<table>' + row(1) + '<tr><td><p>x' + mark + '</p></td></tr></table>' + note, 'table', ['1the note'], 1],
    ['a citation that is the block', '<span data-field="cite" data-cite-note="Ibid." data-note-number="2">[2]</span>', 'span', ['2Ibid.'], 1],
    ['an endnote only: not drawn at the foot', '<p>x<sup class="footnote-ref" data-note-id="e1" data-note-kind="end">i</sup></p>', 'p', [], 0],
    ['a block outside the flow, with none in it', '<p>plain</p>', (doc) => { const p = doc.createElement('p'); p.innerHTML = 'out' + mark; return p; }, ['1'], 1],
  ];
  for (const [what, html, asked, want, looks] of cases) {
    const { win, doc, flow } = setUp(html);
    const block = typeof asked === 'function' ? asked(doc) : flow.querySelector(asked);
    const pass = L.notesForPass(flow, doc);
    const own = win.Element.prototype.querySelectorAll;
    let looked = 0;
    win.Element.prototype.querySelectorAll = function (sel) { if (this !== flow) looked++; return own.call(this, sel); };
    try {
      const asks = typeof asked === 'string' && asked === 'table' && !want.length ? 40 : 1;
      let drawn = null;
      for (let i = 0; i < asks; i++) drawn = pass(block).map((p) => p.textContent);
      assert.deepEqual(drawn, want, what);
      assert.equal(looked, looks * asks, what + ': blocks looked into');
    } finally {
      win.Element.prototype.querySelectorAll = own;
    }
  }
});

test('a note whose marker the file lost gets one at the end of the document, once', { skip: NO_DOM }, () => {
  const { doc, flow } = setUp('<p>text</p><ol class="s-footnotes" data-note-kind="foot"><li data-note-id="x">orphan</li></ol>');
  L.takeRecoveredNotes();
  L.notes(flow, doc);
  assert.equal(L.takeRecoveredNotes(), 1);
  assert.equal(flow.querySelector('p sup.footnote-ref').getAttribute('data-note-id'), 'x');
  flow.querySelector('p sup').remove();
  L.notes(flow, doc);
  assert.equal(L.takeRecoveredNotes(), 0);
  assert.equal(flow.querySelector('li[data-note-id="x"]'), null, 'deleting a seen marker deletes its note');
});

test('captions are numbered per kind and a cross-reference follows its target, found by its id alone or through the block ids the editor keeps', { skip: NO_DOM }, () => {
  for (const ids of [null, load('shell/block-ids.js')]) {
    if (ids) globalThis.BlockIds = ids; else delete globalThis.BlockIds;
    const { doc, flow } = setUp('<p class="s-caption" data-caption-kind="figure" data-block-id="F1">: first</p><p class="s-caption" data-caption-kind="table">: t</p>' +
      '<p class="s-caption" data-caption-kind="figure" data-block-id="F2">: second</p><p>see <span class="doc-field" data-field="xref" data-xref="F2" data-xref-show="label"></span> and ' +
      '<span class="doc-field" data-field="xref" data-xref="F2" data-xref-show="page"></span> <span class="doc-field" data-field="xref" data-xref="GONE" data-xref-show="text"></span></p>');
    L.structure(flow, doc);
    const labels = Array.from(flow.querySelectorAll('[data-field="caption-label"]')).map((l) => l.textContent);
    assert.deepEqual(labels, ['Figure 1', 'Table 1', 'Figure 2']);
    const refs = flow.querySelectorAll('[data-field="xref"]');
    assert.equal(refs[0].textContent, 'Figure 2');
    assert.equal(refs[1].textContent, '', 'a page form waits for the layout');
    assert.equal(refs[2].textContent, '[missing reference]');
    assert.equal(refs[2].getAttribute('data-xref-broken'), '1');
    L.pages(flow, doc, () => 7);
    assert.equal(refs[1].textContent, '7');
    // Moving the second figure above the first swaps their numbers.
    flow.insertBefore(flow.querySelector('[data-block-id="F2"]'), flow.firstChild);
    L.structure(flow, doc);
    assert.equal(refs[0].textContent, 'Figure 1');
    assert.deepEqual(L.targets(flow).map((t) => t.text), ['Figure 1: second', 'Figure 2: first']);
    assert.equal(L.structure(flow, doc), false);
  }
  delete globalThis.BlockIds;
});

test('each live part alone among plain paragraphs is still brought up to date, and a flow with none is left as it is', { skip: NO_DOM }, () => {
  const plain = '<p>one</p><p>two</p>';
  const cases = [
    // [what, markup, what shows it was brought up to date]
    ['a caption', '<p class="s-caption" data-caption-kind="table">: t</p>', (f) => f.querySelector('[data-field="caption-label"]').textContent === 'Table 1'],
    ['a footnote', '<p>a<sup class="footnote-ref" data-note-id="n1" data-note-kind="foot">*</sup></p><ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">note</li></ol>',
      (f) => f.querySelector('sup').textContent === '1'],
    ['a note list whose marker was lost', '<ol class="s-footnotes"><li data-note-id="x">orphan</li></ol>', (f) => !!f.querySelector('p sup.footnote-ref[data-note-id="x"]')],
    ['a citation shown as a note', '<p><span data-field="cite" data-cite="k" data-cite-note="Smith">(Smith)</span></p>', (f) => f.querySelector('[data-field="cite"]').getAttribute('data-note-number') === '1'],
    ['a contents list', '<nav class="s-contents"><ol></ol></nav>', (f) => !!f.querySelector('li.toc-empty')],
    ['a cross-reference', '<p><span class="doc-field" data-field="xref" data-xref="GONE" data-xref-show="label"></span></p>', (f) => f.querySelector('[data-field="xref"]').textContent === '[missing reference]'],
  ];
  O.setNumbering(null, []);
  for (const [what, html, done] of cases) {
    const { doc, flow } = setUp(plain + html + plain);
    assert.equal(L.structure(flow, doc), true, what);
    assert.ok(done(flow), what);
  }
  const { doc, flow } = setUp(plain + '<h2 class="s-h1">A heading</h2>' + plain);
  const before = flow.innerHTML;
  assert.equal(L.structure(flow, doc), false);
  assert.equal(flow.innerHTML, before);
});

test('cleaned citation markup keeps emphasis and nothing that could run', { skip: NO_DOM }, () => {
  const { doc } = setUp('');
  const box = L.cleanHtml(doc, '<div class="csl-entry"><div class="csl-left-margin">1.</div><span style="font-style:italic">Title</span> <a href="javascript:x" onclick="y()">link</a><script>z()</script></div>');
  assert.equal(box.innerHTML, '1. <i>Title</i> link ');
});

test('what was typed into a citation is told from the text the citation owns', () => {
  const cases = [
    ['(Brown, 2019) and more words', ['(Brown, 2019)'], { before: '', own: '(Brown, 2019)', after: ' and more words' }],
    ['See (Brown, 2019)', [undefined, '(Brown, 2019)'], { before: 'See ', own: '(Brown, 2019)', after: '' }],
    ['a [1] b', ['[1]', null, '[1] b'], { before: 'a ', own: '[1] b', after: '' }],
    ['(Brown, 2019)', ['(Brown, 2019)', '[1]'], null],
    ['(Brwn, 2019) more', ['(Brown, 2019)', '[1]'], null],
    ['', ['[1]'], null],
  ];
  for (const [text, owns, want] of cases) assert.deepEqual(L.typedBeside(text, owns), want, text);
});

test('a rendering moves what was typed into a citation out beside it, marks and caret with it', { skip: NO_DOM }, () => {
  const cite = (inner, attrs) => '<span class="doc-field" data-field="cite" data-cite="brown"' + (attrs || '') + '>' + inner + '</span>';
  // html of the paragraph, the text last shown (or none), the answer → the paragraph after.
  const cases = [
    ['Hills ' + cite('(Brown, 2019) and more words'), '(Brown, 2019)', { citations: ['[1]'] }, ['Hills ', '[1]', ' and more words']],
    [cite('See (Brown, 2019)'), '(Brown, 2019)', { citations: ['[1]'] }, ['See ', '[1]', '']],
    ['Rivers ' + cite('(Brown, 2019) quickly') + ' rise.', null, { citations: ['(Brown, 2019)'] }, ['Rivers ', '(Brown, 2019)', ' quickly rise.']],
    [cite('Brown (2019) typed', ' data-tavlen-cite-shown="Brown (2019)"'), null, { citations: ['(Brown, 2019)'] }, ['', '(Brown, 2019)', ' typed']],
    ['Water' + cite('1 flows', ' data-cite-note="Brown, A Book of Hills." data-note-number="1"'), null,
      { noteStyle: true, citations: ['Brown, A Book of Hills.'] }, ['Water', '1', ' flows']],
    ['Hills ' + cite('(Brown, 2019)'), '(Brown, 2019)', { citations: ['[1]'] }, ['Hills ', '[1]', '']],
    // Nothing it owns is found: the field's text is rewritten as before.
    ['Hills ' + cite('(Brwn, 2019)'), null, { citations: ['[1]'] }, ['Hills ', '[1]', '']],
  ];
  for (const [html, last, answer, want] of cases) {
    const { doc, flow } = setUp('<p class="s-body">' + html + '</p>');
    const f = flow.querySelector('[data-field="cite"]');
    if (last) L.shownAs(f, last);
    L.applyCitations(flow, doc, [f], answer, 'x');
    const p = flow.querySelector('p');
    const r = doc.createRange();
    r.selectNodeContents(p); r.setEndBefore(f); const before = r.toString();
    r.selectNodeContents(p); r.setStartAfter(f);
    assert.deepEqual([before, f.textContent, r.toString()], want, html);
  }

  // A tracked insertion typed into the field stays one, after it; the caret follows the words.
  const { doc, flow } = setUp('<p class="s-body">Hills ' + cite('(Brown, 2019)<ins data-change="c1"> more</ins>') + '</p>');
  const f = flow.querySelector('[data-field="cite"]');
  L.shownAs(f, '(Brown, 2019)');
  const ins = f.querySelector('ins').firstChild;
  doc.getSelection().collapse(ins, ins.data.length);
  L.applyCitations(flow, doc, [f], { citations: ['[1]'] }, 'x');
  assert.equal(flow.querySelector('p').innerHTML, 'Hills ' + cite('[1]') + '<ins data-change="c1"> more</ins>');
  const sel = doc.getSelection();
  const at = doc.createRange(); at.setStart(sel.anchorNode, sel.anchorOffset);
  const end = doc.createRange(); end.selectNodeContents(flow.querySelector('p')); end.collapse(false);
  assert.equal(at.compareBoundaryPoints(0, end), 0);
  assert.equal(f.contains(sel.anchorNode), false);
});

test('a caret put inside a citation or a live date goes beside it, before it only at its first character', { skip: NO_DOM }, () => {
  const fields = ['<span class="doc-field" data-field="cite" data-cite="brown">(Brown, 2019)</span>',
    '<span class="doc-field" data-field="date" data-field-locale="">January 1, 2027</span>'];
  for (const field of fields) {
    const para = '<p class="s-body">Hills ' + field + ' more</p>';
    const shown = field.replace(/<[^>]*>/g, '');
    // where the caret is put in the field's text → what is before it in the paragraph
    for (const [at, want] of [[0, 'Hills '], [5, 'Hills ' + shown], [shown.length, 'Hills ' + shown]]) {
      const { doc, flow } = setUp(para);
      const f = flow.querySelector('[data-field]');
      doc.getSelection().collapse(f.firstChild, at);
      assert.equal(L.caretBesideField(flow, doc), true);
      const sel = doc.getSelection();
      const r = doc.createRange(); r.selectNodeContents(flow.querySelector('p')); r.setEnd(sel.anchorNode, sel.anchorOffset);
      assert.equal(r.toString(), want, shown + ' ' + at);
      assert.equal(f.contains(sel.anchorNode), false);
    }
    const { doc, flow } = setUp(para);
    const f = flow.querySelector('[data-field]');
    doc.getSelection().setBaseAndExtent(f.firstChild, 1, f.firstChild, 4);
    assert.equal(L.caretBesideField(flow, doc), false, 'a selection in it stays');
    doc.getSelection().collapse(flow.querySelector('p').firstChild, 2);
    assert.equal(L.caretBesideField(flow, doc), false, 'a caret outside it stays');
  }
});

test('a rendering keeps a tracked change over a citation: the new text stands in the same mark', { skip: NO_DOM }, () => {
  const cite = (inner, attrs) => '<span class="doc-field" data-field="cite" data-cite="brown"' + (attrs || '') + '>' + inner + '</span>';
  const del = (inner) => '<del data-change="c7" data-author="Ann" data-at="2026-03-01T10:00:00Z">' + inner + '</del>';
  // paragraph html, the answer → the paragraph after
  const cases = [
    ['Hills ' + cite(del('(Brown, 2019)')) + ' rise.', { citations: ['[1]'] }, 'Hills ' + cite(del('[1]')) + ' rise.'],
    ['Hills ' + cite('<i>' + del('(Brown, 2019)') + '</i>'), { citations: ['[1]'] }, 'Hills ' + cite('<i>' + del('[1]') + '</i>')],
    ['Hills ' + del(cite('(Brown, 2019)')), { citations: ['[1]'] }, 'Hills ' + del(cite('[1]'))],
    ['Hills ' + cite('<ins data-change="c2" data-author="Bo">(Brown, 2019)</ins>'), { citations: ['[1]'] },
      'Hills ' + cite('<ins data-change="c2" data-author="Bo">[1]</ins>')],
    // Inserted by one, deleted by another: both marks stay.
    ['Hills ' + cite('<ins data-change="c2" data-author="Bo">' + del('(Brown, 2019)') + '</ins>'), { citations: ['[1]'] },
      'Hills ' + cite('<ins data-change="c2" data-author="Bo">' + del('[1]') + '</ins>')],
    // Partly deleted: left as it is, mark and all, until the change is decided.
    ['Hills ' + cite('(Brown, ' + del('2019)')), { citations: ['[1]'] }, 'Hills ' + cite('(Brown, ' + del('2019)'))],
    ['Water' + cite(del('1'), ' data-cite-note="Brown, A Book of Hills." data-note-number="1"'),
      { noteStyle: true, citations: ['Brown, A Book of Hills.'] }, 'Water' + cite(del('1'), ' data-cite-note="Brown, A Book of Hills." data-note-number="1"')],
  ];
  for (const [html, answer, want] of cases) {
    const { doc, flow } = setUp('<p class="s-body">' + html + '</p>');
    const f = flow.querySelector('[data-field="cite"]');
    L.shownAs(f, f.textContent);
    L.applyCitations(flow, doc, [f], answer, 'x');
    assert.equal(flow.querySelector('p').innerHTML, want, html);
  }

  // A note citation deleted whole: its number is rewritten inside the mark.
  const { doc, flow } = setUp('<p class="s-body">Water' + cite(del('7'), ' data-cite-note="Old." data-note-number="7"') + '</p>');
  const f = flow.querySelector('[data-field="cite"]');
  L.applyCitations(flow, doc, [f], { noteStyle: true, citations: ['Brown, A Book of Hills.'] }, 'x');
  const mark = f.querySelector('del');
  assert.ok(mark && mark.getAttribute('data-change') === 'c7' && mark.getAttribute('data-author') === 'Ann');
  assert.equal(mark.textContent, f.textContent);
  assert.equal(f.textContent, f.getAttribute('data-note-number'));
});

test('a caption with the file\'s own label is drawn and referred to by it, counted with its kind', { skip: NO_DOM }, () => {
  const { doc, flow } = setUp('<p class="s-caption" data-caption-kind="figure" data-tavlen-caption-label="Abbildung" data-block-id="F1">: Karte</p>' +
    '<p class="s-caption" data-caption-kind="figure" data-block-id="F2">: plain</p>' +
    '<p class="s-caption" data-caption-kind="table" data-tavlen-caption-label="<b>" data-block-id="T1">: odd</p>' +
    '<p>see <span class="doc-field" data-field="xref" data-xref="F1" data-xref-show="label"></span></p>');
  L.structure(flow, doc);
  const labels = Array.from(flow.querySelectorAll('[data-field="caption-label"]')).map((l) => l.textContent);
  assert.deepEqual(labels, ['Abbildung 1', 'Figure 2', 'Table 1']);
  assert.equal(flow.querySelector('[data-field="xref"]').textContent, 'Abbildung 1');
});
