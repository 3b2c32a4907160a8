'use strict';
// The context menu in a page: what it shows, the keys, submenus, closing, and offers whose items
// come late.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { WEB, NO_DOM } = require('./helpers');

let JSDOM = null;
try { JSDOM = require('jsdom').JSDOM; } catch (e) { JSDOM = null; }

const SOURCE = fs.readFileSync(path.join(WEB, 'shell', 'context-menu.js'), 'utf8');

function page(body) {
  const win = new JSDOM(`<!DOCTYPE html><head></head><body>${body || ''}<button id="before">Before</button></body>`, { runScripts: 'outside-only', pretendToBeVisual: true }).window;
  win.eval(SOURCE);
  return { win, doc: win.document, CM: win.ContextMenu };
}

const labels = (doc, depth) => Array.from(doc.querySelectorAll(`.context-menu[data-depth="${depth || 0}"] > *`))
  .map((el) => (el.classList.contains('context-menu-separator') ? '-' : el.querySelector('.context-menu-label').textContent));
const focusedLabel = (doc) => (doc.activeElement && doc.activeElement.querySelector ? (doc.activeElement.querySelector('.context-menu-label') || {}).textContent : null);
const key = (p, k, extra) => p.doc.activeElement.dispatchEvent(new p.win.KeyboardEvent('keydown', Object.assign({ key: k, bubbles: true, cancelable: true }, extra || {})));

test('separators never double or stand at an edge, and a menu of separators opens nothing', { skip: NO_DOM }, () => {
  const p = page();
  const sep = { separator: true };
  assert.equal(p.CM.open([sep, sep], {}), null);
  assert.equal(p.CM.isOpen(), false);
  const menu = p.CM.open([sep, { label: 'A' }, sep, sep, { label: 'B' }, sep], { label: 'Test' });
  assert.ok(menu);
  assert.deepEqual(labels(p.doc), ['A', '-', 'B']);
  assert.equal(menu.getAttribute('aria-label'), 'Test');
});

test('keys: arrows wrap past separators, a letter finds the next item starting with it, Escape closes and gives focus back', { skip: NO_DOM }, () => {
  const p = page();
  p.doc.getElementById('before').focus();
  const chosen = [];
  p.CM.open([{ label: 'Copy', action: () => chosen.push('copy') }, { label: 'Cut' }, { separator: true }, { label: 'Paste' }], {});
  assert.equal(focusedLabel(p.doc), 'Copy');
  key(p, 'c');
  assert.equal(focusedLabel(p.doc), 'Cut');
  key(p, 'C');
  assert.equal(focusedLabel(p.doc), 'Copy', 'the search wraps and ignores case');
  key(p, 'ArrowUp');
  assert.equal(focusedLabel(p.doc), 'Paste', 'up from the first wraps to the last');
  key(p, 'ArrowDown');
  assert.equal(focusedLabel(p.doc), 'Copy');
  key(p, 'End');
  assert.equal(focusedLabel(p.doc), 'Paste');
  key(p, 'Escape');
  assert.equal(p.CM.isOpen(), false);
  assert.equal(p.doc.activeElement, p.doc.getElementById('before'));
  p.CM.open([{ label: 'Copy', action: () => chosen.push('copy') }], {});
  key(p, 'Enter');
  assert.deepEqual(chosen, ['copy']);
  assert.equal(p.CM.isOpen(), false);
});

test('with every item disabled the first is focused with its reason, and Enter does nothing', { skip: NO_DOM }, () => {
  const p = page();
  let ran = 0;
  p.CM.open([{ separator: true }, { label: 'Cut', disabled: 'Select some text to cut it.', action: () => ran++ }, { label: 'Copy', disabled: true, action: () => ran++ }], {});
  assert.equal(focusedLabel(p.doc), 'Cut');
  assert.equal(p.doc.activeElement.title, 'Select some text to cut it.');
  assert.equal(p.doc.activeElement.getAttribute('aria-disabled'), 'true');
  key(p, 'Enter');
  assert.equal(ran, 0);
  assert.equal(p.CM.isOpen(), true);
});

test('a submenu opens with the right arrow on its first usable item and the left arrow goes back to its parent', { skip: NO_DOM }, () => {
  const p = page();
  p.CM.open([{ label: 'Font', submenu: [{ label: 'Bold', disabled: 'no' }, { label: 'Italic' }] }, { label: 'Link' }], {});
  const parent = p.doc.activeElement;
  assert.equal(parent.getAttribute('aria-haspopup'), 'menu');
  key(p, 'ArrowRight');
  assert.deepEqual(labels(p.doc, 1), ['Bold', 'Italic']);
  assert.equal(focusedLabel(p.doc), 'Italic');
  assert.equal(parent.getAttribute('aria-expanded'), 'true');
  key(p, 'ArrowLeft');
  assert.equal(p.doc.querySelector('.context-menu[data-depth="1"]'), null);
  assert.equal(p.doc.activeElement, parent);
  assert.equal(parent.getAttribute('aria-expanded'), 'false');
  key(p, 'Tab');
  assert.equal(p.CM.isOpen(), false);
});

test('a press outside closes the menu; a scroll does too, except for a menu opened by touch', { skip: NO_DOM }, () => {
  const p = page();
  p.CM.open([{ label: 'A' }], {});
  p.doc.getElementById('before').dispatchEvent(new p.win.MouseEvent('pointerdown', { bubbles: true }));
  assert.equal(p.CM.isOpen(), false);
  p.CM.open([{ label: 'A' }], { touch: true });
  p.doc.dispatchEvent(new p.win.Event('scroll'));
  p.win.dispatchEvent(new p.win.Event('blur'));
  assert.equal(p.CM.isOpen(), true, 'a touch menu stays through scrolls and focus loss');
  p.CM.open([{ label: 'A' }], {});
  p.doc.dispatchEvent(new p.win.Event('scroll'));
  assert.equal(p.CM.isOpen(), false);
});

test('a second right-click while the first one\'s items are still coming shows only the second menu', { skip: NO_DOM }, async () => {
  const p = page('<p id="one">one</p><p id="two">two</p>');
  let release;
  p.CM.install({ doc: p.doc, provide: (e, target) => (target.id === 'one' ? new Promise((r) => { release = () => r([{ label: 'First' }]); }) : [{ label: 'Second' }]) });
  const right = (id) => p.doc.getElementById(id).dispatchEvent(new p.win.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 }));
  right('one');
  right('two');
  release();
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(labels(p.doc), ['Second']);
  assert.equal(p.doc.querySelectorAll('.context-menu').length, 1);
});

test('a field with nothing of the caller\'s gets the text menu: a password is never copied out, a read-only field cannot be cut or pasted into', { skip: NO_DOM }, () => {
  const p = page('<input id="pw" type="password" value="secret"><input id="ro" readonly value="fixed"><div id="plain">text</div>');
  p.CM.install({ doc: p.doc, provide: () => null });
  const right = (id) => {
    p.doc.getElementById(id).dispatchEvent(new p.win.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    return Array.from(p.doc.querySelectorAll('.context-menu .context-menu-item')).map((b) => b.querySelector('.context-menu-label').textContent + (b.title ? ' [' + b.title + ']' : ''));
  };
  const pw = p.doc.getElementById('pw');
  pw.setSelectionRange(0, 6);
  assert.deepEqual(right('pw'), ['Cut [A password is not copied out of its field.]', 'Copy [A password is not copied out of its field.]', 'Paste', 'Select All']);
  assert.deepEqual(right('ro'), ['Cut [This field cannot be edited.]', 'Copy [Select some text to copy it.]', 'Paste [This field cannot be edited.]', 'Select All']);
  p.CM.close(false);
  const e = new p.win.MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  p.doc.getElementById('plain').dispatchEvent(e);
  assert.equal(p.CM.isOpen(), false, 'no field and no items: nothing opens');
  assert.equal(e.defaultPrevented, true, 'and the engine\'s menu never shows');
});
