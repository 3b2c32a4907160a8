// The page inside a phone host, in the program's own engine at a phone's size, with the stand-in
// host of phone-host.mjs; and the same page on the desktop, where nothing of it shows.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, invoke, press, typeText, caretInBody, caretAt, flowMarkup, toasts, until, sleep, unsavedCopies, FRAME } from './session.mjs';
import { startPhone } from './phone-host.mjs';

const fake = (driver) => driver.execute('return JSON.parse(JSON.stringify(window.__phoneStandIn));');

// What the phone ribbon shows: the bars' buttons by name, and whether each bar is displayed.
const bars = (driver) => driver.execute(`const shown = (el) => !!el && getComputedStyle(el).display !== 'none';
  const names = (sel) => Array.from(document.querySelectorAll(sel)).map((b) => b.getAttribute('aria-label'));
  return { root: document.documentElement.className, ribbon: shown(document.querySelector('.ribbon')),
    top: shown(document.querySelector('.phone-top')), bar: shown(document.querySelector('.phone-bar')),
    sheet: shown(document.querySelector('.phone-sheet')),
    topButtons: names('.phone-top .phone-btn'), slots: names('.phone-slots .phone-btn'), more: names('.phone-more') };`);

// Clicks a phone ribbon button by its command id, as a finger would (a real click at its place).
async function tap(driver, selector) {
  const at = await driver.execute(`const b = document.querySelector(arguments[0]); if (!b) return null;
    const r = b.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, [selector]);
  assert.ok(at, selector + ' is on screen');
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', x: at.x, y: at.y, origin: 'viewport' }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  await driver.request('DELETE', driver.s('/actions'));
}

// Selects characters `from` to `to` of the first text of the element `selector` matches.
const selectText = (driver, selector, from, to) => driver.execute(`${FRAME}
  const w = d.createTreeWalker(f.querySelector(arguments[0]), 4); const t = w.nextNode();
  const r = d.createRange(); r.setStart(t, arguments[1]); r.setEnd(t, arguments[2]);
  const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
  document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return String(s);`, [selector, from, to]);

test('inside a phone host', { skip: missing, timeout: 240000 }, async (t) => {
  const session = await startPhone({});
  const { driver, dataDir } = session;
  t.after(() => endEditor(session));

  await t.test('the phone ribbon takes the desktop ribbon\u2019s place', async () => {
    await driver.waitFor(`return !!document.querySelector('.phone-slots .phone-btn');`, 10000);
    const seen = await bars(driver);
    assert.match(seen.root, /\bphone-ribbon\b/);
    assert.equal(seen.ribbon, false);
    assert.equal(seen.top, true);
    assert.equal(seen.bar, true);
    assert.equal(seen.sheet, false);
    assert.deepEqual(seen.topButtons, ['Undo', 'Redo', 'Save']);
    assert.deepEqual(seen.slots, ['Comment', 'Link', 'Bold', 'Italic', 'Underline']);
    assert.deepEqual(seen.more, ['More commands']);
    // Without hostBar the page draws its own top bar and reports nothing.
    assert.deepEqual((await fake(driver)).barStates, []);
    // A keyboard covering 300 pixels lifts the bar, the sheet and the body's room by 300.
    const lifted = await driver.execute(`const html = document.documentElement; html.style.setProperty('--phone-kb', '300px');
      const sheet = document.querySelector('.phone-sheet'); sheet.hidden = false;
      const out = { bar: innerHeight - document.querySelector('.phone-bar').getBoundingClientRect().bottom,
        sheet: innerHeight - sheet.getBoundingClientRect().bottom, room: getComputedStyle(document.body).paddingBottom };
      sheet.hidden = true; html.style.setProperty('--phone-kb', '0px'); return out;`);
    assert.deepEqual(lifted, { bar: 300, sheet: 360, room: '360px' });
  });

  await t.test('More opens the sheet by tab; a cell runs the desktop control and the slot comes up', async () => {
    await caretInBody(driver);
    await typeText(driver, 'Several words here');
    await tap(driver, '.phone-more');
    await driver.waitFor(`return document.documentElement.classList.contains('phone-sheet-open');`, 5000);
    const sheet = await driver.execute(`return { tabs: Array.from(document.querySelectorAll('.phone-tab')).map((t) => t.textContent),
      chosen: document.querySelector('.phone-tab[aria-selected="true"]').textContent,
      cells: Array.from(document.querySelectorAll('.phone-grid .phone-btn')).map((b) => b.getAttribute('aria-label')) };`);
    assert.deepEqual(sheet.tabs, ['Home', 'Insert', 'Table', 'Picture', 'Comments']);
    assert.equal(sheet.chosen, 'Home');
    assert.deepEqual(sheet.cells.slice(0, 4), ['Bold', 'Italic', 'Underline', 'Strikethrough']);
    await selectText(driver, '.s-body', 0, 7);
    await tap(driver, '.phone-grid [data-cmd="strike"]');
    await driver.waitFor(`${FRAME} return !!f.querySelector('.s-body s, .s-body strike, .s-body [style*="line-through"]');`, 5000);
    assert.equal(await driver.execute(`return window.QueltMobile.ribbon.recents()[0];`), 'strike');
    await tap(driver, '.phone-more');
    const after = await bars(driver);
    assert.equal(after.sheet, false);
    assert.deepEqual(after.slots, ['Comment', 'Link', 'Strikethrough', 'Bold', 'Italic']);
    // Undo from the top bar takes the strike off again.
    await tap(driver, '.phone-top [data-cmd="undo"]');
    await driver.waitFor(`${FRAME} return !f.querySelector('.s-body s, .s-body strike, .s-body [style*="line-through"]');`, 5000);
  });

  await t.test('a long press on a word: the word selected and the phone\u2019s menu offered', async () => {
    // This engine has no native long press; a phone's web view answers one by selecting the word
    // and raising a touch context menu event, which is what reaches the page here.
    const at = await driver.execute(`${FRAME}
      const t = f.querySelector('.s-body').lastChild; const r = d.createRange(); r.setStart(t, t.data.length - 4); r.setEnd(t, t.data.length);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
      const b = r.getBoundingClientRect();
      const e = new PointerEvent('contextmenu', { bubbles: true, cancelable: true, pointerType: 'touch', clientX: b.left + 4, clientY: b.top + 4 });
      r.startContainer.parentElement.dispatchEvent(e);
      return String(s);`);
    assert.equal(at, 'here');
    const menu = await driver.waitFor(`const items = Array.from(document.querySelectorAll('[role="menuitem"]'));
      return items.length ? items.map((i) => i.textContent) : null;`, 5000);
    assert.ok(menu.some((m) => m.startsWith('Copy')), menu.join(' | '));
    assert.ok(menu.some((m) => m.startsWith('Font')), menu.join(' | '));
    assert.equal(await driver.execute(`${FRAME} return String(d.getSelection());`), 'here', 'the word stays selected');
    // Copy from the menu goes to the host's clipboard.
    await driver.execute(`Array.from(document.querySelectorAll('[role="menuitem"]')).find((i) => i.textContent.startsWith('Copy')).setAttribute('data-test', 'copy'); return true;`);
    await tap(driver, '[role="menuitem"][data-test="copy"]');
    await until(async () => (await fake(driver)).writes.includes('here'), 5000, 'the copy to reach the host');
  });

  await t.test('copy and paste go through the host\u2019s clipboard, and the editor\u2019s own copy keeps its looks', async () => {
    await driver.execute(`${FRAME} f.innerHTML = '<p class="s-body">plain <b>bold</b> end</p><p class="s-body">Target </p>';
      f.dispatchEvent(new InputEvent('input', { bubbles: true })); return true;`);
    await selectText(driver, '.s-body b', 0, 4);
    await tap(driver, '.phone-more');
    await tap(driver, '.phone-grid [data-cmd="copy"]');
    await until(async () => (await fake(driver)).writes.at(-1) === 'bold', 5000, 'the copy of "bold"');
    await caretAt(driver, '.s-body:nth-of-type(2)', -1);
    await tap(driver, '.phone-grid [data-cmd="paste"]');
    // A paste is rebuilt from the document's vocabulary, where bold is written as strong.
    await driver.waitFor(`${FRAME} const p = f.querySelectorAll('.s-body')[1]; return p && /<(b|strong)>bold<\\/(b|strong)>/.test(p.innerHTML);`, 5000);
    // Text copied in another application comes in plain.
    await driver.execute(`window.__phoneStandIn.clipboard = 'from elsewhere'; return true;`);
    await caretAt(driver, '.s-body:nth-of-type(2)', -1);
    await tap(driver, '.phone-grid [data-cmd="paste"]');
    await driver.waitFor(`${FRAME} return f.querySelectorAll('.s-body')[1].textContent.endsWith('from elsewhere');`, 5000);
    // Only the text came: no markup of its own beside the bold run it was typed into.
    assert.equal((await flowMarkup(driver)).split('<p')[2].match(/<(b|strong)>/g).length, 1);
    // An empty clipboard says so.
    await driver.execute(`window.__phoneStandIn.clipboard = ''; return true;`);
    await tap(driver, '.phone-grid [data-cmd="paste"]');
    await until(async () => (await toasts(driver)).includes('There is nothing on the clipboard to paste.'), 5000, 'the empty clipboard toast');
    assert.ok((await fake(driver)).reads >= 3);
    await tap(driver, '.phone-more');
  });

  await t.test('typing at the foot of the screen keeps the caret line above the bottom bar', async () => {
    await driver.execute(`${FRAME} f.innerHTML = Array.from({ length: 80 }, (_, i) => '<p class="s-body" data-line="' + i + '">Line ' + i + ' of a note taken on the phone.</p>').join('');
      f.dispatchEvent(new InputEvent('input', { bubbles: true })); document.getElementById('doc-scroll').scrollTop = 0; return true;`);
    await sleep(500);
    await caretAt(driver, '.s-body[data-line="59"]', -1);
    // The caret line brought to 5 pixels above the foot of the view: on screen, so the engine
    // leaves it there, but inside the margin the phone keeps.
    await driver.execute(`${FRAME} const s = document.getElementById('doc-scroll'); const frame = document.getElementById('doc-frame');
      const place = () => { const r = d.getSelection().getRangeAt(0).getBoundingClientRect(); const fr = frame.getBoundingClientRect();
        return fr.top + r.bottom * fr.height / frame.offsetHeight - s.getBoundingClientRect().bottom; };
      s.scrollTop += place() + 5; return place();`);
    await typeText(driver, ' more');
    await sleep(900);
    const seen = await driver.execute(`${FRAME} const r = d.getSelection().getRangeAt(0).getBoundingClientRect();
      const fr = document.getElementById('doc-frame').getBoundingClientRect(); const z = fr.height / document.getElementById('doc-frame').offsetHeight;
      return { caret: fr.top + r.bottom * z, view: document.getElementById('doc-scroll').getBoundingClientRect().bottom,
        bar: document.querySelector('.phone-bar').getBoundingClientRect().top };`);
    assert.ok(seen.view <= seen.bar + 1, JSON.stringify(seen));
    assert.ok(seen.caret <= seen.view - 23, JSON.stringify(seen));
    assert.ok(seen.caret > 48, JSON.stringify(seen));
  });

  await t.test('__queltFlushRecovery writes the recovery copy at once', async () => {
    await caretAt(driver, '.s-body', -1);
    await typeText(driver, 'x');
    const before = unsavedCopies(dataDir).map((f) => fs.statSync(f).mtimeMs);
    const started = Date.now();
    await driver.executeAsync(`const done = arguments[arguments.length - 1]; window.__queltFlushRecovery().then(() => done(true), (e) => done(String(e)));`);
    const copies = unsavedCopies(dataDir);
    assert.equal(copies.length, 1, 'written before the 2-second pause ran out');
    assert.ok(Date.now() - started < 1900);
    assert.ok(!before.length || fs.statSync(copies[0]).mtimeMs > before[0]);
    assert.match(fs.readFileSync(copies[0], 'latin1'), /of a note taken on the phone\.x/);
  });

  await t.test('__queltSetView(true) reads on paper; false comes back to editing', async () => {
    await driver.execute(`window.__views = []; addEventListener('quelt-phone-view', (e) => window.__views.push(e.detail.view)); return true;`);
    await driver.execute(`window.__queltSetView(true); return true;`);
    await driver.waitFor(`return document.documentElement.classList.contains('phone-view');`, 5000);
    const seen = await driver.execute(`${FRAME} return { views: window.__views, view: window.QueltMobile.view, editable: f.isContentEditable,
      owns: window.QueltMobile.paper.owns(), fit: window.QueltMobile.paper.fit(),
      bars: ['.phone-top', '.phone-bar'].map((s) => getComputedStyle(document.querySelector(s)).display) };`);
    assert.deepEqual(seen, { views: [true], view: true, editable: false, owns: true, fit: 'width', bars: ['none', 'none'] });
    // The width fit puts the paper across the screen, less its 56-pixel edge.
    await driver.waitFor(`const p = window.QueltMobile.zoom.paper(); const s = document.getElementById('doc-scroll');
      return Math.abs(window.QueltMobile.zoom.get() - Math.max(0.25, (s.clientWidth - 56) / p.width)) < 0.01;`, 8000);
    // The editor's zoom as the host sees it: the effective zoom, a zoom set, the paper's size.
    const zoom = await driver.execute(`const z = window.QueltMobile.zoom; const before = z.get(); z.set(1.5);
      const at = z.get(); z.set(before); return { at, paper: z.paper(), frame: document.getElementById('doc-frame').offsetWidth };`);
    assert.equal(zoom.at, 1.5);
    assert.equal(Math.round(zoom.paper.width), zoom.frame);
    assert.ok(zoom.paper.height > zoom.paper.width, JSON.stringify(zoom.paper));
    // Touches as a phone's web view delivers them (this engine makes none of its own): a
    // double-tap goes to the text fit and back; two fingers moving apart zoom in.
    const touch = `const s = document.getElementById('doc-scroll');
      const fire = (type, points) => { const e = new Event(type, { bubbles: true, cancelable: true });
        Object.defineProperty(e, 'touches', { value: points.map(([x, y], i) => ({ identifier: i, clientX: x, clientY: y })) });
        s.dispatchEvent(e); return e; };`;
    const tapTwice = () => driver.execute(`${touch} for (let i = 0; i < 2; i++) { fire('touchstart', [[200, 300]]); fire('touchend', []); }
      return window.QueltMobile.zoom.get();`);
    const widthFit = await driver.execute('return window.QueltMobile.zoom.get();');
    const textFit = await tapTwice();
    assert.ok(textFit > widthFit * 1.05, JSON.stringify({ widthFit, textFit }));
    assert.equal(await tapTwice(), widthFit);
    const pinched = await driver.execute(`${touch} const z0 = window.QueltMobile.zoom.get();
      fire('touchstart', [[150, 300], [250, 300]]); const move = fire('touchmove', [[100, 300], [300, 300]]); fire('touchend', [[100, 300]]);
      const b = document.getElementById('phone-zoom-badge');
      return { ratio: window.QueltMobile.zoom.get() / z0, claimed: move.defaultPrevented, badge: b && !b.hidden ? b.textContent : null, z: window.QueltMobile.zoom.get() };`);
    assert.ok(Math.abs(pinched.ratio - 2) < 1e-6, JSON.stringify(pinched));
    assert.equal(pinched.claimed, true);
    assert.equal(pinched.badge, Math.round(pinched.z * 100) + '%');
    await driver.waitFor(`return document.getElementById('phone-zoom-badge').hidden;`, 3000);
    assert.equal(await driver.execute(`return window.QueltMobile.paper.setFit('text') && window.QueltMobile.paper.fit();`), 'text');
    assert.equal(await driver.execute(`return window.QueltMobile.paper.setFit('poster');`), false);
    assert.equal(await driver.execute(`return localStorage.getItem('quelt-tavlen-phone-fit');`), 'text');
    await driver.execute(`window.QueltMobile.paper.setFit('width'); window.__queltSetView(false); return true;`);
    const back = await driver.execute(`${FRAME} return { views: window.__views, editable: f.isContentEditable, root: document.documentElement.classList.contains('phone-view') };`);
    assert.deepEqual(back, { views: [true, false], editable: true, root: false });
  });

});

test('on a phone a document with what the editor would not keep opens for reading; the loss notice is a bottom sheet', { skip: missing, timeout: 120000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-phone-doc-'));
  const pkg = path.join(dir, 'Kept.qtvn');
  const second = await startPhone({}, { env: { TAVLEN_TEST_SAVE_AS: pkg, TAVLEN_TEST_OPEN: pkg } });
  t.after(async () => { await endEditor(second); fs.rmSync(dir, { recursive: true, force: true }); });
  const d2 = second.driver;
  // Written by the program's own package writer, with markup the editor takes out on opening.
  const ok = await d2.executeAsync(`const done = arguments[arguments.length - 1];
    (async () => {
      window.__readonly = []; addEventListener('quelt-phone-readonly', (e) => window.__readonly.push(e.detail.items));
      const picked = await window.QueltBridge.invoke('pick_save', { name: 'Tavlen', extensions: ['qtvn'], defaultName: 'Kept.qtvn' });
      const blank = await window.DocIO.blank('Kept');
      const manifest = Object.assign(blank.manifest, { parts: [{ file: 'content/document.html', role: 'flow' }] });
      const part = blank.html.replace('</article>', '<iframe src="about:blank"></iframe><p class="s-body">Read me</p></article>');
      await window.QueltBridge.invoke('save_document', { id: picked.id, mime: 'application/vnd.morsund.tavlen', manifest,
        parts: { 'content/document.html': part }, assets: {} });
      return 'ok';
    })().then(done, (e) => done(String(e && e.message || e)));`);
  assert.equal(ok, 'ok');
  await press(d2, 'Control+o');
  await d2.waitFor(`return document.documentElement.classList.contains('phone-readonly');`, 20000);
  const seen = await d2.execute(`${FRAME} const n = document.getElementById('phone-readonly');
    return { items: window.__readonly, note: n && !n.hidden ? n.textContent : null, role: n && n.getAttribute('role'), editable: f.isContentEditable,
      bar: getComputedStyle(document.querySelector('.phone-bar')).display, noteAt: getComputedStyle(n).position };`);
  assert.deepEqual(seen.items, [['<iframe>']]);
  assert.equal(seen.note, 'Open for reading. This document has content a phone cannot keep when it saves (<iframe>), so it is not edited here. Open it on a computer to change it.');
  assert.equal(seen.role, 'status');
  assert.equal(seen.editable, false);
  assert.equal(seen.bar, 'none');
  assert.equal(seen.noteAt, 'fixed');
  // The host's title bar cannot save over it.
  const stat = fs.statSync(pkg).mtimeMs;
  assert.equal(await d2.execute(`return window.__queltPress('save');`), false);
  // Nor can a keyboard's Ctrl+S: the note says why.
  await d2.execute('document.body.focus(); return true;');
  await press(d2, 'Control+s');
  await until(async () => (await toasts(d2)).includes(seen.note), 5000, 'the refusal to save');
  await sleep(300);
  assert.equal(fs.statSync(pkg).mtimeMs, stat);
  // The loss notice shows as a bottom sheet on a phone.
  await d2.execute(`window.LossNotice.show({ summary: 'Some Word features were not kept', title: 'Imported, with changes',
    sentences: ['Text boxes came in as plain paragraphs.', 'Two charts were kept as pictures.'] }); return true;`);
  const bar = await d2.execute(`const b = document.querySelector('.loss-bar'); return { display: getComputedStyle(b).display,
    summary: b.querySelector('.loss-summary').textContent, first: document.body.firstElementChild === b };`);
  assert.deepEqual(bar, { display: 'flex', summary: 'Some Word features were not kept', first: true });
  await tap(d2, '.loss-details');
  const sheet = await d2.waitFor(`const s = document.querySelector('dialog.loss-sheet[open]'); if (!s) return null;
    const r = s.getBoundingClientRect();
    return { texts: Array.from(s.children).map((e) => e.textContent), bottom: Math.round(r.bottom), height: innerHeight, width: Math.round(r.width) };`, 5000);
  assert.deepEqual(sheet.texts, ['Imported, with changes', 'Text boxes came in as plain paragraphs.', 'Two charts were kept as pictures.', 'Close']);
  assert.equal(sheet.bottom, sheet.height, 'the sheet sits on the bottom edge');
  assert.equal(sheet.width, 390);
  await tap(d2, '.loss-sheet-close');
  await d2.waitFor(`return !document.querySelector('dialog.loss-sheet[open]');`, 5000);
});

test('a phone host that draws its own bar hears the state of undo, redo and save when it changes', { skip: missing, timeout: 120000 }, async (t) => {
  const session = await startPhone({ hostBar: true });
  const { driver } = session;
  t.after(() => endEditor(session));
  await driver.waitFor(`return !!document.querySelector('.phone-bar');`, 10000);
  assert.equal(await driver.execute(`return !!document.querySelector('.phone-top');`), false);
  const first = await until(async () => (await fake(driver)).barStates.length && (await fake(driver)).barStates, 5000, 'the first report');
  assert.deepEqual(first[0], { undo: false, redo: false, save: true });
  await caretInBody(driver);
  await typeText(driver, 'abc');
  await until(async () => (await fake(driver)).barStates.some((s) => s.undo), 5000, 'undo to turn on');
  await typeText(driver, 'def');
  await sleep(500);
  const states = (await fake(driver)).barStates;
  for (let i = 1; i < states.length; i++) assert.notDeepEqual(states[i], states[i - 1], 'only changes are sent');
  // The host's title bar presses undo.
  assert.equal(await driver.execute(`return window.__queltPress('undo');`), true);
  await until(async () => (await fake(driver)).barStates.at(-1).redo === true, 5000, 'redo to turn on');
});

test('on the desktop nothing of the phone shows, no phone command is sent, and the host refuses them', { skip: missing, timeout: 120000 }, async (t) => {
  const session = await startEditor();
  const { driver } = session;
  t.after(() => endEditor(session));
  await driver.execute(`window.__calls = []; addEventListener('quelt-bridge:call', (e) => {
    try { window.__calls.push(JSON.parse(e.detail.slice(0, e.detail.indexOf('\\n')))[1]); } catch (err) { /* not a call */ } }, true); return true;`);
  await caretInBody(driver);
  await typeText(driver, 'Desk');
  await press(driver, 'Control+a');
  await press(driver, 'Control+c');
  await driver.execute(`document.getElementById('btn-paste').click(); document.getElementById('btn-undo').click(); return true;`);
  await sleep(600);
  const seen = await driver.execute(`return { mobile: typeof window.QueltMobile, setView: typeof window.__queltSetView,
    press: typeof window.__queltPress, root: document.documentElement.className,
    markup: document.querySelectorAll('.phone-top, .phone-bar, .phone-sheet, #phone-readonly, #phone-zoom-badge, .loss-bar, .loss-sheet').length,
    ribbon: getComputedStyle(document.querySelector('.ribbon')).display, calls: window.__calls };`);
  assert.equal(seen.mobile, 'undefined');
  assert.equal(seen.setView, 'undefined');
  assert.equal(seen.press, 'undefined');
  assert.doesNotMatch(seen.root, /phone/);
  assert.equal(seen.markup, 0);
  assert.notEqual(seen.ribbon, 'none');
  assert.deepEqual(seen.calls.filter((c) => ['clipboard_read', 'clipboard_write', 'bar_state'].includes(c)), []);
  for (const [name, args] of [['clipboard_read', {}], ['clipboard_write', { text: 'x' }], ['bar_state', { undo: true, redo: false, save: true }]]) {
    assert.deepEqual(await invoke(driver, name, args), { ok: false, value: `Command ${name} not found` }, name);
  }
  // A script named without --automation is not run: the flag alone opens that door (the
  // argument parsing is pinned in the host's unit tests).
});
