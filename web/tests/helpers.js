// Loads the page's modules into a test: each module publishes its global on globalThis and
// exports it. A DOM comes from jsdom when it is installed.
'use strict';
const path = require('node:path');

const WEB = path.join(__dirname, '..');

function load(rel) {
  return require(path.join(WEB, rel));
}

let jsdom = null;
try { jsdom = require('jsdom'); } catch (e) { jsdom = null; }

// A jsdom window with the globals the DOM-using modules look for. Null without jsdom.
function dom(html) {
  if (!jsdom) return null;
  const win = new jsdom.JSDOM(html || '<!DOCTYPE html><html><head></head><body></body></html>', { pretendToBeVisual: true }).window;
  globalThis.DOMParser = win.DOMParser;
  return win;
}

const NO_DOM = jsdom ? false : 'jsdom is not installed (run npm ci in web/)';

// A document flow holding `html`, in a fresh window that is made the global one as the page's is.
function flowOf(html) {
  const win = dom('<!DOCTYPE html><html><body><div class="flow"></div></body></html>');
  globalThis.window = win;
  const flow = win.document.querySelector('.flow');
  flow.innerHTML = html;
  return flow;
}

module.exports = { load, dom, flowOf, NO_DOM, WEB };
