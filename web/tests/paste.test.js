'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const Paste = load('paste.js');

function run(html) {
  const win = dom();
  const doc = win.document;
  const r = Paste.sanitise(html, doc);
  const box = doc.createElement('div');
  box.appendChild(r.fragment);
  return Object.assign({}, r, { html: box.innerHTML });
}

const WORD = (marker, level, text, style) => `<p class=MsoListParagraph style='${style || 'mso-list:l0 level' + level + ' lfo1'}'>` +
  `<![if !supportLists]><span style='mso-list:Ignore'>${marker}<span style='font:7.0pt "Times New Roman"'>&nbsp;&nbsp; </span></span><![endif]>${text}</p>`;

test('rebuilt markup: each rule gives the editor\'s own markup', { skip: NO_DOM }, () => {
  const cases = [
    ['<b>one</b> <i>two</i>', '<p class="s-body"><strong>one</strong> <em>two</em></p>'],
    ['<a href="https://e.org/">site</a>', '<p class="s-body"><a href="https://e.org/">site</a></p>'],
    ['<img src="data:image/png;base64,QUJD" alt="p">', '<p class="s-body"><img src="data:image/png;base64,QUJD" alt="p"></p>'],
    ['<p>a <a href="javascript:alert(1)">x</a> <a href="ftp://h/f">y</a></p>', '<p class="s-body">a x y</p>'],
    ['<h2 style="color:red">T</h2><blockquote><p>q</p></blockquote><pre>c</pre>',
      '<h2 class="s-h2">T</h2><blockquote class="s-quote">q</blockquote><pre class="s-code">c</pre>'],
    ['<p style="text-align:center" onclick="x()">m</p>', '<p class="s-body" style="text-align: center;">m</p>'],
    ['<p>x<svg><style>p{}</style><text>drawn</text></svg><math><mi>y</mi></math></p>', '<p class="s-body">x</p>'],
    ['<style>p{color:red}</style><p>a</p>', '<p class="s-body">a</p>'],
    [WORD('3.', 1, 'a') + WORD('4.', 1, 'b') + WORD('5.', 2, 'c') + WORD('·', 1, 'd'),
      '<ol start="3"><li>a</li><li>b</li><li style="margin-left: 2em;">c</li></ol><ul><li>d</li></ul>'],
    ['<ul><li>a<ul><li>b<ol><li>c</li></ol></li></ul></li></ul>',
      '<ul><li>a</li><li style="margin-left: 2em;">b</li><li style="margin-left: 4em;">c</li></ul>'],
    ['<table><tr><td colspan="3">a</td><td colspan="100">b</td><td colspan="1">c</td><td rowspan="2.5">d</td><td></td></tr></table>',
      '<table><tbody><tr><td colspan="3">a</td><td>b</td><td>c</td><td>d</td><td><br></td></tr></tbody></table>'],
    ['<table><thead><tr><th>H</th></tr></thead><tbody><tr><td>1</td></tr><tr><th>late</th></tr></tbody></table>',
      '<table><thead><tr><th>H</th></tr></thead><tbody><tr><td>1</td></tr><tr><th>late</th></tr></tbody></table>'],
    ['<span data-field="cite" data-key="k1">(Lee 2020)</span> <span data-field="page">3</span>',
      '<p class="s-body"><span class="doc-field" data-field="cite" data-cite-unresolved="1">(Lee 2020)</span> 3</p>'],
    ['<mark>m</mark> <span style="background-color:#00ff00"><mark>n</mark></span>',
      '<p class="s-body"><span style="background-color: rgb(255, 241, 118);">m</span> <span style="background-color: rgb(0, 255, 0);">n</span></p>'],
    ['<span style="font-weight:700;font-style:italic;text-decoration:underline;vertical-align:super">s</span>',
      '<p class="s-body"><strong><em><u><sup>s</sup></u></em></strong></p>'],
    ['<div><p>a</p><p>b</p></div>', '<p class="s-body">a</p><p class="s-body">b</p>'],
    ['<ul><li><p>one</p><p>two</p></li></ul>', '<ul><li>one<br>two</li></ul>'],
    ['<hr><figcaption>cap</figcaption>', '<hr><p class="s-caption">cap</p>'],
    // The engine's copy marks a space at a run's edge as a converted one: it was a plain space;
    // a run of them stays as it showed, and a no-break space of the text itself stays.
    ['<span>lo<span class="Apple-converted-space">\u00a0</span></span><b>bold</b><span><span class="Apple-converted-space">\u00a0</span>wo</span>',
      '<p class="s-body">lo <strong>bold</strong> wo</p>'],
    ['a<span class="Apple-converted-space">\u00a0 \u00a0</span>b 10\u00a0kg', '<p class="s-body">a&nbsp; &nbsp;b 10&nbsp;kg</p>'],
  ];
  for (const [src, want] of cases) assert.equal(run(src).html, want, src);
});

test('what is left out is counted, and the counts start afresh each time', { skip: NO_DOM }, () => {
  const cases = [
    ['<img src="http://e.org/a.png"><img src="//e.org/b.png">', { remoteImages: 2 }],
    ['<img src="file:///c/a.png"><img src="blob:x"><img src="data:text/html,x"><img src=" ">', { localImages: 3 }],
    ['<a href="javascript:x()">a</a><a href="java&#9;script:x()">b</a><a href=" data:text/html,x">c</a>', { unsafeLinks: 3 }],
    ['<a href="ftp://h/f">a</a><a href="file:///etc/passwd">b</a><a href="sms:1">c</a>', { droppedLinks: 3 }],
    ['<a href="tel:+4712345678">a</a><a href="TEL:1">b</a><a href="mailto:a@b.c">c</a><a href="#x">d</a>', {}],
    ['<p>x</p><script>1</script><form><input></form><svg></svg><math></math><iframe></iframe>', { refused: 5 }],
    ['<span data-field="cite">x</span><span data-field="date">y</span>', { droppedKeys: 2 }],
  ];
  const zero = { remoteImages: 0, localImages: 0, refused: 0, unsafeLinks: 0, droppedLinks: 0, droppedKeys: 0 };
  for (const [src, want] of cases) {
    const r = run(src);
    const got = {};
    for (const k of Object.keys(zero)) got[k] = r[k];
    assert.deepEqual(got, Object.assign({}, zero, want), src);
  }
});

test('a paste of nothing but refused parts is empty, and a page gives its title', { skip: NO_DOM }, () => {
  assert.equal(run('<script>alert(1)</script><style>b{}</style>').fragment.childNodes.length, 0);
  assert.equal(run('<html><head><title>  Plan </title></head><body>x</body></html>').title, 'Plan');
  assert.equal(run('<p>x</p>').title, '');
});

test('nothing of the source runs or loads in what is rebuilt', { skip: NO_DOM }, () => {
  const r = run('<p onmouseover="x()" style="background:url(http://e.org/t.png)"><a href="https://e.org" onclick="y()" target="_top">a</a>' +
    '<span style="color:red;background-image:url(http://e.org/t.png)">b</span><img src="data:image/png;base64,QQ==" onerror="z()"></p>');
  assert.doesNotMatch(r.html, /on[a-z]+=|url\(|target=/);
  assert.match(r.html, /<a href="https:\/\/e.org">a<\/a><span style="color: red;">b<\/span>/);
});

test('the picture notice names large pictures only', () => {
  const MB = 1048576;
  const cases = [
    [[{ bytes: 8388608 }], 'Added a picture of 8 MB. The document carries it, so the file grows by about that much.'],
    [[{ bytes: Math.round(7.9 * MB) }], ''],
    [[], ''],
    [[{ bytes: 9 * MB }, { bytes: 10.5 * MB }, { bytes: 100 }], 'Added 2 large pictures, 19.5 MB in total. The document carries them, so the file grows by about that much.'],
  ];
  for (const [pics, want] of cases) assert.equal(Paste.pictureNotice(pics), want);
});
