'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { load, dom, NO_DOM } = require('./helpers');
const FontEmbed = load('font-embed.js');
const FontProducer = load('font-producer.js');

const CARLITO = '/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf';
const DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const NO_FONT = fs.existsSync(DEJAVU) ? false : 'DejaVu Sans is not installed';

// A copy of a real font with its OS/2 version and fsType set.
function withFsType(file, fsType, version) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const v = new DataView(bytes.buffer);
  const n = v.getUint16(4);
  for (let i = 0; i < n; i++) {
    const at = 12 + 16 * i;
    if (String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]) !== 'OS/2') continue;
    const off = v.getUint32(at + 8);
    v.setUint16(off, version);
    v.setUint16(off + 8, fsType);
  }
  return bytes;
}

// A minimal sfnt listing the given tables, each four zero bytes.
function sfnt(tags) {
  const n = tags.length;
  const bytes = new Uint8Array(12 + 16 * n + 4 * n);
  const v = new DataView(bytes.buffer);
  v.setUint32(0, 0x00010000);
  v.setUint16(4, n);
  tags.forEach((tag, i) => {
    for (let k = 0; k < 4; k++) bytes[12 + 16 * i + k] = tag.charCodeAt(k);
    v.setUint32(12 + 16 * i + 8, 12 + 16 * n + 4 * i);
    v.setUint32(12 + 16 * i + 12, 4);
  });
  return bytes;
}

test('fsType verdicts per table version and mode', { skip: NO_FONT }, () => {
  const cases = [
    [0x0008, 4, 'document', true, true, 'editable embedding'],
    [0x0008, 1, 'document', true, true, 'editable embedding'],
    [0x0000, 4, 'document', true, true, 'installable embedding'],
    [0x000C, 4, 'document', false, false, 'the font permits preview and print embedding, which is not permission to put it in a document somebody else can edit'],
    [0x000C, 4, 'print', true, true, 'preview and print embedding, into a print'],
    [0x000C, 1, 'print', false, false, /^fsType is 0x000c in an OS\/2 version 1 table/],
    [0x0108, 4, 'document', true, false, 'editable embedding'],
    [0x0108, 2, 'document', false, false, /^fsType is 0x0108 in an OS\/2 version 2 table/],
    [0x0001, 4, 'document', false, false, "fsType is 0x0001 in an OS/2 version 4 table, which does not define it, so the font's permission cannot be read. Absence of a restriction is not a permission."],
    [0x0002, 4, 'print', false, false, "the font's own OS/2 fsType declares Restricted License embedding"],
    [0x0200, 4, 'print', false, false, 'the font permits bitmap embedding only, and what we embed is outlines'],
  ];
  for (const [value, version, mode, allowed, subset, reason] of cases) {
    const v = FontEmbed.mayEmbed(withFsType(DEJAVU, value, version), { mode });
    const what = value.toString(16) + ' v' + version + ' ' + mode;
    assert.equal(v.allowed, allowed, what);
    assert.equal(v.subset, subset, what);
    if (reason instanceof RegExp) assert.match(v.reason, reason, what); else assert.equal(v.reason, reason, what);
    assert.equal(v.family, 'DejaVu Sans');
  }
  const arial = FontEmbed.mayEmbed(withFsType(DEJAVU, 0, 4), { family: 'Arial' });
  assert.equal(arial.allowed, false);
  assert.equal(arial.reason, 'we hold no licence to redistribute Arial, whatever its fsType says');
  assert.equal(FontEmbed.knownRestriction('  Times New Roman '), 'we hold no licence to redistribute   Times New Roman , whatever its fsType says');
  assert.equal(FontEmbed.knownRestriction('Carlito'), null);
});

test('files that give no readable permission refuse with their codes', { skip: NO_FONT }, () => {
  const code = (fn) => { try { fn(); return 'no refusal'; } catch (e) { return e.code + ': ' + e.message; } };
  const woff2 = new Uint8Array([0x77, 0x4f, 0x46, 0x32, 0, 0, 0, 0, 0, 0, 0, 0]);
  assert.match(code(() => FontEmbed.faces(woff2)), /^COMPRESSED_FORMAT: this is a WOFF2, whose tables/);
  assert.equal(code(() => FontEmbed.faces('text')), 'NOT_BYTES: a font has to be given as bytes, not as string');
  assert.equal(code(() => FontEmbed.faces(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]))), 'NOT_A_FONT: no sfnt or collection header here: the file begins 0x01020304');
  assert.equal(code(() => FontEmbed.faces(new Uint8Array([0, 1, 0]))), 'TRUNCATED: the font ends inside a field at 0');
  const ttc = new Uint8Array([0x74, 0x74, 0x63, 0x66, 0, 1, 0, 0, 0, 0, 0, 0]);
  assert.equal(code(() => FontEmbed.faces(ttc)), 'EMPTY_COLLECTION: a font collection holding no fonts');
  assert.match(code(() => FontEmbed.faces(sfnt(['cmap', 'glyf']))), /^NO_OS2: this font has no OS\/2 table/);
  assert.equal(code(() => FontEmbed.family(sfnt(['cmap']), 0)), 'NO_NAME: this font has no name table');
  assert.equal(code(() => FontEmbed.mayEmbed(fs.readFileSync(DEJAVU), { face: 2 })), 'NO_SUCH_FACE: face 2 of 1');
  assert.equal(code(() => FontEmbed.tables(fs.readFileSync(DEJAVU), 1)), 'NO_SUCH_FACE: face 1 is not in this file');
  // A directory that runs past the end.
  const cut = fs.readFileSync(DEJAVU).subarray(0, 40);
  assert.match(code(() => FontEmbed.faces(cut)), /^TRUNCATED: the font ends inside a (field|table tag) at \d+$/);
});

test('outlines, tables and features are read from the directory', { skip: NO_FONT }, () => {
  const bytes = fs.readFileSync(DEJAVU);
  assert.equal(FontEmbed.outlines(bytes, 0), 'truetype');
  assert.ok(FontEmbed.tables(bytes, 0).includes('OS/2'));
  const f = FontEmbed.features(bytes, 0);
  assert.ok(f.includes('kern') || f.includes('liga'), JSON.stringify(f));
  assert.deepEqual(f, f.slice().sort());
  assert.equal(FontEmbed.outlines(sfnt(['CFF ', 'cmap']), 0), 'cff');
});

test('readback refuses a subset without outlines, without a required table, or with an undeclared loss', () => {
  const src = sfnt(['cmap', 'head', 'hhea', 'hmtx', 'maxp', 'glyf', 'PCLT']);
  const out = sfnt(['cmap', 'head', 'hhea', 'hmtx', 'maxp', 'glyf']);
  assert.equal(FontEmbed.readback(out, { source: src, intendedLoss: ['PCLT'] }).ok, true);
  assert.deepEqual(FontEmbed.readback(out, { source: src, intendedLoss: ['PCLT'] }).declared, ['PCLT']);
  const lost = FontEmbed.readback(out, { source: src, intendedLoss: [] });
  assert.equal(lost.code, 'UNDECLARED_LOSS');
  assert.equal(lost.reason, 'the source carried PCLT and the output does not, and the producer did not declare it as an intended loss');
  assert.equal(FontEmbed.readback(sfnt(['cmap', 'head']), { source: sfnt(['cmap', 'head']) }).code, 'NO_OUTLINES');
  assert.equal(FontEmbed.readback(sfnt(['glyf', 'head']), {}).reason, 'the subset is missing cmap, hhea, hmtx, maxp, which a face cannot be laid out without');
  assert.equal(FontEmbed.readback(out, {}).compared, false);
  assert.match(FontEmbed.readback(new Uint8Array(4), {}).reason, /^the subsetter's output is not a font at all: /);
});

test('withoutGeneratedFont drops only marked style elements', () => {
  const marked = '<style data-tavlen-embedded-font="selected">@font-face{}</style>';
  const cases = [
    ['<head>' + marked + '</head><p>x</p>', '<head></head><p>x</p>'],
    ['<head><style>p{}</style>' + marked + '</head>', '<head><style>p{}</style></head>'],
    ['<p>data-tavlen-embedded-font is text</p>', '<p>data-tavlen-embedded-font is text</p>'],
    ['<STYLE DATA-TAVLEN-EMBEDDED-FONT="selected">x</STYLE>rest', 'rest'],
    ['<style data-tavlen-embedded-font="selected">no end', '<style data-tavlen-embedded-font="selected">no end'],
  ];
  for (const [html, want] of cases) assert.equal(FontProducer.withoutGeneratedFont(html), want, html);
  assert.deepEqual(FontProducer.families('"Noto Sans", \'Liberation Serif\' ,serif,,'), ['Noto Sans', 'Liberation Serif', 'serif']);
  assert.deepEqual(FontProducer.codepoints('a\u{1F600}ab'), [97, 0x1F600, 98]);
});

test('prepare embeds the cut face once, releases the id, and refuses without asking when switched off', { skip: NO_DOM || NO_FONT }, async () => {
  const win = dom('<!DOCTYPE html><html><head></head><body><div id="flow" style="font-family: DejaVu Sans; font-weight: 700">Hi there</div></body></html>');
  const doc = win.document;
  const flow = doc.getElementById('flow');
  const source = 'data:font/ttf;base64,' + fs.readFileSync(DEJAVU).toString('base64');
  const calls = [];
  const invoke = async (name, args) => {
    calls.push(name);
    if (name === 'resolve_system_font') return { id: 'f' + '0'.repeat(32), family: 'DejaVu Sans', faceIndex: 0, format: 'truetype', sourceDataUrl: source };
    if (name === 'subset_system_font') return { dataUrl: source, repertoire: 'quelt-latin-1', extended: false, intendedLoss: ['PCLT'] };
    return null;
  };
  const html = '<html><head><style data-tavlen-embedded-font="selected">old</style></head><body></body></html>';
  const r = await FontProducer.prepare({ html, manifest: {}, doc, flow, invoke, fontEmbed: FontEmbed });
  assert.deepEqual(calls, ['resolve_system_font', 'subset_system_font', 'release_system_font']);
  assert.equal(r.records.length, 1);
  const rec = r.records[0];
  assert.equal(rec.embedded, true, rec.reason);
  assert.equal(rec.resolved, 'DejaVu Sans');
  assert.equal(rec.repertoire, 'quelt-latin-1');
  assert.equal((r.html.match(/data-tavlen-embedded-font/g) || []).length, 1);
  assert.ok(r.html.includes('@font-face{font-family:"DejaVu Sans";src:url("data:font/ttf;base64,'));
  assert.ok(r.html.includes('") format("truetype");font-weight:700;font-style:normal;font-display:block}</style></head>'));
  calls.length = 0;
  const off = await FontProducer.prepare({ html, manifest: { fontEmbedding: { embedSelected: false } }, doc, flow, invoke, fontEmbed: FontEmbed });
  assert.deepEqual(calls, []);
  assert.equal(off.records[0].reason, 'selected-font embedding is disabled for this document');
  assert.ok(!off.html.includes('data-tavlen-embedded-font'));
  const refused = await FontProducer.prepare({ html: '<p>x</p>', manifest: {}, doc, flow, fontEmbed: FontEmbed,
    invoke: async (name) => { if (name === 'resolve_system_font') throw 'No installed face matches the selected font'; return null; } });
  assert.equal(refused.records[0].reason, 'No installed face matches the selected font');
  assert.equal(refused.html, '<p>x</p>');
});

test('prepare asks for the face of the element it is given, else of the selection, else of the flow', { skip: NO_DOM }, async () => {
  const win = dom('<!DOCTYPE html><html><head></head><body><div id="flow"><h1 style="font-family: Title Face; font-weight: 700">Top</h1><p style="font-family: Body Face; font-style: italic">Text</p></div><p id="out" style="font-family: Outside">x</p></body></html>');
  const doc = win.document;
  const flow = doc.getElementById('flow');
  const [h1, p] = flow.children;
  const asked = async (anchor, selectIn) => {
    const sel = doc.getSelection();
    sel.removeAllRanges();
    if (selectIn) sel.collapse(selectIn.firstChild, 1);
    let args = null;
    const invoke = async (name, a) => { if (name === 'resolve_system_font') { args = a; throw 'stop'; } return null; };
    await FontProducer.prepare({ html: '<p>x</p>', manifest: {}, doc, flow, anchor, invoke, fontEmbed: FontEmbed });
    return args && [args.families[0], args.weight, args.italic];
  };
  const cases = [
    [h1, p, ['Title Face', 700, false]],
    [null, p, ['Body Face', 400, true]],
    [null, doc.getElementById('out'), [undefined, 400, false]], // a selection outside the flow: the flow's own
    [null, null, [undefined, 400, false]],
  ];
  for (const [anchor, selectIn, want] of cases) {
    const got = await asked(anchor, selectIn);
    assert.deepEqual(got, want, String(anchor && anchor.tagName) + ' ' + String(selectIn && selectIn.textContent));
  }
});
