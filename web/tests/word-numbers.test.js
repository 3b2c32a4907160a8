'use strict';
// Word's numbering formats: one formatter for heading numbers in the page's CSS and in the outline.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const N = load('word-numbers.js');
const M = load('docmodel.js');
const O = load('outline.js');

test('every format the Word reader writes, as it writes it', () => {
  const cases = [
    ['ordinal', [1, 2, 3, 4, 11, 12, 13, 21, 22, 101, 111], ['1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '101st', '111th']],
    ['cardinalText', [1, 7, 13, 20, 21, 100, 123, 1000, 2001], ['One', 'Seven', 'Thirteen', 'Twenty', 'Twenty-one', 'One hundred', 'One hundred twenty-three', 'One thousand', 'Two thousand one']],
    ['ordinalText', [1, 2, 3, 5, 8, 9, 12, 20, 21, 40, 100], ['First', 'Second', 'Third', 'Fifth', 'Eighth', 'Ninth', 'Twelfth', 'Twentieth', 'Twenty-first', 'Fortieth', 'One hundredth']],
    ['chineseCounting', [1, 9, 10, 11, 20, 21, 101, 110, 1001, 10000], ['一', '九', '十', '十一', '二十', '二十一', '一百零一', '一百一十', '一千零一', '一万']],
    ['upperRoman', [4, 9, 14, 1994], ['IV', 'IX', 'XIV', 'MCMXCIV']],
    ['lowerLetter', [1, 26, 27, 53], ['a', 'z', 'aa', 'aaa']],
    ['decimalZero', [3, 10], ['03', '10']],
    ['none', [3], ['']],
    ['someFutureFormat', [3], ['3']],
  ];
  for (const [fmt, ns, want] of cases) assert.deepEqual(ns.map((n) => N.format(n, fmt)), want, fmt);
  // Beyond what is spelled out, decimals.
  assert.equal(N.format(1000000, 'cardinalText'), '1000000');
  assert.equal(N.format(100000, 'chineseCounting'), '100000');
});

test('heading numbers in a written format get a counter style of their own', () => {
  const lv = (text, fmt) => ({ fmt, text, start: 1, legal: false });
  const blank = () => lv('', 'decimal');
  const css = M.styleCss({ headingNumbers: [lv('Chapter %1', 'cardinalText'), lv('%1.%2', 'ordinal'), lv('第%3章', 'chineseCounting'), blank(), blank(), blank()],
    blocks: [{ kind: 'p', style: 'Heading1' }] });
  assert.match(css, /\.flow \.s-h1:not\(\[data-tavlen-nonumber\]\)::before \{ content: "Chapter " counter\(tvhn1, tvn-cardinalText\) " "; \}/);
  assert.match(css, /\.flow \.s-h2:not\(\[data-tavlen-nonumber\]\)::before \{ content: counter\(tvhn1, tvn-cardinalText\) "\." counter\(tvhn2, tvn-ordinal\) " "; \}/);
  assert.match(css, /counter\(tvhn3, tvn-chineseCounting\)/);
  const style = /@counter-style tvn-cardinalText \{ system: fixed 0; symbols: ([^;]*); suffix: ""; fallback: decimal; \}/.exec(css);
  assert.ok(style, 'the cardinal style is written');
  assert.deepEqual(style[1].split('" "').slice(0, 4), ['"0', 'One', 'Two', 'Three']);
  assert.match(css, /@counter-style tvn-ordinal \{ system: fixed 0; symbols: "0th" "1st" "2nd" "3rd" "4th"/);
  // A format CSS draws itself writes no style; a document that uses none writes none.
  assert.doesNotMatch(M.styleCss({ headingNumbers: [lv('%1.', 'upperRoman'), blank(), blank(), blank(), blank(), blank()] }), /@counter-style/);
});

test('the outline numbers headings in the same formats', () => {
  const lv = (text, fmt) => ({ fmt, text, start: 1 });
  const main = [lv('%1', 'ordinalText'), lv('%1-%2', 'chineseCounting'), lv('', 'decimal'), lv('', 'decimal'), lv('', 'decimal'), lv('', 'decimal')];
  const e = (level) => ({ level, off: false, at: null, list: null, numLevel: null });
  assert.deepEqual(O.numberLabels(main, [e('h1'), e('h2'), e('h2'), e('h1'), e('h2')], []), ['First', 'First-一', 'First-二', 'Second', 'Second-一']);
  // Legal style: the levels above in Arabic numerals, a zero-padded level still padded.
  const legal = [lv('Article %1.', 'upperRoman'), Object.assign(lv('Section %1.%2', 'decimalZero'), { legal: true }), lv('(%3)', 'lowerLetter'),
    Object.assign(lv('%1.%2.%3.%4', 'lowerRoman'), { legal: true }), lv('', 'decimal'), lv('', 'decimal')];
  assert.deepEqual(O.numberLabels(legal, [e('h1'), e('h2'), e('h3'), e('h4'), e('h1'), e('h2')], []),
    ['Article I.', 'Section 1.01', '(a)', '1.01.1.1', 'Article II.', 'Section 2.01']);
  const css = M.styleCss({ headingNumbers: legal, blocks: [{ kind: 'p', style: 'Heading2' }] });
  assert.match(css, /\.s-h2:not\(\[data-tavlen-nonumber\]\)::before \{ content: "Section " counter\(tvhn1, decimal\) "\." counter\(tvhn2, decimal-leading-zero\) " "; \}/);
});

test('a Word list level draws its number as its level text says, on per-level counters', () => {
  const levels = ['decimal:%1)', 'lowerLetter:(%2)', 'lowerRoman:%1.%2.%3.', 'ordinal:%4 item', 'bullet:\u2022', 'decimal:%7', 'custom=001, 002, 003, ...:%7.'];
  const cases = [
    [0, 'counter(tvl0, decimal) ")"'],
    [1, '"(" counter(tvl1, lower-alpha) ")"'],
    [2, 'counter(tvl0, decimal) "." counter(tvl1, lower-alpha) "." counter(tvl2, lower-roman) "."'],
    [3, 'counter(tvl3, tvn-ordinal) " item"'],
    [4, ''], // a bullet
    [5, ''], // names a deeper level
    [6, 'counter(tvl6, decimal) "."'],
    [7, ''], // no entry
  ];
  for (const [depth, want] of cases) assert.equal(N.listLabelContent(levels, depth), want, 'depth ' + depth);
  const html = M.toFlow({ blocks: [{ kind: 'list', ordered: true, levelNumbers: ['decimal:%1)', 'ordinal:%2 step'],
    items: [{ level: 0, runs: [{ text: 'Lakes' }] }, { level: 1, runs: [{ text: 'North' }] }] }] });
  assert.match(html, /<ol[^>]*style="--tavlen-label:counter\(tvl0, decimal\) &quot;\)&quot;"/);
  assert.match(html, /<ol style="--tavlen-label:counter\(tvl1, tvn-ordinal\) &quot; step&quot;">/);
  assert.match(M.styleCss({ blocks: [{ kind: 'list', ordered: true, levelNumbers: ['ordinal:%1'], items: [] }] }), /@counter-style tvn-ordinal /);
});
