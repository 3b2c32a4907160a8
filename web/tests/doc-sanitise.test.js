'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const T = load('tavlen-doc.js');
const S = load('doc-sanitise.js');
const F = load('shell/formats.js');
load('formats-tavlen.js');

const vocab = () => F.vocabulary('tavlen');
const part = (flow, extra) => T.fromBody(flow, {}).replace('</style>', (extra || '') + '</style>');
const items = (r) => Object.fromEntries(r.removed.map((x) => [x.item, x.count]));

test('a part this program wrote comes back as the identical string', { skip: NO_DOM }, () => {
  dom();
  const html = part('<h1 class="s-title" data-block-id="01K4G7QZ8B2XN6VRJ0T3YWMDPE">T</h1>\n<p class="s-body">a <b>b</b> <a href="#x">c</a></p>\n' +
    '<div class="s-chart" data-tavlen-chart="1"><svg viewBox="0 0 10 10"><foreignObject></foreignObject><rect width="5" height="5" fill="#abc"/></svg></div>\n' +
    '<div class="s-equation" data-tex="x"><math><mi>x</mi></math></div>\n<p class="s-body"><img src="data:image/png;base64,QUJD" alt="p"></p>');
  const r = S.clean(html, vocab());
  assert.equal(r.changed, false);
  assert.equal(r.html, html);
  assert.deepEqual(r.removed, []);
});

test('what runs, loads or navigates is removed wherever it stands, and counted', { skip: NO_DOM }, () => {
  dom();
  const html = '<!DOCTYPE html><html><head><meta charset="utf-8"><meta http-equiv="refresh" content="0;url=http://x"><title>t</title><script>1</script><link rel="stylesheet" href="http://x/a.css"></head>' +
    '<body onload="x()"><script>2</script><article class="flow" id="flow"><p onclick="y()">a<script>3</script></p>' +
    '<form action="http://x"><input><input></form><a href="javascript:alert(1)">j</a><a href=" data:text/html,x">d</a><a href="java&#9;script:x()">t</a></article></body></html>';
  const r = S.clean(html, vocab());
  assert.equal(r.changed, true);
  assert.deepEqual(items(r), {
    '<script>': 3, '<meta http-equiv>': 1, '<link>': 1, 'attribute onload': 1, 'attribute onclick': 1, '<form>': 1,
    'attribute href that runs code': 3,
  });
  assert.ok(r.html.startsWith('<!DOCTYPE html><html>'));
  assert.doesNotMatch(r.html, /script|onclick|onload|javascript|refresh|<form/i);
  assert.match(r.html, /<a>j<\/a>/);
  assert.equal(r.removed[0].item, '<script>');
});

test('unknown elements are unwrapped, unknown classes and attributes dropped, own classes kept', { skip: NO_DOM }, () => {
  dom();
  const html = part('<p class="s-body mine other" data-x="1" title="t"><font color="red">red</font> <font>b</font></p>', '.mine { color: red }');
  const r = S.clean(html, vocab());
  assert.deepEqual(items(r), { '<font>': 2, 'class other': 1, 'attribute data-x': 1 });
  assert.match(r.html, /<p class="s-body mine" title="t">red b<\/p>/);
});

test('styles lose only declarations that fetch or run; a clean style stays byte for byte', { skip: NO_DOM }, () => {
  dom();
  const pic = 'data:image/png;base64,QUJD';
  const r = S.clean(part('<p class="s-body" style="color: red; background: url(http://x/y.png)">a</p>' +
    '<p class="s-body" style="background:url(&quot;' + pic + '&quot;);color:blue">b</p>' +
    '<p class="s-body" style="background-image: url(' + pic + '); width: expression(alert(1))">c</p>'), vocab());
  assert.deepEqual(items(r), { 'style background': 1, 'style width': 1 });
  assert.match(r.html, /style="color: red"/);
  assert.match(r.html, /style="background:url\(&quot;data:image\/png;base64,QUJD&quot;\);color:blue"/);
  assert.match(r.html, new RegExp('style="background-image: url\\(' + pic.replace(/[+/.]/g, '\\$&') + '\\)"'));
});

test('pictures keep data pictures and lose data URLs of other types', { skip: NO_DOM }, () => {
  dom();
  const r = S.cleanFragment('<img src="data:image/png;base64,QQ"><img src="data:text/html;base64,QQ"><img src="DATA:image/svg+xml,<svg/>">', vocab());
  assert.deepEqual(items(r), { 'attribute src that runs code': 1 });
  assert.equal((r.html.match(/src=/g) || []).length, 2);
});

test('inline SVG keeps its drawing subset and same-document references only', { skip: NO_DOM }, () => {
  dom();
  const svg = '<svg viewBox="0 0 10 10"><defs><linearGradient id="g1"><stop offset="0"/></linearGradient>' +
    '<linearGradient id="g2" href="#g1"/></defs><circle r="3" fill="url(#g1)"/><rect fill="url(http://x/p.svg#a)"/>' +
    '<use href="#g1"/><image href="http://x/a.png"/><path d="M0 0" xlink:href="http://x"/></svg>';
  const r = S.cleanFragment('<p class="s-body">' + svg + '</p>', vocab());
  assert.deepEqual(items(r), { '<use>': 1, '<image>': 1, 'attribute fill that fetches': 1, 'attribute xlink:href that leaves the document': 1 });
  assert.match(r.html, /<circle r="3" fill="url\(#g1\)">/);
  assert.match(r.html, /href="#g1"/);
});

test('generated subtrees are kept whole but still lose what runs, whatever markers they carry', { skip: NO_DOM }, () => {
  dom();
  const r = S.cleanFragment('<div data-tavlen-generated="x" class="weird"><blink onclick="z()">k</blink><script>1</script><a href="javascript:x">l</a></div>', vocab());
  assert.deepEqual(items(r), { '<script>': 1, 'attribute onclick': 1, 'attribute href that runs code': 1 });
  assert.match(r.html, /<div data-tavlen-generated="x" class="weird"><blink>k<\/blink><a>l<\/a><\/div>/);
});

test('without a vocabulary only what runs or loads goes', { skip: NO_DOM }, () => {
  dom();
  const r = S.cleanFragment('<font class="x" data-q="1" onmouseover="a()">t</font><iframe src="http://x"></iframe>', null);
  assert.deepEqual(items(r), { '<iframe>': 1, 'attribute onmouseover': 1 });
  assert.equal(r.html, '<font class="x" data-q="1">t</font>');
});

test('the flow and what encloses it are never removed, though a form around it loses its action', { skip: NO_DOM }, () => {
  dom();
  const r = S.clean('<!DOCTYPE html><html><head></head><body><form action="http://x"><div class="flow" id="flow"><p class="s-body">keep</p></div><input></form></body></html>', vocab());
  assert.deepEqual(items(r), { 'attribute action': 1, '<input>': 1 });
  assert.match(r.html, /<form><div class="flow" id="flow"><p class="s-body">keep<\/p><\/div><\/form>/);
});

test('cleanPart chooses a whole part or a fragment by how the text starts', { skip: NO_DOM }, () => {
  dom();
  const whole = S.cleanPart('  <!-- furniture --><html><body onload="x()"><div>f</div></body></html>', vocab());
  assert.deepEqual(items(whole), { 'attribute onload': 1 });
  assert.match(whole.html, /^<html>/);
  const frag = S.cleanPart('<p class="s-body">a<script>x</script></p>', vocab());
  assert.equal(frag.html, '<p class="s-body">a</p>');
  const quirks = S.clean('<html><body><p id="flow"><u onclick="x">a</u></p></body></html>', vocab());
  assert.ok(quirks.html.startsWith('<html>'));
});

test('the sentence lists six items, then how many more', () => {
  const removed = ['<a1>', '<a2>', '<a3>', '<a4>', '<a5>', '<a6>', '<a7>', '<a8>'].map((item, i) => ({ item, count: i === 0 ? 2 : 1 }));
  assert.equal(S.sentence([]), '');
  assert.equal(S.sentence(removed),
    'This file had markup that Tavlen does not write, and it was taken out when it was opened: <a1> (2), <a2>, <a3>, <a4>, <a5>, <a6>, and 2 more. The file on disk is unchanged until you save.');
  assert.deepEqual(S.sum([[{ item: 'b', count: 1 }], [{ item: 'a', count: 1 }, { item: 'b', count: 2 }]]), [{ item: 'b', count: 3 }, { item: 'a', count: 1 }]);
});

test('links keep only web, mail, phone and in-document addresses; any other address is dropped and counted', { skip: NO_DOM }, () => {
  dom();
  const cases = [
    ['https://example.com/a', true], ['HTTP://EXAMPLE.COM', true], ['mailto:someone@example.com', true], ['#results', true],
    ['file:///etc/passwd', false], ['ftp://example.com/', false], ['smb://server/share', false], ['tavlen://localhost/index.html', false],
    ['relative/page.html', false], ['//example.com/x', false], ['#', false], ['  https://example.com/ ', true], ['ht\ttp://x', true], ['tel:+15551234', true], ['TEL:0123', true], ['data:image/png;base64,QUJD', true],
  ];
  for (const [href, kept] of cases) {
    const r = S.cleanFragment('<p class="s-body"><a href="' + href + '">x</a></p>', vocab());
    assert.equal(/href=/.test(r.html), kept, JSON.stringify(href));
    if (!kept) assert.deepEqual(items(r), { 'link address': 1 }, JSON.stringify(href));
  }
  const opened = S.clean(part('<p class="s-body"><a href="file:///c:/x.doc">a</a> <a href="https://example.com">b</a></p>'), vocab());
  assert.deepEqual(items(opened), { 'link address': 1 });
  assert.match(opened.html, /<a href="https:\/\/example.com">b<\/a>/);
});

test('a picture source that would be fetched from elsewhere is removed and counted, wherever it stands', { skip: NO_DOM }, () => {
  dom();
  const pic = 'data:image/png;base64,QUJD';
  const cases = [
    ['<img src="https://tracker.example/p.gif" alt="a">', { 'attribute src that fetches': 1 }],
    ['<img src=" HTTP://x/y.png">', { 'attribute src that fetches': 1 }],
    ['<img src="//tracker.example/p.gif">', { 'attribute src that fetches': 1 }],
    ['<img src="ftp://x/y.png">', { 'attribute src that fetches': 1 }],
    ['<img src="' + pic + '">', {}],
    ['<img src="blob:abc">', {}],
    ['<img src="media/image1.png">', {}],
  ];
  for (const [img, want] of cases) {
    const r = S.cleanFragment('<p class="s-body">' + img + '</p>', vocab());
    assert.deepEqual(items(r), want, img);
    if (Object.keys(want).length) assert.doesNotMatch(r.html, /src=/, img);
  }
  // Outside the flow and inside generated blocks only what runs or loads goes: a srcset too.
  const sets = [
    ['https://x/a.png 1x, ' + pic + ' 2x', true],
    [pic + ' 1x, ' + pic + ' 2x', false],
    [pic + ' 1x,//x/b.png 2x', true],
    ['data:text/html,x 1x', true],
  ];
  for (const [srcset, gone] of sets) {
    const r = S.clean(part('<div class="s-chart"><img src="' + pic + '" srcset="' + srcset + '"></div>'), vocab());
    assert.deepEqual(items(r), gone ? { 'attribute srcset that fetches': 1 } : {}, srcset);
    assert.equal(r.html.includes('srcset'), !gone, srcset);
  }
  const around = S.clean('<!DOCTYPE html><html><head></head><body><img src="https://x/p.gif"><article id="flow"><p class="s-body">a</p></article></body></html>', vocab());
  assert.deepEqual(items(around), { 'attribute src that fetches': 1 });
});

test('only data, blobs and relative paths that stay inside the package are kept as sources; every other form is remote', { skip: NO_DOM }, () => {
  dom();
  const pic = 'data:image/png;base64,QUJD';
  // [source, kept]: what a browser would resolve to another host, a rooted path or a drive, or
  // above the package (whose parts sit in "content/"), goes; written with backslashes, tabs, line breaks and escaped dots too.
  const sources = [
    ['/\\tracker.example/p.gif', false], ['\\/tracker.example/p.gif', false], ['\\\\tracker.example\\p.gif', false],
    ['/\ttracker.example/p.gif', false], ['/\n/tracker.example/p.gif', false], [' \\\\/tracker.example/p.gif', false],
    ['/media/image1.png', false], ['\\media\\image1.png', false], ['../../image1.png', false],
    ['assets/../../../image1.png', false], ['..\\..\\x.png', false], ['%2e%2e/%2E%2e/x.png', false], ['../.%2E/x.png', false],
    ['C:/x.png', false], ['c|/x.png', false], ['file:x.png', false], ['h\ttps://tracker.example/p.gif', false],
    ['media/image1.png', true], ['./media/image1.png', true], ['../assets/image1.png', true], ['media/../../image1.png', true],
    ['media/image1.png?x=/../..', true], ['blob:abc', true], [' ' + pic, true],
  ];
  for (const [src, kept] of sources) {
    const r = S.cleanFragment('<p class="s-body"><img src="' + src + '"></p>', vocab());
    assert.equal(/src=/.test(r.html), kept, JSON.stringify(src));
    assert.deepEqual(items(r), kept ? {} : { 'attribute src that fetches': 1 }, JSON.stringify(src));
    const set = S.clean(part('<div class="s-chart"><img src="' + pic + '" srcset="' + pic + ' 1x, ' + src + ' 2x"></div>'), vocab());
    assert.equal(set.html.includes('srcset'), kept, 'srcset ' + JSON.stringify(src));
  }
  const one = S.clean(part('<div class="s-chart"><img src="' + pic + '" srcset="/\\t.example/e.png 2x"></div>'), vocab());
  assert.deepEqual(items(one), { 'attribute srcset that fetches': 1 });
});

test('a deeply nested part is swept whole: what is generated is known at any depth, unknown tags unwrap in place', { skip: NO_DOM }, () => {
  dom();
  const depth = 2000;
  const inner = '<blink onclick="x()">b<u>u</u></blink><div class="s-equation" data-tex="x"><math><mi>x</mi></math></div><svg><g onclick="y()"></g></svg>';
  const r = S.clean(part('<span>'.repeat(depth) + inner + '</span>'.repeat(depth)), vocab());
  assert.deepEqual(items(r), { '<blink>': 1, 'attribute onclick': 1 });
  assert.match(r.html, /<span>b<u>u<\/u><div class="s-equation" data-tex="x"><math><mi>x<\/mi><\/math><\/div><svg><g><\/g><\/svg><\/span>/);
  assert.equal((r.html.match(/<span>/g) || []).length, depth);
  // The fragment cleaner walks the same way.
  const f = S.cleanFragment('<span>'.repeat(depth) + inner + '</span>'.repeat(depth), vocab());
  assert.deepEqual(items(f), { '<blink>': 1, 'attribute onclick': 1 });
});

test('unknown tags nested deep give way to their text, the deepest first', { skip: NO_DOM }, () => {
  dom();
  const depth = 2000;
  const r = S.cleanFragment('<p class="s-body">' + '<mrow><blink>'.repeat(depth) + 'x<b>y</b>' + '</blink></mrow>'.repeat(depth) + '</p>', vocab());
  assert.equal(r.html, '<p class="s-body">x<b>y</b></p>');
  assert.deepEqual(items(r), { '<mrow>': depth, '<blink>': depth });
});
