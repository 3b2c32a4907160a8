'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { load } = require('./helpers');
const WordFonts = load('word-fonts.js');
load('font-embed.js');
const EmbeddedFonts = load('embedded-fonts.js');

const CARLITO = '/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf';
const NOTO = '/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf';

test('which stand-ins a text needs: families named whole, in any case', () => {
  const cases = [
    ['<p style="font-family:Arial;">x</p>', ['Arial']],
    ['<p style="font-family:&quot;Arial Narrow&quot;">x</p>', []],
    ['font-family: "Calibri Light", sans-serif', []],
    ["font-family:'calibri'", ['Calibri']],
    ['{"font":"Times New Roman"}', ['Times New Roman']],
    ['font-family: Carlito, Cambria !important', ['Calibri', 'Cambria']],
    ['(Courier New)', ['Courier New']],
    ['Arial', ['Arial']],
    ['MyArial', []],
    ['Arial-Bold', []],
  ];
  for (const [text, want] of cases) assert.deepEqual(WordFonts.needed(text).map((e) => e.word), want, text);
});

test('the rules: the Word name and the open name per style, installed first unless told not to', () => {
  const calibri = WordFonts.STAND_INS[0];
  const urlOf = (f) => (f === 'fonts/Carlito-Bold.ttf' ? null : 'data:font/ttf;base64,AA==');
  const rules = WordFonts.css([calibri], urlOf).split('\n');
  assert.equal(rules.length, 6, 'the bold face is not served: its rules are skipped');
  assert.equal(rules[0], '@font-face{font-family:"Calibri";src:local("Calibri"),url("data:font/ttf;base64,AA==") format("truetype");font-weight:400;font-style:normal;font-display:block}');
  assert.equal(rules[1], '@font-face{font-family:"Carlito";src:local("Carlito"),url("data:font/ttf;base64,AA==") format("truetype");font-weight:400;font-style:normal;font-display:block}');
  assert.equal(rules[5], '@font-face{font-family:"Carlito";src:local("Carlito Bold Italic"),url("data:font/ttf;base64,AA==") format("truetype");font-weight:700;font-style:italic;font-display:block}');
  const phone = WordFonts.css([calibri], () => 'data:x', { local: false });
  assert.ok(!phone.includes('local('));
  assert.equal(WordFonts.fileOf(WordFonts.STAND_INS[2], WordFonts.STYLES[3]), 'fonts/LiberationSans-BoldItalic.ttf');
  assert.deepEqual(WordFonts.loads([calibri]), ['400 16px "Calibri"', '700 16px "Calibri"', 'italic 400 16px "Calibri"', 'italic 700 16px "Calibri"']);
});

test('a Word font set wider or narrower than its open face takes the scaled copy; the open name keeps the face as it is', () => {
  const byWord = (w) => WordFonts.STAND_INS.find((e) => e.word === w);
  const served = (scaled) => (f) => (f.startsWith('fonts/CaladeaCambria-') ? (scaled ? 'data:scaled' : null) : f.startsWith('fonts/Caladea-') ? 'data:plain' : null);
  const rules = WordFonts.css([byWord('Cambria')], served(true), { local: false }).split('\n');
  assert.equal(rules.length, 8);
  for (const r of rules) assert.ok(r.includes(r.includes('"Cambria"') ? 'url("data:scaled")' : 'url("data:plain")'), r);
  const installed = WordFonts.css([byWord('Cambria')], served(true)).split('\n');
  assert.ok(installed.every((r) => !r.includes('local(')), 'the scaled copy is never an installed face');
  const fallback = WordFonts.css([byWord('Cambria')], served(false), { local: false }).split('\n');
  assert.equal(fallback.length, 8, 'a build without the scaled copy still draws Cambria');
  assert.ok(fallback.every((r) => r.includes('data:plain')));
  const shared = WordFonts.css([byWord('Courier New'), byWord('Consolas')], () => 'data:x', { local: false });
  assert.equal((shared.match(/font-family:"Liberation Mono"/g) || []).length, 4, 'a shared open face is declared once per style');
  const cases = [
    ['font-family:Consolas', ['Consolas']],
    ["'Courier New', 'Liberation Mono', monospace", ['Courier New']],
    ["font-family:'Liberation Mono'", ['Courier New']],
    ['font-family:Aptos', ['Aptos']],
    ["font-family:'Liberation Sans'", ['Arial']],
  ];
  for (const [text, want] of cases) assert.deepEqual(WordFonts.needed(text).map((e) => e.word), want, text);
});

test('the family list of a Word font: each font of a written list with its stand-ins, then the first known class', () => {
  const cases = [
    ['Liberation Sans;Arial', "'Liberation Sans', 'Arial', 'DejaVu Sans', sans-serif"],
    ['Unknown Face; Cambria', "'Unknown Face', 'Cambria', 'Caladea', 'DejaVu Serif', serif"],
    ['Aptos', "'Aptos', 'Liberation Sans', 'DejaVu Sans', sans-serif"],
    ['Segoe UI', "'Segoe UI', 'Noto Sans Display', 'Noto Sans', 'DejaVu Sans', sans-serif"],
    ['Consolas', "'Consolas', 'Liberation Mono', 'DejaVu Sans Mono', monospace"],
    ['Times New Roman', "'Times New Roman', 'Liberation Serif', 'DejaVu Serif', serif"],
    ['Made Up', "'Made Up', var(--page-font)"],
    ['微软雅黑', "'微软雅黑', 'Noto Sans CJK SC', 'DejaVu Sans', sans-serif"],
    ['宋体', "'宋体', 'Noto Serif CJK SC', 'DejaVu Serif', serif"],
    ['等线 Light', "'等线 Light', '等线', 'Noto Sans CJK SC', 'DejaVu Sans', sans-serif"],
    ['MS Mincho', "'MS Mincho', 'Noto Serif CJK JP', 'DejaVu Serif', serif"],
    [' ; ', ''],
  ];
  for (const [name, want] of cases) assert.equal(WordFonts.familyCss(name, {}, 'var(--page-font)'), want, name);
});

test('load reads each face file once per page, and a face not served is left out', async () => {
  const asked = [];
  const saved = globalThis.fetch;
  globalThis.fetch = async (path) => {
    asked.push(path);
    if (path.endsWith('Italic.ttf')) return { ok: false, status: 404 };
    return { ok: true, arrayBuffer: async () => new Uint8Array([1, 2, 3]).buffer };
  };
  try {
    assert.deepEqual(await WordFonts.load('no fonts here'), { css: '', families: [] });
    const a = await WordFonts.load('font-family:Arial');
    const b = await WordFonts.load('font-family:Arial; font-family:Calibri');
    assert.equal(a.css.split('\n').length, 4);
    assert.ok(a.css.includes('url("data:font/ttf;base64,AQID")'));
    assert.deepEqual(b.families.map((e) => e.open), ['Carlito', 'Liberation Sans']);
    assert.equal(asked.filter((p) => p.includes('LiberationSans')).length, 4, 'read once, not per call');
  } finally {
    globalThis.fetch = saved;
  }
});

// A minimal sfnt with the given tables (tag, length).
function sfnt(tables, magic) {
  const n = tables.length;
  let size = 12 + 16 * n;
  const offsets = tables.map(([, len]) => { const o = size; size += len; return o; });
  const b = new Uint8Array(size);
  const v = new DataView(b.buffer);
  v.setUint32(0, magic === undefined ? 0x00010000 : magic);
  v.setUint16(4, n);
  tables.forEach(([tag, len], i) => {
    for (let k = 0; k < 4; k++) b[12 + 16 * i + k] = tag.charCodeAt(k);
    v.setUint32(12 + 16 * i + 8, offsets[i]);
    v.setUint32(12 + 16 * i + 12, len);
  });
  return b;
}
const GOOD = [['head', 54], ['hhea', 36], ['maxp', 6], ['hmtx', 4], ['cmap', 4], ['glyf', 4], ['loca', 4]];

test('the structure check names the first problem', () => {
  const dup = sfnt([['head', 54], ['head', 54]]);
  const outside = sfnt(GOOD);
  new DataView(outside.buffer).setUint32(12 + 8, 9999);
  const cases = [
    [new Uint8Array(11), 'the font file is too short'],
    [sfnt([]), 'the font has 0 tables'],
    [(() => { const b = new Uint8Array(20); b[5] = 2; return b; })(), "the font's table directory runs past the end of the file"],
    [dup, 'the font lists the table head twice'],
    [outside, "the font's head table is not inside the file"],
    [sfnt(GOOD.filter(([t]) => t !== 'cmap')), 'the font has no cmap table'],
    [sfnt(GOOD.map(([t, l]) => [t, t === 'hhea' ? 35 : l])), "the font's hhea table is too short"],
    [sfnt(GOOD.filter(([t]) => t !== 'loca')), 'the font has no outlines'],
    [sfnt(GOOD.filter(([t]) => t !== 'glyf' && t !== 'loca').concat([['CFF ', 4]])), ''],
    [sfnt(GOOD), ''],
  ];
  for (const [bytes, want] of cases) assert.equal(EmbeddedFonts.sfntProblem(bytes), want);
  assert.equal(EmbeddedFonts.judge(new Uint8Array(11)).reason, 'the font file is not between 12 bytes and 16 MiB');
  assert.equal(EmbeddedFonts.judge(sfnt(GOOD, 0x74746366)).reason, 'the file is not a single TrueType or OpenType font');
});

test('relationship targets: only fonts under word/fonts/, resolved as the package does', () => {
  const rel = (id, target, extra) => '<Relationship Id="' + id + '" Type="http://x/relationships/font" Target="' + target + '"' + (extra || '') + '/>';
  const xml = '<Relationships>' + rel('r1', '../fonts/font1.odttf') + rel('r2', '/word/fonts/font1.odttf') + rel('r3', 'fonts/font2.odttf') +
    rel('r4', 'fonts/x.ttf', ' TargetMode="EXTERNAL"') + rel('r5', 'http://evil/x.ttf') + rel('r6', 'fonts\\a.ttf') +
    rel('r7', '../../../word/fonts/a.ttf') + rel('r3', 'fonts/./font3.odttf') +
    '<Relationship Id="r8" Type="http://x/image" Target="fonts/a.png"/></Relationships>';
  assert.deepEqual(Array.from(EmbeddedFonts.parseRels(xml).entries()),
    [['r2', 'word/fonts/font1.odttf'], ['r3', 'word/fonts/font3.odttf']]);
});

test('the font table: families made safe, kinds in order, keys of 32 hex digits, one pass', () => {
  const xml = '<w:fonts><w:font w:name="Calibri"><w:embedBold r:id="r2" w:fontKey="{01234567-89AB-CDEF-0123-456789ABCDEF}"/>' +
    '<w:embedRegular r:id="r1" w:fontKey="{nothex}"/></w:font><w:font w:name="a;b"><w:embedRegular r:id="r9"/></w:font>' +
    '<w:font w:name=" Gentium "/><w:fontx w:name="No"><w:embedRegular r:id="r5"/></w:fontx></w:fonts>';
  assert.deepEqual(EmbeddedFonts.parseTable(xml).map((f) => [f.family, f.tag, f.rid, f.key]), [
    ['Calibri', 'embedRegular', 'r1', null],
    ['Calibri', 'embedBold', 'r2', '0123456789ABCDEF0123456789ABCDEF'],
  ]);
  // Many unclosed elements cost one pass: a search restarted from each would not finish.
  assert.deepEqual(EmbeddedFonts.fontBlocks('<w:font w:name="x">'.repeat(200000) + '<w:font w:name="y"/>'), ['<w:font w:name="y"/>']);
});

test('de-obfuscation: the key read backwards over the first 32 bytes only', () => {
  const key = '000102030405060708090A0B0C0D0E0F';
  const bytes = new Uint8Array(40);
  const out = EmbeddedFonts.deobfuscate(bytes, key);
  assert.deepEqual(Array.from(out.slice(0, 16)), [15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0]);
  assert.deepEqual(Array.from(out.slice(16, 32)), Array.from(out.slice(0, 16)));
  assert.deepEqual(Array.from(out.slice(32)), new Array(8).fill(0));
  assert.equal(bytes[0], 0, 'a copy');
  assert.equal(EmbeddedFonts.deobfuscate(bytes, 'abc'), null);
});

const dataUrl = (bytes, type) => 'data:' + (type || 'application/octet-stream') + ';base64,' + Buffer.from(bytes).toString('base64');
const utf8Url = (text) => dataUrl(Buffer.from(text, 'utf8'), 'application/xml');

// A kept font table naming each face, its relationships and files.
function carried(faces, files) {
  let table = '<w:fonts>';
  let rels = '<Relationships>';
  const assets = {};
  faces.forEach(([family, tag, target, key], i) => {
    table += '<w:font w:name="' + family + '"><w:' + tag + ' r:id="rId' + i + '"' + (key ? ' w:fontKey="{' + key + '}"' : '') + '/></w:font>';
    rels += '<Relationship Id="rId' + i + '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/font" Target="' + target + '"/>';
  });
  assets['docx-parts/word/fontTable.xml'] = utf8Url(table + '</w:fonts>');
  assets['docx-parts/word/_rels/fontTable.xml.rels'] = utf8Url(rels + '</Relationships>');
  for (const [path, bytes] of Object.entries(files)) assets['docx-parts/' + path] = dataUrl(bytes);
  return assets;
}

function withFsType(file, fsType) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const v = new DataView(bytes.buffer);
  const os2 = EmbeddedFonts.tagList(bytes).indexOf('OS/2');
  if (os2 >= 0) v.setUint16(v.getUint32(12 + 16 * os2 + 8) + 8, fsType);
  return bytes;
}

test('faces a Word file carries: drawn, kept out of a PDF, refused, each with its reason', { skip: !fs.existsSync(CARLITO) && 'Carlito is not installed' }, () => {
  const key = '00112233445566778899AABBCCDDEEFF';
  const editable = withFsType(CARLITO, 0x0008);
  const restricted = withFsType(CARLITO, 0x0002);
  const obfuscated = EmbeddedFonts.deobfuscate(editable, key); // xor is its own inverse
  const assets = carried([
    ['Calibri', 'embedRegular', 'fonts/font1.odttf', key],
    ['Calibri', 'embedBold', 'fonts/font1.odttf', key],
    ['Locked', 'embedRegular', 'fonts/locked.ttf'],
    ['Gone', 'embedRegular', 'fonts/gone.ttf'],
    ['NoKey', 'embedRegular', 'fonts/nokey.odttf'],
    ['Unused', 'embedRegular', 'fonts/unused.ttf'],
  ], { 'word/fonts/font1.odttf': obfuscated, 'word/fonts/locked.ttf': restricted, 'word/fonts/nokey.odttf': editable, 'word/fonts/unused.ttf': editable });
  const text = '<p style="font-family:Calibri">a</p><span style="font-family:\'Locked\'">b</span> Gone, NoKey;';
  const r = EmbeddedFonts.build(assets, text);
  assert.deepEqual(r.families, [{ family: 'Calibri', weight: 400, style: 'normal' }, { family: 'Calibri', weight: 700, style: 'normal' }]);
  assert.equal(r.css.split('\n').length, 2);
  assert.equal(r.printCss, '', 'Calibri has no redistribution licence: screen only');
  assert.deepEqual(r.listed.map((l) => l.family), ['Calibri', 'Calibri']);
  assert.deepEqual(r.refused.map((x) => [x.family, x.reason]), [
    ['Locked', "the font's own OS/2 fsType declares Restricted License embedding"],
    ['Gone', 'the font table points at a file that is not kept'],
    ['NoKey', 'the obfuscated font has no valid key'],
  ]);
  assert.equal(EmbeddedFonts.pdfNote(r.listed), 'Calibri was replaced by Carlito in the PDF, since its licence does not allow it to be passed on.');
  assert.equal(EmbeddedFonts.pdfNote([{ family: 'Calibri' }, { family: 'Fancy' }, { family: 'Arial' }], WordFonts.STAND_INS),
    'Calibri was replaced by Carlito, Fancy by another font and Arial by Liberation Sans in the PDF, since their licences do not allow them to be passed on.');
  assert.deepEqual(EmbeddedFonts.build({}, text), { css: '', printCss: '', families: [], refused: [], listed: [] });
});

test('faces past 48 MiB in all: the one that passes it and every later one are refused', { skip: !fs.existsSync(NOTO) && 'Noto Sans is not installed' }, () => {
  const face = withFsType(NOTO, 0);
  const big = new Uint8Array(15 * 1024 * 1024);
  big.set(face);
  const faces = [], files = {};
  for (let i = 0; i < 5; i++) { faces.push(['F' + i, 'embedRegular', 'fonts/f' + i + '.ttf']); files['word/fonts/f' + i + '.ttf'] = big; }
  const r = EmbeddedFonts.build(carried(faces, files), 'F0, F1, F2, F3');
  assert.deepEqual(r.families.map((f) => f.family), ['F0', 'F1', 'F2']);
  assert.deepEqual(r.refused.map((x) => [x.family, x.reason]), [
    ['F3', "the document's fonts come to more than 48 MiB"],
    ['F4', "the document's fonts come to more than 48 MiB"],
  ]);
  assert.ok(r.printCss.length > 0, 'installable faces may go into a PDF');
});
