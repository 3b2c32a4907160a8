'use strict';
// The collapsible ribbon: its states, what it stores, and which clicks and keys close the overlay.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { WEB, NO_DOM } = require('./helpers');

let JSDOM = null;
try { JSDOM = require('jsdom').JSDOM; } catch (e) { JSDOM = null; }

const SOURCE = fs.readFileSync(path.join(WEB, 'shell', 'ribbon-collapse.js'), 'utf8');
const KEY = 'tavlen.ribbonCollapsed';

// A page with a ribbon of two tabs and File, a panel with a button, a list and a More holding a
// palette, and a text field outside the ribbon; the module runs inside it.
function page(stored, options) {
  const win = new JSDOM(`<!DOCTYPE html><body>
    <div class="ribbon"><div class="ribbon-tabs">
      <button class="ribbon-tab" data-tab="file" data-destination>File</button>
      <button class="ribbon-tab active" data-tab="home">Home</button>
      <button class="ribbon-tab" data-tab="view">View</button></div>
      <div class="ribbon-content"><div class="ribbon-panel active" data-tab="home">
        <button id="bold">Bold</button><select id="zoom"><option>1</option><option>2</option></select>
        <details id="more"><summary id="more-s">More</summary><button id="strike">Strike</button>
          <details id="palette"><summary id="palette-s">Colour</summary><button id="red">Red</button></details></details>
      </div></div></div>
    <textarea id="outside"></textarea></body>`, { runScripts: 'outside-only', pretendToBeVisual: true, url: 'https://tavlen.test/' }).window;
  if (stored !== undefined) win.localStorage.setItem(KEY, stored);
  win.eval(SOURCE);
  const changes = [];
  const c = win.QueltRibbonCollapse.init(Object.assign({ storageKey: KEY, onChange: (s) => changes.push(s) }, options || {}));
  return { win, doc: win.document, c, changes, $: (id) => win.document.getElementById(id) };
}

const later = () => new Promise((r) => setTimeout(r, 5));
const key = (win, k, extra) => new win.KeyboardEvent('keydown', Object.assign({ key: k, bubbles: true, cancelable: true }, extra || {}));
const click = (win, el, detail) => el.dispatchEvent(new win.MouseEvent('click', { bubbles: true, cancelable: true, detail: detail === undefined ? 1 : detail }));

test('the stored choice decides the start: "1" collapsed, "0" expanded, anything else the option', { skip: NO_DOM }, () => {
  const cases = [['1', {}, true], ['0', { collapsed: true }, false], [undefined, {}, false], [undefined, { collapsed: true }, true], ['yes', { collapsed: true }, true]];
  for (const [stored, options, want] of cases) {
    const p = page(stored, options);
    assert.equal(p.c.isCollapsed(), want, JSON.stringify([stored, options]));
    assert.equal(p.doc.querySelector('.ribbon').classList.contains('is-collapsed'), want);
  }
});

test('collapsing paints the toggle, hides the panels from Tab and stores "1"; the focused toggle hands focus to the active tab', { skip: NO_DOM }, () => {
  const p = page();
  const btn = p.doc.querySelector('.ribbon-collapse-btn');
  const content = p.doc.querySelector('.ribbon-content');
  assert.equal(btn.getAttribute('aria-controls'), 'ribbon-content');
  assert.equal(btn.title, 'Collapse the ribbon (Ctrl+F1)');
  assert.equal(btn.getAttribute('aria-label'), 'Collapse the ribbon');
  btn.focus();
  btn.click();
  assert.equal(p.c.isCollapsed(), true);
  assert.equal(p.win.localStorage.getItem(KEY), '1');
  assert.equal(btn.getAttribute('aria-expanded'), 'false');
  assert.equal(btn.getAttribute('aria-label'), 'Expand the ribbon');
  assert.equal(btn.title, 'Keep the ribbon open (Ctrl+F1)');
  assert.equal(content.getAttribute('aria-hidden'), 'true');
  assert.ok(content.hasAttribute('inert'));
  assert.equal(p.doc.activeElement, p.doc.querySelector('.ribbon-tab.active'));
  p.c.collapse();
  assert.equal(p.changes.length, 2, 'setting the state it already has changes nothing');
  p.c.open();
  assert.equal(content.getAttribute('aria-hidden'), 'false');
  assert.ok(!content.hasAttribute('inert'));
  p.c.expand();
  assert.equal(p.win.localStorage.getItem(KEY), '0');
  assert.equal(JSON.stringify(p.changes.at(-1)), '{"collapsed":false,"open":false}');
});

test('tabs while collapsed: a click opens the overlay, the active tab again closes it, File closes it, a double click pins the ribbon', { skip: NO_DOM }, () => {
  const p = page('1');
  const [file, home, view] = Array.from(p.doc.querySelectorAll('.ribbon-tab'));
  click(p.win, home);
  assert.equal(p.c.isOpen(), true);
  assert.ok(p.doc.querySelector('.ribbon').classList.contains('is-open'));
  click(p.win, view);
  assert.equal(p.c.isOpen(), true, 'another tab keeps it open');
  click(p.win, home);
  assert.equal(p.c.isOpen(), false, 'the active tab closes it');
  click(p.win, home);
  p.$('outside').focus();
  click(p.win, file);
  assert.equal(p.c.isOpen(), false);
  click(p.win, file);
  assert.equal(p.c.isOpen(), false, 'a destination never opens the overlay');
  home.dispatchEvent(new p.win.MouseEvent('dblclick', { bubbles: true }));
  assert.equal(p.c.isCollapsed(), false);
  file.dispatchEvent(new p.win.MouseEvent('dblclick', { bubbles: true }));
  assert.equal(p.c.isCollapsed(), false, 'a double click on a destination toggles nothing');
});

test('in the overlay a command closes it and gives focus back; opening a More or a list does not', { skip: NO_DOM }, async () => {
  const p = page('1');
  p.$('outside').focus();
  const home = p.doc.querySelector('.ribbon-tab.active');
  click(p.win, home);
  p.$('bold').focus();
  click(p.win, p.$('more-s'));
  p.$('more').open = true;
  await later();
  assert.equal(p.c.isOpen(), true, 'a summary only opens a choice');
  click(p.win, p.$('strike'));
  await later();
  assert.equal(p.$('more').open, false, 'the More holding the command closes');
  assert.equal(p.c.isOpen(), false);
  assert.equal(p.doc.activeElement, p.$('outside'), 'focus goes back where it was');
  click(p.win, home);
  click(p.win, p.$('zoom'));
  await later();
  assert.equal(p.c.isOpen(), true, 'a list opens a choice');
  p.$('zoom').dispatchEvent(new p.win.Event('change', { bubbles: true }));
  await later();
  assert.equal(p.c.isOpen(), false, 'choosing from the list is the command');
  click(p.win, home);
  p.$('outside').dispatchEvent(new p.win.MouseEvent('pointerdown', { bubbles: true }));
  assert.equal(p.c.isOpen(), false, 'a press outside closes it');
});

test('Escape closes the innermost open menu and focuses its summary, then the overlay; Ctrl+F1 toggles, also from the frame', { skip: NO_DOM }, () => {
  const p = page('1');
  click(p.win, p.doc.querySelector('.ribbon-tab.active'));
  p.$('more').open = true;
  p.$('palette').open = true;
  p.$('red').focus();
  let e = key(p.win, 'Escape');
  p.$('red').dispatchEvent(e);
  assert.ok(e.defaultPrevented);
  assert.equal(p.$('palette').open, false);
  assert.equal(p.$('more').open, true);
  assert.equal(p.doc.activeElement, p.$('palette-s'));
  p.$('palette-s').dispatchEvent(key(p.win, 'Escape'));
  assert.equal(p.$('more').open, false);
  assert.equal(p.c.isOpen(), true);
  p.$('more-s').dispatchEvent(key(p.win, 'Escape'));
  assert.equal(p.c.isOpen(), false);
  e = key(p.win, 'F1', { ctrlKey: true });
  assert.equal(p.c.handleKey(e), true);
  assert.equal(p.c.isCollapsed(), false);
  assert.equal(p.c.handleKey(key(p.win, 'F1', { ctrlKey: true, shiftKey: true })), false);
  assert.equal(p.c.handleKey(key(p.win, 'Escape')), false, 'Escape with no overlay is not taken');
});
