'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const Md = load('markdown.js');

const p = (style, ...runs) => ({ kind: 'p', style, runs });
const t = (text, marks) => Object.assign({ text }, marks || {});

test('writing: each edge rule gives its Markdown', () => {
  const cases = [
    ['a title equal to its opening Title paragraph is written once',
      { title: 'Plan', blocks: [p('Title', t('Plan')), p('Body', t('x'))] }, '# Plan\n\nx\n'],
    ['a title of its own goes first', { title: 'Plan', blocks: [p('Body', t('x'))] }, '# Plan\n\nx\n'],
    ['"Untitled document" writes no title heading', { title: 'Untitled document', blocks: [p('Body', t('x'))] }, 'x\n'],
    ['a bold run ending in a space keeps the space outside',
      { blocks: [p('Body', t('bold ', { b: true }), t('plain'))] }, '**bold** plain\n'],
    ['bold text then bold code is one bold stretch',
      { blocks: [p('Body', t('a', { b: true }), t('c', { b: true, mono: true }))] }, '**a`c`**\n'],
    ['two backticks in code take a fence of three',
      { blocks: [p('Body', t('a``b', { mono: true }))] }, '```a``b```\n'],
    ['code starting with a backtick is padded', { blocks: [p('Body', t('`x', { mono: true }))] }, '`` `x ``\n'],
    ['parentheses in a link target are percent-encoded',
      { blocks: [p('Body', t('w', { link: 'https://e.org/a_(b)' }))] }, '[w](https://e.org/a_%28b%29)\n'],
    ['an ordered list with start 5 counts from 5',
      { blocks: [{ kind: 'list', ordered: true, start: 5, items: [{ runs: [t('a')] }, { runs: [t('b')] }] }] }, '5. a\n6. b\n'],
    ['start 0 counts from 1; a level-1 item is indented three spaces and counts from 1',
      { blocks: [{ kind: 'list', ordered: true, start: 0, items: [{ runs: [t('a')] }, { runs: [t('b')], level: 1 }, { runs: [t('c')] }] }] },
      '1. a\n   1. b\n2. c\n'],
    ['a bulleted sub-item is indented two spaces',
      { blocks: [{ kind: 'list', items: [{ runs: [t('a')] }, { runs: [t('b')], level: 1 }] }] }, '- a\n  - b\n'],
    ['a centred first header cell gives :---:',
      { blocks: [{ kind: 'table', head: [[{ runs: [t('A')], align: 'center' }, { runs: [t('B')], align: 'right' }]], rows: [[{ runs: [t('1')] }, { runs: [t('2|3')] }]] }] },
      '| A | B |\n| :---: | ---: |\n| 1 | 2\\|3 |\n'],
    ['a table without head rows gets an empty header row',
      { blocks: [{ kind: 'table', rows: [[{ runs: [t('1')] }, { runs: [t('2')] }]] }] }, '|  |  |\n| --- | --- |\n| 1 | 2 |\n'],
    ['a paragraph opening with "3. " escapes the full stop', { blocks: [p('Body', t('3. items'))] }, '3\\. items\n'],
    ['a paragraph opening with "#" or "- " is escaped', { blocks: [p('Body', t('#x')), p('Body', t('- y'))] }, '\\#x\n\n\\- y\n'],
    ['a Code paragraph is a fenced block without escapes',
      { blocks: [p('Code', t('a*b_c'), { br: true }, t('# d'))] }, '```\na*b_c\n# d\n```\n'],
    ['three blank lines in code are written as one',
      { blocks: [p('Code', t('a'), { br: true }, { br: true }, { br: true }, { br: true }, t('b'))] }, '```\na\n\nb\n```\n'],
    ['markup characters in text are escaped', { blocks: [p('Body', t('a*b_[c]`d\\'))] }, 'a\\*b\\_\\[c\\]\\`d\\\\\n'],
    ['styles: heading, quote, caption, subtitle',
      { blocks: [p('Heading2', t('H')), p('Quote', t('Q')), p('Caption', t('C')), p('Subtitle', t('S'))] }, '## H\n\n> Q\n\n*C*\n\n## S\n'],
    ['a break run is two spaces and a line break', { blocks: [p('Body', t('a'), { br: true }, t('b'))] }, 'a  \nb\n'],
    ['hidden text is left out', { blocks: [p('Body', t('seen'), t(' gone', { hidden: true }))] }, 'seen\n'],
    ['an equation, a rule, a page break and a picture',
      { blocks: [{ kind: 'equation', tex: 'x^2' }, { kind: 'rule' }, { kind: 'pagebreak' }, { kind: 'image', alt: 'a*', data: 'QQ==' }] },
      '$$\nx^2\n$$\n\n---\n\n---\n\n![a\\*](data:image/png;base64,QQ==)\n'],
    ['nested marks close in order', { blocks: [p('Body', t('x', { b: true, i: true, link: '#h' }))] }, '[***x***](#h)\n'],
    ['underline, colour and size are not written', { blocks: [p('Body', t('u', { u: true, color: 'FF0000', sizePt: 14 }))] }, 'u\n'],
  ];
  for (const [name, model, want] of cases) assert.equal(Md.toMarkdown(model), want, name);
});

test('writing: a cell with blocks gives its lines in one row', () => {
  const cell = { blocks: [{ kind: 'list', items: [{ runs: [t('a')] }, { runs: [t('b')] }] }, p('Body', t('c'))] };
  const md = Md.toMarkdown({ blocks: [{ kind: 'table', head: [[{ runs: [t('H')] }]], rows: [[cell]] }] });
  assert.equal(md, '| H |\n| --- |\n| - a - b c |\n');
});

test('losses: each condition names its sentence, in order, and page size always', () => {
  const always = 'Page size, margins and orientation';
  const cases = [
    [{}, [always]],
    [{ blocks: [p('Body', t('x', { color: 'FF0000' }))] }, ['Text and highlight colours', always]],
    [{ blocks: [p('Body', t('x', { font: 'Arial' }))] }, ['Font choices and point sizes', always]],
    [{ blocks: [p('Body', t('x', { u: true, hidden: true }))] }, ['Underline, which markdown cannot express', always]],
    [{ blocks: [{ kind: 'list', items: [{ runs: [t('x', { sup: true })] }] }] }, ['Superscript and subscript', always]],
    [{ blocks: [Object.assign(p('Body'), { align: 'center', indentEm: 2 })] }, ['Paragraph alignment', 'Indents', always]],
    [{ blocks: [{ kind: 'pagebreak' }] }, ['Page breaks, written as a rule', always]],
    [{ blocks: [p('Title'), p('Heading1')] }, ['The difference between the title and a level 1 heading', always]],
    [{ blocks: [p('Title')] }, [always]],
    [{ blocks: [p('Subtitle'), p('Caption')] }, ['The subtitle style, written as a level 2 heading', 'Captions, written as italic text', always]],
    [{ header: 'set' }, ['The header and footer', always]],
    [{ blocks: [{ kind: 'table', rows: [[{ blocks: [p('Body', t('x', { highlight: 'FFFF00' }))] }]] }] },
      ['Text and highlight colours', 'Lists and tables inside table cells, written as lines of the cell', always]],
    [{ author: 'Ann Lee' }, ['The author, "Ann Lee", which markdown has nowhere to put', always]],
    [{ pageNumbers: true }, ['Page numbering, since markdown has no pages to number', always]],
    [{ blocks: [{ kind: 'image', widthPx: 120 }] }, ['The size of a picture somebody resized: markdown has no size, so it returns at its natural size', always]],
    [{ blocks: [Object.assign(p('Body'), { keepNext: true })] }, ['Keep-with-next and keep-together, which matter when this is turned back into pages', always]],
    [{ blocks: [{ kind: 'columns', blocks: [{ kind: 'pagebreak' }] }] }, [always]],
  ];
  for (const [model, want] of cases) assert.deepEqual(Md.exportLosses(model), want, JSON.stringify(model));
});

test('reading inline: each rule gives its runs', () => {
  const cases = [
    ['snake_case_names', [t('snake_case_names')]],
    ['**a** and __b__', [t('a', { b: true }), t(' and '), t('b', { b: true })]],
    ['~~gone~~', [t('gone', { strike: true })]],
    ['***x***', [t('x', { b: true })]],
    ['*i* _j_', [t('i', { i: true }), t(' '), t('j', { i: true })]],
    ['[here](javascript:alert(1))', [t('[here](javascript:alert(1))')]],
    ['[here](https://e.org/a_(b)) x', [t('here', { link: 'https://e.org/a_(b)' }), t(' x')]],
    ['[**b** c](#top)', [t('b', { b: true, link: '#top' }), t(' c', { link: '#top' })]],
    ['a ![alt](data:image/png;base64,QQ==) b', [t('a alt b')]],
    ['`` a`b ``', [t('a`b', { mono: true })]],
    ['`open', [t('`open')]],
    ['\\*not\\*', [t('*not*')]],
    ['**', [t('**')]],
    ['a **', [t('a **')]],
  ];
  for (const [md, want] of cases) assert.deepEqual(Md.inlineRuns(md), want, md);
});

test('reading blocks: each rule gives its blocks', () => {
  const cases = [
    ['# Title #\ntext', [p('Heading1', t('Title')), p('Body', t('text'))]],
    ['## C#', [p('Heading2', t('C#'))]],
    ['5. a\n1. b\n1. c', [{ kind: 'list', ordered: true, start: 5, items: [{ runs: [t('a')], level: 0 }, { runs: [t('b')], level: 0 }, { runs: [t('c')], level: 0 }] }]],
    ['- a\n\n- b', [{ kind: 'list', ordered: false, items: [{ runs: [t('a')], level: 0 }] }, { kind: 'list', ordered: false, items: [{ runs: [t('b')], level: 0 }] }]],
    ['- a\n1. b', [{ kind: 'list', ordered: false, items: [{ runs: [t('a')], level: 0 }] }, { kind: 'list', ordered: true, items: [{ runs: [t('b')], level: 0 }] }]],
    ['one  \ntwo\nthree', [p('Body', t('one'), { br: true }, t('two three'))]],
    ['```js\na\n\n  b\n```\nafter', [p('Code', t('a', { mono: true }), { br: true }, { br: true }, t('  b', { mono: true })), p('Body', t('after'))]],
    ['~~~\nopen', [p('Code', t('open', { mono: true }))]],
    ['    x\n    y\n\n', [p('Code', t('x', { mono: true }), { br: true }, t('y', { mono: true }))]],
    ['> a\n> b', [p('Quote', t('a b'))]],
    ['* * *', [{ kind: 'rule' }]],
    ['![pic](data:image/PNG;base64,QUJD)', [{ kind: 'image', mime: 'image/png', data: 'QUJD', alt: 'pic' }]],
    ['![pic](https://e.org/p.png)', [p('Body', t('pic'))]],
    ['| A | B |\n|:-:|--:|\n| 1 | 2 \\| 3 |',
      [{ kind: 'table', head: [[{ runs: [t('A')], align: 'center' }, { runs: [t('B')], align: 'right' }]], rows: [[{ runs: [t('1')] }, { runs: [t('2 | 3')] }]] }]],
    ['text\n# head', [p('Body', t('text')), p('Heading1', t('head'))]],
    ['text\n    more', [p('Body', t('text more'))]],
    ['\uFEFFa\r\nb\rc', [p('Body', t('a b c'))]],
  ];
  for (const [md, want] of cases) assert.deepEqual(Md.fromMarkdown(md), want, JSON.stringify(md));
});

test('a document: the first level-1 heading is the title, else the given one, else Untitled', () => {
  const m = Md.modelFromMarkdown('# Notes\n\nbody', '');
  assert.equal(m.title, 'Notes');
  assert.deepEqual(m.blocks[0], p('Heading1', t('Notes')));
  assert.deepEqual(m.page, { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25], landscape: false });
  assert.equal(m.pageNumbers, true);
  assert.equal(Md.modelFromMarkdown('# Notes', 'Given').title, 'Given');
  assert.equal(Md.modelFromMarkdown('## Notes', '').title, 'Untitled document');
});

test('links to other places stay text and are counted', () => {
  const counts = {};
  const m = Md.modelFromMarkdown('[a](javascript:x) [b](ftp://h/f) [c](mailto:a@b.c)', '', counts);
  assert.deepEqual(counts, { unsafeLinks: 1, droppedLinks: 1 });
  assert.deepEqual(m.blocks[0].runs, [t('[a](javascript:x) [b](ftp://h/f) '), t('c', { link: 'mailto:a@b.c' })]);
});

test('web, mail, phone, in-document and picture-data links are kept, in any case', () => {
  const cases = [
    ['https://example.com/a', true], ['mailto:a@b.c', true], ['tel:+4712345678', true], ['TEL:112', true], ['#part', true],
    ['data:image/png;base64,QUJD', true], ['DATA:IMAGE/gif;base64,R0lG', true],
    ['data:text/html,x', false], ['sms:112', false], ['file:///etc/passwd', false],
  ];
  for (const [target, kept] of cases) {
    const counts = {};
    const m = Md.modelFromMarkdown('[x](' + target + ')', '', counts);
    if (kept) {
      assert.deepEqual(m.blocks[0].runs, [t('x', { link: target })], target);
      assert.deepEqual(counts, {}, target);
    } else {
      assert.deepEqual(m.blocks[0].runs, [t('[x](' + target + ')')], target);
    }
  }
});

test('what is written reads back as the same blocks', () => {
  const blocks = [
    p('Heading1', t('Plan')),
    p('Body', t('plain '), t('bold', { b: true }), t(' and '), t('code*', { mono: true }), t(' '), t('link', { link: 'https://e.org/' })),
    { kind: 'list', ordered: true, start: 3, items: [{ runs: [t('x')], level: 0 }, { runs: [t('y', { i: true })], level: 0 }] },
    { kind: 'table', head: [[{ runs: [t('A')], align: 'center' }, { runs: [t('B')] }]], rows: [[{ runs: [t('1')] }, { runs: [t('2')] }]] },
    p('Quote', t('said')),
    p('Code', t('a_b', { mono: true })),
    p('Body', t('4. not a list * _x_')),
  ];
  assert.deepEqual(Md.fromMarkdown(Md.toMarkdown({ title: 'Plan', blocks })), blocks);
});

test('withoutHidden removes hidden text runs at every depth and nothing else', () => {
  const v = { blocks: [{ runs: [t('a'), t('b', { hidden: true }), { hidden: true }] }] };
  assert.deepEqual(Md.withoutHidden(v), { blocks: [{ runs: [t('a'), { hidden: true }] }] });
  assert.equal(v.blocks[0].runs.length, 3);
});

test('Markdown drawn by the model builder and read back from the flow is written as it came', { skip: require('./helpers').NO_DOM }, () => {
  const { dom } = require('./helpers');
  const win = dom();
  load('tavlen-doc.js');
  const M = load('docmodel.js');
  const source = [
    '# Plan', '', 'Some **bold**, *italic*, ~~gone~~ and `code` with a [link](https://e.org/).', '',
    '- one', '- two', '', '3. three', '4. four', '',
    '| A | B |', '| :---: | ---: |', '| 1 | 2 |', '', '> said', '', '```', 'x = 1', '```', '', '---', '',
  ].join('\n');
  const model = Md.modelFromMarkdown(source, '');
  const doc = win.document;
  doc.body.innerHTML = '<article class="flow" id="flow">' + M.toFlow(model) + '</article>';
  const back = M.fromFlow(doc.getElementById('flow'), M.toManifest(model, '2025-01-01T00:00:00Z'));
  assert.equal(Md.toMarkdown(back), source);
});
