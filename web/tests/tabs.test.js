'use strict';
// The tab after a number: what the number reads as its ::before draws it, the stop its text
// goes to, and the widths the layout gave left out of what is written.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
load('word-numbers.js');
const T = load('tabs.js');

test('a number reads as its content draws it, each counter in its style', () => {
  const values = { hung: 28, tvl0: 3, tvl1: 12, tvl2: 4 };
  const cases = [
    ['"Article " counter(tvl0, decimal) "."', 'Article 3.'],
    ['counter(tvl0) "." counter(tvl1)', '3.12'],
    ['counter(hung, lower-alpha) ")"', 'ab)'],
    ['"(" counter(tvl2, lower-roman) ")"', '(iv)'],
    ['counter(tvl1, upper-roman) counter(tvl2, decimal-leading-zero)', 'XII04'],
    ['counter(tvl0, tvn-ordinalText) " part"', 'Third part'],
    ['counter(tvl0, tvn-ordinalText-fr)', 'Troisième'],
    ['"\\2022"', '\u2022'],
    ["'\\25AA '", '\u25aa'],
    ['"a \\"b\\""', 'a "b"'],
  ];
  for (const [content, want] of cases) assert.equal(T.labelText(T.contentParts(content), (n) => values[n] || 0), want, content);
  for (const content of ['none', 'normal', '', 'url(x.png)', 'attr(title)', '"open']) assert.equal(T.contentParts(content), null, content);
});

test('the box of a number reaches the indent, the item\'s next stop past the number, or the next default stop', () => {
  const stops = [{ kind: 'left', px: 144, leader: '' }, { kind: 'left', px: 20, leader: '' }];
  // start, width, padding, indent, stops, want
  const cases = [
    ['fits with its space: no box of its own', 24, 12, 3, 48, [], null],
    ['fits, not its space: the text at the indent', 24, 22, 3, 48, [], 24],
    ['past the indent: the next default stop', 24, 50, 3, 48, [], 72],
    ['past the indent, a stop of its own after it', 24, 50, 3, 48, stops, 120],
    ['a stop of its own before the indent is passed over', 0, 50, 3, 48, [{ kind: 'left', px: 30, leader: '' }], 96],
    ['ending on a default stop: the one after', 0, 96, 3, 48, [], 144],
    ['no hanging indent, a heading\'s first stop', 0, 55, 3, 48, [], 96],
  ];
  for (const [why, start, width, padding, indent, st, want] of cases) assert.equal(T.labelBox(start, width, padding, indent, st, 48), want, why);
});

test('what is written leaves out the widths the layout gave the numbers, and nothing else', { skip: NO_DOM }, () => {
  const cases = [
    ['<ol><li style="--label-tab:38.17px">Mooring</li></ol>', '<ol><li>Mooring</li></ol>'],
    ['<ol><li style="margin-left:-14.7pt;--mark-size:9pt;--label-tab:96px">x</li></ol>', '<ol><li style="margin-left:-14.7pt;--mark-size:9pt">x</li></ol>'],
    ['<h2 class="s-h2" style="--label-tab: 48px;">Rules</h2>', '<h2 class="s-h2">Rules</h2>'],
    ['<p style="color: red">--label-tab:3px; style=""</p>', '<p style="color: red">--label-tab:3px; style=""</p>'],
  ];
  const win = dom();
  for (const [html, want] of cases) {
    assert.equal(T.plain(html), want, html);
    const box = win.document.createElement('div');
    box.innerHTML = html;
    assert.equal(T.unlabel(box).innerHTML, want, html);
  }
});
