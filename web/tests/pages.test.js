'use strict';
// Page numbers, the furniture each page draws, the room headers need and page positions.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const M = load('main.js');

test('Roman numerals and numbers as written', () => {
  const cases = [
    [1994, 'lowerRoman', 'mcmxciv'], [1994, 'upperRoman', 'MCMXCIV'], [0, 'lowerRoman', 'i'], [-5, 'upperRoman', 'I'],
    [4000, 'lowerRoman', 'mmmm'], [4, 'lowerRoman', 'iv'], [49, 'lowerRoman', 'xlix'], [7, 'decimal', '7'], [7, 'nonsense', '7'], [2.9, 'lowerRoman', 'ii'],
  ];
  for (const [n, f, want] of cases) assert.equal(M.formatPageNumber(n, f), want, n + ' ' + f);
});

test('page numbers: starting number, sections that restart and switch to Roman', () => {
  const labels = (info) => info.map((p) => p.label).join(' ');
  const sections = { s1: { numbering: { restart: 1, format: 'lowerRoman' } }, s2: { numbering: { format: 'upperRoman' } } };
  const settings = (id) => sections[id] || {};
  const cases = [
    { name: 'numberFrom 5', total: 3, starts: [], f: { numberFrom: 5 }, want: '5 6 7' },
    { name: 'numberFrom 0 counts as 1', total: 2, starts: [], f: { numberFrom: 0 }, want: '1 2' },
    { name: 'restart on page 3 in lower Roman', total: 4, starts: [{ id: 's1', page: 3 }], f: {}, want: '1 2 i ii' },
    { name: 'a section that only changes the format numbers on', total: 4, starts: [{ id: 's2', page: 3 }], f: {}, want: '1 2 III IV' },
    { name: 'the document format where a section says nothing', total: 3, starts: [{ id: 'other', page: 2 }], f: { numberFormat: 'upperRoman' }, want: 'I II III' },
    { name: 'two sections on one page: the later one counts', total: 3, starts: [{ id: 's2', page: 2 }, { id: 's1', page: 2 }], f: {}, want: '1 i ii' },
    { name: 'a section starting on no page numbers nothing', total: 2, starts: [{ id: 's1', page: 3 }], f: {}, want: '1 2' },
  ];
  for (const c of cases) assert.equal(labels(M.pageNumbering(c.total, c.starts, c.f, settings)), c.want, c.name);
  const info = M.pageNumbering(4, [{ id: 's1', page: 3 }], {}, settings);
  assert.deepEqual(info[2], { index: 2, section: 's1', first: true, number: 1, label: 'i' });
  assert.deepEqual(info[0], { index: 0, section: null, first: true, number: 1, label: '1' });
});

test('which part draws a header: first page before even pages, sections decide their own first page', () => {
  const page = (index, number, section, first) => ({ index, number, section: section === undefined ? null : section, first: !!first || index === 0, label: String(number) });
  const parts = { header: 'h', headerEven: 'e', headerFirst: 'f' };
  const cases = [
    ['odd and even, numbered from 1', [page(0, 1), page(1, 2), page(2, 3), page(3, 4)], { differentOddEven: true }, null, ['header', 'headerEven', 'header', 'headerEven']],
    ['odd and even, numbered from 2', [page(0, 2)], { differentOddEven: true }, null, ['headerEven']],
    ['first page, then even', [page(0, 2), page(1, 3)], { differentOddEven: true, differentFirstPage: true }, null, ['headerFirst', 'header']],
    ['a section first page only when the section says so', [page(3, 4, 's', true)], { differentFirstPage: true }, {}, ['header']],
    ['a section that asks for it', [page(3, 5, 's', true)], {}, { furniture: { differentFirstPage: true } }, ['headerFirst']],
    ['a hidden section', [page(3, 5, 's', true)], {}, { furniture: { hidden: true } }, [null]],
  ];
  for (const [name, pages, f, sect, want] of cases) assert.deepEqual(pages.map((p) => M.furnitureRoleOf('header', p, f, sect, parts)), want, name);
  assert.equal(M.furnitureRoleOf('header', page(0, 1), { differentFirstPage: true }, null, { header: 'h' }), 'header');
});

test('the room a header needs, and where a drawn header goes', () => {
  const g = { marginTop: 94.5, marginBottom: 94.5, top: 94.5, bottom: 94.5 };
  assert.equal(M.furnitureNeed(g, 'header', 0), 0);
  // A small header fits in its margin at its preferred place and needs less than the margin.
  assert.ok(M.furnitureNeed(g, 'header', 14) <= g.marginTop);
  // A six-line header needs more than the margin.
  const tall = M.furnitureNeed(g, 'header', 130);
  assert.equal(tall, 2 + 130 + 6);
  const fit = M.fitFurniture(g, 'header', 130);
  assert.equal(fit.offset, 2);
  assert.equal(fit.shortfall, 138);
  const room = M.fitFurniture(Object.assign({}, g, { top: 140 }), 'header', 130);
  assert.equal(room.shortfall, null);
  const small = M.fitFurniture(g, 'footer', 14);
  assert.deepEqual(small, { offset: null, shortfall: null });
  // A Word section's own distance: the header stands there, and the text keeps right below it.
  const word = [
    ['fits in the margin', 'header', 40, 48, 88, { offset: 48, shortfall: null }],
    ['reaches past the margin', 'header', 92, 48, 140, { offset: 48, shortfall: 140 }],
    ['a footer at no distance', 'footer', 100, 0, 100, { offset: 0, shortfall: 100 }],
  ];
  for (const [name, kind, h, dist, need, fit] of word) {
    assert.equal(M.furnitureNeed(g, kind, h, dist), need, name);
    assert.deepEqual(M.fitFurniture(g, kind, h, dist), fit, name);
  }
});

test('the reserve: first-page edges nothing asked for take the rest, corrections only raise', () => {
  assert.equal(M.reserveOf([], null), null);
  const r = M.reserveOf([
    { target: '', variant: 'rest', edge: 'top', value: 120 }, { target: '', variant: 'rest', edge: 'bottom', value: 30 },
    { target: '', variant: 'first', edge: 'top', value: 0.001 },
  ], [{ target: '', variant: 'rest', bottom: 140 }, { target: 's', variant: 'first', top: 50 }]);
  assert.deepEqual(r[''], { rest: { top: 120, bottom: 140 }, first: { top: 0.001, bottom: 30 } });
  assert.deepEqual(r.s, { rest: { top: 0, bottom: 0 }, first: { top: 50, bottom: 0 } });
});

test('page positions with equal pages and with pages of their own sizes', () => {
  assert.deepEqual(M.pageTops(3, 24, [1000]), [0, 1024, 2048]);
  assert.deepEqual(M.pageTops(3, 0, [1000]), [0, 1000, 2000]);
  const cases = [[0, null, 0], [1023, null, 0], [1024, null, 1], [-5, null, 0], [99999, null, 97], [1500, [1000, 500, 800], 1], [1530, [1000, 500, 800], 1], [1550, [1000, 500, 800], 2], [9999, [1000, 500], 1]];
  for (const [y, heights, want] of cases) assert.equal(M.pageIndexAtY(y, 24, 1000, heights), want, y + ' ' + heights);
});

test('page names for sections, and the word count', () => {
  assert.equal(M.pageName('a "b"'), 'tavlen-a__b_');
  assert.equal(M.pageName('s-1_x'), 'tavlen-s-1_x');
  assert.equal(M.wordsText(1), '1 word');
  assert.equal(M.wordsText(1234), '1,234 words');
  assert.equal(M.wordsText(0), '0 words');
});

test('banded rows of a table cut across pages count on from the pieces before each continuation', () => {
  const gap = { generated: true, style: null, cont: false, rows: 0 };
  const piece = (rows, cont, style) => ({ generated: false, style: style || 'Grid', cont, rows });
  // Preceding siblings are listed nearest first, as the walk back meets them.
  const cases = [
    { name: 'second piece after 5 rows, band 1', before: [gap, piece(5, false)], band: 1, want: 1 },
    { name: 'third piece after 5 and 4 rows, band 1', before: [gap, piece(4, true), gap, piece(5, false)], band: 1, want: 1 },
    { name: 'second piece after 4 rows, band 1: no offset', before: [gap, piece(4, false)], band: 1, want: 0 },
    { name: 'band 2 counts modulo 4', before: [gap, piece(7, false)], band: 2, want: 3 },
    { name: 'an unknown style counts a band of 1', before: [gap, piece(3, false)], band: undefined, want: 1 },
    { name: 'the walk stops at the head piece', before: [gap, piece(3, false), piece(8, false)], band: 1, want: 1 },
    { name: 'the walk stops at another style', before: [gap, piece(2, true), piece(5, false, 'Other')], band: 1, want: 0 },
    { name: 'the walk stops at a paragraph', before: [{ generated: false, style: null, cont: false, rows: 0 }, piece(5, false)], band: 1, want: 0 },
  ];
  for (const c of cases) assert.equal(M.rowOffset('Grid', c.before, c.band), c.want, c.name);
});

test('a page setup keeps the body font, size and leading the document\'s theme names', () => {
  const theme = ":root { --page-width: 210mm; --body-font: Georgia, 'Times New Roman', serif; --body-size:  12pt ; --body-leading: 1.3; }\nbody { font-family: var(--body-font); }";
  const cases = [['body-font', "Georgia, 'Times New Roman', serif"], ['body-size', '12pt'], ['body-leading', '1.3'], ['heading-font', undefined]];
  for (const [name, want] of cases) assert.equal(M.themeValueOf(theme, name), want, name);
  assert.equal(M.themeValueOf('', 'body-font'), undefined);
  assert.equal(M.themeValueOf('--body-font: Georgia', 'body-font'), undefined, 'no semicolon, no value');
});
