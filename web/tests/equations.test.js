'use strict';
// The equation module: LaTeX drawn as MathML and written as OMML from one tree.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { load, dom, NO_DOM, WEB } = require('./helpers.js');

const E = load('equations.js');

test('edge cases draw and write as the module promises', () => {
  const cases = [
    ['', { mathml: '<mrow></mrow>', omml: '<m:oMath></m:oMath>', unknown: [] }],
    ['\\foo + \\bar{x}', { has: ['<mtext>\\foo</mtext>', '<m:nor/></m:rPr><m:t xml:space="preserve">\\foo</m:t>'], unknown: ['\\foo'] }],
    ['\\begin{array} x', { unknown: ['\\begin{array}'] }],
    ['ab', { has: ['<mi>a</mi><mi>b</mi>'] }],
    ['\\mathrm{ab}', { has: ['<mi mathvariant="normal">ab</mi>'] }],
    ['\\text{a b}', { has: ['<mtext>a b</mtext>'] }],
    ['x_1_2', { has: ['<msub><mi>x</mi><mn>2</mn></msub>'], not: ['<mn>1</mn>'] }],
    ['^2', { mathml: '<mrow><mn>2</mn></mrow>' }],
    ['\\sqrt[3]{x}', { has: ['<mroot>'] }],
    ['\\sqrt{x}', { has: ['<msqrt>', '<m:degHide m:val="1"/></m:radPr><m:deg/>'] }],
    ['\\sum_{i=1}^{n} x_{i}', { has: ['<munderover><mo largeop="true" movablelimits="false">∑</mo>'] }],
    ['\\int_{0}^{1} f', { has: ['<msubsup><mo largeop="true" movablelimits="true">∫</mo>', '<m:limLoc m:val="subSup"/>'] }],
    ['\\begin{pmatrix} a & b \\\\ c & d \\\\ \\end{pmatrix}', { count: ['<mtr>', 2] }],
    ['\\begin{aligned} a &= b \\\\ c &= d \\end{aligned}', { has: ['text-align:-webkit-right', 'text-align:-webkit-left'] }],
    ['\\begin{aligned} a \\\\ b \\end{aligned}', { has: ['text-align:-webkit-center'] }],
    ['\\left. x \\right|', { has: ['<m:begChr m:val=""/><m:endChr m:val="|"/>'] }],
  ];
  for (const [src, want] of cases) {
    const r = E.render(src);
    const inner = r.mathml.replace(/^<math[^>]*>/, '').replace(/<\/math>$/, '');
    if (want.mathml) assert.equal(inner, want.mathml, src);
    if (want.omml) assert.equal(r.omml, want.omml, src);
    if (want.unknown) assert.deepEqual(r.unknown, want.unknown, src);
    for (const piece of want.has || []) assert.ok(r.mathml.includes(piece) || r.omml.includes(piece), src + ' has ' + piece);
    for (const piece of want.not || []) assert.ok(!r.mathml.includes(piece), src + ' lacks ' + piece);
    if (want.count) assert.equal(r.mathml.split(want.count[0]).length - 1, want.count[1], src);
  }
  assert.match(E.render('x', { display: false }).mathml, /display="inline"/);
  assert.match(E.render('x').mathml, /display="block"/);
  assert.equal(E.PRESETS.length, 9);
  for (const p of E.PRESETS) assert.deepEqual(E.render(p.tex).unknown, [], p.name);
});

test('the shared table: the OMML the reader reads back is what render writes, and the vocabularies agree', () => {
  const table = JSON.parse(fs.readFileSync(path.join(WEB, '..', 'quelt-docx', 'tests', 'data', 'equations_readback.json'), 'utf8'));
  for (const row of table.readback) assert.equal(E.render(row.tex).omml, row.omml, row.tex);
  assert.deepEqual(table.greek.map(([c, n]) => [n, c]).sort(), Object.entries(E.GREEK).sort());
  for (const name of table.functions) {
    const r = E.render('\\' + name);
    assert.deepEqual(r.unknown, [], name);
    assert.ok(r.mathml.includes('<mi mathvariant="normal">' + name + '</mi>'), name);
  }
  assert.deepEqual(E.render('\\sinc').unknown, ['\\sinc']);
});

// A small deterministic generator, so a failure names its seed.
function randomSource(seed) {
  let s = seed >>> 0;
  const next = () => ((s = (s * 1103515245 + 12345) >>> 0) / 4294967296);
  const pieces = ['\\frac', '\\sqrt', '[', ']', '{', '}', '^', '_', '&', '\\\\', '\\left', '\\right', '(', ')', '.', '|',
    '\\begin{', '\\end{', 'pmatrix}', 'cases}', 'aligned}', 'array}', '\\text{', '\\mathrm', '\\mathbf', '\\sum', '\\int',
    '\\alpha', '\\Omega', '\\foo', '\\hat', '\\overline', '\\,', '\\!', '\\{', '\\}', '\\', 'x', 'y', '1', '2.5', '+', '-',
    '=', '<', '>', '&', '"', "'", ' ', '\u0001', '\ud800', '\uffff', 'é', '𝔸', '\\binom', '\\sin', '\\operatorname'];
  const n = Math.floor(next() * 30);
  let out = '';
  for (let k = 0; k < n; k++) out += pieces[Math.floor(next() * pieces.length)];
  return out;
}

test('10,000 random sources: render never throws and both outputs are well formed', { skip: NO_DOM }, () => {
  const win = dom();
  const parser = new win.DOMParser();
  const wellFormed = (xml) => !parser.parseFromString(xml, 'application/xml').getElementsByTagName('parsererror').length;
  for (let seed = 1; seed <= 10000; seed++) {
    const src = randomSource(seed);
    let r;
    assert.doesNotThrow(() => { r = E.render(src, { display: seed % 2 === 0 }); }, 'seed ' + seed);
    assert.ok(wellFormed(r.mathml), 'mathml of seed ' + seed + ': ' + JSON.stringify(src));
    const omml = r.omml.replace('<m:oMath>', '<m:oMath xmlns:m="urn:m">');
    assert.ok(wellFormed(omml), 'omml of seed ' + seed + ': ' + JSON.stringify(src));
    assert.ok(Array.isArray(r.unknown));
  }
  // Deep nesting stays within the stack.
  assert.doesNotThrow(() => E.render('{'.repeat(20000) + 'x' + '}'.repeat(20000)));
  assert.doesNotThrow(() => E.render('\\frac'.repeat(20000)));
  assert.doesNotThrow(() => E.render(null));
  assert.doesNotThrow(() => E.render(42));
});

test('a long row is drawn as nested rows of at most 64, the same pieces in the same order', { skip: NO_DOM }, () => {
  const win = dom();
  const parser = new win.DOMParser();
  for (const n of [64, 65, 4097, 30000]) {
    const src = Array.from({ length: n }, (_, k) => (k % 2 ? '+' : 'x')).join('');
    const math = parser.parseFromString(E.render(src).mathml, 'application/xml').documentElement;
    let widest = 0;
    for (const row of math.getElementsByTagName('mrow')) widest = Math.max(widest, row.children.length);
    assert.ok(widest <= 64, `${n} pieces: a row of ${widest}`);
    const leaves = Array.from(math.getElementsByTagName('*')).filter((e) => e.localName === 'mi' || e.localName === 'mo');
    assert.equal(leaves.map((e) => e.textContent).join(''), src);
    // An operator at the edge of a piece keeps the form of its place in the whole row.
    const forms = leaves.filter((e) => e.hasAttribute('form')).map((e) => e.getAttribute('form'));
    if (n > 64) assert.ok(forms.length > 0 && forms.every((f) => f === 'infix' || (f === 'postfix' && src.endsWith('+'))), forms.join());
    else assert.equal(forms.length, 0);
  }
  // A matrix of many rows counts its columns without spreading them onto the stack.
  assert.doesNotThrow(() => E.render('\\begin{matrix}' + 'a \\\\ '.repeat(200000) + '\\end{matrix}'));
});
