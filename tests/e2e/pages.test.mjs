// Pages on screen through the real binary: headers and footers with page numbers, sections that
// restart their numbers in Roman numerals, headers that push the text down, and zoom.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { binary, sharedEditor } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const missing = fs.existsSync(binary) ? false : `the binary ${binary} is not built`;

const editor = sharedEditor(test);

const part = (body) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n.furniture { font-size: 10pt; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture">' + body + '</div></body></html>';

// Sets the flow, the manifest's furniture settings and sections, and the furniture parts.
function setUp(driver, flow, manifest, furniture, sectionFurniture) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck(arguments[1]);
    window.Tavlen.setFurnitureForCheck(arguments[2], arguments[3]);
    window.Tavlen.repaginate();
    return window.Tavlen.pages();`, [flow, manifest, furniture, sectionFurniture || {}]);
}

test('page numbers restart and switch to Roman numerals in a section; the footer reads each page\'s number', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const one = longFlow(2, 5);
  const flow = one + '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="s1" contenteditable="false"></div>' + longFlow(2, 9);
  const pages = await setUp(driver, flow,
    { furniture: { pageNumbers: true, numberFrom: 1 }, sections: { s1: { numbering: { restart: 1, format: 'lowerRoman' } } } },
    { footer: part('<span class="left">Report</span><span class="right"><span data-field="page"></span> of <span data-field="pages"></span></span>') });
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return { info: window.Tavlen.pageInfo().map((p) => p.label), feet: Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page .pg-foot .right')).map((e) => e.textContent) };`);
  assert.ok(pages >= 4, 'pages ' + pages);
  const firstRoman = r.info.indexOf('i');
  assert.ok(firstRoman >= 2, JSON.stringify(r.info));
  assert.deepEqual(r.info.slice(0, firstRoman), Array.from({ length: firstRoman }, (_, i) => String(i + 1)));
  assert.deepEqual(r.info.slice(firstRoman, firstRoman + 2), ['i', 'ii']);
  assert.deepEqual(r.feet, r.info.map((l) => l + ' of ' + pages));
});

test('a tall header pushes the text down instead of overlapping it, on every page', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const lines = Array.from({ length: 6 }, (_, i) => 'Header line ' + (i + 1)).join('<br>');
  const pages = await setUp(driver, longFlow(4, 2), { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {} }, { header: part(lines) });
  // Measured once the faces are in and the pages laid out with them: on a slow machine the
  // faces can arrive after the first layout, and the one they start is still to come.
  const r = await driver.executeAsync(`const done = arguments[arguments.length - 1];
    const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    d.fonts.ready.then(() => {
      window.Tavlen.repaginate();
      const heads = Array.from(d.querySelectorAll('#tavlen-pages .pg-head'));
      const bodyTop = d.body.getBoundingClientRect().top;
      const firsts = [window.Paginate.tops(f).find((e) => !e.hasAttribute('data-tavlen-generated'))].concat(window.Paginate.tops(f).filter((e) => e.matches('.page-gap[data-page-start]')).map((e) => window.Paginate.nextTop(e)).filter(Boolean));
      done(heads.map((h, i) => [h.getBoundingClientRect().bottom - bodyTop, firsts[i] ? firsts[i].getBoundingClientRect().top - bodyTop : null]));
    });`);
  assert.equal(r.length, pages);
  for (const [headBottom, textTop] of r) {
    assert.ok(textTop !== null);
    assert.ok(textTop >= headBottom + 5.5, `text at ${textTop} under a header ending at ${headBottom}`);
  }
});

test('zoom never changes the page count nor where pages break', { skip: missing, timeout: 180000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(30, 4), { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {} }, {});
  const seen = [];
  for (const z of ['0.5', '1.5', 'page', 'fit', '1']) {
    seen.push(await driver.execute(`const sel = document.getElementById('zoom-select'); sel.value = arguments[0]; sel.dispatchEvent(new Event('change'));
      window.Tavlen.repaginate();
      const d = document.getElementById('doc-frame').contentDocument;
      const starts = window.Paginate.tops(d.getElementById('flow')).filter((e) => e.matches('.page-gap[data-page-start]')).map((e) => window.Paginate.nextTop(e)).filter(Boolean).map((e) => e.textContent.slice(0, 20)).join('|');
      return [window.Tavlen.pages(), starts, document.getElementById('zoom-label').textContent];`, [z]));
  }
  assert.equal(new Set(seen.map((s) => s[0])).size, 1, JSON.stringify(seen.map((s) => s[0])));
  assert.equal(new Set(seen.map((s) => s[1])).size, 1);
  assert.deepEqual(seen.map((s) => s[2]).filter((l, i) => i < 2), ['50%', '150%']);
  assert.equal(seen[4][2], '100%');
});

test('footnotes are drawn at the foot of the page their marker is on, and a contents list shows each heading\'s page', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const filler = longFlow(3, 12).replace(/<h1 class="s-title">[^<]*<\/h1>/, '');
  const flow = '<nav class="s-contents" contenteditable="false"><ol></ol></nav>' +
    '<h2 class="s-h1">First part</h2><p class="s-body">A claim that needs a source<sup class="footnote-ref" data-note-id="n1" data-note-kind="foot" contenteditable="false">*</sup>.</p>' +
    filler + '<h2 class="s-h1">Second part</h2><p class="s-body">Another claim<sup class="footnote-ref" data-note-id="n2" data-note-kind="foot" contenteditable="false">*</sup>.</p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">The first source.</li><li data-note-id="n2">The second source.</li></ol>';
  await setUp(driver, flow, { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {} }, {});
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const pitch = window.Paginate.geometry({}).height + 24;
    const top = f.getBoundingClientRect().top;
    const pageOf = (el) => Math.floor((el.getBoundingClientRect().top - top) / pitch) + 1;
    const notes = Array.from(f.querySelectorAll('.page-notes')).map((b) => ({ page: pageOf(b), text: b.textContent,
      bottom: b.getBoundingClientRect().bottom - top, foot: pageOf(b) * pitch - 24 - window.Paginate.geometry({}).bottom }));
    const markers = Array.from(f.querySelectorAll('sup.footnote-ref')).map((m) => [m.textContent, pageOf(m)]);
    const toc = Array.from(f.querySelectorAll('nav.s-contents li')).map((li) => li.textContent);
    const headingPages = window.Paginate.tops(f).filter((e) => e.matches('.s-h1, .s-h2')).map((h) => h.textContent + pageOf(h));
    return { notes, markers, toc, headingPages, pages: window.Tavlen.pages() };`);
  assert.deepEqual(r.markers.map((m) => m[0]), ['1', '2']);
  assert.equal(r.notes.length, 2, JSON.stringify(r.notes));
  r.notes.forEach((n, i) => {
    assert.equal(n.page, r.markers[i][1], 'the note sits on its marker\'s page');
    assert.match(n.text, i ? /2The second source\./ : /1The first source\./);
    assert.ok(Math.abs(n.bottom - n.foot) < 2, `note block ends at the foot of its page (${n.bottom} vs ${n.foot})`);
  });
  assert.deepEqual(r.toc, r.headingPages);
  assert.match(r.toc[r.toc.length - 1], /^Second part[2-9]$/);
});

test('pages whose notes push their last block on lay out in one pass, as the exact way lays them out', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  // Notes on some pages and not on others, and headings that keep with the paragraph after
  // them: a page with notes ends by moving a block on after a page without them.
  const doc = (seed, every) => {
    let n = 0;
    const marked = longFlow(12, seed).replace(/<h1 class="s-title">[^<]*<\/h1>/, '').split('\n')
      .map((b, i) => (/^<p /.test(b) && Math.floor(i / 7) % (every + 1) === 0 && i % 7 === 2 ? b.replace(/\.<\/p>$/, () => `<sup class="footnote-ref" data-note-id="n${++n}" data-note-kind="foot" contenteditable="false">*</sup>.</p>`) : b))
      .map((b) => b.replace(/^<h([23]) /, '<h$1 data-keep-with-next="1" ')).join('\n');
    const notes = Array.from({ length: n }, (_, i) => `<li data-note-id="n${i + 1}">Source ${i + 1}, a note long enough to take a line of its own at the foot.</li>`).join('');
    return marked + '<ol class="s-footnotes" data-note-kind="foot">' + notes + '</ol>';
  };
  for (const [seed, every] of [[5, 1], [8, 1], [1, 2], [7, 2]]) {
    await setUp(driver, doc(seed, every), { furniture: {}, sections: {} }, {});
    const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow'); const P = window.Paginate;
      const g = P.geometry({});
      const notesFor = (el) => window.Live.footnotesIn(f, d, el);
      const texts = (res) => res.startsWith.map((el) => el.tagName + ':' + el.textContent.slice(0, 30));
      const fast = P.repaginate(f, g, { gap: 24, keepCaret: false, notesFor });
      const a = [fast.pages, texts(fast)];
      const boxes = f.querySelectorAll('.page-notes').length;
      const exact = P.repaginate(f, g, { gap: 24, keepCaret: false, notesFor, exact: true });
      return { again: fast.again || null, a, b: [exact.pages, texts(exact)], boxes };`);
    const what = `seed ${seed}, notes every ${every + 1} pages`;
    assert.ok(r.boxes >= 1, what + ': no page has notes');
    assert.equal(r.again, null, what + ': ' + JSON.stringify(r.again));
    assert.deepEqual(r.a, r.b, what);
  }
});

test('line numbers: every fifth line from the top of each page, level with its line; put inside the blocks and taken out, the text is as it was', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const flow = longFlow(3, 31).replace(/<h1 class="s-title">[^<]*<\/h1>/, '');
  await setUp(driver, flow, { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {}, lineNumbers: { countBy: 5, start: 0, restart: 'newPage', distance: 360 } }, {});
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const layer = d.getElementById('tavlen-line-numbers');
    const marks = Array.from(layer.children);
    const pitch = window.Paginate.geometry({}).height + 24;
    const bodyTop = d.body.getBoundingClientRect().top;
    const byPage = {};
    for (const m of marks) { const p = Math.floor(parseFloat(m.style.top) / pitch); (byPage[p] = byPage[p] || []).push(Number(m.textContent)); }
    const before = f.innerHTML;
    const detach = window.TavlenLines.attach(d, f, { first: { countBy: 5, start: 9, restart: 'continuous' }, sections: {} }, { pageAt: () => 0 });
    const inside = f.querySelectorAll('[data-tavlen-generated="line-number"]').length;
    const first = f.querySelector('[data-tavlen-generated="line-number"]').textContent;
    detach();
    return { byPage, inside, first, same: f.innerHTML === before, left: parseFloat(marks[0].style.left), textLeft: f.getBoundingClientRect().left - d.body.getBoundingClientRect().left };`);
  for (const list of Object.values(r.byPage)) assert.deepEqual(list, list.map((_, i) => 5 * (i + 1)), JSON.stringify(r.byPage));
  assert.ok(Object.keys(r.byPage).length >= 2);
  assert.ok(Math.abs(r.left - (r.textLeft - 24)) < 1, 'a quarter inch left of the text');
  assert.ok(r.inside > 0);
  assert.equal(r.first, '10', 'start 9 makes the first number 10');
  assert.equal(r.same, true);
});

test('the paged view: one page at a time, spreads of two, and the last page of an odd count alone', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(4, 8), { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {} }, {});
  const pages = await driver.execute(`return window.Tavlen.pages();`);
  const r = await driver.execute(`const V = window.TavlenView; const at = () => document.getElementById('page-view-at').textContent;
    const out = {};
    document.getElementById('btn-view-pages').click();
    out.one = [at(), document.documentElement.getAttribute('data-page-view'), document.getElementById('page-view-prev').disabled];
    out.turned = [V.turn(1), at()];
    document.getElementById('btn-view-two').click();
    V.show(0);
    out.two = [at(), !V.facing().hidden];
    V.show(arguments[0] - 1);
    out.last = [at(), document.getElementById('page-view-next').disabled, V.turn(1)];
    document.getElementById('btn-view-scroll').click();
    out.scroll = [document.documentElement.getAttribute('data-page-view'), V.facing().hidden];
    return out;`, [pages]);
  assert.deepEqual(r.one, ['Page 1 of ' + pages, 'pages', true]);
  assert.deepEqual(r.turned, [true, 'Page 2 of ' + pages]);
  assert.deepEqual(r.two, ['Pages 1\u20132 of ' + pages, true]);
  const lastFirst = (pages - 1) - ((pages - 1) % 2);
  assert.equal(r.last[0], pages % 2 ? 'Page ' + pages + ' of ' + pages : 'Pages ' + (lastFirst + 1) + '\u2013' + (lastFirst + 2) + ' of ' + pages);
  assert.equal(r.last[1], true);
  assert.equal(r.last[2], false, 'turning forward from the last spread does nothing');
  assert.deepEqual(r.scroll, ['scroll', true]);
});
