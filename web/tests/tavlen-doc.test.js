'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const T = load('tavlen-doc.js');

test('a new part parses into its three regions and serialises back byte for byte', () => {
  const part = T.blank({ title: 'Q & A', page: { size: 'Letter' } });
  const p = T.parse(part);
  assert.equal(p.hasRegions, true);
  assert.equal(p.flow, '\n<h1 class="s-title">Q &amp; A</h1>\n<p class="s-body">Start writing.</p>\n');
  assert.match(p.themeCss, /--page-width: 215\.9mm; --page-height: 279\.4mm/);
  assert.equal(p.documentCss, '\n');
  assert.equal(T.serialise(p, {}), part);
  const next = T.serialise(p, { flow: '<p>x</p>', documentCss: 'a{}' });
  assert.equal(T.parse(next).flow, '<p>x</p>');
  assert.equal(T.parse(next).documentCss, 'a{}');
});

test('the flow is found by its id, whatever the tag, quoting or surroundings', () => {
  const cases = [
    ['single quotes after another attribute', "<body><div class=x id='flow'>A</div></body>", 'A'],
    ['nested article stays inside', '<article id="flow"><article>in</article>B</article><article>after</article>', '<article>in</article>B'],
    ['comment mentioning the flow is skipped', '<!-- <p id="flow">no</p> --><section id="flow">C</section>', 'C'],
    ['script mentioning the flow is skipped', '<script>x = \'<p id="flow">no</p>\'</script><div id="flow">D</div>', 'D'],
    ['never closed ends at the last closing tag of its name', '<div id="flow"><div>a</div>tail', '<div>a'],
    ['unquoted id', '<main id=flow>E</main>', 'E'],
  ];
  for (const [name, html, flow] of cases) assert.equal(T.parse(html).flow, flow, name);
  const none = T.parse('<p id="flow">never closed');
  assert.equal(none.regions.flow, null);
  assert.equal(none.flow, '');
});

test('a part without theme markers has no regions and keeps its text when given new theme CSS', () => {
  const html = '<html><body><div id="flow">x</div></body></html>';
  const p = T.parse(html);
  assert.equal(p.themeCss, '');
  assert.equal(p.hasRegions, false);
  assert.equal(T.serialise(p, { themeCss: 'body{}' }), html);
});

test('setLanguage walks the html tag as a parser does', () => {
  const cases = [
    ['<html><body>', 'fr', '<html lang="fr"><body>'],
    ['<html lang="en"><body>', 'de', '<html lang="de"><body>'],
    ["<html lang= hidden='a>b'><body><p>KEEP</p></body>", 'fr', "<html lang= fr>b'><body><p>KEEP</p></body>"],
    ['<html class = hidden = ">" lang="it">', 'fr', '<html lang="fr" class = hidden = ">" lang="it">'],
    ['<!-- <html lang="zz"> --><html lang="en">', 'nl', '<!-- <html lang="zz"> --><html lang="nl">'],
    ['<html lang data-x lang="it">', 'es', '<html lang="es" data-x lang="it">'],
    ['<html xml:lang="en" data-lang="en">', 'pt', '<html lang="pt" xml:lang="en" data-lang="en">'],
    ['<html lang="en">', 'a$&b', '<html lang="a$&amp;b">'],
    ['<html lang=en>', 'en GB', '<html lang="en GB">'],
    ['<p>no html tag</p>', 'fr', '<p>no html tag</p>'],
  ];
  for (const [html, lang, want] of cases) assert.equal(T.setLanguage(html, lang), want, html);
});

test('furniture parts: simple parts, their text, and parts written by hand', () => {
  const footer = T.blankFurniture({ title: 'Footer' });
  assert.equal(T.furnitureText(footer), '{page}');
  assert.equal(T.parseFurniture(footer).simple, true);
  const renamed = T.setFurnitureText(footer, 'A & B');
  assert.equal(T.furnitureText(renamed), 'A & B {page}');
  const byHand = '<html><body><p>Hand <b>made</b></p></body></html>';
  assert.equal(T.setFurnitureText(byHand, 'x'), byHand);
  assert.equal(T.parseFurniture(byHand).body, '<p>Hand <b>made</b></p>');
  assert.equal(T.parseFurniture(T.buildFurniture({ css: '' })).css, '\n\n');
  assert.match(T.parseFurniture(T.buildFurniture({})).css, /\.furniture \{ display: flex/);
  assert.equal(T.furnitureText('<div class="furniture"><span>&amp;lt; x</span></div>'), '&lt; x');
});

test('fillFields fills each field element up to its first closing tag, with escaped values', () => {
  const cases = [
    ['<span data-field="page">0</span> of <span data-field="pages"></span>', { page: 3, pages: 9 }, '<span data-field="page">3</span> of <span data-field="pages">9</span>'],
    ['<b data-field="title">x</b>', { title: '<A&B>' }, '<b data-field="title">&lt;A&amp;B&gt;</b>'],
    ['<b data-field="author">kept</b>', { page: 1 }, '<b data-field="author">kept</b>'],
    ['<i xdata-field="page">k</i>', { page: 2 }, '<i xdata-field="page">k</i>'],
    ['<i x-data-field="page">k</i>', { page: 2 }, '<i x-data-field="page">2</i>'],
    ['<span data-field="page">no close', { page: 2 }, '<span data-field="page">no close'],
  ];
  for (const [body, values, want] of cases) assert.equal(T.fillFields(body, values), want, body);
});

test('picture sources: the last src of a tag, or the first with the lazy flag', () => {
  const html = '<img data-src="data:image/png;base64,AAA" src="data:image/gif;base64,BBB"><img src="x.png">';
  const greedy = T.imgSrcMatches(html, T.IMG_VALUE.data, false).map((m) => m.value);
  const lazy = T.imgSrcMatches(html, T.IMG_VALUE.data, true).map((m) => m.value);
  assert.deepEqual(greedy, ['data:image/gif;base64,BBB']);
  assert.deepEqual(lazy, ['data:image/png;base64,AAA']);
  assert.deepEqual(T.imgSrcMatches(html, T.IMG_VALUE.any, false).map((m) => m.value), ['data:image/gif;base64,BBB', 'x.png']);
  assert.equal(T.replaceImgSrc('<IMG SRC="a.png">', T.IMG_VALUE.any, false, (h) => h + 'b.png"'), '<IMG SRC="b.png">');
});

test('CSS url() values as the pattern finds them', () => {
  const cases = [
    ['a{background:url( "data:image/png;base64,QQ" )}', true, [['"', 'data:image/png;base64,QQ']]],
    ["url('x.png') url(y.png) url(\"z\")", false, [["'", 'x.png'], ['', 'y.png'], ['"', 'z']]],
    ["url(data:font/ttf;base64,AA) url('a\")", true, [['', 'data:font/ttf;base64,AA']]],
    ['url(  )', false, [['', ' ']]],
    ['url(a b )', false, [['', 'a b ']]],
    ['url(x.png)', true, []],
  ];
  for (const [text, dataOnly, want] of cases) {
    assert.deepEqual(T.cssUrlMatches(text, dataOnly).map((m) => [m.quote, m.value]), want, text);
  }
});

test('scans of opened text stay linear on thousands of unfinished starts', { timeout: 20000 }, () => {
  const imgs = '<img src="'.repeat(100000);
  assert.equal(T.imgSrcMatches(imgs, T.IMG_VALUE.data, false).length, 0);
  const urls = 'url('.repeat(200000);
  assert.equal(T.cssUrlMatches(urls, false).length, 0);
  const fields = '<span data-field="page">'.repeat(50000);
  assert.equal(T.fillFields(fields, { page: 1 }), fields);
});

test('bodyOf, titleOf and afterBodyStart take the first start tag', () => {
  assert.equal(T.bodyOf('<BODY class=a>in</body>x</body>'), 'in</body>x');
  assert.equal(T.bodyOf('</body><body>'), null);
  assert.equal(T.titleOf('<title>One</title><title>Two</title>'), 'One');
  assert.equal(T.titleOf('<p>none</p>'), undefined);
  assert.equal(T.afterBodyStart('<bodyx><body id=b>', '!'), '<bodyx><body id=b>!');
});

test('a drawn list takes one number format, the case of its letters kept', { skip: require('./helpers').NO_DOM }, () => {
  const { dom } = require('./helpers');
  const M = load('docmodel.js');
  const css = T.documentStylesheet({}, 'Calibri', 11, 1.15);
  const rules = css.split('\n').map((line) => /^(.*?) \{ content: counter\(hung, ([a-z-]+)\)/.exec(line)).filter(Boolean);
  const cases = [['lowerLetter', ['lower-alpha']], ['upperLetter', ['upper-alpha']], ['lowerRoman', ['lower-roman']],
    ['upperRoman', ['upper-roman']], ['decimal', []]];
  for (const [format, want] of cases) {
    const win = dom('<!DOCTYPE html><html><body><div class="flow"></div></body></html>');
    const flow = win.document.querySelector('.flow');
    flow.innerHTML = M.toFlow({ blocks: [{ kind: 'list', ordered: true, start: 0, listFormat: format, items: [{ level: 0, runs: [{ text: 'x' }] }] }] });
    const li = flow.querySelector('li');
    const got = rules.filter(([, selector]) => selector.split(', ').some((s) => li.matches(s.replace('::before', '')))).map((r) => r[2]);
    assert.deepEqual(got, want, format);
  }
  // The endnotes' bare "i" keeps its lower-case numerals.
  const win = dom('<!DOCTYPE html><html><body><div class="flow"><ol type="i"><li>n</li></ol></div></body></html>');
  const li = win.document.querySelector('li');
  assert.deepEqual(rules.filter(([, s]) => s.split(', ').some((one) => li.matches(one.replace('::before', '')))).map((r) => r[2]), ['lower-roman']);
});

test('the first element is found in any case, at its place in the text as given', () => {
  const T = load('tavlen-doc.js');
  const cases = [
    ['<html><head><TITLE>A</Title></head>', [12, 19, 20, 28]],
    ['<p>İİ</p><title>x</title>', [9, 16, 17, 25]],
    ['<title>never closed', null],
    ['no title (a.b*c)', null],
  ];
  for (const [text, want] of cases) assert.deepEqual(T.firstElement(text, '<title>', '</title>', true), want, text);
  assert.equal(T.firstElement('<TITLE>A</TITLE>', '<title>', '</title>', false), null);
});
