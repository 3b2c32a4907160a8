// A stand-in for the phone host, for tests only: a script the program runs in the page before the
// page's own (given with --automation-script, which only an --automation session honours). It
// defines window.QueltMobile and answers the phone host's three commands from a fake, keeping
// what the page sent in window.__phoneStandIn for the test to read.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startEditor } from './session.mjs';

function standIn(options) {
  const fake = { clipboard: options.clipboard || '', writes: [], reads: 0, barStates: [] };
  window.__phoneStandIn = fake;
  window.QueltMobile = {
    phone: true,
    view: options.view === true,
    hostBar: options.hostBar === true,
    width: () => (options.width || window.innerWidth),
  };
  const answers = {
    clipboard_read: () => { fake.reads += 1; return fake.clipboard; },
    clipboard_write: (args) => { fake.writes.push(args.text); fake.clipboard = args.text; return null; },
    bar_state: (args) => { fake.barStates.push(args); return null; },
  };
  // The page's bridge hands each call to the host as a DOM event on the document; the phone's
  // commands are taken off that road (on the way down, at the window) and answered here.
  window.addEventListener('quelt-bridge:call', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    const nl = text.indexOf('\n');
    let head;
    try { head = JSON.parse(text.slice(0, nl)); } catch (err) { return; }
    const answer = answers[head[1]];
    if (!answer) return;
    e.stopImmediatePropagation();
    const value = answer(JSON.parse(text.slice(nl + 1)));
    setTimeout(() => document.dispatchEvent(new CustomEvent('quelt-bridge:reply',
      { detail: head[0] + '\n1' + JSON.stringify(value === undefined ? null : value) })), 0);
  }, true);
}

// The script file for `options` ({ hostBar, view, width, clipboard }).
export function standInScript(options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-phone-'));
  const file = path.join(dir, 'phone-host.js');
  fs.writeFileSync(file, `(${standIn.toString()})(${JSON.stringify(options)});\n`);
  return file;
}

// Starts the editor inside the stand-in host, the window at a phone's size.
export async function startPhone(options = {}, start = {}) {
  const script = standInScript(options);
  const session = await startEditor(start.env || {}, { ...start, args: [`--automation-script=${script}`, ...(start.args || [])] });
  const size = options.size || { width: 390, height: 844 };
  await session.driver.request('POST', session.driver.s('/window/rect'), { x: 0, y: 0, ...size });
  await session.driver.waitFor(`return window.innerWidth <= ${size.width};`, 5000);
  return session;
}
