'use strict';
// Fonts the program does not carry fall back by their class; a family name's weight is kept.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const W = load('word-fonts.js');
const M = load('docmodel.js');

test('a font falls back by the class its file gives, a known table, or its name', () => {
  const cases = [
    ['Consolas', {}, "'Consolas', 'Liberation Mono', 'DejaVu Sans Mono', monospace"],
    ['House Face', { 'House Face': 'monospace' }, "'House Face', 'Liberation Mono', 'DejaVu Sans Mono', monospace"],
    ['House Face', { 'House Face': 'serif' }, "'House Face', 'DejaVu Serif', serif"],
    ['Verdana', {}, "'Verdana', 'DejaVu Sans', sans-serif"],
    ['Calibri Light', {}, "'Calibri Light', 'Calibri', 'Carlito', 'DejaVu Sans', sans-serif"],
    ['Arial Narrow', {}, "'Arial Narrow', 'Liberation Sans Narrow', 'DejaVu Sans Condensed', 'DejaVu Sans', sans-serif"],
    ['Fira Code Retina', {}, "'Fira Code Retina', 'Liberation Mono', 'DejaVu Sans Mono', monospace"],
    ['Zapfino', {}, "'Zapfino', var(--body-font)"],
    // Word sets a font it lacks in the face the file's font table names in its place.
    ['Open Sans', { 'Open Sans': 'sans-serif' }, "'Open Sans', 'Segoe UI', 'Noto Sans Display', 'Noto Sans', 'DejaVu Sans', sans-serif", { 'Open Sans': 'Segoe UI' }],
    ['House Face', {}, "'House Face', 'Cambria', 'Caladea', 'DejaVu Serif', serif", { 'House Face': 'Cambria;Georgia' }],
    ['Calibri', {}, "'Calibri', 'Carlito', 'Arial', 'Liberation Sans', 'DejaVu Sans', sans-serif", { Calibri: 'Arial' }],
    ['Zapfino', {}, "'Zapfino', var(--body-font)", { Other: 'Arial' }],
  ];
  for (const [name, classes, want, alts] of cases) assert.equal(W.familyCss(name, classes, 'var(--body-font)', alts), want, name);
  assert.deepEqual(['Calibri Light', 'Segoe UI Semibold', 'Microsoft YaHei Light', 'Arial Black', 'Lightfoot'].map((n) => W.weightOf(n)),
    [{ family: 'Calibri', weight: 300 }, { family: 'Segoe UI', weight: 600 }, { family: 'Microsoft YaHei', weight: 300 }, { family: 'Arial', weight: 900 }, null]);
});

test('runs in a font the file sets in another face draw in that face\'s stand-ins', () => {
  const html = M.toFlow({ fontClasses: [{ name: 'Open Sans', kind: 'sans-serif', alt: 'Segoe UI' }], blocks: [{ kind: 'p', style: 'Body', runs: [
    { text: 'words', font: 'Open Sans' }] }] });
  assert.match(html, /Open Sans(&#39;|'), (&#39;|')Segoe UI(&#39;|'), (&#39;|')Noto Sans Display/);
  assert.doesNotMatch(M.toFlow({ blocks: [{ kind: 'p', style: 'Body', runs: [{ text: 'words', font: 'Open Sans' }] }] }), /Segoe UI/);
});

test('runs in a font of the file draw in its class and light weight; the font itself reads back', () => {
  const html = M.toFlow({ fontClasses: [{ name: 'House Code', kind: 'monospace' }], blocks: [{ kind: 'p', style: 'Body', runs: [
    { text: 'x = 1', font: 'House Code' }, { text: ' thin', font: 'Microsoft YaHei Light' }, { text: ' bold', font: 'Calibri Light', b: true }] }] });
  assert.match(html, /font-family:&#39;House Code&#39;, &#39;Liberation Mono&#39;, &#39;DejaVu Sans Mono&#39;, monospace|font-family:'House Code', 'Liberation Mono', 'DejaVu Sans Mono', monospace/);
  assert.match(html, /Microsoft YaHei Light[^"]*;font-weight:300/);
  assert.doesNotMatch(html, /Calibri Light[^"]*font-weight/); // bold stays bold
});
