// Export PDF through the real binary and the real Chromium (named by TAVLEN_BROWSER through a
// wrapper that only adds what root needs), checked with qpdf and poppler; the File page's Info,
// New and Export sections with screenshots.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, lineAt, pageWords, toasts, until, FRAME } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const BROWSER = path.join(here, 'chromium-no-sandbox.sh');
const noChromium = fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed';
const skip = missing || noChromium;
const tool = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });
const shots = path.join(here, '..', '..', 'docs', 'screenshots');
async function screenshot(driver, name) {
  fs.mkdirSync(shots, { recursive: true });
  await new Promise((r) => setTimeout(r, 200));
  fs.writeFileSync(path.join(shots, name + '.png'), Buffer.from(await driver.screenshot(), 'base64'));
}

const A4 = { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] };
const part = (body) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n.furniture { font-size: 10pt; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture"><p>' + body + '</p></div></body></html>';
const BREAK = (id) => `<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="${id}" contenteditable="false"></div>`;

// A server on 127.0.0.1 that logs every request: the printed document must reach nothing.
function logServer() {
  const log = [];
  const server = http.createServer((req, res) => { log.push(req.url); res.end(''); });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ log, port: server.address().port, server })));
}

function setUp(driver, flow, manifest, furniture) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck(Object.assign({ page: arguments[3], sections: {}, furniture: { pageNumbers: false } }, arguments[1]));
    window.Tavlen.setFurnitureForCheck(arguments[2], {});
    window.Tavlen.repaginate();
    return window.Tavlen.pages();`, [flow, manifest || {}, furniture || {}, A4]);
}

async function exportPdf(driver, target) {
  fs.rmSync(target, { force: true });
  await driver.execute(`document.getElementById('toast-container').textContent = '';
    document.querySelector('.ribbon-tab[data-tab="file"]').click();
    document.querySelector('.backstage-item[data-page="export"]').click();
    document.getElementById('btn-export-pdf').click(); return true;`);
  const said = await until(async () => (await toasts(driver)).find((t) => t.startsWith('Saved ') || /PDF|browser/.test(t) && !t.startsWith('Rendering')), 60000, 'the export');
  assert.ok(said.startsWith('Saved '), said);
  return target;
}

// Every page's size in points, as pdfinfo reads them.
function pageSizes(pdf, pages) {
  const out = tool('pdfinfo', ['-f', '1', '-l', String(pages), pdf]);
  return Array.from(out.matchAll(/Page +\d+ size: +([\d.]+) x ([\d.]+)/g)).map((m) => [Math.round(+m[1]), Math.round(+m[2])]);
}

test('Export PDF: the pages on screen, their header and footer, no hidden text, fonts embedded, the properties, no network', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-'));
  const target = path.join(dir, 'Report.pdf');
  const { log, port, server } = await logServer();
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    const flow = '<p class="s-body">Opening words of the body.</p><p class="s-body">Seen <span data-tavlen-hidden="1">SECRETWORD</span>text.</p>' +
      `<p class="s-body"><img src="http://127.0.0.1:${port}/picture.png" width="20" height="20">after the picture</p>` + longFlow(3, 5);
    const pages = await setUp(driver, flow, { author: { name: 'Ada Lovelace' }, created: '2026-03-01T09:30:00.125+00:00' },
      { header: part('HEADERMARK'), footer: part('FOOTERMARK') });
    assert.ok(pages >= 3, `pages ${pages}`);
    await driver.execute(`const t = document.getElementById('meta-title'); t.value = 'Résumé of the year'; t.dispatchEvent(new Event('change')); return true;`);
    await exportPdf(driver, target);
    assert.equal(await driver.execute(`return document.getElementById('backstage').classList.contains('hidden');`), true);

    tool('qpdf', ['--check', target]);
    assert.equal(fs.readFileSync(target).subarray(0, 5).toString(), '%PDF-');
    const info = tool('pdfinfo', [target]);
    assert.equal(+/Pages: +(\d+)/.exec(info)[1], pages, info);
    assert.match(info, /Title: +Résumé of the year/);
    assert.match(info, /Author: +Ada Lovelace/);
    const producer = /Producer: +(.*)/.exec(info)[1];
    assert.match(producer, /^Morsund Tavlen /);
    assert.equal(/Creator: +(.*)/.exec(info)[1], producer);
    assert.match(info, /CreationDate: +.*2026/);
    assert.match(tool('pdfinfo', ['-meta', target]), /Résumé of the year/);
    for (const size of pageSizes(target, pages)) assert.deepEqual(size, [595, 842]);
    const text = tool('pdftotext', [target, '-']);
    for (const words of ['Opening words of the body.', 'HEADERMARK', 'FOOTERMARK', 'after the picture']) assert.ok(text.includes(words), words);
    assert.ok(!text.includes('SECRETWORD'), 'hidden text printed');
    assert.equal(text.split('HEADERMARK').length - 1, pages, 'a header on every page');
    const fonts = tool('pdffonts', [target]).split('\n').slice(2).filter((l) => l.trim());
    assert.ok(fonts.length > 0);
    for (const f of fonts) assert.match(f, / yes +(yes|no) +(yes|no) +\d+ +\d+$/, f);
    assert.deepEqual(log, [], 'the printed document reached the server');
    // Nothing else beside the target.
    assert.deepEqual(fs.readdirSync(dir), ['Report.pdf']);
  } finally {
    server.close();
    await endEditor(session);
  }
});

// The browser's page is a fraction taller than the editor's: page boxes a page apart climbed
// their pages by that fraction a page, the header off the top in the eighties.
test('Export PDF of over a hundred pages: each page\'s footer ends with its number, as high as the first\'s', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-'));
  const target = path.join(dir, 'Long.pdf');
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    const pages = await setUp(driver, longFlow(125, 3), { furniture: { pageNumbers: true, numberFrom: 1 } },
      { footer: part('FOOTERMARK <span data-field="page"></span>') });
    assert.ok(pages > 100, `pages ${pages}`);
    await exportPdf(driver, target);
    assert.equal(+/Pages: +(\d+)/.exec(tool('pdfinfo', [target]))[1], pages);
    const feet = pageWords(target).map((words) => {
      const mark = words.find((w) => w.text === 'FOOTERMARK');
      return mark ? { y: mark.y, line: lineAt(words, mark.y) } : null;
    });
    feet.forEach((foot, i) => {
      // A page's text can run down into its footer's line in the browser's copy: the number is looked for in that line.
      assert.ok(foot && foot.line.includes(String(i + 1)), `page ${i + 1}'s footer: ${foot && foot.line.join(' ')}`);
      assert.ok(Math.abs(foot.y - feet[0].y) < 0.5, `the footer of page ${i + 1} stands at ${foot.y} pt, the first's at ${feet[0].y} pt`);
    });
  } finally {
    await endEditor(session);
  }
});

// A PDF that cannot be written whole (a full disk) or at all (a read-only folder) replaces
// nothing: the old file stays, the toast says what the system said, and the editor goes on.
test('Export PDF onto a full disk or into a read-only folder: the old PDF stays and the toast says why', { skip, timeout: 240000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-disk-'));
  for (const [name, remount, said] of [['full', false, 'No space left on device'], ['read-only', true, 'Read-only file system']]) {
    const at = path.join(dir, name);
    fs.mkdirSync(at);
    try {
      execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', at], { stdio: 'pipe' });
    } catch (e) {
      t.skip('cannot mount a small tmpfs here (' + String(e.stderr || e.message).trim() + '); run as root');
      return;
    }
    const target = path.join(at, 'Report.pdf');
    const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target });
    const { driver } = session;
    try {
      fs.writeFileSync(target, 'the PDF that was here');
      if (remount) execFileSync('mount', ['-o', 'remount,ro', at]);
      await setUp(driver, longFlow(8, 3));
      await driver.execute(`document.getElementById('toast-container').textContent = '';
        document.querySelector('.ribbon-tab[data-tab="file"]').click();
        document.querySelector('.backstage-item[data-page="export"]').click();
        document.getElementById('btn-export-pdf').click(); return true;`);
      const toast = await until(async () => (await toasts(driver)).find((x) => !x.startsWith('Rendering')), 90000, 'the export');
      assert.equal(toast, `cannot write ${target}: ${said}`, name);
      assert.equal(fs.readFileSync(target, 'utf8'), 'the PDF that was here', name);
      assert.deepEqual(fs.readdirSync(at), ['Report.pdf'], name);
      // The window answers: the pages are laid out again and the flow takes typing.
      assert.ok(await driver.execute(`return window.Tavlen.pages() > 1 && document.getElementById('doc-frame').contentDocument.getElementById('flow').isContentEditable;`), name);
    } finally {
      await endEditor(session);
      execFileSync('umount', ['-l', at]);
    }
  }
});

test('Export PDF of a document with a landscape section: three runs joined, each page on its paper', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-'));
  const target = path.join(dir, 'Mixed.pdf');
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    const flow = '<p class="s-body">PORTRAITONE first.</p>' + BREAK('wide') + '<p class="s-body">LANDSCAPETWO across.</p>' +
      BREAK('tail') + '<p class="s-body">PORTRAITTHREE again.</p>';
    const pages = await setUp(driver, flow, { sections: {
      wide: { page: { size: 'A4', orientation: 'landscape', margins: [25, 25, 25, 25] } },
      tail: { page: A4 } } }, { header: part('HEADERMARK') });
    assert.equal(pages, 3);
    const runs = await driver.execute(`return window.Tavlen.paginatedDocuments();`);
    assert.equal(runs.length, 3);
    for (const html of runs) {
      // No script, and nothing the printed page could fetch but faces from files.
      assert.ok(!/<script/i.test(html));
      assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline' data:; font-src data: 'self'; img-src data:">/);
    }
    await exportPdf(driver, target);
    tool('qpdf', ['--check', target]);
    assert.equal(fs.readFileSync(target).subarray(0, 8).toString(), '%PDF-1.4');
    assert.equal(tool('qpdf', ['--show-npages', target]).trim(), '3');
    assert.deepEqual(pageSizes(target, 3), [[595, 842], [842, 595], [595, 842]]);
    const texts = [1, 2, 3].map((p) => tool('pdftotext', ['-f', String(p), '-l', String(p), target, '-']));
    ['PORTRAITONE', 'LANDSCAPETWO', 'PORTRAITTHREE'].forEach((w, i) => assert.ok(texts[i].includes(w), `${w} on page ${i + 1}: ${texts[i]}`));
    for (const t of texts) assert.ok(t.includes('HEADERMARK'));
    assert.match(tool('qpdf', ['--show-object=trailer', target]), /\/Info/);
    assert.deepEqual(fs.readdirSync(dir), ['Mixed.pdf']);
  } finally {
    await endEditor(session);
  }
});

// A long document goes to the printing browser in runs of pages, joined into one file: the
// joined file must be the same pages as one print of the whole, numbered on, nothing left.
test('Export PDF of a long document in runs of pages: the same pages as one print, each with its header and its number, no run file left', { skip, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-runs-'));
  const tmp = path.join(dir, 'tmp');
  fs.mkdirSync(tmp);
  const target = path.join(dir, 'out', 'Runs.pdf');
  fs.mkdirSync(path.dirname(target));
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target, TMPDIR: tmp });
  const { driver } = session;
  const found = (at, re) => fs.readdirSync(at, { recursive: true }).filter((f) => re.test(path.basename(String(f))));
  try {
    // A table row across a page: no run may start inside it. Paragraphs with space before: one
    // that starts a page the text ran on to drops it there.
    const row = '<table><tbody><tr><td><p class="s-body">' + 'ROWTEXT runs on. '.repeat(700) + '</p></td></tr></tbody></table>';
    const spaced = Array.from({ length: 60 }, (_, i) => `<p class="s-body" style="margin-top: 30px">SPACED ${i} stands apart.</p>`).join('');
    const pages = await setUp(driver, longFlow(6, 4) + row + spaced + longFlow(4, 9), { furniture: { pageNumbers: true, numberFrom: 1 } },
      { header: part('HEADERMARK'), footer: part('FOOTERMARK <span data-field="page"></span>') });
    assert.ok(pages >= 12, `pages ${pages}`);
    const text = (pdf) => Array.from({ length: pages }, (_, i) => tool('pdftotext', ['-layout', '-f', String(i + 1), '-l', String(i + 1), pdf, '-']));
    await exportPdf(driver, target);
    const whole = text(target);
    const wholeWords = pageWords(target);
    const one = tool('qpdf', ['--show-npages', target]).trim();
    assert.equal(+one, pages);

    await driver.execute(`window.Tavlen.setPrintRunPagesForCheck(3); return true;`);
    const runs = await driver.execute(`return window.Tavlen.paginatedDocuments();`);
    assert.ok(runs.length >= 3 && runs.length <= pages, `${runs.length} runs of ${pages} pages`);
    for (const html of runs) assert.ok(!/<script/i.test(html));
    await exportPdf(driver, target);
    tool('qpdf', ['--check', target]);
    assert.equal(tool('qpdf', ['--show-npages', target]).trim(), String(pages));
    text(target).forEach((t, i) => {
      assert.equal(t, whole[i], `page ${i + 1} is the page one print of the whole gave`);
      assert.ok(t.includes('HEADERMARK'), `page ${i + 1} has its header`);
    });
    pageWords(target).forEach((words, i) => {
      const at = (list) => list.map((w) => w.text + '@' + w.y.toFixed(1)).join(' ');
      assert.equal(at(words), at(wholeWords[i]), `page ${i + 1}'s words stand where one print of the whole put them`);
      const mark = words.find((w) => w.text === 'FOOTERMARK');
      assert.ok(mark && lineAt(words, mark.y).includes(String(i + 1)), `page ${i + 1}'s footer gives its number`);
    });
    assert.match(tool('qpdf', ['--show-object=trailer', target]), /\/Info/);
    assert.deepEqual(fs.readdirSync(path.dirname(target)), ['Runs.pdf']);
    assert.deepEqual(found(tmp, /^run\d+\.pdf$|\.tmp$/), []);
  } finally {
    await driver.execute(`window.Tavlen.setPrintRunPagesForCheck(0); return true;`).catch(() => null /* the session is ending */);
    await endEditor(session);
  }
});

// The words of page `p` with their boxes, as pdftotext -bbox reads them.
function pageBoxes(pdf, p) {
  const out = tool('pdftotext', ['-bbox', '-f', String(p), '-l', String(p), pdf, '-']);
  return Array.from(out.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g))
    .map((m) => ({ x: +m[1], y: +m[2], w: +m[3] - +m[1], text: m[5] }));
}

// The printing browser shrinks every page of a document to fit the widest thing on any of them:
// a line past the paper's edge, or a body as wide as the widest paper on a portrait page.
test('Export PDF prints at scale 1: a line wider than its page, a row across pages before a landscape section, a drawing on a later paper, a footer shape past the foot', { skip, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-'));
  const target = path.join(dir, 'Scale.pdf');
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  const MARK = '<p class="s-body" style="font-size: 20pt">SCALEMARK words</p>';
  const LANDSCAPE = { size: 'A4', orientation: 'landscape', margins: [25, 25, 25, 25] };
  // `whole`: every sheet as laid out, none blank (a row split across pages still prints
  // without its pages' margins, so that case checks the scale and the papers only).
  const cases = [
    { name: 'a line wider than its page', flow: MARK + '<p class="s-body" style="white-space: nowrap">' + 'overlong '.repeat(120) + '</p><p class="s-body">LASTLINE here.</p>',
      manifest: {}, whole: true },
    { name: 'a row across pages before a landscape section', flow: MARK + '<table><tbody><tr><td><p class="s-body">' + 'ACROSS the pages. '.repeat(900) +
      '</p></td><td><p class="s-body">cell</p></td></tr></tbody></table>' + BREAK('wide') + '<p class="s-body">LANDSCAPETWO across.</p>',
      manifest: { sections: { wide: { page: LANDSCAPE } } }, whole: false },
    // The drawing stands in the flow at the whole document's height, on the portrait page.
    { name: 'a drawing on the page of a later paper', flow: MARK + BREAK('tall') + '<p class="s-body">PORTRAITTWO here.</p>' +
      '<div class="s-shape" style="position: absolute; z-index: 1; left: 40px; top: 1200px; width: 14px; height: 15px;"></div>',
      manifest: { page: LANDSCAPE, sections: { tall: { page: A4 } } }, whole: true, margin: 70.9 },
    // A footer's shape hanging past the paper's foot is cut there, not printed on a sheet of its own.
    { name: 'a footer shape past the last page\'s foot', flow: MARK, manifest: {}, whole: true,
      furniture: { footer: part('FOOTMARK<span style="position: absolute; left: 0; top: 10px; display: block; width: 30px; height: 160px; background: #000;"></span>') } },
  ];
  try {
    for (const c of cases) {
      const pages = await setUp(driver, c.flow, c.manifest, c.furniture);
      await exportPdf(driver, target);
      const printed = +tool('qpdf', ['--show-npages', target]).trim();
      const sizes = pageSizes(target, printed);
      if (c.whole) assert.equal(printed, pages, `${c.name}: the pages laid out are the pages printed`);
      if (c.manifest.sections) assert.ok(sizes.some(([w, h]) => w > h) && sizes.some(([w, h]) => w < h), `${c.name}: both papers (${JSON.stringify(sizes)})`);
      // 25 mm of margin is 70.9 pt, and a 20 pt line's words are as wide as at 20 pt.
      const first = pageBoxes(target, 1);
      const mark = first.find((b) => b.text === 'SCALEMARK');
      const after = first.find((b) => b.text === 'words');
      assert.ok(mark && after, c.name);
      assert.ok(Math.abs(mark.x - 70.9) < 1.5, `${c.name}: the text starts at the margin, not shrunk (${mark.x})`);
      assert.ok(mark.w > 100 && after.w > 45, `${c.name}: the words at their size (${mark.w}, ${after.w})`);
      if (c.whole) for (let p = 1; p <= printed; p++) assert.ok(pageBoxes(target, p).length > 0, `${c.name}: page ${p} is not blank`);
    }
  } finally {
    await endEditor(session);
  }
});

// The fill colours a PDF's pages paint with, as "r g b" of its content streams' rg operators.
function fillColours(pdf, dir) {
  const plain = path.join(dir, 'plain.pdf');
  tool('qpdf', ['--qdf', '--object-streams=disable', pdf, plain]);
  const text = fs.readFileSync(plain, 'latin1');
  return new Set(Array.from(text.matchAll(/(?:^|[\s\]])(\d*\.?\d+) (\d*\.?\d+) (\d*\.?\d+) rg\b/gm)).map((m) => m.slice(1, 4).map((v) => Math.round(+v * 255)).join(' ')));
}

test('Export PDF prints none of the editor\'s marks: no shaded fields or citations, no accent on note numbers or broken references, no comment highlight or picked frame', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-'));
  const target = path.join(dir, 'Marks.pdf');
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==';
    const flow = '<p class="s-body">As shown <span class="doc-field" data-field="cite" data-cite="k1" contenteditable="false">(Lovelace 1843)</span>'
      + ' and <span class="doc-field" data-field="cite" data-cite="k2" data-cite-unresolved="1" contenteditable="false">(Babbage)</span>'
      + ', see <span class="doc-field" data-field="xref" data-xref-broken="1" contenteditable="false">Error! Reference source not found.</span>'
      + ' and a note<sup class="footnote-ref" data-note-id="n1" data-note-kind="foot" contenteditable="false">1</sup>.</p>'
      + '<p class="s-body"><span data-comment="c1">A commented stretch.</span> <img src="' + png + '" data-tavlen-picked="1" width="40" height="40"></p>'
      + '<p class="s-body"><span style="color: #1f3864">Navy words</span> stay navy.</p>'
      + '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">The note.</li></ol>';
    await setUp(driver, flow);
    // A selection on the page prints as no shade either.
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const r = d.createRange();
      r.selectNodeContents(d.querySelector('#flow p')); d.getSelection().removeAllRanges(); d.getSelection().addRange(r); return true;`);
    await exportPdf(driver, target);
    const colours = fillColours(target, dir);
    // The text's own colour prints; nothing but ink, paper and that colour is painted.
    assert.ok(colours.has('31 56 100'), JSON.stringify([...colours]));
    for (const c of colours) assert.ok(['0 0 0', '255 255 255', '31 56 100', '22 24 29'].includes(c), 'painted in ' + c + ' of ' + JSON.stringify([...colours]));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the File page: Info counts, New templates, Export notes, and the tab highlight', { skip: missing, timeout: 120000 }, async () => {
  for (const [browser, note] of [[BROWSER, 'Ready.'], ['/nonexistent/browser', 'Needs Chromium, Chrome or Edge installed; without one, use Print.']]) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-file-page-'));
    const saveAs = path.join(dir, note === 'Ready.' ? 'Plan.qtvn' : 'Plan.pdf');
    const session = await startEditor({ TAVLEN_BROWSER: browser, TAVLEN_TEST_SAVE_AS: saveAs });
    const { driver } = session;
    try {
      await driver.execute(`document.querySelector('.ribbon-tab[data-tab="layout"]').click();
        document.querySelector('.ribbon-tab[data-tab="file"]').click(); return true;`);
      const shown = await driver.execute(`return { stats: document.getElementById('backstage-stats').innerText.trim(),
        active: Array.from(document.querySelectorAll('.ribbon-tab.active')).map((t) => t.dataset.tab),
        section: document.querySelector('.backstage-page.active').dataset.page };`);
      assert.equal(shown.section, 'info');
      assert.deepEqual(shown.active, []);
      assert.match(shown.stats, /^Pages: 1\nWords: \d+\nCharacters: \d+\nFile: not saved yet$/);
      if (note === 'Ready.') await screenshot(driver, 'file-page-info');
      await driver.execute(`document.querySelector('.backstage-item[data-page="export"]').click(); return true;`);
      await driver.waitFor(`return document.getElementById('export-note').textContent.includes(${JSON.stringify(note)});`, 10000);
      const lines = await driver.execute(`return Array.from(document.querySelectorAll('#export-note strong')).map((b) => b.textContent);`);
      assert.deepEqual(lines, ['PDF', 'Word', 'Standalone HTML', 'Markdown']);
      if (note === 'Ready.') await screenshot(driver, 'file-page-export');
      await driver.execute(`document.querySelector('.backstage-item[data-page="new"]').click(); return true;`);
      const cards = await driver.execute(`return Array.from(document.querySelectorAll('#template-grid .template-card')).map((c) => c.innerText.trim().replace(/\\n+/g, ' | '));`);
      assert.deepEqual(cards, ['Blank | One title, one paragraph', 'Report | Title, summary, numbered sections',
        'Letter | Address, salutation, sign off', 'Paper | Abstract, sections, references']);
      if (note === 'Ready.') await screenshot(driver, 'file-page-new');
      // The back arrow puts Layout back; picking Home instead highlights Home.
      await driver.execute(`document.getElementById('backstage-back').click(); return true;`);
      assert.deepEqual(await driver.execute(`return Array.from(document.querySelectorAll('.ribbon-tab.active')).map((t) => t.dataset.tab);`), ['layout']);
      await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click(); document.querySelector('.ribbon-tab[data-tab="home"]').click(); return true;`);
      assert.deepEqual(await driver.execute(`return Array.from(document.querySelectorAll('.ribbon-tab.active')).map((t) => t.dataset.tab);`), ['home']);
      // A template puts its blocks on screen.
      await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
        document.querySelector('.backstage-item[data-page="new"]').click();
        Array.from(document.querySelectorAll('#template-grid .template-card'))[3].click(); return true;`);
      await driver.waitFor(`${FRAME} return !!f && f.innerText.startsWith('Paper title');`, 10000);
      const paper = await driver.execute(`${FRAME} return { h1: Array.from(f.querySelectorAll('h1.s-h1')).map((h) => h.textContent), li: f.querySelector('ol li').textContent };`);
      assert.deepEqual(paper.h1, ['Introduction', 'Methods', 'Results', 'Discussion', 'References']);
      assert.equal(paper.li, 'Author, year. Title.');
      if (note === 'Ready.') {
        // Save as from the File page: the file line names the new file at once.
        await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click(); document.getElementById('btn-save-as').click(); return true;`);
        await driver.waitFor(`return document.getElementById('backstage-stats').innerText.includes('File: Plan.qtvn');`, 20000);
      } else {
        // Without a browser, Export PDF says why in an error toast and the window goes on.
        await driver.execute(`document.getElementById('toast-container').textContent = '';
          document.querySelector('.ribbon-tab[data-tab="file"]').click(); document.querySelector('.backstage-item[data-page="export"]').click();
          document.getElementById('btn-export-pdf').click(); return true;`);
        const said = await until(async () => (await toasts(driver)).find((t) => t.startsWith('TAVLEN_BROWSER')), 20000, 'the refusal');
        assert.equal(said, 'TAVLEN_BROWSER is set to "/nonexistent/browser", which is not a browser that exists. Unset it to use the one installed, or give a browser\'s path.');
        assert.equal(await driver.execute(`return Array.from(document.querySelectorAll('#toast-container .toast.error')).some((t) => t.textContent.startsWith('TAVLEN_BROWSER'));`), true);
        assert.equal(fs.existsSync(saveAs), false);
        assert.equal(await driver.execute(`return window.Tavlen.pages();`), 1);
      }
    } finally {
      await endEditor(session);
    }
  }
});

// A Word file in Calibri that carries three faces of its own: "Calibri" (a face we hold no
// licence to pass on), "Fancy" (installable) and "Locked" (its own permission forbids it).
const CARRYING = `
import sys, zipfile, struct
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
KEY = '0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9'
def fs_type(path, value):
    b = bytearray(open(path, 'rb').read())
    for i in range(struct.unpack('>H', b[4:6])[0]):
        at = 12 + 16 * i
        if b[at:at + 4] == b'OS/2':
            struct.pack_into('>H', b, struct.unpack('>I', b[at + 8:at + 12])[0] + 8, value)
    return b
def obfuscate(b):
    hexkey = KEY.replace('-', '')
    k = [int(hexkey[30 - 2 * i:32 - 2 * i], 16) for i in range(16)]
    for i in range(32): b[i] ^= k[i % 16]
    return bytes(b)
def para(font, text):
    return '<w:p><w:r><w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s"/></w:rPr><w:t>%s</w:t></w:r></w:p>' % (font, font, text)
body = para('Calibri', 'CALIBRIMARK set in Calibri.') + para('Fancy', 'FANCYMARK set in a carried face.') + para('Locked', 'LOCKEDMARK set in a locked face.')
table = ('<w:fonts xmlns:w="%s" xmlns:r="%s">' % (W, R) +
    '<w:font w:name="Calibri"><w:embedRegular r:id="rId1" w:fontKey="{%s}"/></w:font>' % KEY +
    '<w:font w:name="Fancy"><w:embedRegular r:id="rId2" w:fontKey="{%s}"/></w:font>' % KEY +
    '<w:font w:name="Locked"><w:embedRegular r:id="rId3"/></w:font></w:fonts>')
rel = '<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/font" Target="%s"/>'
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="odttf" ContentType="application/vnd.openxmlformats-officedocument.obfuscatedFont"/><Default Extension="ttf" ContentType="application/x-font-ttf"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/></Types>')
    z.writestr('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr('word/document.xml', '<?xml version="1.0"?><w:document xmlns:w="%s"><w:body>%s</w:body></w:document>' % (W, body))
    z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/></Relationships>')
    z.writestr('word/fontTable.xml', '<?xml version="1.0"?>' + table)
    z.writestr('word/_rels/fontTable.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        rel % ('rId1', 'fonts/font1.odttf') + rel % ('rId2', 'fonts/font2.odttf') + rel % ('rId3', 'fonts/font3.ttf') + '</Relationships>')
    z.writestr('word/fonts/font1.odttf', obfuscate(fs_type(sys.argv[2], 0x0008)))
    z.writestr('word/fonts/font2.odttf', obfuscate(fs_type(sys.argv[3], 0x0000)))
    z.writestr('word/fonts/font3.ttf', bytes(fs_type(sys.argv[4], 0x0002)))
`;
const FACES = ['/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf', '/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf',
  '/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf'];
const noFaces = FACES.every((f) => fs.existsSync(f)) ? false : 'the faces the fixture carries are not installed';

test('Export PDF of a Word file in Calibri: Carlito in the PDF, carried faces only where their licence allows, and the note says so', { skip: skip || noFaces, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-fonts-'));
  const file = path.join(dir, 'Carried.docx');
  const target = path.join(dir, 'Carried.pdf');
  execFileSync('python3', ['-c', CARRYING, file, ...FACES]);
  const session = await startEditor({ TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: target }, {
    args: [file],
    ready: `const f = document.getElementById('doc-frame');
      const d = f && f.contentDocument, flow = d && d.getElementById('flow');
      return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('LOCKEDMARK') && d.getElementById('tavlen-word-fonts'));`,
  });
  const { driver } = session;
  try {
    // On screen Calibri is drawn in the face the file carries, not in its stand-in.
    const widths = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      const d = document.getElementById('doc-frame').contentDocument;
      d.fonts.ready.then(() => {
        const width = (family) => {
          const s = d.createElement('span');
          s.style.cssText = 'font-family:' + family + ';font-size:40px;white-space:nowrap';
          s.textContent = 'Illuminating WWW mmm iii 0123';
          d.body.appendChild(s);
          const w = s.getBoundingClientRect().width;
          s.remove();
          return w;
        };
        done({ calibri: width('"Calibri", monospace'), carlito: width('"Carlito", monospace') });
      });`);
    assert.notEqual(widths.calibri, widths.carlito, 'the carried Calibri face draws on screen');

    await driver.execute(`for (const m of document.querySelectorAll('.modal:not(.hidden)')) m.classList.add('hidden'); return true;`);
    await exportPdf(driver, target);
    const note = (await toasts(driver)).find((t) => t.startsWith('Saved '));
    assert.equal(note, 'Saved Carried.pdf. Calibri was replaced by Carlito in the PDF, since its licence does not allow it to be passed on.');
    if (process.env.TAVLEN_SHOTS) await screenshot(driver, 'pdf-export-carried-fonts');

    tool('qpdf', ['--check', target]);
    const text = tool('pdftotext', [target, '-']);
    for (const w of ['CALIBRIMARK', 'FANCYMARK', 'LOCKEDMARK']) assert.ok(text.includes(w), w);
    const rows = tool('pdffonts', [target]).split('\n').slice(2).filter((l) => l.trim());
    for (const f of rows) assert.match(f, / yes +(yes|no) +(yes|no) +\d+ +\d+$/, f);
    const names = rows.map((l) => l.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, ''));
    // Calibri is printed in its metric-compatible stand-in; the installable carried face goes in.
    assert.ok(names.some((n) => n.startsWith('Carlito')), names.join(' '));
    assert.ok(names.some((n) => n.startsWith('Caladea')), names.join(' '));
    // Neither the face with no licence to pass on nor the one whose permission forbids it.
    assert.ok(!names.some((n) => n.startsWith('DejaVuSerif')), names.join(' '));
    assert.ok(!names.some((n) => n.startsWith('LiberationMono')), names.join(' '));
    assert.deepEqual(fs.readdirSync(dir).sort(), ['Carried.docx', 'Carried.pdf']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('while the browser prints, the screen already shows its pages with their gaps again', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-slow-'));
  const target = path.join(dir, 'Slow.pdf');
  // A browser that takes its time before it prints.
  const slow = path.join(dir, 'slow-browser.sh');
  fs.writeFileSync(slow, `#!/bin/sh\nsleep 4\nexec ${JSON.stringify(BROWSER)} "$@"\n`, { mode: 0o755 });
  const session = await startEditor({ TAVLEN_BROWSER: slow, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    const pages = await setUp(driver, longFlow(3, 5));
    assert.ok(pages >= 3, `pages ${pages}`);
    const tops = `return Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => p.style.top);`;
    const screen = await driver.execute(tops);
    await driver.execute(`document.getElementById('toast-container').textContent = '';
      document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="export"]').click();
      document.getElementById('btn-export-pdf').click(); return true;`);
    await until(async () => (await toasts(driver)).some((t) => t.startsWith('Rendering')), 10000, 'the export to start');
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(fs.existsSync(target), false, 'the browser is still printing');
    assert.deepEqual(await driver.execute(tops), screen);
    const said = await until(async () => (await toasts(driver)).find((t) => t.startsWith('Saved ')), 60000, 'the export');
    assert.equal(said, 'Saved Slow.pdf');
    assert.equal(tool('qpdf', ['--show-npages', target]).trim(), String(pages));
    assert.deepEqual(await driver.execute(tops), screen);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
