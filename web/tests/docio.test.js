'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./helpers');
const T = load('tavlen-doc.js');
const DocIO = load('docio.js');

// A fake host holding one package per id.
function host(files) {
  const calls = [];
  globalThis.QueltBridge = {
    invoke(name, args) {
      calls.push([name, args]);
      if (name === 'now_iso') return Promise.resolve('2025-01-02T03:04:05Z');
      if (name === 'open_document') return Promise.resolve(Object.assign({ id: args.id, name: 'a.qtvn' }, files[args.id]));
      if (name === 'save_document') { files[args.id] = { manifest: args.manifest, parts: args.parts, assets: args.assets }; return Promise.resolve('/x'); }
      return Promise.reject(new Error('Command ' + name + ' not found'));
    },
  };
  return calls;
}

test('sizes are written as the host words them', () => {
  const cases = [[1, '1 KB'], [1024, '1 KB'], [1025, '2 KB'], [1048576, '1 MB'], [1048577, '2 MB'], [1073741824, '1.0 GB'], [1.1 * 1073741824, '1.1 GB']];
  for (const [bytes, text] of cases) assert.equal(DocIO.sizeText(bytes), text, String(bytes));
});

test('UTF-8 lengths are counted from UTF-16 units without copies', () => {
  const cases = [['a', 1], ['é', 2], ['€', 3], ['😀', 4], ['\ud800', 3], ['a\udc00b', 5]];
  for (const [text, n] of cases) assert.equal(DocIO.utf8Bytes(text), n, JSON.stringify(text));
});

test('the later version wins, numerically, and the document keeps its text on a tie', () => {
  const cases = [['1.10.0', '1.10.0'], [undefined, '1.2.0'], ['1.1.0', '1.2.0'], ['1.2', '1.2'], ['2.x', '2.x']];
  for (const [own, want] of cases) assert.equal(DocIO.laterVersion(own, '1.2.0'), want, String(own));
});

test('the size check refuses an oversized part, asks above the open limit and passes the rest', (t) => {
  const saved = Object.assign({}, DocIO.limits);
  t.after(() => Object.assign(DocIO.limits, saved));
  Object.assign(DocIO.limits, { open: 2000, part: 1000, package: 5000 });
  const big = DocIO.sizeCheck({}, { 'content/document.html': 'x'.repeat(1200) }, {});
  assert.equal(big.level, 'refuse');
  assert.equal(big.text, 'The part content/document.html would be 2 KB when unpacked, and a part can be at most 1 KB.');
  const ask = DocIO.sizeCheck({}, { a: 'x'.repeat(900), b: 'x'.repeat(900), c: 'x'.repeat(900) }, {});
  assert.equal(ask.level, 'ask');
  assert.match(ask.text, /^The document would be 3 KB when unpacked\. A file up to 2 KB opens straight away; a larger one asks "Open anyway" first/);
  const pics = DocIO.sizeCheck({}, {}, { 'assets/x.png': 'data:image/png;base64,' + 'A'.repeat(1500) + '==' });
  assert.equal(pics.level, 'refuse');
  assert.equal(pics.biggest.bytes, 1124);
  assert.equal(DocIO.sizeCheck({}, { a: 'x' }, {}).level, 'ok');
});

test('asset names are the digest of the decoded bytes, whatever the data URL spelling', async () => {
  const a = await DocIO.assetName('data:image/png;base64,QUJD');
  const b = await DocIO.assetName('data:image/png;BASE64,QUJD');
  const c = await DocIO.assetName('data:image/png,ABC');
  const d = await DocIO.assetName('data:image/png;base64,QUJE');
  assert.equal(a, 'assets/b5d4045c3f466fa91fe2cc6abe79232a1a57cdf104f7a26e716e0a1e2789df78.png');
  assert.equal(b, a);
  assert.equal(c, a);
  assert.notEqual(d, a);
  assert.equal(await DocIO.assetName('data:application/zip;base64,QUJD'), a.replace('.png', '.bin'));
  assert.equal(await DocIO.assetName('data:font/collection;base64,QUJD'), a.replace('.png', '.ttc'));
});

test('pictures written as text are kept as base64, which is all the package stores', async () => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg"><text>é</text></svg>';
  const html = '<p><img src="data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg) + '"></p>' +
    '<td style="background-image:url(&quot;data:image/svg+xml,' + encodeURIComponent(svg) + '&quot;)"></td>';
  const r = await DocIO.externaliseAssets(html);
  const values = Object.values(r.assets);
  assert.equal(values.length, 1, 'one picture, whatever its spelling');
  assert.match(values[0], /^data:image\/svg\+xml;base64,[A-Za-z0-9+/]+=*$/);
  assert.equal(Buffer.from(values[0].split(',')[1], 'base64').toString('utf8'), svg);
});

test('the browser fallback answers without a host', async (t) => {
  const saved = globalThis.QueltBridge;
  delete globalThis.QueltBridge;
  t.after(() => { globalThis.QueltBridge = saved; });
  assert.equal(await DocIO.invoke('pick_file', {}), null);
  assert.deepEqual(await DocIO.invoke('pick_files', {}), []);
  assert.equal(await DocIO.invoke('write_recovery', {}), '');
  await assert.rejects(DocIO.invoke('save_document', {}), { message: 'Files need the desktop app; this is a browser.' });
  await assert.rejects(DocIO.invoke('frobnicate', {}), { message: 'Unknown command frobnicate' });
});

test('a package of another suite application is refused before anything is read', async () => {
  host({ f1: { manifest: { format: 'morsund/visa' }, parts: {}, assets: {} }, f2: { manifest: { format: 'acme/thing' }, parts: {}, assets: {} } });
  await assert.rejects(DocIO.open('f1', false), { message: 'a Visa presentation, which Tavlen cannot open. Opening it here would show part of it as a document and saving would write over the original.' });
  await assert.rejects(DocIO.open('f2', false), { message: /^a acme\/thing file, which Tavlen cannot open\./ });
});

test('opening fills defaults under what survived and takes the furniture it can find', async () => {
  const part = T.blank({ title: 'Doc' });
  host({
    f1: { manifest: { page: { size: 'Letter' }, furniture: { header: 'Old head', pageNumbers: true } }, parts: { 'content/other.html': part }, assets: {}, manifest_error: null },
    f2: { manifest: {}, parts: { 'content/document.html': part }, assets: {}, manifest_error: 'manifest.json is damaged: x' },
  });
  const a = await DocIO.open('f1', false);
  assert.equal(a.manifest.page.size, 'Letter');
  assert.deepEqual(a.manifest.page.margins, [25, 25, 25, 25]);
  assert.equal(a.html, part);
  assert.deepEqual(a.carried, {});
  assert.equal(T.furnitureText(a.furniture.header), 'Old head');
  assert.equal(T.furnitureText(a.furniture.footer), '{page}');
  const b = await DocIO.open('f2', false);
  assert.equal(b.manifest.damaged, 'manifest.json is damaged: x');
  assert.equal(b.manifest.fontEmbedding.embedSelected, true);
});

test('save and open round-trip: one asset for a picture used twice, carried parts kept in order', async () => {
  const files = {};
  const calls = host(files);
  const pic = 'data:image/png;base64,iVBORw0KGgo=';
  const html = T.fromBody('<p><img src="' + pic + '"></p>', { title: 'Pics' });
  const header = T.blankFurniture({ title: 'Header', text: 'H', pageNumbers: false }).replace('</div>', '<img src="' + pic + '"></div>');
  const opened = { manifest: DocIO.defaultManifest('Pics', ''), parts: [] };
  opened.manifest.parts.push({ file: 'data/citations.json', role: 'citations' }, 'extra/notes.txt');
  opened.manifest.furniture.footer = 'legacy';
  const written = await DocIO.save({
    path: 'f9', manifest: opened.manifest, html, furniture: { header },
    comments: [], changes: {}, carried: { 'extra/notes.txt': 'see assets/zz.png', 'data/citations.json': '{}' },
    carriedAssets: { 'assets/zz.png': 'data:image/png;base64,AAAA' },
  });
  const sent = calls.find((c) => c[0] === 'save_document')[1];
  assert.equal(sent.mime, 'application/vnd.morsund.tavlen');
  const assetNames = Object.keys(sent.assets).sort();
  assert.equal(assetNames.length, 2);
  assert.match(sent.parts['content/document.html'], /src="\.\.\/assets\/[0-9a-f]{64}\.png"/);
  assert.deepEqual(written.parts.map((p) => (typeof p === 'string' ? p : p.file)),
    ['content/document.html', 'content/header.html', 'data/citations.json', 'extra/notes.txt']);
  assert.equal(written.furniture.footer, undefined);
  assert.equal(written.version, '1.2.0');
  assert.equal(written.modified, '2025-01-02T03:04:05Z');
  const back = await DocIO.open('f9', false);
  assert.match(back.html, new RegExp('src="' + pic.replace(/[+/=.]/g, '\\$&') + '"'));
  assert.deepEqual(Object.keys(back.carried).sort(), ['data/citations.json', 'extra/notes.txt']);
  assert.deepEqual(Object.keys(back.carriedAssets), ['assets/zz.png']);
});

test('a save that would be too large to open again writes nothing and says so', async (t) => {
  const saved = Object.assign({}, DocIO.limits);
  t.after(() => Object.assign(DocIO.limits, saved));
  Object.assign(DocIO.limits, { part: 100 });
  const calls = host({});
  await assert.rejects(DocIO.save({ path: 'f1', manifest: DocIO.defaultManifest('x', ''), html: T.blank({}), furniture: {} }),
    (e) => e.tooLarge === true && /A document this large could not be opened again, so nothing was written/.test(e.message));
  assert.equal(calls.filter((c) => c[0] === 'save_document').length, 0);
});

test('a comments part that does not parse is carried unchanged', async () => {
  host({ f1: { manifest: {}, parts: { 'content/document.html': T.blank({}), 'data/comments.json': '{broken' }, assets: {} } });
  const doc = await DocIO.open('f1', false);
  assert.deepEqual(doc.comments, []);
  assert.equal(doc.carried['data/comments.json'], '{broken');
});

test('the import notice counts what was left out, singular or plural', () => {
  assert.equal(DocIO.importNotice('a.html', {}), 'Imported a.html.');
  assert.equal(DocIO.importNotice('a.html', { remoteImages: 2, refused: 1, unsafeLinks: 1 }),
    'Imported a.html. Left out: 2 pictures on other servers, 1 part a document cannot hold, such as a script or a form, 1 link that would have run code.');
});

// ---- imports ----------------------------------------------------------------------------------

const { dom, NO_DOM } = require('./helpers');

function importHost(text) {
  globalThis.QueltBridge = {
    invoke(name) {
      if (name === 'now_iso') return Promise.resolve('2025-01-02T03:04:05Z');
      if (name === 'read_text_file') return Promise.resolve(text);
      return Promise.reject(new Error('Command ' + name + ' not found'));
    },
  };
}

function loadImporters() {
  dom();
  load('doc-sanitise.js');
  load('shell/formats.js');
  load('formats-tavlen.js');
  load('paste.js');
  load('markdown.js');
}

test('an import reads the file by its extension, whatever its case', { skip: NO_DOM }, async () => {
  loadImporters();
  const cases = [
    ['Notes.MD', '# Plan\r\n\r\n- **one**\r\n- two', 'Plan', '<h1 class="s-h1">Plan</h1>\n<ul><li><strong>one</strong></li><li>two</li></ul>'],
    ['Untitled.md', 'plain *text*', 'Untitled', '<p class="s-body">plain <em>text</em></p>'],
    ['Page.HTM', '<title>Web page</title><p>a<script>x()</script></p>', 'Web page', '<p class="s-body">a</p>'],
    ['README', '\uFEFFa < b\r\n\r\nc & d\rstill c', 'README', '<p class="s-body">a &lt; b</p>\n<p class="s-body">c &amp; d<br>still c</p>'],
    ['dir/x.y.txt', 'x', 'x.y', '<p class="s-body">x</p>'],
    ['List.txt', '- a', 'List', '<ul><li>a</li></ul>', 'md'],
  ];
  const blocks = { 'Notes.MD': 2, 'Untitled.md': 1, 'List.txt': 1 };
  for (const [name, text, title, flow, as] of cases) {
    importHost(text);
    const r = await DocIO.importFile('f1', name, as);
    assert.equal(r.blocks, blocks[name], name);
    assert.equal(r.manifest.title, title, name);
    assert.equal(T.parse(r.html).flow.trim(), flow, name);
    assert.equal(T.furnitureText(r.furniture.footer), '{page}', name);
  }
});

test('a foreign page comes without scripts, forms and remote pictures, and the notice names them', { skip: NO_DOM }, async () => {
  loadImporters();
  importHost('<p>Text<img src="https://e.org/a.png"><img src="http://e.org/b.png"></p><form><input></form><script>x()</script>' +
    '<p><a href="javascript:alert(1)">j</a> <a href="file:///etc/passwd">f</a> <a href="https://e.org/">ok</a></p>');
  const r = await DocIO.importFile('f1', 'Page.html');
  assert.doesNotMatch(r.html, /<script|<form|<input|e\.org\/[ab]\.png|javascript:|file:/);
  assert.match(T.parse(r.html).flow, /<a href="https:\/\/e.org\/">ok<\/a>/);
  assert.equal(DocIO.importNotice('Page.html', r.imported), 'Imported Page.html. Left out: 2 pictures on other servers, ' +
    '2 parts a document cannot hold, such as scripts and forms, 1 link that would have run code, 1 link to a place a document cannot point at.');
});

test('links in a Markdown file go only to the web, to mail or within the document', { skip: NO_DOM }, async () => {
  loadImporters();
  importHost('[a](javascript:alert(1)) [b](file:///x) [c](https://e.org/) [d](#top)');
  const r = await DocIO.importFile('f1', 'links.md');
  const flow = T.parse(r.html).flow;
  assert.equal((flow.match(/<a /g) || []).length, 2, flow);
  assert.deepEqual([r.imported.unsafeLinks, r.imported.droppedLinks], [1, 1]);
});

test('opening by address reads the web only, and a part of ours is still cleaned', { skip: NO_DOM }, async (t) => {
  loadImporters();
  importHost('');
  const ours = T.fromBody('<p class="s-body">mine</p>', { title: 'Own title' });
  const pages = {
    'https://e.org/docs/Own%20part.html': { status: 200, text: ours },
    'https://e.org/bad.html': { status: 200, text: ours.replace('<p class="s-body">mine</p>', '<p class="s-body" onclick="x()">mine</p><script>x()</script>') },
    'https://e.org/other.html': { status: 200, text: '<p>theirs</p>' },
    'https://e.org/gone.html': { status: 404, text: '' },
  };
  const saved = globalThis.fetch;
  globalThis.fetch = async (url) => {
    const p = pages[url];
    if (!p) throw new Error('not asked for');
    return { ok: p.status >= 200 && p.status < 300, status: p.status, text: async () => p.text };
  };
  t.after(() => { globalThis.fetch = saved; });
  const a = await DocIO.openUrl('https://e.org/docs/Own%20part.html');
  assert.equal(a.html, ours);
  assert.equal(a.manifest.title, 'Own title');
  const b = await DocIO.openUrl('https://e.org/bad.html');
  assert.doesNotMatch(b.html, /onclick|<script/);
  const c = await DocIO.openUrl('https://e.org/other.html');
  assert.equal(c.manifest.title, 'other');
  assert.equal(T.parse(c.html).flow.trim(), '<p class="s-body">theirs</p>');
  await assert.rejects(DocIO.openUrl('https://e.org/gone.html'), { message: 'https://e.org/gone.html returned 404' });
  for (const refused of ['file:///etc/passwd', 'FILE:///home/a.html', 'javascript:alert(1)', 'data:text/html,x', 'ftp://e.org/a.html']) {
    await assert.rejects(DocIO.openUrl(refused), { message: refused + ' could not be read: Tavlen opens web addresses (http and https) only' });
  }
});

test('a refusal to open names the file and says what it is', () => {
  const zip = 'i/o error: not a readable zip package: ';
  const cases = [
    ['report.docx', 'Word document', 'not a .docx: ' + zip + 'it is a plain text file', 'report.docx is not a Word document: it is a plain text file.'],
    ['empty.docx', 'Word document', 'not a .docx: ' + zip + 'it is empty', 'empty.docx is not a Word document: it is empty.'],
    ['picture.qtvn', 'Tavlen document', 'not a document: ' + zip + 'it is a PNG picture', 'picture.qtvn is not a Tavlen document: it is a PNG picture.'],
    ['old.docx', 'Word document', 'not a .docx: this is an older Word file or one protected with a password, and Tavlen cannot open those (' + zip + 'it is an older Word document (.doc), or one protected with a password)',
      'old.docx is not a Word document: it is an older Word document (.doc), or one protected with a password.'],
    ['cut.qtvn', 'Tavlen document', 'not a document: ' + zip + 'its end is missing, so it may have been cut short', 'cut.qtvn could not be opened: its end is missing, so it may have been cut short.'],
    ['book.docx', 'Word document', 'no word/document.xml: this is not a Word document', 'book.docx is not a Word document: it is a ZIP package of another kind.'],
    ['Broken.docx', 'Word document', '/tmp/Broken.docx is not readable: tag mismatch', 'Broken.docx could not be opened: /tmp/Broken.docx is not readable: tag mismatch'],
  ];
  for (const [label, kind, text, said] of cases) assert.equal(DocIO.notOpenedSentence(label, kind, text), said, text);
});

// The one reporting function: a fault thrown in the page's code is written to the console and,
// with a host, sent to its log; it never throws, whatever was thrown.
test('a thrown fault reaches the console and the host\'s log, with its place, message and stack', async (t) => {
  const sent = [];
  const printed = [];
  t.mock.method(console, 'error', (...args) => { printed.push(args.join(' ')); });
  const saved = globalThis.QueltBridge;
  function layTabs() { const tab = undefined; return tab.width; }
  const thrown = (() => { try { layTabs(); } catch (e) { return e; } })();
  const unprintable = { message: 'm', get name() { throw new Error('no name'); } };
  const cases = [
    [thrown, 'tabs', /^tabs: TypeError: .*width[^\n]*\n.*layTabs/],
    ['a plain string', 'live', /^live: a plain string$/],
    [unprintable, 'view', /^view: a fault whose error cannot be written$/],
    [undefined, '', /^page: undefined$/],
  ];
  try {
    for (const withHost of [true, false]) {
      globalThis.QueltBridge = withHost ? { invoke(name, args) { sent.push([name, args]); return Promise.resolve(null); } } : undefined;
      for (const [error, where, want] of cases) {
        sent.length = 0; printed.length = 0;
        assert.doesNotThrow(() => DocIO.reportFault(where, error));
        await new Promise((r) => setImmediate(r));
        assert.equal(printed.length, 1, where);
        assert.match(printed[0], new RegExp('^\\[fault\\] ' + want.source.slice(1), want.flags), where);
        if (withHost) {
          assert.equal(sent.length, 1, where);
          assert.equal(sent[0][0], 'page_fault');
          assert.match(sent[0][1].text, want, where);
        } else {
          assert.equal(sent.length, 0);
        }
      }
    }
    // A host that refuses the report, or throws at once, leaves the console's line.
    for (const invoke of [() => Promise.reject(new Error('gone')), () => { throw new Error('gone'); }]) {
      globalThis.QueltBridge = { invoke };
      printed.length = 0;
      assert.doesNotThrow(() => DocIO.reportFault('tabs', thrown));
      await new Promise((r) => setImmediate(r));
      assert.equal(printed.length, 1);
    }
  } finally {
    globalThis.QueltBridge = saved;
  }
});
