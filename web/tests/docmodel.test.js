'use strict';
// The page's side of the interchange model: the flow read into a Document and written back,
// the manifest-side records, pictures, tables, lists, kept fields, furniture and style looks.
const test = require('node:test');
const { after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { load, flowOf, NO_DOM, WEB } = require('./helpers');

const M = load('docmodel.js');

const p = (runs, extra) => Object.assign({ kind: 'p', style: 'Body', align: '', indentEm: 0, keepNext: false, keepTogether: false, runs }, extra || {});
const roundTrip = (model) => M.fromFlow(flowOf(M.toFlow(model)), M.toManifest(model, ''));

test('runs read from the flow: marks, sizes, merging and group properties', { skip: NO_DOM }, () => {
  const cases = [
    ['<p class="s-body"><b>bold <i>both</i></b></p>', [{ text: 'bold ', b: true }, { text: 'both', b: true, i: true }]],
    ['<p class="s-body">one<span>two</span><br>three</p>', [{ text: 'onetwo' }, { text: '', br: true }, { text: 'three' }]],
    ['<p class="s-body"><span style="font-size:16px">a</span><span style="font-size:10.5pt">b</span></p>', [{ text: 'a', sizePt: 12 }, { text: 'b', sizePt: 10.5 }]],
    ['<p class="s-body"><del data-change="c1">x</del><ins data-change="c2">y</ins><del>z</del></p>', [{ text: 'x', change: 'c1' }, { text: 'y', change: 'c2' }, { text: 'z', strike: true }]],
    ['<p class="s-body"><span data-comment="a b"><span data-comment="b c">t</span></span></p>', [{ text: 't', comments: ['a', 'b', 'c'] }]],
    ['<p class="s-body"><b><span style="font-weight:normal">still</span></b></p>', [{ text: 'still', b: true }]],
    ['<p class="s-body"><span data-tavlen-field-code="REF a">1</span><span data-tavlen-field-code="REF b">2</span></p>',
      [{ text: '1', fld: 'fld1', fldCode: 'REF a' }, { text: '2', fld: 'fld2', fldCode: 'REF b' }]],
    ['<p class="s-body"><span style="color:red">named</span></p>', [{ text: 'named', color: '' }]],
    // what the engine copies when it joins blocks from two pages names no font
    ['<p class="s-body">a<span style="font-family: inherit; font-size: inherit">b</span></p>', [{ text: 'ab' }]],
  ];
  for (const [html, runs] of cases) assert.deepEqual(M.fromFlow(flowOf(html), {}).blocks[0].runs, runs, html);
  const sized = M.fromFlow(flowOf('<p class="s-body" style="font-size:11pt">a<br>b</p>'), {}).blocks[0].runs;
  assert.deepEqual(sized, [{ text: 'a', sizePt: 11 }, { text: '', br: true }, { text: 'b', sizePt: 11 }]);
});

test('paragraph members: styles by class, spacing, line height, alignment and numbering', { skip: NO_DOM }, () => {
  const one = (html) => M.fromFlow(flowOf(html), {}).blocks[0];
  assert.equal(one('<h2>x</h2>').style, 'Body', 'the tag alone says nothing');
  assert.equal(one('<h2 class="s-h2">x</h2>').style, 'Heading2');
  const auto = one('<p class="s-body" data-tavlen-space-auto="both" style="margin-top:14pt;margin-bottom:12pt">x</p>');
  assert.equal(auto.spaceAuto, 'before');
  assert.equal(auto.spaceBeforePt, 14);
  assert.equal(auto.spaceAfterPt, 12);
  for (const [css, want] of [['150%', '1.5'], ['0.4', undefined], ['24px', '18pt']]) {
    assert.equal(one('<p class="s-body" style="line-height:' + css + '">x</p>').lineHeight, want, css);
  }
  const rtl = one('<p class="s-body" dir="rtl" style="text-align:left">x</p>');
  assert.equal(rtl.align, 'right');
  assert.equal(rtl.rtl, true);
  assert.equal(one('<h2 class="s-h2" data-tavlen-number-level="2">x</h2>').numberLevel, undefined);
  assert.equal(one('<h2 class="s-h2" data-tavlen-number-level="3">x</h2>').numberLevel, 3);
  assert.deepEqual(M.fromFlow(flowOf('<p class="s-body">only<br></p>'), {}).blocks[0].runs, [{ text: 'only' }],
    'a closing break is no line of its own');
});

test('paragraphs written to the flow: numbering attributes, indents and clamps', { skip: NO_DOM }, () => {
  const html = (b) => M.toFlow({ blocks: [b] });
  assert.equal(html(p([])), '<p class="s-body"><br></p>');
  assert.equal(html(p([], { style: 'Heading2', numberOff: true, numberAt: 3 })), '<h2 class="s-h2" data-tavlen-nonumber="1"><br></h2>');
  assert.match(html(p([], { numberStep: 2, numberList: 3 })), /data-tavlen-number-list="3" data-tavlen-number-step="2"/);
  assert.doesNotMatch(html(p([], { numberList: 3 })), /number-list/);
  assert.match(html(p([], { firstLinePt: -18 })), /text-indent:-18pt;padding-left:18pt/);
  assert.match(html(p([], { firstLinePt: 0 })), /text-indent:0pt;padding-left:0pt/);
  assert.match(html(p([], { spaceBeforePt: 250, spaceAfterPt: -3 })), /margin-top:200pt;margin-bottom:0pt/);
  assert.match(html(p([], { rtl: true, align: 'right' })), /text-align:left/);
  // The model's em is 240 twips: in points, so a paragraph of another size stands at Word's indent.
  assert.match(html(p([], { indentEm: 1.5 })), /margin-left:18pt/);
  assert.match(html(p([], { indentEm: -2.5 })), /margin-left:-30pt/);
  assert.match(html(p([], { indentRightTwips: 85 })), /margin-right:4.25pt/);
  assert.doesNotMatch(html(p([], { indentRightTwips: 0 })), /margin-right/);
  assert.equal(roundTrip({ blocks: [p([{ text: 'x' }], { indentRightTwips: -113 })] }).blocks[0].indentRightTwips, -113);
  assert.equal(M.toFlow({ blocks: [p([{ text: 'x', caps: true, smallCaps: true }])] }), '<p class="s-body"><span data-tavlen-caps="1">x</span></p>');
  assert.equal(M.toFlow({ blocks: [p([{ text: 'x', change: 'nope' }])] }), '<p class="s-body">x</p>', 'an unknown change draws no mark');
  assert.equal(M.toFlow({}), '');
});

test('a model goes through the flow and back with its members', { skip: NO_DOM }, () => {
  const model = {
    title: 'Report', page: { widthMm: 210, heightMm: 297, margins: [20, 20, 20, 20], landscape: false },
    blocks: [
      p([{ text: 'Title' }], { style: 'Heading1' }),
      p([{ text: 'Plain ' }, { text: 'bold', b: true }, { text: ' link', link: 'https://example.org' }]),
      { kind: 'list', ordered: true, start: 4, listFormat: 'lowerRoman', items: [
        { level: 0, runs: [{ text: 'one' }] }, { level: 1, runs: [{ text: 'two' }] }, { level: 1, runs: [{ text: 'three' }] }, { level: 0, runs: [{ text: 'four' }] }] },
      { kind: 'table', head: [[{ runs: [{ text: 'H' }], head: true, align: '', colspan: 1, rowspan: 1, shade: '8BC34A' }]],
        rows: [[{ runs: [{ text: 'c' }], head: false, align: 'center', colspan: 1, rowspan: 1, shade: 'FFEE00' }]], borderColor: '', rowHeights: [0, 360], rowExact: [1] },
      { kind: 'pagebreak' },
      p([{ text: 'note' }, { text: '', noteId: 'wf1' }]),
    ],
    notes: [{ id: 'wf1', kind: 'foot', runs: [{ text: 'the note' }] }],
  };
  const back = roundTrip(model);
  assert.deepEqual(back.blocks[0], model.blocks[0]);
  const indented = p([{ text: 'in' }], { indentEm: 1.5, spaceAfterPt: 0 });
  assert.equal(roundTrip({ blocks: [indented] }).blocks[0].indentEm, 1.5);
  assert.deepEqual(back.blocks[1].runs, model.blocks[1].runs);
  assert.deepEqual(back.blocks[2].items.map((i) => [i.level, i.runs[0].text]), [[0, 'one'], [1, 'two'], [1, 'three'], [0, 'four']]);
  assert.equal(back.blocks[2].start, 4);
  assert.equal(back.blocks[2].listFormat, 'lowerRoman');
  const table = back.blocks[3];
  assert.deepEqual(table.head[0][0].runs, [{ text: 'H' }]);
  // A header row's own shading, the file's, goes through as a body row's does.
  assert.equal(table.head[0][0].shade, '8BC34A');
  assert.equal(table.rows[0][0].shade, 'FFEE00');
  assert.equal(table.rows[0][0].align, 'center');
  assert.deepEqual([table.rowHeights, table.rowExact], [[0, 360], [1]]);
  assert.equal(back.blocks[4].kind, 'pagebreak');
  assert.deepEqual(back.notes, model.notes);
  assert.deepEqual(back.page, model.page);
  assert.equal(back.title, 'Report');
});

test('column breaks in a section\'s columns go to the page and back, each on the block that begins a column', { skip: NO_DOM }, () => {
  const cases = [
    // the blocks a break stands before, read back, why
    [[2], [2], 'one break'],
    [[1, 3], [1, 3], 'a break in each column'],
    [[0], [], 'the first block begins the first column anyway'],
  ];
  for (const [given, back, why] of cases) {
    const inner = ['a', 'b', 'c', 'd'].map((t, k) => p([{ text: t }], given.includes(k) ? { columnBreak: true } : {}));
    const model = { blocks: [{ kind: 'columns', count: 2, gapMm: 0, rule: false, blocks: inner }] };
    const html = M.toFlow(model);
    const marked = Array.from(flowOf(html).querySelectorAll('.s-columns > *')).flatMap((el, k) => (el.hasAttribute('data-tavlen-column-break') ? [k] : []));
    assert.deepEqual(marked, back, why + ': ' + html);
    const read = roundTrip(model).blocks[0];
    assert.deepEqual(read.blocks.flatMap((b, k) => (b.columnBreak ? [k] : [])), back, why);
    assert.deepEqual(read.blocks.map((b) => b.runs[0].text), ['a', 'b', 'c', 'd'], why);
  }
});

test('a paragraph border\'s rule goes through the flow and back with its width and the space it stands in', { skip: NO_DOM }, () => {
  const cases = [
    [{ kind: 'rule', borderColor: '7CB342', ruleEighths: 18, spaceBeforePt: 4, spaceAfterPt: 10 }, 'border-top-color:#7CB342;border-top-width:2.25pt;margin-top:4pt;margin-bottom:10pt'],
    [{ kind: 'rule', spaceBeforePt: 0, spaceAfterPt: 6 }, 'margin-top:0pt;margin-bottom:6pt'],
    [{ kind: 'rule' }, null],
  ];
  for (const [rule, style] of cases) {
    const html = M.toFlow({ blocks: [rule] });
    const hr = /<hr(?: style="([^"]*)")?>/.exec(html);
    assert.ok(hr, html);
    assert.equal(hr[1] || null, style);
    assert.deepEqual(roundTrip({ blocks: [rule] }).blocks[0], rule);
  }
});

test('lists: levels back into nesting, and the attributes a Word list carries', () => {
  const list = (items, extra) => M.toFlow({ blocks: [Object.assign({ kind: 'list', ordered: false, start: 0, items }, extra || {})] });
  const it = (level, text) => ({ level, runs: [{ text }] });
  assert.equal(list([it(0, 'a'), it(1, 'b'), it(1, 'c'), it(0, 'd')]), '<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>');
  assert.equal(list([it(0, 'a'), it(2, 'b')]), '<ul><li>a<ul><li data-tavlen-wrap="1"><ul><li>b</li></ul></li></ul></li></ul>',
    'a jump of two stands two levels down, an empty item without a mark holding the level between');
  assert.match(list([it(0, 'a')], { ordered: true, start: 120 }), /--hang-start:120/);
  assert.doesNotMatch(list([it(0, 'a')], { ordered: true, start: 5 }), /--hang-start/);
  assert.match(list([it(0, 'a')], { levelBullets: ['F0B7:Symbol', 'FC:Wingdings'] }), /--bullet-0:&quot;\\2022 &quot;;--bullet-1:&quot;\\2713 &quot;/);
  assert.doesNotMatch(list([it(0, 'a')], { levelBullets: ['F0B7:Arial'] }), /--bullet-0/);
  assert.match(list([it(0, 'a')], { levelMarks: ['right:space:', '', '::'] }), /data-tavlen-level-marks="right:space:"/);
  assert.doesNotMatch(list([it(0, 'a')], { levelNumbers: ['', 'x y:z'] }), /data-tavlen-level-numbers/);
  assert.deepEqual(M.tabsOf('left:720 right:9000:dot center:40000'), [{ pos: 720, kind: 'left' }, { pos: 9000, kind: 'right', leader: 'dot' }]);
});

test('a Word level\'s own format and level text go to the page and back, separators and all', { skip: NO_DOM }, () => {
  const it = (level, text) => ({ level, runs: [{ text }] });
  const numbers = ['', 'lowerLetter:(%2)|#', 'custom=001, 002, 003, ...:%3"', 'bad format:x', 'ordinal:%4 & <', '9lives:x', 'hebrew2:%7.'];
  const drawn = roundTrip({ blocks: [{ kind: 'list', ordered: true, start: 0, items: [it(0, 'a'), it(1, 'b')], levelNumbers: numbers }] });
  assert.deepEqual(drawn.blocks[0].levelNumbers, ['', 'lowerLetter:(%2)|#', 'custom=001, 002, 003, ...:%3"', '', 'ordinal:%4 & <', '', 'hebrew2:%7.'],
    'a format named with a digit is kept');
});

test('a list that goes on counting on a deeper level keeps its levels\' starts through the page', { skip: NO_DOM }, () => {
  const it = (level, text) => ({ level, runs: [{ text }] });
  const list = (extra) => roundTrip({ blocks: [Object.assign({ kind: 'list', ordered: true, start: 0, items: [it(1, 'b2')] }, extra)] }).blocks[0].levelStarts;
  assert.deepEqual(list({ levelStarts: [2, 2] }), [2, 2]);
  assert.deepEqual(list({ levelStarts: [0, 3, -1, 1.5, 0] }), [0, 3], 'a level that is not a count starts on its own');
  assert.equal(list({ levelStarts: [0, 0] }), undefined);
  assert.equal(roundTrip({ blocks: [{ kind: 'list', ordered: false, start: 0, items: [it(1, 'x')], levelStarts: [2, 2] }] }).blocks[0].levelStarts, undefined);
  const numberedBelow = { kind: 'list', ordered: false, start: 0, items: [it(1, 'x')], levelStarts: [0, 4], levelNumbers: ['', 'decimal:%2.'] };
  assert.deepEqual(roundTrip({ blocks: [numberedBelow] }).blocks[0].levelStarts, [0, 4], 'a bulleted list that numbers a deeper level counts on there');
});

test('a Word list drawn from a deeper level: each item at its own depth, counting where the file went on', { skip: NO_DOM }, () => {
  const it = (level, text) => ({ level, runs: [{ text }] });
  const flowOfList = (b) => flowOf(M.toFlow({ blocks: [Object.assign({ kind: 'list', ordered: true, start: 0 }, b)] }));
  const depthOf = (li) => { let d = 0; for (let e = li.parentElement; e && !e.classList.contains('flow'); e = e.parentElement) if (e.tagName === 'LI') d++; return d; };
  const cases = [
    // items, extras, per drawn item: [depth, the list's --hang-start there, its label]
    [[it(1, 'b'), it(1, 'c')], { levelNumbers: ['', 'decimal:%1.%2'] }, [[1, '', 'counter(tvl0, decimal) "." counter(tvl1, decimal)'], [1, '', 'counter(tvl0, decimal) "." counter(tvl1, decimal)']]],
    [[it(1, 'b'), it(0, 'c'), it(1, 'd')], { levelStarts: [2, 3], levelNumbers: ['', 'decimal:%1.%2'] }, [[1, '3', 'counter(tvl0, decimal) "." counter(tvl1, decimal)'], [0, '2', ''], [1, '', 'counter(tvl0, decimal) "." counter(tvl1, decimal)']]],
    [[it(2, 'x')], { levelStarts: [0, 0, 4], levelNumbers: ['', '', 'lowerRoman:(%3)'] }, [[2, '4', '"(" counter(tvl2, lower-roman) ")"']]],
  ];
  for (const [items, extra, want] of cases) {
    const flow = flowOfList(Object.assign({ items }, extra));
    const lis = Array.from(flow.querySelectorAll('li:not([data-tavlen-wrap])'));
    const got = lis.map((li) => [depthOf(li), li.parentElement.style.getPropertyValue('--hang-start'), li.parentElement.style.getPropertyValue('--tavlen-label').trim()]);
    assert.deepEqual(got, want, JSON.stringify(items));
    for (const w of flow.querySelectorAll('li[data-tavlen-wrap]')) assert.equal(w.childNodes.length, 1, 'a holder holds the deeper list only');
    const back = M.fromFlow(flow, {}).blocks[0];
    assert.deepEqual(back.items.map((i) => i.level), items.map((i) => i.level), 'the levels come back as the file had them');
  }
  // A bulleted list whose second level numbers draws that level as numbers, and back as it was.
  const mixed = flowOfList({ ordered: false, items: [it(0, 'a'), it(1, 'b')], levelNumbers: ['', 'decimal:%2.'] });
  assert.equal(mixed.querySelector('li li').parentElement.tagName, 'OL');
  assert.equal(M.fromFlow(mixed, {}).blocks[0].ordered, false);
  // The number takes the first words' size and font.
  const html = (b) => M.toFlow({ blocks: [Object.assign({ kind: 'list', ordered: true, start: 0 }, b)] });
  assert.match(html({ items: [{ level: 0, runs: [{ text: ' ' }, { text: 'Ich', sizePt: 9, font: 'Verdana' }, { text: 'x', sizePt: 14 }] }] }),
    /<li style="--mark-font:'Verdana'[^"]*;--mark-size:9pt"[^>]*>/);
  // A level's own size for its number wins over the first words'; a level that says none, or
  // a size out of reason, leaves them theirs.
  const sized = html({ levelKept: ['sz=16', 'kern=20', 'sz=1000'], items: [0, 1, 2].map((level) => ({ level, runs: [{ text: 'x', sizePt: 11 }] })) });
  assert.deepEqual(Array.from(sized.matchAll(/--mark-size:([\d.]+pt)/g)).map((m) => m[1]), ['8pt', '11pt', '11pt']);
  // Typed into the holder, its text is an item of its own.
  const typed = flowOfList({ items: [it(1, 'b')] });
  typed.querySelector('li[data-tavlen-wrap]').insertBefore(typed.ownerDocument.createTextNode('new'), typed.querySelector('li[data-tavlen-wrap]').firstChild);
  assert.deepEqual(M.fromFlow(typed, {}).blocks[0].items.map((i) => i.level), [0, 1]);
});

test('pictures: crop and turn values, their CSS, sources the page cannot show', () => {
  const C = M.crop;
  assert.equal(C.turnValue({ rot: 90 * 60000 }).rot, 5400000);
  assert.equal(C.turnValue({ rot: -90 * 60000 }).rot, 16200000);
  assert.equal(C.turnValue({ rot: 360 * 60000 }), null);
  assert.equal(C.cropValue([0, 0, 0, 0]), null);
  assert.equal(C.cropValue([50000, 0, 49000, 0]), null);
  assert.deepEqual(C.cropValue([1.4, 2, 3, 4]), [1, 2, 3, 4]);
  assert.equal(C.pictureCss(null, { rot: 5400000 }), 'transform-origin:0 0;transform:translate(50%, 50%) rotate(90deg) translate(-50%, -50%)');
  const tiff = M.toFlow({ blocks: [{ kind: 'image', mime: 'image/tiff', data: 'AAAA', alt: '', widthPx: 10, heightPx: 10, preview: 'data:image/png;base64,iVBORw0KGgo=' }] });
  assert.match(tiff, /src="data:image\/png;base64,iVBORw0KGgo=" data-tavlen-original="data:image\/tiff;base64,AAAA"/);
  const none = M.toFlow({ blocks: [{ kind: 'image', mime: 'image/x-emf', data: 'AAAA', alt: '', widthPx: 0, heightPx: 0 }] });
  assert.match(none, /src="data:image\/svg\+xml;charset=utf-8,[^"]*cannot%20show/);
  assert.doesNotMatch(M.toFlow({ blocks: [{ kind: 'image', mime: 'image/png', data: 'AAAA', widthPx: 25000, heightPx: 10 }] }), /width:/);
  const tags = M.imgTags('<img alt="a>b" src="x.png" src="y.png">');
  assert.equal(tags[0].attrs.src.value, 'x.png');
});

// An inline picture's effect extent (EMU) takes room on its line and goes back as it came.
test('pictures: an inline picture\'s effect extent is drawn as room around it and read back', { skip: NO_DOM }, () => {
  const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const cases = [
    // [effect, margin drawn, effect read back]
    [[19050, 9525, 190500, 95250], 'margin:1px 20px 10px 2px', [19050, 9525, 190500, 95250]],
    [[0, 0, 0, 0], null, undefined],
    [[-9525, 0, 0, 0], null, undefined],
    [[1, 2, 3], null, undefined],
  ];
  for (const [effect, margin, back] of cases) {
    const picture = { mime: 'image/png', data: png, widthPx: 40, heightPx: 20, alt: '', effect };
    const drawn = M.toFlow({ blocks: [p([{ text: 'Before ' }, { text: '', picture }, { text: ' after' }])] });
    if (margin) assert.ok(drawn.includes(margin), drawn); else assert.doesNotMatch(drawn, /margin:|data-tavlen-effect/, JSON.stringify(effect));
    const read = M.fromFlow(flowOf(drawn), {}).blocks[0];
    assert.deepEqual(read.runs.find((r) => r.picture).picture.effect, back, JSON.stringify(effect));
    // Left alone in its paragraph the picture is a block, which keeps none.
    const alone = M.fromFlow(flowOf(drawn.replace(/Before |after/g, '').replace(/> </g, '><')), {}).blocks[0];
    assert.deepEqual([alone.kind, alone.effect], ['image', undefined], JSON.stringify(alone).slice(0, 200));
  }
});

// A picture's outline is drawn on its edge, in a line and as a block alike, and read back.
test('pictures: an outline is drawn centred on the picture\'s edge and read back, in a line and as a block', { skip: NO_DOM }, () => {
  const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const cases = [
    // [line, width, style drawn, read back]
    ['1f4e79', 25400 / 9525, '--pic-line:2.67px solid #1F4E79;--pic-line-at:-1.34px', ['1F4E79', 2.67]],
    ['C00000', 1, '--pic-line:1px solid #C00000;--pic-line-at:-0.5px', ['C00000', 1]],
    ['none', 1, null, [undefined, undefined]],
    ['C00000', 0, null, [undefined, undefined]],
    ['C00000', 500, null, [undefined, undefined]],
  ];
  for (const [line, lineWidth, style, back] of cases) {
    const picture = { mime: 'image/png', data: png, widthPx: 40, heightPx: 20, alt: '', line, lineWidth };
    const drawn = M.toFlow({ blocks: [p([{ text: 'Before ' }, { text: '', picture }, { text: ' after' }])] });
    if (style) assert.ok(drawn.includes(style), drawn); else assert.doesNotMatch(drawn, /--pic-line|data-tavlen-line/, line);
    const read = M.fromFlow(flowOf(drawn), {}).blocks[0].runs.find((r) => r.picture).picture;
    assert.deepEqual([read.line, read.lineWidth], back, line);
    const block = { kind: 'image', align: '', mime: 'image/png', data: png, widthPx: 40, heightPx: 20, alt: '', boxLine: line, boxLineWidth: lineWidth };
    const shown = M.toFlow({ blocks: [block] });
    if (style) assert.ok(shown.includes(style), shown); else assert.doesNotMatch(shown, /--pic-line|data-tavlen-line/, line);
    const again = M.fromFlow(flowOf(shown), {}).blocks[0];
    assert.deepEqual([again.kind, again.boxLine, again.boxLineWidth, again.line], ['image'].concat(back, [undefined]), line);
  }
});

// A Word text box keeps its size or fits its text, and stands at its offset across the column.
test('text boxes: their fit, lines and insets drawn and read back, placed from the page geometry', { skip: NO_DOM }, () => {
  globalThis.TavlenWrap = load('wrap.js');
  const inner = [p([{ text: 'Boxed' }])];
  const page = { widthMm: 210, heightMm: 297, margins: [25.4, 25.4, 25.4, 25.4] };
  const cases = [
    ['a fixed box without insets', { boxFit: 'fixed', boxInsets: [0, 0, 0, 0] }, /data-tavlen-box-fit="fixed" data-tavlen-box-insets="0,0,0,0" style="width:189px;min-height:73\.7px;padding:0px 0px 0px 0px/],
    ['lines that do not wrap', { boxNoWrap: true, boxInsets: [20, 4.8, 9.6, 4.8] }, /data-tavlen-box-nowrap="1" data-tavlen-box-insets="20,4\.8,9\.6,4\.8" style="width:189px;min-width:max-content;padding:4\.8px 9\.6px 4\.8px 20px/],
    ['the editor\'s own box', {}, /<div class="s-textbox" style="width:189px"/],
    ['insets that cannot be drawn', { boxInsets: [1, -2, 3, 4] }, /<div class="s-textbox" style="width:189px"/],
    ['a frame\'s own fill and outline, the line on its edge, its text in the middle', { boxFill: 'FFE699', boxLine: '1F4E79', boxLineWidth: 2.6667, boxAnchor: 'ctr' },
      /data-tavlen-box-fill="FFE699" data-tavlen-box-line="1F4E79 2.67" data-tavlen-box-anchor="ctr" style="width:189px;background-color:#FFE699;outline:2.67px solid #1F4E79;outline-offset:-1.335px"/],
    ['neither fill nor outline', { boxFill: 'none', boxLine: 'none', boxAnchor: 'b' }, /data-tavlen-box-fill="none" data-tavlen-box-line="none" data-tavlen-box-anchor="b" style="width:189px"/],
    ['paint that is not a colour', { boxFill: 'red;x', boxLine: '1F4E79', boxLineWidth: 2, boxAnchor: 'middle' }, /<div class="s-textbox" style="width:189px"/],
  ];
  for (const [what, look, html] of cases) {
    const b = Object.assign({ kind: 'textbox', widthPx: 189, heightPx: 73.7, blocks: inner }, look);
    const drawn = M.toFlow({ page, blocks: [b] });
    assert.match(drawn, html, what);
    const back = M.fromFlow(flowOf(drawn), {}).blocks[0];
    for (const k of ['boxFit', 'boxNoWrap']) assert.equal(back[k], look[k], what + ': ' + k);
    const drawable = /^([0-9A-F]{6}|none)$/.test(look.boxFill || '');
    for (const k of ['boxFill', 'boxLine']) assert.equal(back[k], drawable ? look[k] : undefined, what + ': ' + k);
    assert.equal(back.boxLineWidth, drawable && look.boxLine !== 'none' ? 2.67 : undefined, what);
    assert.equal(back.boxAnchor, look.boxAnchor === 'ctr' || look.boxAnchor === 'b' ? look.boxAnchor : undefined, what);
    assert.deepEqual(back.boxInsets, look.boxInsets && look.boxInsets.every((v) => v >= 0) ? look.boxInsets : undefined, what);
  }
  // 4 cm from the column's left on an A4 page with inch margins: left of the middle, so a left
  // float that far in; without a page it still stands at its offset.
  const wrap = { mode: 'square', side: 'both', dist: [0, 0, 7.5, 7.5], h: { from: 'column', align: '', offset: 151.2 }, v: { from: 'paragraph', align: '', offset: 7.5 }, extra: '' };
  const placed = M.toFlow({ page, blocks: [{ kind: 'textbox', widthPx: 189, heightPx: 73.7, wrap, blocks: inner }] });
  assert.match(placed, /float:left;margin-top:7\.5px;margin-bottom:0px;margin-left:151\.2px;margin-right:7\.5px/);
  assert.match(M.toFlow({ blocks: [{ kind: 'textbox', widthPx: 189, wrap, blocks: inner }] }), /margin-left:151\.2px/);
  const right = Object.assign({}, wrap, { h: { from: 'column', align: '', offset: 400 } });
  assert.match(M.toFlow({ page, blocks: [{ kind: 'textbox', widthPx: 189, wrap: right, blocks: inner }] }), /float:right;.*margin-right:12\.7\d*px/);
  delete globalThis.TavlenWrap;
});

// Text boxes one Word paragraph sets beside its text go in the order of their offsets where each
// stands wholly below the one before, the later ones clearing it at their gap below its foot; boxes
// that share a band keep their order and offsets (they stand side by side), and so do boxes whose
// heights are not known.
test('text boxes of one paragraph beside its text: in the order of their offsets where they stand one below another', { skip: NO_DOM }, () => {
  globalThis.TavlenWrap = load('wrap.js');
  const inner = (t) => [p([{ text: t }])];
  const page = { widthMm: 210, heightMm: 297, margins: [25.4, 25.4, 25.4, 25.4] };
  const box = (t, offset, heightPx, x = 0) => ({ kind: 'textbox', widthPx: 200, heightPx, sourceFrom: 2, sourceTo: 3, blocks: inner(t),
    wrap: { mode: 'square', side: 'both', dist: [0, 6, 0, 0], h: { from: 'column', align: '', offset: x }, v: { from: 'paragraph', align: '', offset }, extra: '' } });
  const cases = [
    ['one below another, the lower first', [box('Low', 300, 50), box('High', 20, 100)], ['High', 'Low'], [['High', 'margin-top:20px', ''], ['Low', 'margin-top:174px', 'left']]],
    ['sharing a band', [box('Low', 100, 50), box('High', 20, 100)], ['Low', 'High'], [['Low', 'margin-top:100px', ''], ['High', 'margin-top:20px', '']]],
    ['a height not known', [box('Low', 300, 0), box('High', 20, 0)], ['Low', 'High'], [['Low', 'margin-top:300px', ''], ['High', 'margin-top:20px', '']]],
    // Below a box at the column's right, one at its left clears that side alone: a float of the
    // text before, on the other side, does not hold it down.
    ['one below another across the column', [box('Low', 300, 50, 0), box('High', 20, 100, 400)], ['High', 'Low'], [['High', 'margin-top:20px', ''], ['Low', 'margin-top:174px', 'right']]],
  ];
  for (const [what, blocks, order, looks] of cases) {
    const html = M.toFlow({ page, blocks: blocks.concat([Object.assign(p([{ text: 'Anchor' }]), { sourceFrom: 2, sourceTo: 3 })]) });
    const at = (t) => html.indexOf('>' + t + '<');
    assert.deepEqual(order.slice().sort((a, b) => at(a) - at(b)), order, what + ': order');
    for (const [t, margin, clears] of looks) {
      const tag = html.slice(html.lastIndexOf('<div', at(t)), at(t));
      assert.ok(tag.includes(margin), what + ': ' + t + ' ' + tag);
      assert.equal((/clear:(\w+)/.exec(tag) || ['', ''])[1], clears, what + ': ' + t + ' clears');
    }
  }
  delete globalThis.TavlenWrap;
});

test('fillPreviews asks once for one picture shown twice and replaces both', async () => {
  const shown = M.toFlow({ blocks: [{ kind: 'image', mime: 'image/x-emf', data: 'AAAA', alt: '' }, { kind: 'image', mime: 'image/x-emf', data: 'AAAA', alt: '' }] });
  let asked = 0;
  const r = await M.fillPreviews(shown, async () => { asked++; return 'data:image/png;base64,QUJD'; });
  assert.equal(asked, 1);
  assert.equal(r.made, 2);
  assert.equal((r.html.match(/data:image\/png;base64,QUJD/g) || []).length, 2);
});

test('manifest-side records: pages, languages, numbering, line numbers and review', () => {
  const page = (w, h, landscape) => M.toManifest({ page: { widthMm: w, heightMm: h, margins: [25, 25, 25, 25], landscape } }, '').page;
  assert.deepEqual([page(297, 210, true).size, page(297, 210, true).orientation, page(297, 210, true).widthMm], ['A4', 'landscape', undefined]);
  assert.deepEqual([page(279.4, 431.8).size, page(279.4, 431.8).widthMm, page(279.4, 431.8).heightMm], ['Custom', 279.4, 431.8]);
  assert.equal(page(30, 40).size, 'A4');
  assert.equal(page(215.94, 279.36).size, 'Letter');
  assert.deepEqual(M.modelPage({ size: 'Custom', widthMm: 100, heightMm: 80, orientation: 'landscape' }), { widthMm: 100, heightMm: 80, margins: [25, 25, 25, 25], landscape: true });
  for (const [from, want] of [[0, 1], [7, 7], [-3, 1]]) assert.equal(M.toManifest({ numberFrom: from }, '').furniture.numberFrom, want);
  for (const [tag, want] of [['FR-ca', 'fr'], ['en-AU', 'en'], ['en-gb', 'en-GB'], ['sv', ''], ['english', '']]) assert.equal(M.nearestLanguage(tag), want, tag);
  assert.equal(M.wordLanguage({ lang: 'en-GB', wordLang: 'en-AU' }), 'en-GB');
  assert.equal(M.wordLanguage({ lang: 'en', wordLang: 'en-AU' }), 'en-AU');
  assert.deepEqual(M.lineNumbersOf({ lineNumbers: { countBy: 0 } }), { lineNumbers: { countBy: 1 } });
  assert.deepEqual(M.lineNumbersOf({ lineNumbers: { countBy: 5, start: -1 } }), { lineNumbers: { countBy: 5 } });
  assert.deepEqual(M.protectionOf({ protection: { edit: 'none' } }), {});
  const pairs = Array.from({ length: 25 }, (_, i) => ['w:hash' + String.fromCharCode(97 + i), 'abc']);
  assert.equal(M.protectionOf({ protection: { edit: 'forms', kept: pairs } }).protection.kept.length, 20);
  assert.deepEqual(M.settingsOf({ settings: { attrs: [['xmlns:w', 'u']], items: [] } }), {});
  const review = M.reviewOf({ comments: [{ id: 'c', para: '8000000A', replies: [] }, { id: 'd', para: '7FFFFFFF', replies: [] }] });
  assert.deepEqual(review.comments.map((c) => c.para), [undefined, '7FFFFFFF']);
  const sections = M.toManifest({ sections: [{ id: 'ws1', break: 'odd', restart: -2, format: 'upperLetter' }] }, '').sections;
  assert.deepEqual(sections.ws1, { break: 'nextPage', numbering: { restart: 0 } });
});

test('a Word file whose settings switch tracking on opens tracking', () => {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const cases = [
    ['<w:trackRevisions/>', true],
    ['<w:trackRevisions w:val="true"/>', true],
    ['<w:trackRevisions w:val="1"/>', true],
    ['<w:trackRevisions w:val="false"/>', undefined],
    ['<w:trackRevisions w:val="0"/>', undefined],
    [null, undefined],
  ];
  for (const [item, want] of cases) {
    const items = [['w:zoom', '<w:zoom w:percent="100"/>']].concat(item ? [['w:trackRevisions', item]] : []);
    assert.equal(M.toManifest({ blocks: [], settings: { attrs: [['xmlns:w', W]], items } }, '').trackChanges, want, String(item));
  }
});

test('a document that tracks changes is saved as Word with w:trackRevisions in its settings, once', () => {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const zoom = ['w:zoom', '<w:zoom w:percent="100"/>'];
  const track = ['w:trackRevisions', '<w:trackRevisions/>'];
  const off = ['w:trackRevisions', '<w:trackRevisions w:val="false"/>'];
  const kept = (items) => ({ attrs: [['xmlns:w', W]], items });
  const cases = [
    [{ trackChanges: true }, kept([track])],
    [{}, undefined],
    [{ trackChanges: true, settings: kept([zoom]) }, kept([zoom, track])],
    // The file's own switch stays where it stood, and is not written twice.
    [{ trackChanges: true, settings: kept([track, zoom]) }, kept([track, zoom])],
    // Tracking turned off: the file's switch goes, or the file would open tracking again.
    [{ trackChanges: false, settings: kept([zoom, track]) }, kept([zoom])],
    [{ trackChanges: false, settings: kept([track]) }, undefined],
    // A document that never said (made before tracking was read from Word files) keeps the file's settings.
    [{ settings: kept([zoom, track]) }, kept([zoom, track])],
    // A switch the file set to false: kept while not tracking, said as on where it stood when tracking.
    [{ trackChanges: false, settings: kept([zoom, off]) }, kept([zoom, off])],
    [{ trackChanges: true, settings: kept([off, zoom]) }, kept([track, zoom])],
  ];
  for (const [manifest, want] of cases) assert.deepEqual(M.wordSettingsOf(manifest).settings, want, JSON.stringify(manifest));
  const doc = M.fromFlow(flowOf('<p class="s-body">x</p>'), { trackChanges: true });
  assert.deepEqual(doc.settings, kept([track]));
});

test('the Word file\'s font classes and the faces set in their place go into the manifest and back, cleaned', () => {
  const cases = [
    [[{ name: 'Open Sans', kind: 'sans-serif', alt: 'Segoe UI' }], [{ name: 'Open Sans', kind: 'sans-serif', alt: 'Segoe UI' }]],
    [[{ name: 'House', kind: '', alt: 'Verdana' }], [{ name: 'House', kind: '', alt: 'Verdana' }]],
    [[{ name: 'Mono', kind: 'monospace', alt: 7 }], [{ name: 'Mono', kind: 'monospace' }]],
    [[{ name: 'Odd', kind: 'fantasy' }, { name: '', kind: 'serif' }, null, { name: 'x'.repeat(129), kind: 'serif' }], undefined],
    // The table's charset, family, pitch and PANOSE go with them, only in Word's forms.
    [[{ name: 'MS Mincho', kind: 'monospace', alt: 'MS 明朝', charset: '80', family: 'modern', pitch: 'fixed', panose: '02020609040205080304' }],
      [{ name: 'MS Mincho', kind: 'monospace', alt: 'MS 明朝', charset: '80', family: 'modern', pitch: 'fixed', panose: '02020609040205080304' }]],
    [[{ name: 'Plain', kind: '', family: 'auto', pitch: 'variable' }], [{ name: 'Plain', kind: '', family: 'auto', pitch: 'variable' }]],
    [[{ name: 'Bad', kind: '', charset: '800', family: 'fancy', pitch: 1, panose: '02' }], undefined],
  ];
  for (const [classes, want] of cases) {
    const manifest = M.toManifest({ fontClasses: classes }, '');
    assert.deepEqual(manifest.fontClasses, want, JSON.stringify(classes));
    assert.deepEqual(M.fromFlow(null, JSON.parse(JSON.stringify(manifest))).fontClasses, want);
  }
});

test('the Word file\'s own paragraph defaults and styles go into the manifest and back, cleaned', () => {
  const normal = '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>';
  const cases = [
    [{ paragraphDefaults: '<w:pPrDefault/>', paragraphStyles: [['Normal', normal]] }, { paragraphDefaults: '<w:pPrDefault/>', paragraphStyles: [['Normal', normal]] }],
    [{ paragraphDefaults: '<w:rPrDefault/>', paragraphStyles: [['No rmal', normal], ['Normal', '<w:x/>']] }, {}],
    [{ paragraphDefaults: '<w:pPrDefault>' + 'x'.repeat(32768) }, {}],
    [{ paragraphStyles: 'Normal' }, {}],
  ];
  for (const [model, want] of cases) {
    const manifest = M.toManifest(model, '');
    const back = M.fromFlow(null, JSON.parse(JSON.stringify(manifest)));
    assert.deepEqual({ paragraphDefaults: manifest.paragraphDefaults, paragraphStyles: manifest.paragraphStyles },
      { paragraphDefaults: want.paragraphDefaults, paragraphStyles: want.paragraphStyles }, JSON.stringify(model).slice(0, 80));
    assert.deepEqual({ paragraphDefaults: back.paragraphDefaults, paragraphStyles: back.paragraphStyles },
      { paragraphDefaults: want.paragraphDefaults, paragraphStyles: want.paragraphStyles });
  }
});

test('prints agree with the host on the shared vectors', () => {
  const vectors = JSON.parse(fs.readFileSync(path.join(WEB, '..', 'quelt-docx', 'tests', 'data', 'model_prints.json'), 'utf8'));
  for (const v of vectors.fnv_hex) assert.equal(M.fnvHex(v.parts), v.hex, JSON.stringify(v.parts));
  for (const v of vectors.citation_print) {
    const keys = v.cite.split(' ');
    assert.equal(M.citePrint(v.style, keys, M.locatorsFor(keys, v.citeLocators) || {}), v.hex, JSON.stringify(v));
  }
  for (const v of vectors.bibliography_key) assert.equal(M.bibPrint(v.style, v.ids || v.cited_ids || v.citedIds), v.hex, JSON.stringify(v));
  assert.equal(M.bibPrint('', ['b', 'a', 'b']), M.bibPrint('apa', ['a', 'b']));
});

test('a picture alone in its Word paragraph stands with that paragraph\'s space above and below and no more, and keeps it through the flow', { skip: NO_DOM }, () => {
  const pic = (extra) => Object.assign({ kind: 'image', mime: 'image/png', data: 'iVBORw0KGgo=', alt: '', widthPx: 40, heightPx: 20, align: 'left' }, extra || {});
  const cases = [
    // [block, margins of the figure as drawn, margins of the picture, read back]
    [pic({ spaceBeforePt: 0, spaceAfterPt: 8 }), ['0pt', '8pt'], ['0px', '0px'], [0, 8]],
    [pic({ spaceBeforePt: 14, spaceAfterPt: 14 }), ['14pt', '14pt'], ['0px', '0px'], [14, 14]],
    // The editor's own pictures keep the editor's look.
    [pic(), ['', ''], ['', ''], [undefined, undefined]],
  ];
  for (const [block, fig, img, back] of cases) {
    const flow = flowOf(M.toFlow({ blocks: [block] }));
    const p = flow.querySelector('p.s-figure'), im = p.querySelector('img');
    assert.deepEqual([p.style.marginTop, p.style.marginBottom], fig, JSON.stringify(block));
    assert.deepEqual([im.style.marginTop, im.style.marginBottom], img, JSON.stringify(block));
    const read = M.fromFlow(flow, {}).blocks[0];
    assert.deepEqual([read.spaceBeforePt, read.spaceAfterPt], back, JSON.stringify(block));
  }
});

test('style looks go into the stylesheet and come back', () => {
  const looks = [
    { style: 'Heading1', font: 'Calibri Light', sizePt: 16, bold: false, italic: false, color: '2F5496', beforePt: 12, afterPt: 0 },
    { style: 'Body', sizePt: 11, font: "Ari'al{}", lineHeight: '1.08' },
    { style: 'TOC2', sizePt: 10 },
    { style: 'TOC3', beforePt: 6, afterPt: 6, contextual: true },
  ];
  const css = M.styleCss({ looks });
  // Contextual spacing: lines of one contents level one after another keep no space between them.
  assert.match(css, /\.flow nav\.s-contents \.toc-h3 \+ \.toc-h3 \{ margin-top: 0; \}/);
  assert.match(css, /\.flow nav\.s-contents \.toc-h3:has\(\+ \.toc-h3\) \{ margin-bottom: 0; \}/);
  assert.doesNotMatch(css, /\.toc-h2 \+/);
  // A light family is drawn light in its stand-in, falling back by its class, not in the heading face.
  assert.match(css, /\.flow > \.s-h1 \{ font-family: 'Calibri Light', 'Calibri', 'Carlito', 'DejaVu Sans', sans-serif; font-size: 16pt; color: #2F5496; font-weight: 300; font-style: normal; margin: 12pt 0 0pt;/);
  assert.doesNotMatch(css, /\.flow > \.s-body \{[^}]*font-size/);
  assert.match(css, /font-family: 'Arial'/);
  // A heading that is a list's item takes the heading's look; its item holds the spacing.
  assert.match(css, /\.flow li > h1 \{ font-family: 'Calibri Light'[^}]*font-size: 16pt; color: #2F5496;/);
  assert.match(css, /\.flow li > h1 \{ margin: 0; \}/);
  assert.doesNotMatch(css, /\.flow li > h2/);
  const back = M.looksOfCss(css);
  assert.deepEqual(back[0], { style: 'Heading1', font: 'Calibri Light', sizePt: 16, color: '2F5496', bold: false, italic: false, beforePt: 12, afterPt: 0 });
  assert.equal(back.length, 4);
  assert.equal(back[2].style, 'TOC2');
  assert.deepEqual(back[3], { style: 'TOC3', beforePt: 6, afterPt: 6, contextual: true });
  assert.deepEqual(M.looksOfCss('.x { color: red; }'), []);
  const lv = (text, fmt) => ({ fmt: fmt || 'decimal', text, start: 1, legal: false });
  const numbered = M.styleCss({ headingNumbers: [lv('%1.'), lv('%1.%2'), lv(''), lv(''), lv(''), lv('')] });
  assert.match(numbered, /\.flow \.s-h2:not\(\[data-tavlen-nonumber\]\)::before \{ content: counter\(tvhn1, decimal\) "\." counter\(tvhn2, decimal\) " "; \}/);
  assert.match(M.styleCss({ settings: { attrs: [], items: [['w:defaultTabStop', '<w:defaultTabStop w:val="360"/>']] } }), /tab-size: 0\.25in/);
  // Word hyphenates a document only when it says so.
  const hyphens = (items) => /\.flow > \.s-body, \.flow p[^{]*\{ hyphens: (\w+);/.exec(M.styleCss({ settings: { attrs: [], items } }))[1];
  assert.equal(hyphens([]), 'manual');
  assert.equal(hyphens([['w:autoHyphenation', '<w:autoHyphenation/>']]), 'auto');
  assert.equal(hyphens([['w:autoHyphenation', '<w:autoHyphenation w:val="false"/>']]), 'manual');
});

test('a Word style is drawn only by what the file gives it, not by the editor look of its class', () => {
  const ruleOf = (css, cls) => (new RegExp('\\.flow > \\.' + cls + ' \\{([^}]*)\\}').exec(css) || [])[1] || '';
  const cases = [
    // [look, class, declarations wanted, declarations not wanted]
    [{ style: 'Code', beforePt: 0, afterPt: 0 }, 's-code',
      ['background: none', 'border: 0', 'padding: 0', 'border-radius: 0', 'font-family: var(--body-font)', 'font-size: 1em', 'color: inherit', 'font-style: inherit'], []],
    [{ style: 'Code', font: 'Courier New', sizePt: 10 }, 's-code', ['background: none', 'font-size: 10pt', "font-family: 'Courier New'"], ['font-family: var(--body-font)', 'font-size: 1em']],
    [{ style: 'Caption', italic: true, color: '44546A', sizePt: 9 }, 's-caption', ['color: #44546A', 'font-style: italic', 'font-size: 9pt'], ['color: inherit', 'font-size: 1em']],
    [{ style: 'Quote' }, 's-quote', ['font-style: inherit', 'color: inherit'], ['background: none']],
    [{ style: 'Subtitle', sizePt: 15 }, 's-subtitle', ['color: inherit'], []],
    // The body's size is the document's own; its rule names none.
    [{ style: 'Body' }, 's-body', ['color: inherit'], ['font-size', 'font-style']],
  ];
  for (const [look, cls, want, not] of cases) {
    const decls = ruleOf(M.styleCss({ looks: [look] }), cls);
    for (const w of want) assert.ok(decls.includes(w), JSON.stringify(look) + ' wants ' + w + ' in ' + decls);
    for (const n of not) assert.ok(!decls.includes(n), JSON.stringify(look) + ' has ' + n + ' in ' + decls);
  }
  // A text box's paragraphs of the style take the same look: a caption in its box at 9 pt.
  const boxed = M.styleCss({ looks: [{ style: 'Caption', italic: true, sizePt: 9 }] });
  assert.match(boxed, /\.flow > \.s-textbox > \.s-caption \{[^}]*font-size: 9pt; font-style: italic/);
  assert.deepEqual(M.looksOfCss(boxed), [{ style: 'Caption', sizePt: 9, italic: true }]);
  // The look still reads back as it came.
  assert.deepEqual(M.looksOfCss(M.styleCss({ looks: [{ style: 'Code', beforePt: 0, afterPt: 0 }] })), [{ style: 'Code', beforePt: 0, afterPt: 0 }]);
});

test('furniture: header lines from the model and back', { skip: NO_DOM }, () => {
  flowOf('');
  globalThis.TavlenDoc = load('tavlen-doc.js');
  const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] },
    furniture: [{ role: 'header', blocks: [p([{ text: 'Title\tword ' }, { text: '', field: 'page' }])] }, { role: 'headerFirst', blocks: [] }] };
  const parts = M.furnitureFromModel(model);
  assert.deepEqual(Object.keys(parts), ['header', 'headerFirst']);
  assert.match(parts.header, /<span class="left">Title<\/span><span class="right">word <span data-field="page"><\/span><\/span>/);
  const parse = (html) => new globalThis.window.DOMParser().parseFromString(html, 'text/html');
  const back = M.furnitureToModel(parts, parse);
  // Two tabs: the right piece goes back to Word's right stop, past the centre one.
  assert.deepEqual(back[0].blocks[0].runs, [{ text: 'Title' }, { text: '\t' }, { text: '\t' }, { text: 'word ' }, { text: '', field: 'page' }]);
  assert.deepEqual(back[1], { role: 'headerFirst', blocks: [] });
});

test('furniture: a part\'s lines come back with what sets their height and place', { skip: NO_DOM }, () => {
  flowOf('');
  globalThis.TavlenDoc = load('tavlen-doc.js');
  const parse = (html) => new globalThis.window.DOMParser().parseFromString(html, 'text/html');
  const svg = 'data:image/svg+xml;base64,PHN2Zy8+';
  // Per case: the part's blocks, and each block as it comes back (kind, text, what else it keeps).
  const shown = (b) => [b.kind, (b.runs || []).map((r) => r.text || (r.field ? '{' + r.field + '}' : '')).join(''),
    b.align || '', b.spaceBeforePt || 0, b.spaceAfterPt || 0, b.lineHeight || ''];
  const cases = [
    // A lone right piece goes to Word's right stop.
    ['an empty line under the page number lifts it', [p([{ text: '', field: 'page' }], { align: 'right' }), p([])],
      [['p', '\t\t{page}', '', 0, 0, ''], ['p', '', '', 0, 0, '']]],
    ['an empty line between two', [p([{ text: 'Report' }]), p([]), p([{ text: 'Faculty' }])],
      [['p', 'Report', '', 0, 0, ''], ['p', '', '', 0, 0, ''], ['p', 'Faculty', '', 0, 0, '']]],
    ['spacing and line height', [p([{ text: 'Title' }], { spaceBeforePt: 6, spaceAfterPt: 12, lineHeight: '1.5' }), p([], { lineHeight: '9pt' })],
      [['p', 'Title', '', 6, 12, '1.5'], ['p', '', '', 0, 0, '9pt']]],
    ['a line holding only a shape is no empty line', [{ kind: 'shape', shape: { id: 'shape1', svg }, widthPx: 60, heightPx: 40 }, p([{ text: 'Name' }])],
      [['shape', '', '', 0, 0, ''], ['p', 'Name', '', 0, 0, '']]],
  ];
  for (const [what, blocks, want] of cases) {
    const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] }, furniture: [{ role: 'footer', blocks }] };
    const back = M.furnitureToModel(M.furnitureFromModel(model), parse)[0].blocks;
    assert.deepEqual(back.map(shown), want, what);
  }
});

test('furniture: a field keeps the instruction Word had, and an unfit one is left out', { skip: NO_DOM }, () => {
  flowOf('');
  globalThis.TavlenDoc = load('tavlen-doc.js');
  const parse = (html) => new globalThis.window.DOMParser().parseFromString(html, 'text/html');
  const cases = [
    ['a time with its picture', { text: '02-01-2027', field: 'date', fldCode: 'TIME \\@ "dd-MM-yyyy"' }, 'TIME \\@ "dd-MM-yyyy"'],
    ['a page number in Roman', { text: '', field: 'page', fldCode: 'PAGE \\* ROMAN' }, 'PAGE \\* ROMAN'],
    ['a control character', { text: '', field: 'page', fldCode: 'PAGE\u0001' }, undefined],
    ['none', { text: '', field: 'page' }, undefined],
  ];
  for (const [what, run, want] of cases) {
    const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] }, furniture: [{ role: 'header', blocks: [p([run])] }] };
    const back = M.furnitureToModel(M.furnitureFromModel(model), parse);
    const field = back[0].blocks[0].runs.find((r) => r.field);
    assert.equal(field.field, run.field, what);
    assert.equal(field.fldCode, want, what);
  }
  // A field keeps its run's language, which a date without a picture is shown in; an unfit tag is left out.
  for (const [lang, want] of [['de-AT', 'de-AT'], ['de"AT', undefined]]) {
    const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] },
      furniture: [{ role: 'header', blocks: [p([{ text: '02.01.2027', field: 'date', fldCode: 'DATE \\* MERGEFORMAT', lang }])] }] };
    const field = M.furnitureToModel(M.furnitureFromModel(model), parse)[0].blocks[0].runs.find((r) => r.field);
    assert.equal(field.lang, want, lang);
  }
});

test('furniture: shapes in line one after another share a line and come back in their order', { skip: NO_DOM }, () => {
  flowOf('');
  globalThis.TavlenDoc = load('tavlen-doc.js');
  const svg = 'data:image/svg+xml;base64,PHN2Zy8+';
  const shape = (id, w) => ({ kind: 'shape', shape: { id, svg }, widthPx: w, heightPx: 40 });
  const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] },
    furniture: [{ role: 'header', blocks: [shape('shape1', 160), shape('shape2', 80), p([{ text: 'Harbour Trust' }]), shape('shape3', 60)] }] };
  const parts = M.furnitureFromModel(model);
  const parse = (html) => new globalThis.window.DOMParser().parseFromString(html, 'text/html');
  const lines = Array.from(parse(parts.header).querySelectorAll('.furniture > .line'));
  const ids = lines.map((l) => Array.from(l.querySelectorAll('.s-shape')).map((e) => e.getAttribute('data-tavlen-shape')).join(' '));
  assert.deepEqual(ids, ['shape1 shape2', '', 'shape3']);
  assert.match(lines[0].innerHTML, /width:160px;height:40px/);
  const back = M.furnitureToModel(parts, parse)[0].blocks;
  assert.deepEqual(back.map((b) => (b.kind === 'shape' ? b.shape.id : b.kind)), ['shape1', 'shape2', 'p', 'shape3']);
  assert.deepEqual(back.slice(0, 2).map((b) => b.widthPx), [160, 80]);
});

test('furniture: a header\'s table stands among its lines and comes back a table, cells side by side', { skip: NO_DOM }, () => {
  flowOf('');
  globalThis.TavlenDoc = load('tavlen-doc.js');
  const cell = (runs, align) => ({ runs, align: align || '', head: false });
  const table = { kind: 'table', borderColor: 'none', colWidths: [6000, 3026],
    rows: [[cell([{ text: 'University' }]), cell([{ text: 'Page ' }, { text: '', field: 'page' }], 'right')]] };
  const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] },
    furniture: [{ role: 'header', blocks: [p([{ text: 'Above' }]), table, p([{ text: 'Below' }])] }] };
  const parts = M.furnitureFromModel(model);
  const parse = (html) => new globalThis.window.DOMParser().parseFromString(html, 'text/html');
  const cells = Array.from(parse(parts.header).querySelectorAll('.furniture > table td'));
  assert.deepEqual(cells.map((td) => td.textContent), ['University', 'Page ']);
  const back = M.furnitureToModel(parts, parse)[0].blocks;
  assert.deepEqual(back.map((b) => b.kind), ['p', 'table', 'p']);
  const t = back[1];
  assert.deepEqual([t.borderColor, t.colWidths], ['none', [6000, 3026]]);
  assert.deepEqual(t.rows[0].map((c) => c.align || ''), ['', 'right']);
  assert.deepEqual(t.rows[0][1].runs, [{ text: 'Page ' }, { text: '', field: 'page' }]);
});

test('furniture: a floating picture stands at its anchor\'s place and comes back with its wrap', { skip: NO_DOM }, () => {
  flowOf('');
  globalThis.TavlenDoc = load('tavlen-doc.js');
  globalThis.TavlenWrap = load('wrap.js');
  const wrap = { mode: 'front', side: '', dist: [0, 0, 0, 0], h: { from: 'column', align: '', offset: 300 }, v: { from: 'paragraph', align: '', offset: 4 }, extra: '' };
  const logo = { kind: 'image', mime: 'image/png', data: 'iVBORw0KGgo=', alt: 'Logo', widthPx: 120, heightPx: 90, align: '', wrap };
  const model = { page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] }, furniture: [{ role: 'header', blocks: [logo, p([{ text: 'Left words' }])] }] };
  const parts = M.furnitureFromModel(model);
  const parse = (html) => new globalThis.window.DOMParser().parseFromString(html, 'text/html');
  const img = parse(parts.header).querySelector('.furniture > img');
  assert.ok(img, parts.header);
  assert.equal(img.getAttribute('data-wrap'), 'front');
  assert.match(img.getAttribute('style'), /width:120px;height:90px;max-height:none;position:absolute;left:300px;top:4px;z-index:1;/);
  const back = M.furnitureToModel(parts, parse)[0].blocks;
  assert.deepEqual(back.map((b) => b.kind), ['image', 'p']);
  assert.deepEqual([back[0].wrap.mode, back[0].wrap.h, back[0].widthPx, back[0].heightPx], ['front', wrap.h, 120, 90]);
  delete globalThis.TavlenWrap;
});

test('tables read from the flow: row heights, column widths, borders and structured cells', { skip: NO_DOM }, () => {
  const table = (html) => M.fromFlow(flowOf(html), {}).blocks[0];
  const t = table('<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr><tr style="height:18pt" data-tavlen-row-exact="1"><td>b</td></tr></tbody></table>');
  assert.deepEqual([t.rowHeights, t.rowExact], [[0, 0, 360], [2]]);
  const widths = (cols) => table('<table style="width:432pt"><colgroup>' + cols.map((w) => '<col style="width:' + w + '">').join('')
    + '</colgroup><tbody><tr>' + cols.map(() => '<td>x</td>').join('') + '</tr></tbody></table>').colWidths;
  assert.deepEqual(widths(['25%', '25%', '50%']), [2160, 2160, 4320]);
  assert.deepEqual(widths(['33.333%', '33.333%', '33.333%']), [2880, 2880, 2880]);
  const narrow = table('<table style="width:432pt"><colgroup><col style="width:50%"><col style="width:50%"></colgroup><tbody><tr><td colspan="3">x</td></tr></tbody></table>');
  assert.equal(narrow.colWidths, undefined, 'a row wider than the colgroup gives no widths');
  const red = table('<table><tbody><tr><td style="border-top:1px solid rgb(255, 0, 0)">x</td></tr></tbody></table>');
  assert.equal(red.rows[0][0].borders[0], 'single:6:FF0000');
  const cells = table('<table><tbody><tr><td><p>one</p><p>two</p></td><td><p>only</p><br></td></tr></tbody></table>').rows[0];
  assert.deepEqual([cells[0].runs, cells[0].blocks.length], [[], 2]);
  assert.deepEqual(cells[1].runs, [{ text: 'only' }]);
  const floats = table('<table data-tavlen-float="overlap:sometimes tblpX:40000 vertAnchor:page"><tbody><tr><td>x</td></tr></tbody></table>');
  assert.deepEqual(floats.tableFloat, [['vertAnchor', 'page']]);
});

test('tables written to the flow: widths, shares and diagonal borders', () => {
  const cell = (extra) => Object.assign({ runs: [{ text: 'x' }], head: false, align: '', colspan: 1, rowspan: 1 }, extra || {});
  const html = (b) => M.toFlow({ blocks: [Object.assign({ kind: 'table', head: [], rows: [[cell()]], borderColor: '' }, b)] });
  assert.match(html({ tableWidth: 'pct:5000' }), /style="width:100%"/);
  assert.doesNotMatch(html({ tableWidth: 'pct:0' }), /width/);
  assert.match(html({ colWidths: [2160, 4320] }), /<colgroup><col style="width:33.333%"><col style="width:66.667%"><\/colgroup>/);
  const diag = html({ rows: [[cell({ borders: ['', '', '', '', 'dotted:4:auto'] })]] });
  assert.match(diag, /background-image:url\(&quot;data:image\/svg\+xml,/);
  assert.match(diag, /stroke-dasharray%3D%221\.5%202%22/);
  assert.match(diag, /data-tavlen-borders="\|\|\|\|dotted:4:auto"/);
});

test('a Word table\'s header row is drawn with its own shading, and the editor\'s header shade and weight are not a Word file\'s', () => {
  const head = (extra) => Object.assign({ runs: [{ text: 'Version' }], head: true, align: '', colspan: 1, rowspan: 1 }, extra || {});
  const html = (cell) => M.toFlow({ blocks: [{ kind: 'table', head: [[cell]], rows: [[head({ head: false })]], borderColor: '' }] });
  assert.match(html(head({ shade: '8BC34A' })), /<th style="background-color:#8BC34A">/);
  assert.match(html(head()), /<th>/);
  const css = M.styleCss({ blocks: [] });
  assert.match(css, /\.flow th \{ background-color: transparent; font-weight: inherit; \}/);
});

test('kept Word properties through the flow: East Asian font names stay, markup does not', { skip: NO_DOM }, () => {
  const cases = [
    ['rFonts=hint:eastAsia,eastAsia:宋体;kern=0', true],
    ['rFonts=eastAsia:ＭＳ 明朝', true],
    ['rFonts=eastAsia:A<B', false],
    ['rFonts=eastAsia:A\u0085B', false],
  ];
  for (const [kept, stays] of cases) {
    const read = roundTrip({ blocks: [p([{ text: 'x', kept }], { kept })] });
    assert.equal(read.blocks[0].runs[0].kept, stays ? kept : undefined, kept);
    assert.equal(read.blocks[0].kept, stays ? kept : undefined, kept);
  }
});

test('a cell of one paragraph with a look of its own keeps it through the flow; a plain one stays runs', { skip: NO_DOM }, () => {
  const table = (c) => ({ blocks: [{ kind: 'table', head: [], rows: [[Object.assign({ runs: [], colspan: 1, rowspan: 1 }, c)]] }] });
  const spaced = roundTrip(table({ blocks: [p([{ text: 'Cell' }], { spaceBeforePt: 4.5, spaceAfterPt: 4.5 })] })).blocks[0].rows[0][0];
  assert.equal(spaced.blocks.length, 1);
  assert.equal(spaced.blocks[0].spaceBeforePt, 4.5);
  assert.equal(spaced.blocks[0].spaceAfterPt, 4.5);
  const plain = roundTrip(table({ runs: [{ text: 'Cell' }] })).blocks[0].rows[0][0];
  assert.deepEqual(plain.runs, [{ text: 'Cell' }]);
  assert.equal(plain.blocks, undefined);
});

test('a break a paragraph or cell ends with is drawn as its line and comes back; the block\'s own closing break does not', { skip: NO_DOM }, () => {
  const br = { text: '', br: true };
  const cellOf = (c) => ({ blocks: [{ kind: 'table', head: [], rows: [[Object.assign({ runs: [], colspan: 1, rowspan: 1 }, c)]] }] });
  const cases = [
    ['one trailing break in a cell', cellOf({ runs: [{ text: 'Cell' }, br] }), (d) => d.blocks[0].rows[0][0].runs, 'td'],
    ['two trailing breaks in a cell', cellOf({ runs: [{ text: 'Cell' }, br, br] }), (d) => d.blocks[0].rows[0][0].runs, 'td'],
    ['a break then text in a cell', cellOf({ runs: [{ text: 'A' }, br, { text: 'B' }] }), (d) => d.blocks[0].rows[0][0].runs, 'td'],
    ['a break alone in a cell', cellOf({ runs: [br] }), (d) => d.blocks[0].rows[0][0].runs, 'td'],
    ['an empty cell', cellOf({ runs: [] }), (d) => d.blocks[0].rows[0][0].runs, 'td'],
    ['a paragraph of a cell of two', cellOf({ blocks: [p([{ text: 'One' }]), p([{ text: 'Two' }, br])] }), (d) => d.blocks[0].rows[0][0].blocks[1].runs, 'td p:last-child'],
    ['a body paragraph', { blocks: [p([{ text: 'Body' }, br])] }, (d) => d.blocks[0].runs, 'p'],
  ];
  for (const [what, model, runsOf, where] of cases) {
    const flow = flowOf(M.toFlow(model));
    const want = runsOf(model);
    // The browser draws a line for each of the model's breaks only with one more at the end.
    const html = flow.querySelector(where).innerHTML;
    assert.equal((html.match(/<br>/g) || []).length, want.filter((r) => r.br).length + (!want.length || want[want.length - 1].br ? 1 : 0), what + ': ' + html);
    assert.deepEqual(runsOf(M.fromFlow(flow, M.toManifest(model, ''))), want, what);
  }
  // The editor's break that keeps a block open is no line of the document.
  for (const [html, read] of [['<p class="s-body">Typed<br></p>', (d) => d.blocks[0].runs],
    ['<table><tbody><tr><td>Typed<br></td></tr></tbody></table>', (d) => d.blocks[0].rows[0][0].runs]]) {
    assert.deepEqual(read(M.fromFlow(flowOf(html), {})), [{ text: 'Typed' }], html);
  }
});

test('EndNote citation data through the flow: whole or in padded pieces kept, anything else dropped', { skip: NO_DOM }, () => {
  const model = (citeData) => ({ blocks: [p([{ text: '(Smith, 2020)', cite: 'w1', citeOriginal: 'ADDIN EN.CITE <EndNote/>',
    citeShown: '(Smith, 2020)', citePrint: '0123456789abcdef', citeData }])] });
  const cases = [
    ['PEVuZE5vdGU+', true],
    ['PEVuZA==PE5vdGU+', true],
    ['PEVuZA==PE5vdA==', true],
    ['PA=PE5v', true],
    ['PEVu ZA==', false],
    ['=PEVu', false],
    ['PEVuZA===PE5v', false],
    ['PEVu*ZA==', false],
    ['A'.repeat(200001), false],
  ];
  for (const [data, kept] of cases) {
    const html = M.toFlow(model(data));
    assert.equal(html.includes('data-tavlen-cite-data="' + data + '"'), kept, data.slice(0, 40));
    if (NO_DOM) continue;
    const keptHtml = M.toFlow(model('PEVu'));
    const read = M.fromFlow(flowOf(keptHtml.replace('data-tavlen-cite-data="PEVu"', 'data-tavlen-cite-data="' + data + '"')), {});
    assert.equal(read.blocks[0].runs[0].citeData, kept ? data : undefined, data.slice(0, 40));
  }
});

test('a chart from Word in a table cell goes through the flow and back in its place', { skip: NO_DOM }, () => {
  globalThis.TavlenCharts = load('charts.js');
  after(() => { delete globalThis.TavlenCharts; });
  const chart = { kind: 'chart', chart: { type: 'column', title: '', columns: ['Category', 'Sales'], rows: [['East', '3']] }, widthPx: 200, heightPx: 100,
    chartPart: { id: 'chart1' } };
  for (const blocks of [[chart], [p([{ text: 'Sales' }]), chart]]) {
    const model = { blocks: [{ kind: 'table', rows: [[{ runs: [], blocks, head: false, align: '', colspan: 1, rowspan: 1 }]], borderColor: '' }] };
    const flow = flowOf(M.toFlow(model));
    // The page draws each chart into a picture before a save.
    for (const el of flow.querySelectorAll('.s-chart')) el.setAttribute('data-png', 'iVBORw0KGgo=');
    const cell = M.fromFlow(flow, M.toManifest(model, '')).blocks[0].rows[0][0];
    assert.deepEqual((cell.blocks || []).map((b) => b.kind), blocks.map((b) => (b.kind === 'chart' ? 'image' : b.kind)));
    const back = cell.blocks.find((b) => b.kind === 'image');
    assert.deepEqual(back.chartPart, { id: 'chart1' });
    assert.deepEqual(back.chart.rows, [['East', '3']]);
  }
});

test('a paragraph set wholly in one font of its own takes that font, and its runs keep it through the page', { skip: NO_DOM }, () => {
  const serif = (text) => ({ text, font: 'Times New Roman' });
  // The space between runs of the font takes it too.
  const cases = [
    ['one font', [serif('a'), { text: ' ' }, serif('b')], true, ['Times New Roman', 'Times New Roman', 'Times New Roman']],
    ['a run in the body font', [serif('a'), { text: 'b' }], false, ['Times New Roman', '']],
    ['two fonts', [serif('a'), { text: 'b', font: 'Arial' }], false, ['Times New Roman', 'Arial']],
  ];
  for (const [name, runs, takes, fonts] of cases) {
    const model = { blocks: [p(runs, { lineHeight: '14.5pt' })] };
    const html = M.toFlow(model);
    assert.equal(/<p [^>]*font-family:'Times New Roman'/.test(html), takes, name + ': ' + html);
    assert.deepEqual(roundTrip(model).blocks[0].runs.map((r) => r.font || ''), fonts, name);
  }
  // The size likewise: the paragraph's own line box is then the text's.
  const sized = M.toFlow({ blocks: [p([{ text: 'a', font: 'Times New Roman', sizePt: 12 }], { lineHeight: '15.9pt' })] });
  assert.match(sized, /<p [^>]*font-size:12pt/);
  assert.equal(roundTrip({ blocks: [p([{ text: 'a', sizePt: 12 }], { lineHeight: '15.9pt' })] }).blocks[0].runs[0].sizePt, 12);
  // A line set in points holds its height: its runs add none, unless one is larger than it holds.
  const held = (runs, lineHeight) => /--tavlen-run-line:0/.test(M.toFlow({ blocks: [p(runs, lineHeight ? { lineHeight } : {})] }));
  for (const [name, runs, lineHeight, want] of [
    ['two faces on a 15.6 pt line', [{ text: 'using', font: 'Consolas' }, { text: ' \u7cfb\u7edf', font: 'SimSun' }], '15.6pt', true],
    ['a multiple of the line', [{ text: 'a', font: 'Consolas' }, { text: 'b' }], '1.15', false],
    ['no line of its own', [{ text: 'a', font: 'Consolas' }], '', false],
    ['a run larger than the line holds', [{ text: 'a' }, { text: 'B', sizePt: 20 }], '15.6pt', false],
  ]) assert.equal(held(runs, lineHeight), want, name);
  // Without a line of its own the paragraph keeps the style's font.
  assert.doesNotMatch(M.toFlow({ blocks: [p([serif('a')])] }), /<p [^>]*font-family/);
  // A list item likewise: a numbered listing's 9 pt code on a 10.5 pt line is not grown by the
  // body font's line box; on a line of the style it keeps the style's font and size.
  const item = (lineHeight) => M.toFlow({ blocks: [{ kind: 'list', ordered: true, start: 0, items: [{ level: 0, lineHeight, runs: [{ text: 'x = 1', font: 'Courier New', sizePt: 9 }] }] }] });
  assert.match(item('10.5pt'), /<li style="[^"]*font-family:'Courier New'[^"]*;font-size:9pt/);
  assert.doesNotMatch(item('1.15'), /<li style="[^"]*font-(family|size)/);
  // A blank line of it, a space alone, takes its space's font.
  const blank = M.toFlow({ blocks: [{ kind: 'list', ordered: true, start: 0, items: [{ level: 0, lineHeight: '10.5pt', runs: [{ text: '\u00a0', font: 'Courier New', sizePt: 9 }] }] }] });
  assert.match(blank, /<li style="[^"]*font-family:'Courier New'[^"]*;font-size:9pt/);
  // Text typed into such a paragraph outside the runs' own marks is in the paragraph's font.
  const typed = M.fromFlow(flowOf('<p class="s-body" style="font-family:\'Times New Roman\'">typed</p>'), M.toManifest({ blocks: [] }, ''));
  assert.equal(typed.blocks[0].runs[0].font, 'Times New Roman');
});

test('an equation that came from Word as its text keeps Word\'s own form until it is changed', { skip: NO_DOM }, () => {
  const omml = '<m:oMath><m:r><m:t>x+y</m:t></m:r></m:oMath>';
  const model = { blocks: [{ kind: 'equation', tex: '\\text{x+y}', omml }, p([{ text: 'a ' }, { text: '', math: '\\text{z}', omml }])] };
  const flow = flowOf(M.toFlow(model));
  const back = M.fromFlow(flow, {});
  assert.equal(back.blocks[0].omml, omml);
  assert.equal(back.blocks[1].runs.find((r) => r.math).omml, omml);
  // Without a kept form, the source is written anew.
  const plain = M.fromFlow(flowOf(M.toFlow({ blocks: [{ kind: 'equation', tex: 'x' }] })), {});
  assert.notEqual(plain.blocks[0].omml, omml);
});

test('runs nested thousands deep read without exhausting the stack, their text whole', { skip: NO_DOM }, () => {
  const depth = 2400;
  const model = M.fromFlow(flowOf('<p class="s-body">' + '<b>'.repeat(depth) + 'deep<i>er</i>' + '</b>'.repeat(depth) + ' after</p>'), {});
  const runs = model.blocks[0].runs;
  assert.equal(runs.map((r) => r.text).join(''), 'deeper after');
  assert.equal(runs[0].b, true);
});

test('Word text sets its spaces standing only where the engine would fold them', () => {
  const cases = [
    ['two spaces after a full stop', 'End.  Next', true],
    ['a row of spaces', 'Name:        ', true],
    ['a leading space', ' indented', true],
    ['single spaces between words', 'one two three', false],
  ];
  for (const [what, text, stands] of cases) {
    const html = M.toFlow({ blocks: [{ kind: 'p', style: 'Normal', runs: [{ text }] }] });
    assert.equal(/data-tavlen-spaces="1"/.test(html), stands, what);
  }
  const css = M.styleCss({ blocks: [], styles: [] });
  assert.match(css, /\.flow \[data-tavlen-spaces\] \{ white-space: pre-wrap; \}/);
  assert.doesNotMatch(css, /\.flow p, [^{]*\{ white-space: pre-wrap/);
});

test('sections come out in the order the flow begins them, whatever order the manifest keeps its keys in', { skip: NO_DOM }, () => {
  // Twelve sections, as a Word file with eleven breaks gives them; the package reads the
  // manifest back with its keys sorted.
  const model = { blocks: [], sections: [] };
  for (let i = 1; i <= 12; i++) {
    model.blocks.push(p([{ text: 'part ' + i }]), { kind: 'pagebreak', section: 'ws' + i });
    model.sections.push({ id: 'ws' + i, break: 'nextPage', page: { widthMm: 200 + i, heightMm: 297, margins: [20, 20, 20, 20] } });
  }
  const manifest = M.toManifest(model, '');
  const sorted = Object.assign({}, manifest, { sections: {} });
  for (const id of Object.keys(manifest.sections).sort()) sorted.sections[id] = manifest.sections[id];
  sorted.sections.spare = { break: 'continuous' };  // named by no break: after the others
  const flow = M.toFlow(model);
  const doc = M.fromFlow(flowOf(flow), sorted);
  assert.deepEqual(doc.sections.map((s) => s.id), model.sections.map((s) => s.id).concat('spare'));
  assert.deepEqual(doc.sections.map((s) => s.page && s.page.widthMm).slice(0, 12), model.sections.map((s) => s.page.widthMm));
  assert.deepEqual(M.fromFlow(flowOf(flow), manifest).sections.map((s) => s.id), model.sections.map((s) => s.id));
});

test('a Word section\'s header and footer distances, read from its kept page margins', () => {
  for (const [kept, want] of [
    ['pgMar=header:720,footer:708,gutter:0', { header: 48, footer: 47.2 }],
    ['docGrid=type:lines;pgMar=header:0,gutter:0', { header: 0 }],
    ['pgMar=header:-5,footer:x', null],
    ['docGrid=type:lines', null],
    [undefined, null],
  ]) assert.deepEqual(M.furnitureDistances(kept), want, String(kept));
});

test('a merged-down cell keeps its rows\' own vertical alignments through the flow, and only those that fit it', { skip: NO_DOM }, () => {
  const merged = (c) => ({ blocks: [{ kind: 'table', head: [], rows: [[Object.assign({ runs: [{ text: 'M' }], colspan: 1, rowspan: 3 }, c)], [], []] }] });
  const cases = [
    ['below a top cell, at the bottom', { underValign: ['bottom', 'bottom'] }, ['bottom', 'bottom']],
    ['below a centred cell, at the top', { valign: 'center', underValign: ['', ''] }, ['', '']],
    ['more rows than the cell has', { underValign: ['bottom', 'bottom', 'bottom'] }, undefined],
    ['a value Word has not', { underValign: ['middle', ''] }, undefined],
    ['none', {}, undefined],
  ];
  for (const [name, c, want] of cases) assert.deepEqual(roundTrip(merged(c)).blocks[0].rows[0][0].underValign, want, name);
});

test('a merged-down cell keeps its rows\' own shading through the flow, and only what fits it', { skip: NO_DOM }, () => {
  const merged = (c) => ({ blocks: [{ kind: 'table', head: [], rows: [[Object.assign({ runs: [{ text: 'M' }], colspan: 1, rowspan: 3 }, c)], [], []] }] });
  const cases = [
    ['below a shaded cell, unshaded', { shade: 'A6A6A6', underShade: ['', ''] }, ['', '']],
    ['one row its own', { shade: 'A6A6A6', underShade: ['FFFF00', 'A6A6A6'] }, ['FFFF00', 'A6A6A6']],
    ['more rows than the cell has', { underShade: ['', '', ''] }, undefined],
    ['not a fill', { underShade: ['red', ''] }, undefined],
    ['none', { shade: 'A6A6A6' }, undefined],
  ];
  for (const [name, c, want] of cases) assert.deepEqual(roundTrip(merged(c)).blocks[0].rows[0][0].underShade, want, name);
});

test('an outline level stays with body text and with the heading it made, not with a heading of another level', { skip: NO_DOM }, () => {
  const cases = [
    ['body text', { style: 'Body', outline: 3 }, 3],
    ['the heading Word\'s Normal with level 1 shows as', { style: 'Heading2', outline: 1 }, 1],
    ['a deep level shown as the last heading', { style: 'Heading6', outline: 7 }, 7],
  ];
  for (const [what, extra, want] of cases) {
    const back = roundTrip({ blocks: [p([{ text: 'x' }], extra)] }).blocks[0];
    assert.equal(back.outline, want, what);
    assert.equal(back.style, extra.style, what);
  }
  // The person made the heading another level: the flow keeps the old attribute, the model drops it.
  const flow = flowOf('<h1 class="s-h1" data-tavlen-outline="1">x</h1>');
  assert.equal(M.fromFlow(flow, {}).blocks[0].outline, undefined);
});

test('a contents list Word filled in keeps its lines\' own tab stops and bold through the flow', { skip: NO_DOM }, () => {
  const line = (level, text, extra) => Object.assign({ level, text, anchor: '_Toc1' + level, pageref: 'PAGEREF _Toc1' + level + ' \\h' }, extra);
  const lines = [
    line(1, 'Intro\t7', { bold: true, tabs: [{ pos: 8494, kind: 'right', leader: 'dot' }] }),
    line(2, '1.1\tScope\t8', { tabs: [{ pos: 960, kind: 'left' }, { pos: 8494, kind: 'right', leader: 'dot' }] }),
    line(1, 'Annex\t9', { breakBefore: true, bold: true }),
    line(2, 'Plain\t9'),
  ];
  const contents = { kind: 'contents', levels: 3, tocInstr: 'TOC \\o "1-3" \\h \\z \\u', tocLines: lines, tocPrint: '0123456789abcdef' };
  assert.deepEqual(roundTrip({ blocks: [contents] }).blocks[0].tocLines, lines);
  // Stops of no kind Word knows, and bold not said as true, stay out.
  const odd = [line(1, 'Odd\t1', { bold: 'yes', tabs: [{ pos: 100, kind: 'sideways' }, { pos: 99999, kind: 'left' }] })];
  assert.deepEqual(roundTrip({ blocks: [Object.assign({}, contents, { tocLines: odd })] }).blocks[0].tocLines, [line(1, 'Odd\t1')]);
});

test('a caption keeps the file\'s own label through the flow, and draws one Word would not take as the kind\'s word', { skip: NO_DOM }, () => {
  const cap = (kept) => Object.assign({ kind: 'p', style: 'Caption', captionKind: 'figure', runs: [{ text: ': map' }] }, kept ? { kept } : {});
  assert.equal(roundTrip({ blocks: [cap('captionLabel=Abbildung')] }).blocks[0].kept, 'captionLabel=Abbildung');
  assert.equal(roundTrip({ blocks: [cap('captionLabel=Ilustración')] }).blocks[0].kept, 'captionLabel=Ilustración');
  const label = (kept) => flowOf(M.toFlow({ blocks: [cap(kept)] })).querySelector('.s-caption');
  assert.equal(label('captionLabel=Abbildung').getAttribute('data-tavlen-caption-label'), 'Abbildung');
  assert.equal(label('captionLabel=Abbildung').querySelector('[data-field="caption-label"]').textContent, 'Abbildung');
  for (const odd of ['captionLabel=a b', 'captionLabel=', undefined]) {
    assert.equal(label(odd).hasAttribute('data-tavlen-caption-label'), false, odd);
    assert.equal(label(odd).querySelector('[data-field="caption-label"]').textContent, 'Figure', odd);
  }
});
