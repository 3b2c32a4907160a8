'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');

test('the margin pointer: an arrow over the selection bar of a page, the default elsewhere, after a touch and once the pointer leaves', { skip: NO_DOM }, () => {
  const win = dom('<!DOCTYPE html><html><body><div class="tavlen-page"></div><div id="flow" contenteditable="true"><p>x</p></div></body></html>');
  globalThis.window = win;
  const M = load('margin-select.js');
  const doc = win.document;
  const page = doc.querySelector('.tavlen-page');
  page.getBoundingClientRect = () => ({ left: 0, top: 0, right: 800, bottom: 1100, width: 800, height: 1100 });
  M.init({ flow: () => doc.getElementById('flow'), pageGeom: () => ({ left: 96, top: 96, right: 96, bottom: 96 }) });
  M.mount(doc);
  assert.match(M.arrow, /^url\("data:image\/svg\+xml;base64,[A-Za-z0-9+/=]+"\) 19 2, default$/);
  assert.ok(Buffer.from(M.arrow.split(',')[1].split('"')[0], 'base64').toString().includes('M19 2v16l-4.2-4-2.6 6.2-2.4-1 2.6-6.1H7z'));
  const cursor = () => doc.documentElement.style.cursor;
  const move = (x, y) => doc.body.dispatchEvent(new win.MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: y }));
  const cases = [
    [[50, 500], M.arrow, 'beside the text'],
    [[95, 500], '', 'within 2 px of the text'],
    [[50, 50], '', 'above the text area'],
    [[300, 500], '', 'over the text'],
    [[50, 1200], '', 'below every page'],
  ];
  for (const [[x, y], want, where] of cases) { move(x, y); assert.equal(cursor(), want, where); }
  move(50, 500);
  doc.dispatchEvent(new win.MouseEvent('mouseout', { bubbles: true, relatedTarget: null }));
  assert.equal(cursor(), '', 'the pointer left the document');
  doc.body.dispatchEvent(new win.Event('pointerdown', { bubbles: true }));
  const touch = new win.Event('pointerdown', { bubbles: true });
  touch.pointerType = 'touch';
  doc.body.dispatchEvent(touch);
  move(50, 500);
  assert.equal(cursor(), '', 'after a touch');
  const press = new win.MouseEvent('mousedown', { bubbles: true, clientX: 50, clientY: 500, button: 0, detail: 1 });
  Object.defineProperty(press, 'target', { value: doc.body });
  assert.equal(M.press(press), false, 'a touch press in the margin is the system\'s');
  delete globalThis.window;
});
