// What a new user found wrong with the window: pages wider than the view hanging off its right
// edge, the page counter, the zoom box, the Find field, comments of a Word file, tooltips.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, sleep, FRAME, until, shot, caretAt, caretInBody, typeText, press } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// Each page's left and right edges and the view's, in the window's pixels, with the sideways scroll.
const view = (driver) => driver.execute(`${FRAME}
  const fr = document.getElementById('doc-frame').getBoundingClientRect();
  const z = fr.width / document.getElementById('doc-frame').offsetWidth;
  const sc = document.getElementById('doc-scroll');
  const vr = sc.getBoundingClientRect();
  const pages = Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page')).map((p) => {
    const r = p.getBoundingClientRect(); return { left: fr.left + r.left * z, right: fr.left + r.right * z, top: fr.top + r.top * z, bottom: fr.top + r.bottom * z };
  });
  return { pages, left: vr.left, right: vr.left + sc.clientWidth, top: vr.top, bottom: vr.top + sc.clientHeight,
    scrollLeft: sc.scrollLeft, scrollWidth: sc.scrollWidth, clientWidth: sc.clientWidth,
    zoom: document.getElementById('zoom-label').textContent, list: document.getElementById('zoom-select').value };`);

const centreOff = (v, page) => (page.left + page.right) / 2 - (v.left + v.right) / 2;

const choose = (driver, id, value) => driver.execute(`const s = document.getElementById(arguments[0]); s.value = arguments[1];
  s.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [id, value]);

test('pages wider than the view stay centred on it and can be scrolled to, edge to edge', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await choose(driver, 'page-orientation', 'landscape');
    await until(async () => { const v = await view(driver); return v.pages.length && v.pages[0].right - v.pages[0].left > 1000; }, 10000, 'a landscape page');
    for (const [zoom, label] of [['1.5', '150%'], ['1.25', '125%'], ['1', '100%']]) {
      await choose(driver, 'zoom-select', zoom);
      await until(async () => (await view(driver)).zoom === label, 5000, label);
      await sleep(300);
      const v = await view(driver);
      assert.ok(v.scrollWidth > v.clientWidth, label + ': the page is wider than the view and scrolls sideways: ' + JSON.stringify(v));
      assert.ok(Math.abs(centreOff(v, v.pages[0])) <= 2, label + ': the page is centred on the view: ' + JSON.stringify(v));
      if (zoom === '1.5') await shot(driver, 'landscape-150.png');
    }
    // Both edges of the page can be reached.
    await driver.execute(`const sc = document.getElementById('doc-scroll'); sc.scrollLeft = sc.scrollWidth; return true;`);
    await sleep(100);
    let v = await view(driver);
    assert.ok(Math.abs(v.pages[0].right - v.right) < 40, 'the right edge in view: ' + JSON.stringify(v));
    await driver.execute(`document.getElementById('doc-scroll').scrollLeft = 0; return true;`);
    await sleep(100);
    v = await view(driver);
    assert.ok(Math.abs(v.pages[0].left - v.left) < 40, 'the left edge in view: ' + JSON.stringify(v));
    // At 150% a side pane opening shows the page smaller beside it; closing it brings back 150%,
    // centred again; the caret typed at a line's start out of view to the left is brought into it.
    await choose(driver, 'zoom-select', '1.5');
    await until(async () => (await view(driver)).zoom === '150%', 5000, '150%');
    await driver.execute(`document.getElementById('btn-comments-pane').click(); return true;`);
    await until(async () => (await view(driver)).zoom !== '150%', 5000, 'the page fitted beside the pane');
    await driver.execute(`document.getElementById('btn-comments-pane').click(); return true;`);
    await until(async () => (await view(driver)).zoom === '150%', 5000, '150% again');
    await sleep(300);
    v = await view(driver);
    assert.ok(Math.abs(centreOff(v, v.pages[0])) <= 2, 'centred again after the pane: ' + JSON.stringify(v));
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'A');
    await sleep(400);
    const caretX = await driver.execute(`${FRAME} const r = d.getSelection().getRangeAt(0).getClientRects()[0] || d.getSelection().getRangeAt(0).getBoundingClientRect();
      const fr = document.getElementById('doc-frame').getBoundingClientRect(); return fr.left + r.left * fr.width / document.getElementById('doc-frame').offsetWidth;`);
    v = await view(driver);
    assert.ok(caretX > v.left && caretX < v.right, 'the caret in view sideways: ' + caretX + ' in ' + JSON.stringify(v));
  } finally {
    await endEditor(session);
  }
});

test('a Word file with a landscape section: its upright pages are centred on the view', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-newuser-'));
  const file = path.join(dir, 'Sections.docx');
  execFileSync('python3', [path.join(here, 'word_sections_fixture.py'), file]);
  const session = await startEditor({}, { args: [file], ready: `const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Introduction'));` });
  const { driver } = session;
  try {
    await until(async () => { const v = await view(driver); return v.pages.some((p) => p.right - p.left > p.bottom - p.top); }, 20000, 'the landscape page');
    await sleep(500);
    const v = await view(driver);
    const upright = v.pages.filter((p) => p.right - p.left < p.bottom - p.top);
    const wide = v.pages.find((p) => p.right - p.left > p.bottom - p.top);
    assert.ok(wide.right - wide.left > v.clientWidth, 'the landscape page is wider than this view: ' + JSON.stringify(v));
    for (const p of upright) {
      assert.ok(Math.abs(centreOff(v, p)) <= 2, 'an upright page centred: ' + JSON.stringify(p) + ' in ' + JSON.stringify(v));
      assert.ok(p.left >= v.left && p.right <= v.right, 'an upright page wholly in view: ' + JSON.stringify(p) + ' in ' + JSON.stringify(v));
    }
    await shot(driver, 'sections-centred.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the outline indents each heading by its level, whatever levels the document skips', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await driver.execute(`${FRAME} f.innerHTML = '<h1 class="s-h1">One</h1><h4 class="s-h4">Four</h4><h2 class="s-h2">Two</h2><h6 class="s-h6">Six</h6><h5 class="s-h5">Five</h5><h3 class="s-h3">Three</h3><p class="s-body">Text.</p>';
      window.Tavlen.repaginate(); return true;`);
    await until(() => driver.execute(`return document.querySelectorAll('#outline-list .outline-item').length === 6;`), 5000, 'the outline');
    const seen = await driver.execute(`return Array.from(document.querySelectorAll('#outline-list .outline-item')).map((b) => {
      const r = document.createRange(); r.selectNodeContents(b); return [b.textContent, Math.round(r.getClientRects()[0].left)]; });`);
    const at = Object.fromEntries(seen);
    const order = ['One', 'Two', 'Three', 'Four', 'Five', 'Six'];
    for (let i = 1; i < order.length; i++) assert.ok(at[order[i]] > at[order[i - 1]], order[i] + ' stands further in than ' + order[i - 1] + ': ' + JSON.stringify(seen));
    await shot(driver, 'outline-levels.png');
  } finally {
    await endEditor(session);
  }
});

test('the page counter names the page in view while the caret stays behind; the caret\'s page again once it is in view', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const counter = () => driver.execute(`return document.getElementById('status-page').textContent;`);
  try {
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [longFlow(3)]);
    await until(async () => /^Page \d+ of 3$/.test(await counter()), 10000, 'three pages');
    await caretAt(driver, 'h1', 0);
    await sleep(300);
    assert.equal(await counter(), 'Page 1 of 3');
    // The view's middle on each page in turn, by the pages' own tops.
    for (const page of [2, 3, 1]) {
      await driver.execute(`${FRAME} const p = d.querySelectorAll('#tavlen-pages .tavlen-page')[arguments[0] - 1];
        const sc = document.getElementById('doc-scroll'); const fr = document.getElementById('doc-frame');
        const z = fr.getBoundingClientRect().width / fr.offsetWidth;
        sc.scrollTop += fr.getBoundingClientRect().top + (p.getBoundingClientRect().top + p.offsetHeight / 2) * z - (sc.getBoundingClientRect().top + sc.clientHeight / 2);
        return true;`, [page]);
      await until(async () => (await counter()) === `Page ${page} of 3`, 3000, 'page ' + page).catch(async (e) => { throw new Error(e.message + ': ' + await counter()); });
    }
    // Typing on page 3 makes it the caret's page.
    await caretAt(driver, '#flow > :last-child', -1);
    await typeText(driver, ' end');
    await until(async () => (await counter()) === 'Page 3 of 3', 3000, 'the caret\'s page').catch(async (e) => { throw new Error(e.message + ': ' + await counter()); });
  } finally {
    await endEditor(session);
  }
});

test('Find opens with the last search selected, so what is typed replaces it', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const field = () => driver.execute(`const f = document.getElementById('find-what'); return { value: f.value, focused: document.activeElement === f };`);
  try {
    await caretInBody(driver);
    for (const [words, want] of [['first', 'first'], ['second', 'second']]) {
      await press(driver, 'Control+f');
      await until(async () => (await field()).focused, 3000, 'the Find field focused');
      await typeText(driver, words);
      assert.deepEqual(await field(), { value: want, focused: true });
      await press(driver, 'Escape');
      await sleep(200);
      await caretInBody(driver);
    }
  } finally {
    await endEditor(session);
  }
});
