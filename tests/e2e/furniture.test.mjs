// Painting the pages through the real binary: the frame's size, pages of two paper sizes on
// screen and on paper, margin guides, running headings in headers, hidden sections, an empty
// first-page header, and the print rules of sections.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, sharedEditor } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const editor = sharedEditor(test);

const A4 = { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] };
const part = (body) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n.furniture { font-size: 10pt; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture">' + body + '</div></body></html>';
const BREAK = (id) => `<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="${id}" contenteditable="false"></div>`;

function setUp(driver, flow, manifest, furniture, sectionFurniture) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck(Object.assign({ page: arguments[5], sections: {}, furniture: { pageNumbers: true, numberFrom: 1 } }, arguments[1]));
    window.Tavlen.setFurnitureForCheck(arguments[2], arguments[3]);
    window.Tavlen.repaginate();
    return window.Tavlen.pages();`, [flow, manifest || {}, furniture || {}, sectionFurniture || {}, null, A4]);
}

// Each page box: its top, left and width, and its header's and footer's text.
function boxes(driver) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => {
      const h = p.querySelector('.pg-head'), f = p.querySelector('.pg-foot'), b = p.querySelector('.pg-background');
      return { top: parseFloat(p.style.top), left: parseFloat(p.style.left || '0'), width: p.getBoundingClientRect().width,
               head: h ? h.textContent.trim() : null, foot: f ? f.textContent.trim() : null, background: !!b };
    });`);
}

const frameSize = (driver) => driver.execute(`const f = document.getElementById('doc-frame'); return { width: parseFloat(f.style.width), height: parseFloat(f.style.height), status: document.getElementById('status-page').textContent };`);

test('the frame is as tall as its pages with a gutter between them and none below the last', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const cases = [{ flow: '<p class="s-body">One page</p>', pages: 1 }, { flow: longFlow(3, 2), pages: null }];
  for (const c of cases) {
    const pages = await setUp(driver, c.flow);
    if (c.pages) assert.equal(pages, c.pages);
    const page = (await boxes(driver))[0].width;
    const height = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; return d.querySelector('#tavlen-pages > .tavlen-page').getBoundingClientRect().height;`);
    const size = await frameSize(driver);
    assert.ok(Math.abs(size.height - (pages * height + (pages - 1) * 24)) < 1, `${pages} pages: ${size.height}`);
    assert.ok(Math.abs(size.width - page) < 1);
    const tops = (await boxes(driver)).map((b) => b.top);
    tops.forEach((t, i) => assert.ok(Math.abs(t - i * (height + 24)) < 1, `page ${i + 1} at ${t}`));
    if (pages === 1) {
      await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const p = d.querySelector('#flow p');
        const r = d.createRange(); r.setStart(p.firstChild, 1); r.collapse(true); d.getSelection().removeAllRanges(); d.getSelection().addRange(r); return true;`);
      await driver.executeAsync(`const done = arguments[0]; setTimeout(() => done(true), 60);`);
      assert.equal((await frameSize(driver)).status, 'Page 1 of 1');
    }
  }
});

test('pages of two paper sizes: the frame is as wide as the widest, a narrower page set in on screen and at the left edge on paper', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const pages = await setUp(driver, '<p class="s-body">On A4</p>' + BREAK('wide') + '<p class="s-body">On A3 landscape</p>',
    { sections: { wide: { page: { size: 'A3', orientation: 'landscape', margins: [25, 25, 25, 25] } } } });
  assert.equal(pages, 2);
  const screen = await boxes(driver);
  const size = await frameSize(driver);
  const widest = Math.max(...screen.map((b) => b.width));
  assert.ok(Math.abs(size.width - widest) < 1, `frame ${size.width}, widest page ${widest}`);
  const narrow = screen.find((b) => b.width < widest - 1);
  assert.ok(narrow, JSON.stringify(screen));
  assert.ok(Math.abs(narrow.left - (widest - narrow.width) / 2) < 1, `set in by ${narrow.left}`);
  const paper = await driver.execute(`window.Tavlen.repaginate({ gap: 0 });
    const d = document.getElementById('doc-frame').contentDocument;
    const out = Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => parseFloat(p.style.left || '0'));
    window.Tavlen.repaginate(); return out;`);
  assert.deepEqual(paper, [0, 0]);
});

test('each section\'s text is as wide as its own page\'s text area, a landscape section\'s among upright ones too', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const words = 'Words enough to fill a line of any page, and then more of them to run on. '.repeat(12);
  await setUp(driver, '<p class="s-body" id="up">' + words + '</p>' + BREAK('across') + '<p class="s-body" id="across">' + words + '</p>' + BREAK('small') + '<p class="s-body" id="small">' + words + '</p>',
    { sections: { across: { page: { size: 'A4', orientation: 'landscape', margins: [20, 20, 20, 20] } }, small: { page: { size: 'A5', orientation: 'portrait', margins: [15, 15, 15, 15] } } } });
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const P = window.Paginate;
    const want = { up: P.geometry({ size: 'A4', margins: [25, 25, 25, 25] }), across: P.geometry({ size: 'A4', orientation: 'landscape', margins: [20, 20, 20, 20] }), small: P.geometry({ size: 'A5', margins: [15, 15, 15, 15] }) };
    return Object.keys(want).map((id) => [id, Math.round(d.getElementById(id).getBoundingClientRect().width), Math.round(want[id].contentWidth)]);`);
  for (const [id, width, want] of r) assert.ok(Math.abs(width - want) <= 1, id + ': ' + width + ' px wide where its page has ' + want);
});

test('on a page set in among wider ones, a paragraph whose own margin changes, by its style or by a style sheet alone, stands that far in from the page\'s text edge', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, '<p class="s-body">On A4</p>' + BREAK('narrow') + '<p class="s-body" id="moved">On A5, moved in</p><p class="s-body" id="kept">On A5, kept</p>',
    { sections: { narrow: { page: { size: 'A5', orientation: 'portrait', margins: [20, 20, 20, 20] } } } });
  const lefts = () => driver.execute(`window.Tavlen.repaginate(); const d = document.getElementById('doc-frame').contentDocument;
    return ['moved', 'kept'].map((id) => d.getElementById(id).getBoundingClientRect().left);`);
  const [moved0, kept0] = await lefts();
  await driver.execute(`document.getElementById('doc-frame').contentDocument.getElementById('moved').style.marginLeft = '30px'; return true;`);
  const [moved1, kept1] = await lefts();
  assert.ok(Math.abs(moved1 - moved0 - 30) < 0.5, `by its style: ${moved0} then ${moved1}`);
  assert.ok(Math.abs(kept1 - kept0) < 0.5, `the other stays: ${kept0} then ${kept1}`);
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const st = d.createElement('style'); st.id = 'check-rule';
    st.textContent = '#kept { margin-left: 50px; }'; d.head.appendChild(st); return true;`);
  const [moved2, kept2] = await lefts();
  await driver.execute(`document.getElementById('doc-frame').contentDocument.getElementById('check-rule').remove(); return true;`);
  assert.ok(Math.abs(kept2 - kept0 - 50) < 0.5, `by a style sheet: ${kept0} then ${kept2}`);
  assert.ok(Math.abs(moved2 - moved1) < 0.5, `the other stays: ${moved1} then ${moved2}`);
});

test('ticking Margin guides paints the pages again without a layout', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(2, 4));
  const r = await driver.execute(`const before = window.Tavlen.layoutStats().layouts;
    const box = document.getElementById('show-margins'); box.checked = !box.checked; box.dispatchEvent(new Event('change'));
    const d = document.getElementById('doc-frame').contentDocument;
    const on = d.body.classList.contains('tavlen-guides');
    box.checked = !box.checked; box.dispatchEvent(new Event('change'));
    return { layouts: window.Tavlen.layoutStats().layouts - before, on, off: !d.body.classList.contains('tavlen-guides') };`);
  assert.deepEqual(r, { layouts: 0, on: true, off: true });
});

test('a header\'s heading field shows the last heading begun on an earlier page; a hidden section draws no furniture', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  // Two headings on page 3 and none before.
  const plain = (n) => Array.from({ length: n }, (_, i) => '<p class="s-body">Plain paragraph ' + i + ' ' + 'of words that fill the page. '.repeat(6) + '</p>').join('');
  const flow = plain(24) + '<h2 class="s-h1">Alpha</h2><p class="s-body">a</p><h2 class="s-h1">Beta</h2>' + plain(12) + BREAK('quiet') + '<p class="s-body">Quiet page</p>';
  const pages = await setUp(driver, flow, { sections: { quiet: { furniture: { hidden: true } } } },
    { header: part('<span data-field="heading"></span>|'), footer: part('<span data-field="page"></span> of <span data-field="pages"></span>'), background: part('<div style="height:10px"></div>') });
  const all = await boxes(driver);
  assert.equal(all.length, pages);
  const heads = all.map((b) => b.head);
  const at = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const tops = Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => p.getBoundingClientRect().top);
    const pageOf = (e) => { const y = e.getBoundingClientRect().top; let i = 0; while (i + 1 < tops.length && tops[i + 1] <= y) i++; return i; };
    return Array.from(d.querySelectorAll('#flow h2')).map(pageOf);`);
  assert.ok(at[0] >= 1, 'the headings begin after page 1');
  // A page shows the last heading that begins on an earlier page.
  const want = (i) => (at[1] < i ? 'Beta|' : at[0] < i ? 'Alpha|' : '|');
  for (let i = 0; i < pages - 1; i++) assert.equal(heads[i], want(i), `page ${i + 1} (headings on ${at.map((p) => p + 1)})`);
  const last = all[pages - 1];
  assert.deepEqual([last.head, last.foot, last.background], [null, null, false], 'the hidden section\'s page');
  assert.equal(all[0].foot, '1 of ' + pages);
});

test('after edits the page boxes built again only where they changed equal boxes built from scratch', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const plain = (n, w) => Array.from({ length: n }, (_, i) => '<p class="s-body">' + w + ' ' + i + ' ' + 'of words that fill the page. '.repeat(6) + '</p>').join('');
  const tall = Array.from({ length: 5 }, (_, i) => 'Line ' + (i + 1)).join('<br>');
  await setUp(driver, plain(20, 'Plain') + '<h2 class="s-h1">Alpha</h2>' + plain(45, 'More') + '<h2 class="s-h1">Beta</h2>' + plain(20, 'Last'),
    { furniture: { pageNumbers: true, numberFrom: 1, differentFirstPage: true } },
    { header: part('<span data-field="heading"></span>|' + tall), headerFirst: part('First'), footer: part('<span data-field="page"></span> of <span data-field="pages"></span>') });
  // Each step changes the page count, the running headings or both.
  const steps = [
    ['a page break before the first heading', `const h = d.querySelector('#flow h2'); const b = d.createElement('div'); b.className = 's-pagebreak'; b.setAttribute('data-page-break', '1'); b.setAttribute('contenteditable', 'false'); h.before(b);`],
    ['ten paragraphs taken out before the second heading', `const hs = d.querySelectorAll('#flow h2'); let n = hs[1].previousElementSibling; for (let i = 0; i < 10 && n; i++) { const p = n.previousElementSibling; if (!n.hasAttribute('data-tavlen-generated') && n.tagName === 'P') n.remove(); n = p; }`],
    ['the first heading renamed', `d.querySelector('#flow h2').textContent = 'Gamma';`],
    ['paragraphs added at the end', `const f = d.getElementById('flow'); f.insertAdjacentHTML('beforeend', arguments[0]);`],
  ];
  for (const [name, js] of steps) {
    const live = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; ${js}
      window.Tavlen.repaginate(); return d.getElementById('tavlen-pages').innerHTML;`, [plain(15, 'Added')]);
    const fresh = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.getElementById('tavlen-pages').textContent = ''; window.Tavlen.repaginate(); return d.getElementById('tavlen-pages').innerHTML;`);
    assert.equal(live, fresh, name);
    assert.ok(live.includes('>Gamma<') || !name.includes('renamed'), name + ': the new heading is shown');
  }
});

test('an empty first-page header leaves page 1\'s text at the top margin while the other pages make room for a tall header', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const tall = Array.from({ length: 6 }, (_, i) => 'Line ' + (i + 1)).join('<br>');
  await setUp(driver, longFlow(3, 8), { furniture: { pageNumbers: true, numberFrom: 1, differentFirstPage: true } },
    { header: part(tall), headerFirst: part('') });
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const page = d.querySelector('#tavlen-pages > .tavlen-page').getBoundingClientRect();
    const first = window.Paginate.tops(f).find((e) => !e.hasAttribute('data-tavlen-generated')).getBoundingClientRect();
    const second = d.querySelectorAll('#tavlen-pages > .tavlen-page')[1].getBoundingClientRect();
    const next = window.Paginate.nextTop(window.Paginate.tops(f).find((e) => e.matches('.page-gap[data-page-start]'))).getBoundingClientRect();
    return { first: first.top - page.top, second: next.top - second.top, margin: 25 * 96 / 25.4,
             heads: Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => { const h = p.querySelector('.pg-head'); return h ? h.textContent.trim() : ''; }) };`);
  assert.ok(Math.abs(r.first - r.margin) < 1.5, `page 1's text at ${r.first}, margin ${r.margin}`);
  assert.ok(r.second > r.margin + 20, `page 2's text at ${r.second}`);
  assert.equal(r.heads[0], '');
  assert.equal(r.heads[1].slice(0, 6), 'Line 1');
});

test('a section with pages of its own prints under a page name made safe from its id, with a selector that holds no quote', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const id = 'a "b';
  await setUp(driver, '<p class="s-body">One</p><div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section=\'a "b\' contenteditable="false"></div><p class="s-body">Two</p>',
    { sections: { [id]: { page: { size: 'A5', orientation: 'portrait', margins: [20, 20, 20, 20] } } } });
  const css = await driver.execute(`return document.getElementById('doc-frame').contentDocument.getElementById('tavlen-chrome').textContent;`);
  assert.match(css, /@page tavlen-a__b \{ size: [\d.]+px [\d.]+px; margin: 0; \}/);
  assert.match(css, /\.flow > \[data-tavlen-sect="a b"\] \{ page: tavlen-a__b; \}/);
});

// The zoom as the View tab and the status bar show it.
function zoomShown(driver) {
  return driver.execute(`const s = document.getElementById('doc-scroll'); const f = document.getElementById('doc-frame');
    return { label: document.getElementById('zoom-label').textContent, slider: document.getElementById('zoom-slider').value,
             list: document.getElementById('zoom-select').value, transform: f.style.transform,
             shown: (document.getElementById('zoom-select').selectedOptions[0] || {}).textContent || '',
             offered: Array.from(document.getElementById('zoom-select').selectedOptions).some((o) => !o.hidden),
             stage: parseFloat(document.getElementById('doc-stage').style.width), frame: parseFloat(f.style.width),
             scrollWidth: s.clientWidth, scrollTop: s.scrollTop };`);
}
const click = (driver, id) => driver.execute(`document.getElementById(arguments[0]).click(); return true;`, [id]);
const pick = (driver, id, value, type) => driver.execute(`const s = document.getElementById(arguments[0]); s.value = arguments[1]; s.dispatchEvent(new Event(arguments[2])); return true;`, [id, value, type]);

test('zoom: the ends of the range hold, Zoom in after Fit width starts from the zoom chosen by hand, the slider and label agree', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(3, 6));
  await pick(driver, 'zoom-select', '1.5', 'change');
  for (let i = 0; i < 15; i++) await click(driver, 'btn-zoom-in');
  assert.equal((await zoomShown(driver)).label, '250%');
  for (let i = 0; i < 30; i++) await click(driver, 'btn-zoom-out');
  const low = await zoomShown(driver);
  assert.equal(low.label, '25%');
  assert.equal(low.slider, '40', 'the slider rests at its minimum');
  await pick(driver, 'zoom-slider', '40', 'input');
  assert.equal((await zoomShown(driver)).label, '40%');
  await pick(driver, 'zoom-select', '1.25', 'change');
  await pick(driver, 'zoom-select', 'fit', 'change');
  const fit = await zoomShown(driver);
  assert.equal(fit.list, 'fit');
  const want = Math.max(0.25, Math.min(2.5, (fit.scrollWidth - 56) / fit.frame));
  assert.equal(fit.label, Math.round(want * 100) + '%');
  assert.ok(Math.abs(fit.stage - fit.frame * want) < 1);
  await click(driver, 'btn-zoom-in');
  const after = await zoomShown(driver);
  assert.equal(after.label, '135%', 'from the 125% chosen by hand');
  assert.equal(after.offered, false, 'a zoom the list does not offer selects none of its entries');
  assert.equal(after.shown, '135%', 'the box still shows the zoom');
  await pick(driver, 'zoom-select', '1', 'change');
});

test('zoom keeps the same point of the document at the top of the view', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(6, 9));
  await pick(driver, 'zoom-select', '1', 'change');
  await driver.execute(`document.getElementById('doc-scroll').scrollTop = 2000; return true;`);
  await pick(driver, 'zoom-select', '0.5', 'change');
  const half = await zoomShown(driver);
  assert.ok(Math.abs(half.scrollTop - 1000) < 2, 'scrolled to ' + half.scrollTop);
  await pick(driver, 'zoom-select', '1', 'change');
});

test('Ctrl with the wheel over the document zooms the editor\'s view, never the engine\'s page; declined while a dialog is open', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(3, 6));
  await pick(driver, 'zoom-select', '1', 'change');
  const wheel = (ctrl) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const e = new WheelEvent('wheel', { deltaY: -100, deltaMode: 0, ctrlKey: arguments[0], clientX: 200, clientY: 200, bubbles: true, cancelable: true });
    d.getElementById('flow').dispatchEvent(e);
    return { cancelled: e.defaultPrevented, label: document.getElementById('zoom-label').textContent };`, [ctrl]);
  assert.deepEqual(await wheel(false), { cancelled: false, label: '100%' });
  assert.deepEqual(await wheel(true), { cancelled: true, label: '110%' });
  await driver.execute(`document.getElementById('modal-setup').classList.remove('hidden'); return true;`);
  assert.deepEqual(await wheel(true), { cancelled: true, label: '110%' });
  await driver.execute(`document.getElementById('modal-setup').classList.add('hidden'); return true;`);
  await pick(driver, 'zoom-select', '1', 'change');
});
