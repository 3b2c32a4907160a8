'use strict';
// The title bar in the page: the caption mode, the window buttons in the tab strip, what drags and
// maximises, the reported Maximise button and the fall-back to the system caption.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { WEB, NO_DOM } = require('./helpers');

let JSDOM = null;
try { JSDOM = require('jsdom').JSDOM; } catch (e) { JSDOM = null; }

const SOURCE = fs.readFileSync(path.join(WEB, 'shell', 'titlebar.js'), 'utf8');

// A page whose tab strip is the caption host, with a host that answers from `host`.
async function page(host) {
  const win = new JSDOM(`<!DOCTYPE html><body><div class="ribbon-tabs" data-mo-caption-host>
    <button class="ribbon-tab" id="tab">Home</button><div class="mo-titlebar-drag" id="drag"><span class="mo-titlebar-title" id="title">Tavlen</span></div></div></body>`,
  { runScripts: 'outside-only', pretendToBeVisual: true }).window;
  const calls = [];
  const ops = [];
  win.console.warn = () => {};
  if (host.dpr) Object.defineProperty(win, 'devicePixelRatio', { value: host.dpr });
  const op = (name) => (...args) => { ops.push([name].concat(args)); return name === 'isMaximized' ? Promise.resolve(!!host.maximised) : Promise.resolve(); };
  win.QueltBridge = {
    invoke(name, args) {
      calls.push([name, JSON.parse(JSON.stringify(args || {}))]);
      const answer = {
        get_setting: host.stored === undefined ? null : host.stored,
        titlebar_default: host.available !== false,
        titlebar_appearance: { platform: 'windows', style: 'system', layout: ':minimize,maximize,close', icons: {} },
      }[name];
      if (name === 'titlebar_install' && host.installFails) return Promise.reject(new Error('no native window'));
      return Promise.resolve(answer === undefined ? null : answer);
    },
    window: Object.fromEntries(['minimize', 'toggleMaximize', 'close', 'startDragging', 'startResizeDragging', 'isMaximized', 'setBackgroundColor'].map((n) => [n, op(n)])),
  };
  win.eval(SOURCE);
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 2));
  const html = win.document.documentElement;
  return { win, doc: win.document, html, calls, ops, named: (n) => calls.filter((c) => c[0] === n) };
}

const press = (p, el, detail) => el.dispatchEvent(new p.win.MouseEvent('mousedown', { bubbles: true, button: 0, detail }));

test('the caption mode: a stored mode holds, anything else leaves it to the host default', { skip: NO_DOM }, async () => {
  const cases = [['integrated', true, 'integrated'], ['system', true, 'system'], ['bogus', true, 'integrated'], [undefined, false, 'system'], ['Integrated', false, 'system']];
  for (const [stored, available, want] of cases) {
    const p = await page({ stored, available });
    assert.equal(p.html.getAttribute('data-titlebar'), want, JSON.stringify([stored, available]));
    assert.equal(p.win.QueltTitlebar.mode(), want);
  }
});

test('integrated: Minimise, Maximise and Close at the end of the tab strip, the Maximise button reported; system mode adds nothing', { skip: NO_DOM }, async () => {
  const p = await page({ stored: 'integrated' });
  const strip = p.doc.querySelector('.ribbon-tabs');
  assert.equal(p.html.getAttribute('data-titlebar-mount'), 'host');
  assert.equal(strip.lastElementChild.className, 'mo-caption-buttons');
  assert.deepEqual(Array.from(strip.querySelectorAll('.mo-caption-btn')).map((b) => b.getAttribute('aria-label')), ['Minimise', 'Maximise', 'Close']);
  assert.ok(p.named('titlebar_set_max_button').length >= 1);
  assert.equal(p.named('titlebar_install').length, 1);
  p.win.QueltTitlebar.setTitle('Report.qtvn');
  assert.equal(p.doc.getElementById('title').textContent, 'Report.qtvn');
  p.doc.querySelector('.mo-caption-close').click();
  assert.deepEqual(p.ops.filter((o) => o[0] === 'close'), [['close']]);
  const sys = await page({ stored: 'system' });
  assert.equal(sys.doc.querySelector('.mo-caption-buttons'), null);
  assert.equal(sys.named('titlebar_set_max_button').length, 0);
  assert.equal(sys.named('titlebar_appearance').length, 0);
});

test('a host that cannot hand the caption over leaves the system caption and no buttons', { skip: NO_DOM }, async () => {
  const p = await page({ stored: 'integrated', installFails: true });
  assert.equal(p.html.getAttribute('data-titlebar'), 'system');
  assert.equal(p.win.QueltTitlebar.mode(), 'system');
  assert.equal(p.doc.querySelector('.mo-caption-buttons'), null);
  assert.ok(p.doc.getElementById('title'), 'the strip keeps its title');
});

test('the empty end of the strip drags and a double press maximises; a tab does neither', { skip: NO_DOM }, async () => {
  const p = await page({ stored: 'integrated' });
  const count = (n) => p.ops.filter((o) => o[0] === n).length;
  press(p, p.doc.getElementById('tab'), 1);
  press(p, p.doc.getElementById('tab'), 2);
  assert.equal(count('startDragging') + count('toggleMaximize'), 0);
  press(p, p.doc.getElementById('drag'), 1);
  assert.equal(count('startDragging'), 1);
  press(p, p.doc.getElementById('title'), 2);
  assert.equal(count('toggleMaximize'), 1);
  press(p, p.doc.querySelector('.mo-caption-min'), 1);
  assert.equal(count('startDragging'), 1, 'a window button is no drag surface');
});

test('while suppressed the Maximise button is reported as all zeros', { skip: NO_DOM }, async () => {
  const p = await page({ stored: 'integrated' });
  p.win.QueltTitlebar.suppress(true);
  await new Promise((r) => setTimeout(r, 2));
  assert.equal(p.html.getAttribute('data-caption-suppressed'), 'true');
  assert.deepEqual(p.named('titlebar_set_max_button').at(-1)[1], { x: 0, y: 0, width: 0, height: 0 });
});

test('the caption inset: 8px when maximised at ratio 1 and at 1.25, 0px when not', { skip: NO_DOM }, async () => {
  for (const [maximised, dpr, want, label] of [[true, 1, '8px', 'Restore'], [true, 1.25, '8px', 'Restore'], [false, 1.25, '0px', 'Maximise']]) {
    const p = await page({ stored: 'integrated', maximised, dpr });
    assert.equal(p.html.style.getPropertyValue('--mo-caption-inset'), want, JSON.stringify([maximised, dpr]));
    assert.equal(p.html.getAttribute('data-window-maximized'), String(maximised));
    assert.equal(p.doc.querySelector('.mo-caption-max').getAttribute('aria-label'), label);
  }
});
