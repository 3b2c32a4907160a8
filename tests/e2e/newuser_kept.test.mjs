// What a new user typed, saw and saved stays as it was: keys after a pane closes reach the
// page, the views draw the pages they name, a Word file keeps what the window showed, and a
// failed save or a PDF on its way leaves nothing false behind.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { longFlow } from './longdoc.mjs';
import { missing, startEditor, endEditor, press, typeText, caretAt, sleep, FRAME, until, shot, toasts, writeDocx, docxPart, saveAsWord,
  clickOn } from './session.mjs';

const title = (driver) => driver.execute(`const t = document.querySelector('.mo-titlebar-title'); return t ? t.textContent : document.title;`);
const savedMark = (driver) => driver.execute(`return document.getElementById('status-saved').textContent;`);

test('a save that fails leaves the window\'s title and the saved mark as they were', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-failed-save-'));
  // A "folder" that is a file: the write fails whoever runs the test, root too.
  fs.writeFileSync(path.join(dir, 'plain'), '');
  const target = path.join(dir, 'plain', 'Report.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'Kept words.');
    const before = await title(driver);
    await press(driver, 'Control+s');
    await until(async () => (await toasts(driver)).some((t) => t.startsWith('Save failed')), 20000, 'the failure').catch(async (e) => {
      throw new Error(e.message + ': ' + JSON.stringify(await toasts(driver)) + ' ' + fs.existsSync(target));
    });
    await sleep(300);
    assert.equal(await title(driver), before, 'the title keeps the name it had');
    assert.notEqual(await savedMark(driver), 'Saved');
    assert.ok(!fs.existsSync(target));
    await shot(driver, 'failed-save-title.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A Word file of one paragraph, with the settings given.
function settingsDocx(file, settings) {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="${W}"><w:body><w:p><w:r><w:t>For review.</w:t></w:r></w:p></w:body></w:document>`,
    'word/settings.xml': `<?xml version="1.0" encoding="UTF-8"?><w:settings xmlns:w="${W}">${settings}</w:settings>`,
  });
}

const trackOn = (driver) => driver.execute(`return document.getElementById('btn-track').getAttribute('aria-pressed') === 'true';`);
const wordReady = (text) => `const f = document.getElementById('doc-frame'); const fl = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && fl && fl.isContentEditable && fl.textContent.includes(${JSON.stringify(text)}) && document.getElementById('status-saved').textContent === 'Saved');`;

test('track changes turned on is saved in the Word file, once, beside the settings it kept', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-track-word-'));
  const plain = path.join(dir, 'Plain.docx');
  const tracked = path.join(dir, 'Tracked.docx');
  settingsDocx(plain, '<w:zoom w:percent="100"/>');
  try {
    // Opened with tracking off, turned on and saved as Word: the file says so beside what it kept.
    let session = await startEditor({ TAVLEN_TEST_SAVE_AS: tracked }, { args: [plain], ready: wordReady('For review.'), readyTimeout: 30000 });
    try {
      const { driver } = session;
      assert.equal(await trackOn(driver), false);
      await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Rhea'); return true;`);
      await driver.execute(`document.querySelector('.ribbon-tab[data-tab="review"]').click(); document.getElementById('btn-track').click(); return true;`);
      assert.equal(await trackOn(driver), true);
      await shot(driver, 'word-tracking-on.png');
      await saveAsWord(driver, tracked);
      const settings = docxPart(tracked, 'word/settings.xml');
      assert.match(settings, /<w:zoom w:percent="100"\/>/);
      assert.equal((settings.match(/<w:trackRevisions\/>/g) || []).length, 1, settings);
    } finally {
      await endEditor(session);
    }
    // A file that has the switch already opens tracking, and is saved with it still once;
    // tracking turned off there is saved off, the kept settings as they were.
    session = await startEditor({ TAVLEN_TEST_SAVE_AS: tracked }, { args: [tracked], ready: wordReady('For review.'), readyTimeout: 30000 });
    try {
      const { driver } = session;
      assert.equal(await trackOn(driver), true, 'the file opens tracking');
      await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Rhea'); return true;`);
      fs.rmSync(tracked);
      await saveAsWord(driver, tracked);
      assert.equal((docxPart(tracked, 'word/settings.xml').match(/<w:trackRevisions\/>/g) || []).length, 1);
      await driver.execute(`document.querySelector('.ribbon-tab[data-tab="review"]').click(); document.getElementById('btn-track').click(); return true;`);
      assert.equal(await trackOn(driver), false);
      fs.rmSync(tracked);
      await saveAsWord(driver, tracked);
      const settings = docxPart(tracked, 'word/settings.xml');
      assert.equal((settings.match(/<w:trackRevisions/g) || []).length, 0, settings);
      assert.match(settings, /<w:zoom w:percent="100"\/>/);
    } finally {
      await endEditor(session);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

const here = path.dirname(new URL(import.meta.url).pathname);
const noChromium = fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed';

test('Export PDF over a file: the chosen path holds the old file or the finished one, never the browser\'s print', { skip: missing || noChromium, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-over-'));
  const target = path.join(dir, 'Report.pdf');
  const old = Buffer.from('the report as it was');
  fs.writeFileSync(target, old);
  fs.chmodSync(target, 0o644);
  const session = await startEditor({ TAVLEN_BROWSER: path.join(here, 'chromium-no-sandbox.sh'), TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  // What the path held each time it was looked at, apart from the old file.
  const seen = [];
  const watch = setInterval(() => {
    try {
      const bytes = fs.readFileSync(target);
      if (!bytes.equals(old)) seen.push({ bytes, mode: fs.statSync(target).mode & 0o777 });
    } catch (e) { seen.push({ gone: e.code }); }
  }, 2);
  try {
    await caretAt(driver, '.s-body', 0);
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`,
      [Array.from({ length: 160 }, (_, i) => `<p class="s-body">Line ${i} of the report, long enough to fill a good part of the page it stands on.</p>`).join('')]);
    await driver.execute(`document.getElementById('toast-container').textContent = '';
      document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="export"]').click();
      document.getElementById('btn-export-pdf').click(); return true;`);
    const said = await until(async () => (await toasts(driver)).find((t) => t.startsWith('Saved ') || (/PDF|browser/.test(t) && !t.startsWith('Rendering'))), 120000, 'the export');
    assert.ok(said.startsWith('Saved '), said);
    await sleep(100);
    clearInterval(watch);
    const final = fs.readFileSync(target);
    const info = execFileSync('pdfinfo', [target], { encoding: 'utf8' });
    const producer = /Producer: +(.*)/.exec(info)[1];
    assert.match(producer, /^Morsund Tavlen /);
    assert.equal(/Creator: +(.*)/.exec(info)[1], producer);
    const others = seen.filter((s) => !s.bytes || !s.bytes.equals(final));
    assert.deepEqual(others.map((s) => s.gone || `${s.bytes.length} bytes, mode ${s.mode.toString(8)}`), [], 'the path held something else on the way');
    assert.equal(fs.statSync(target).mode & 0o777, 0o644);
    assert.deepEqual(fs.readdirSync(dir), ['Report.pdf']);
  } finally {
    clearInterval(watch);
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

const bodyText = (driver) => driver.execute(`${FRAME} return Array.from(f.querySelectorAll('p.s-body')).map((p) => p.textContent).join('|');`);
const activeTab = (driver) => driver.execute(`const t = document.querySelector('.ribbon-tab.active'); return t && t.dataset.tab;`);

test('typing after the Cite pane or the comments pane is closed with its × goes on where the caret was', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-cite-close-'));
  const bib = path.join(dir, 'refs.bib');
  fs.writeFileSync(bib, '@book{brown, author = {Brown, Bo}, title = {A Book of Hills}, year = 2019, publisher = {Hill Press}}\n');
  const session = await startEditor({ TAVLEN_TEST_OPEN: bib });
  const { driver } = session;
  const status = (re) => driver.waitFor(`return ${re}.test(document.getElementById('cite-status').textContent);`, 20000);
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'Hills shape rivers');
    await clickOn(driver, '.ribbon-tab[data-tab="references"]');
    await sleep(200);
    await clickOn(driver, '#btn-cite-insert');
    await status(/^Local library loaded/);
    await clickOn(driver, '#btn-cite-import');
    await status(/ added\./);
    await clickOn(driver, '#cite-list [data-cite-work]');
    await driver.waitFor(`${FRAME} return !!f.querySelector('[data-field="cite"]');`, 20000);
    await sleep(300);
    await clickOn(driver, '#cite-close');
    await driver.waitFor(`return document.getElementById('cite-sidebar').classList.contains('hidden');`, 5000);
    await sleep(200);
    await typeText(driver, ' and more.');
    await until(async () => /\(Brown, 2019\) and more\./.test(await bodyText(driver)), 5000, 'the typing after the citation').catch(async (e) => {
      throw new Error(e.message + ': ' + JSON.stringify([await bodyText(driver), await activeTab(driver),
        await driver.execute(`return document.activeElement && (document.activeElement.id || document.activeElement.tagName);`)]));
    });
    assert.match(await bodyText(driver), /Hills shape rivers ?\(Brown, 2019\) and more\./);
    // The ribbon stays on the tab the citation was made from.
    assert.equal(await activeTab(driver), 'references');
    await shot(driver, 'cite-closed-typed.png');

    // The comments pane: opened, closed by its ×, the keys go to the text.
    await clickOn(driver, '.ribbon-tab[data-tab="review"]');
    await sleep(200);
    await clickOn(driver, '#btn-comments-pane');
    await driver.waitFor(`return !document.getElementById('comments-pane').classList.contains('hidden');`, 5000);
    await clickOn(driver, '#comments-close');
    await driver.waitFor(`return document.getElementById('comments-pane').classList.contains('hidden');`, 5000);
    await sleep(200);
    await typeText(driver, ' Done');
    await until(async () => / and more\. Done/.test(await bodyText(driver)), 5000, 'the typing after the comments pane');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Every element of the window that has scrolled, but the document's own scroller.
const shifted = (driver) => driver.execute(`const out = [];
  for (const el of [document.scrollingElement, ...document.querySelectorAll('body *')]) {
    if (el && el.id !== 'doc-scroll' && (el.scrollTop || el.scrollLeft)) out.push((el.id || el.className || el.tagName) + ' ' + el.scrollTop + ',' + el.scrollLeft);
  }
  return out;`);
// The selection's text and where its start stands in the view, in the window's pixels.
const selectionSeen = (driver) => driver.execute(`${FRAME} const s = d.getSelection(); if (!s.rangeCount) return null;
  const r = s.getRangeAt(0).getBoundingClientRect(); const fr = document.getElementById('doc-frame'); const k = fr.getBoundingClientRect().width / fr.offsetWidth;
  const sc = document.getElementById('doc-scroll').getBoundingClientRect();
  const y = fr.getBoundingClientRect().top + r.top * k;
  return { text: s.toString(), inView: y >= sc.top && y <= sc.bottom, focused: d.hasFocus() && document.activeElement === fr };`);

test('Review › Next goes to the first change from page 1 at once, and leaves the window where it was', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const filler = (n) => Array.from({ length: n }, (_, i) => `<p class="s-body">Filler line ${i} of the reviewed text, long enough to be a line of its own here.</p>`).join('');
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`,
      [`<p class="s-body">Opening <ins data-change="c1" data-author="Ann">first change</ins> here.</p>${filler(120)}<p class="s-body">Later <del data-change="c2" data-author="Ann">second change</del> there.</p>${filler(30)}`]);
    await until(async () => (await driver.execute(`return window.Tavlen.pages();`)) >= 3, 10000, 'three pages');
    await caretAt(driver, '.s-body', 0);
    await clickOn(driver, '.ribbon-tab[data-tab="review"]');
    await sleep(200);
    const top = () => driver.execute(`return document.querySelector('.ribbon').getBoundingClientRect().top;`);
    const ribbonTop = await top();
    await clickOn(driver, '#btn-change-next');
    await sleep(600);
    let seen = await selectionSeen(driver);
    assert.deepEqual(seen, { text: 'first change', inView: true, focused: true }, 'the first Next');
    await clickOn(driver, '#btn-change-next');
    await until(async () => (await selectionSeen(driver)).text === 'second change', 5000, 'the second change');
    await sleep(900);
    seen = await selectionSeen(driver);
    assert.deepEqual(seen, { text: 'second change', inView: true, focused: true }, 'the second Next');
    assert.deepEqual(await shifted(driver), []);
    assert.equal(await top(), ribbonTop);
    await shot(driver, 'review-next.png');
  } finally {
    await endEditor(session);
  }
});

// A plain PNG of `w` by `h` pixels, one colour.
function pngFile(file, w, h) {
  execFileSync('python3', ['-c', `import struct, sys, zlib
w, h = int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
raw = b''.join(b'\\x00' + b'\\x30\\x80\\xc0' * w for _ in range(h))
open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))`, file, String(w), String(h)]);
}

test('a picture inserted on a page with a footnote: the pages settle at once, the note stays at its page\'s foot', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-picture-note-'));
  const png = path.join(dir, 'Hills.png');
  pngFile(png, 640, 520);
  const session = await startEditor({ TAVLEN_TEST_OPEN: png });
  const { driver } = session;
  try {
    const filler = Array.from({ length: 14 }, (_, i) => `<p class="s-body">Line ${i} of the page, long enough to be one line of the body text here.</p>`).join('');
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`,
      [`<p class="s-body">A claim<sup class="footnote-ref" data-note-id="n1" data-note-kind="foot" contenteditable="false">*</sup> and its source.</p>${filler}` +
        '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">The source of the claim.</li></ol>']);
    await until(async () => (await driver.execute(`${FRAME} return f.querySelectorAll('.page-notes').length;`)) === 1, 10000, 'the note drawn');
    assert.equal(await driver.execute(`return window.Tavlen.pages();`), 1);
    await caretAt(driver, 'p.s-body:nth-of-type(8)', -1);
    await clickOn(driver, '.ribbon-tab[data-tab="insert"]');
    await sleep(200);
    await clickOn(driver, '#btn-insert-image');
    await driver.waitFor(`${FRAME} const i = f.querySelector('.s-figure img'); return !!(i && i.complete && i.naturalHeight);`, 10000);
    // Where the picture and the note stand, by page, against the foot of the page's body.
    const where = () => driver.execute(`${FRAME}
      const pitch = window.Paginate.geometry({}).height + 24; const top = f.getBoundingClientRect().top;
      const foot = (page) => page * pitch - 24 - window.Paginate.geometry({}).bottom;
      const box = (el) => { const r = el.getBoundingClientRect(); const page = Math.floor((r.top - top) / pitch) + 1; return { page, top: r.top - top, bottom: r.bottom - top, foot: foot(page) }; };
      return { picture: box(f.querySelector('.s-figure img')), notes: Array.from(f.querySelectorAll('.page-notes')).map(box), pages: window.Tavlen.pages() };`);
    const settled = (w) => w.pages >= 2 && w.notes.length === 1 && w.notes[0].page === 1 && w.picture.bottom <= w.picture.foot + 1 && Math.abs(w.notes[0].bottom - w.notes[0].foot) < 2
      && (w.picture.page !== w.notes[0].page || w.picture.bottom <= w.notes[0].top + 1);
    let last;
    await until(async () => settled(last = await where()), 1500, 'the pages to settle').catch((e) => { throw new Error(e.message + ': ' + JSON.stringify(last)); });
    await shot(driver, 'picture-beside-footnote.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// What the live page of the view shows of a heading: where it stands against the view, and
// whether it is the thing drawn there.
const headingSeen = (driver, text) => driver.execute(`${FRAME}
  const h = Array.from(f.querySelectorAll('h2.s-h1')).find((x) => x.textContent === arguments[0]);
  const fr = document.getElementById('doc-frame').getBoundingClientRect(); const k = fr.width / document.getElementById('doc-frame').offsetWidth;
  const r = h.getBoundingClientRect(); const sc = document.getElementById('doc-scroll').getBoundingClientRect();
  const x = fr.left + (r.left + 5) * k, y = fr.top + (r.top + r.height / 2) * k;
  const hit = document.elementFromPoint(x, y);
  return { inView: y >= sc.top && y <= sc.bottom && x >= sc.left && x <= sc.right, drawn: hit === document.getElementById('doc-frame'),
    counter: document.getElementById('page-view-at').textContent, shown: window.TavlenView.shown() + 1 };`, [text]);

test('Two pages after a jump from the outline in a long document draws the pages its counter names', { skip: missing, timeout: 300000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [longFlow(300)]);
    await until(async () => (await driver.execute(`return window.Tavlen.pages();`)) > 250, 60000, 'the pages');
    await caretAt(driver, 'h1.s-title', 0);
    await clickOn(driver, '.ribbon-tab[data-tab="view"]');
    await sleep(200);
    await clickOn(driver, '#btn-view-two');
    await sleep(800);
    for (const chapter of ['Chapter 22', 'Chapter 9', 'Chapter 40']) {
      await driver.execute(`const b = Array.from(document.querySelectorAll('#outline-list .outline-item')).find((x) => x.textContent.trim() === arguments[0]);
        b.scrollIntoView({ block: 'center' }); return true;`, [chapter]);
      await sleep(200);
      const at = await driver.execute(`const b = Array.from(document.querySelectorAll('#outline-list .outline-item')).find((x) => x.textContent.trim() === arguments[0]);
        const r = b.getBoundingClientRect(); return { x: Math.round(r.left + 20), y: Math.round(r.top + r.height / 2) };`, [chapter]);
      await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
      await driver.request('DELETE', driver.s('/actions'));
      let seen;
      await until(async () => { seen = await headingSeen(driver, chapter); return seen.inView && seen.drawn; }, 3000, chapter + ' on screen')
        .catch((e) => { throw new Error(e.message + ': ' + JSON.stringify(seen)); });
      const [, a, b] = /^Pages? (\d+)(?:\u2013(\d+))? of/.exec(seen.counter);
      assert.ok(seen.shown === +a || seen.shown === +b, chapter + ': ' + JSON.stringify(seen));
      if (chapter === 'Chapter 22') await shot(driver, 'two-pages-outline-jump.png');
    }
  } finally {
    await endEditor(session);
  }
});

test('a report\'s reference list heading is one level everywhere: drawn, listed in the contents and saved as Heading 2', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-contents-word-'));
  const target = path.join(dir, 'Report.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`,
      ['<h1 class="s-title">Report</h1><nav class="s-contents" contenteditable="false"><ol></ol></nav><h2 class="s-h1">Findings</h2><p class="s-body">What was found.</p>' +
        '<h3 class="s-h2">Detail</h3><p class="s-body">More of it.</p><section data-cite-bibliography="" contenteditable="false"><h2 class="s-bibliography-heading">References</h2></section>']);
    const seen = () => driver.execute(`${FRAME} const size = (el) => parseFloat(getComputedStyle(el).fontSize);
      return { rows: Array.from(f.querySelectorAll('nav.s-contents li')).map((li) => li.className + ':' + li.querySelector('.toc-text').textContent),
        outline: Array.from(document.querySelectorAll('#outline-list .outline-item')).map((b) => b.className.replace('outline-item ', '') + ':' + b.textContent.trim()),
        refs: size(f.querySelector('.s-bibliography-heading')), h2: size(f.querySelector('.s-h2')), h1: size(f.querySelector('.s-h1')) };`);
    let s;
    await until(async () => (s = await seen()).rows.length === 3, 10000, 'the contents list').catch((e) => { throw new Error(e.message + ': ' + JSON.stringify(s)); });
    assert.deepEqual(s.rows, ['toc-h1:Findings', 'toc-h2:Detail', 'toc-h2:References']);
    assert.ok(s.outline.includes('lv-h2:References'), JSON.stringify(s.outline));
    assert.equal(s.refs, s.h2, 'drawn at the size of Heading 2: ' + JSON.stringify(s));
    await shot(driver, 'contents-with-references.png');
    await saveAsWord(driver, target);
    const body = docxPart(target, 'word/document.xml');
    const heading = /<w:p>(?:(?!<\/w:p>).)*References(?:(?!<\/w:p>).)*<\/w:p>/g;
    const styles = Array.from(body.matchAll(heading)).map((m) => (/<w:pStyle w:val="([^"]+)"/.exec(m[0]) || [])[1]);
    assert.deepEqual(styles, ['TOC2', 'Heading2'], body.slice(0, 4000));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
