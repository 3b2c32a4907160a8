'use strict';
// The chart module: the table read, scaled and drawn, and which charts go to Word as charts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers.js');

const C = load('charts.js');
const spec = (type, columns, rows, title = '') => ({ type, title, columns, rows });

test('normalise fills every field', () => {
  const cases = [
    [undefined, { type: 'column', title: '', columns: ['Category', 'Series 1'], rows: [] }],
    [{ type: 'Pie' }, { type: 'column', title: '', columns: ['Category', 'Series 1'], rows: [] }],
    [{ type: 'donut', title: 7, columns: ['a', 2], rows: [['x'], null, ['p', null, 'q']] },
      { type: 'donut', title: '7', columns: ['a', '2'], rows: [['x', ''], ['', ''], ['p', '']] }],
  ];
  for (const [input, want] of cases) assert.deepEqual(C.normalise(input), want);
});

test('cells read as numbers with the writer grammar', () => {
  const cases = [['12', 12], [' +7 ', 7], ['+-5', -5], ['2.5E-4', 2.5e-4], ['', null], ['.5', null], ['5.', null],
    ['1,5', null], ['NaN', null], ['inf', null], ['1e400', null], [null, null], [undefined, null]];
  for (const [cell, want] of cases) assert.equal(C.toNumber(cell), want, String(cell));
});

test('rows left out and counted', () => {
  const cases = [
    [spec('column', ['C', 'A', 'B'], [['x', '', ''], ['', ' ', ''], ['y', '3', 'w']]), { labels: ['y'], values: [[3], [0]], skipped: 1 }],
    [spec('scatter', ['X', 'A'], [['a', '1'], ['2', '5']]), { labels: ['2'], values: [[5]], skipped: 1 }],
  ];
  for (const [s, want] of cases) {
    const d = C.seriesOf(s);
    assert.deepEqual({ labels: d.labels, values: d.series.map((x) => x.values), skipped: d.skipped }, want);
  }
});

test('axis steps', () => {
  const cases = [[0.8, 1], [1, 1], [1.5, 2], [2.2, 2.5], [4, 5], [7, 10], [30, 50], [0.03, 0.05]];
  for (const [v, want] of cases) assert.ok(Math.abs(C.niceStep(v) - want) < 1e-12, `${v}`);
});

test('which charts go to Word as charts, and which texts the writer cuts', () => {
  const many = ['C'];
  for (let i = 0; i < 256; i++) many.push('S' + i);
  const rows4001 = Array.from({ length: 4001 }, (_, i) => ['r' + i, String(i)]);
  const long = 'x'.repeat(256);
  const cases = [
    [spec('column', ['C', 'A'], [['a', '1']]), true, false],
    [spec('pie', ['C', 'A'], [['a', '0'], ['b', '-1']]), false, false],
    [spec('donut', ['C', 'A'], [['a', '1']]), false, false],
    [spec('scatter', ['X', 'A'], [['1', '1']]), false, false],
    [spec('stacked-column', ['C', 'A'], [['a', '1']]), false, false],
    [spec('line', many, [['a', '1']]), false, false],
    [spec('line', ['C', 'A'], rows4001), false, false],
    [Object.assign(spec('line', ['C', 'A'], [['a', '1']]), { rowsInFile: 1000000 }), false, false],
    [spec('column', ['C', 'A'], [[long, '1']]), true, true],
    [spec('pie', ['C', 'A'], [[long, '0'], ['b', '2']]), true, false],
    [spec('bar', ['C', 'A'], [['a', '1']], ' ' + '😀'.repeat(255) + ' '), true, false],
  ];
  for (const [s, word, cuts] of cases) {
    assert.equal(C.wordChart(s), word, JSON.stringify(s).slice(0, 60));
    assert.equal(C.wordCuts(s), cuts, JSON.stringify(s).slice(0, 60));
  }
});

test('a chart given only its drawn points keeps the count of the file\'s, and only a count past its rows', () => {
  const rows = [['a', '1'], ['b', '2']];
  const cases = [[1000000, 1000000], [2, undefined], [1, undefined], ['9', undefined], [1.5, undefined], [2 ** 60, undefined]];
  for (const [given, kept] of cases) assert.equal(C.normalise(Object.assign(spec('line', ['C', 'A'], rows), { rowsInFile: given })).rowsInFile, kept, String(given));
  assert.equal(C.normalise(spec('line', ['C', 'A'], rows)).rowsInFile, undefined);
});

test('sizes from the box attribute', () => {
  const box = (v) => ({ getAttribute: () => v });
  const cases = [['1200, 40.4', { width: 1200, height: 40 }], ['20,300', { width: 560, height: 300 }],
    ['abc', { width: 560, height: 300 }], [null, { width: 560, height: 300 }], ['4000,23.4', { width: 4000, height: 300 }]];
  for (const [v, want] of cases) assert.deepEqual(C.sizeOf(box(v)), want, String(v));
});

test('every type draws well-formed SVG with texts escaped', () => {
  const evil = '<img src=x onerror=alert(1)>';
  for (const type of C.TYPES) {
    const s = type === 'scatter' ? C.sample(type) : spec(type, ['C', evil, 'B'], [[evil, '4', '-2'], ['b&', '7', '5']], evil);
    const svg = C.toSvg(s, { width: 400, height: 200 });
    assert.ok(svg.startsWith('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 200" width="400" height="200"'), type);
    assert.ok(!svg.includes('<img'), type);
    assert.ok(!/NaN|Infinity|undefined/.test(svg), type);
    const open = (svg.match(/<(?!\/)[a-z]+[^>]*[^/]>/g) || []).length;
    const close = (svg.match(/<\/[a-z]+>/g) || []).length;
    assert.equal(open, close, type);
  }
  const nothing = C.toSvg(spec('pie', ['C', 'A'], [['a', '0'], ['b', '-1']], 'T'), {});
  assert.ok(nothing.includes('>T</text>') && !/<path|<circle/.test(nothing), 'a pie of values 0 or less draws its title only');
  assert.ok(C.toSvg(spec('column', ['C', 'A'], [['a', 'x']])).includes('No numbers to draw yet'));
  assert.ok(C.toSvg(spec('pie', ['C', 'A'], [['a', '0'], ['b', '3']])).includes('<circle'), 'one slice is a full circle');
  assert.ok(C.toSvg(spec('line', ['C', 'A'], [['a', '1']])).includes('aria-label="Line chart"'));
});

test('a very large chart is drawn from a bounded sample, its axes those of all the values, and the table kept whole', () => {
  const big = (type, rows, cols) => spec(type, ['X'].concat(Array.from({ length: cols }, (_, i) => 'S' + i)),
    Array.from({ length: rows }, (_, k) => [String(k + 1)].concat(Array.from({ length: cols }, (_, i) => String((k * 7 + i) % 100)))));
  const cases = [['line', 1000000, 1], ['column', 200000, 2], ['line', 1000, 1000], ['pie', 1000000, 1], ['scatter', 300000, 1], ['stacked-area', 100000, 10]];
  for (const [type, rows, cols] of cases) {
    const s = big(type, rows, cols);
    s.rows[rows - 3][1] = '123456';  // one peak, between the sampled points
    const svg = C.toSvg(s);
    const shapes = (svg.match(/<(rect|circle|path|polygon|polyline|line|text)\b/g) || []).length;
    assert.ok(shapes < 10000, `${type} ${rows}x${cols}: ${shapes} shapes`);
    assert.ok(svg.length < 1e6, `${type}: ${svg.length} bytes`);
    if (type !== 'pie') assert.ok(/>1[0-9][0-9.]*K</.test(svg), `${type}: the axis reaches the peak`);
    assert.equal(s.rows.length, rows);
    assert.equal(s.rows[rows - 3][1], '123456');
  }
  // Small charts are drawn point for point, as before.
  const small = big('line', 50, 2);
  assert.equal((C.toSvg(small).match(/<circle\b/g) || []).length, 100);
});
