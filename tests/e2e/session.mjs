// Starts the real binary for a test with folders of its own, and reaches into the document frame.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const binary = process.env.TAVLEN_BIN || path.join(here, '..', '..', 'build', 'release', 'src', 'tavlen');

export async function startEditor(extraEnv = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-'));
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_STATE_HOME: path.join(home, 'state'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    MESA_SHADER_CACHE_DISABLE: 'true',
    ...extraEnv,
  };
  const driver = await Driver.start({ binary, env });
  await driver.waitFor(`const f = document.getElementById('doc-frame');
    return !!(window.Tavlen && f && f.contentDocument && f.contentDocument.getElementById('flow')
      && document.getElementById('status-saved').textContent === 'Not saved yet');`, 20000);
  return { driver, home };
}

// The flow's text and the page's saved mark.
export function flowState(driver) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return { text: d.getElementById('flow').innerText, saved: document.getElementById('status-saved').textContent,
             undo: !document.getElementById('btn-undo').disabled, redo: !document.getElementById('btn-redo').disabled };`);
}

const KEYS = { Control: '\uE009', Shift: '\uE008' };

// Real key presses: each chord is held modifiers and one key.
export async function press(driver, chord) {
  const parts = chord.split('+');
  const key = parts.pop();
  const actions = [];
  for (const m of parts) actions.push({ type: 'keyDown', value: KEYS[m] });
  actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
  for (const m of parts.reverse()) actions.push({ type: 'keyUp', value: KEYS[m] });
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await driver.request('DELETE', driver.s('/actions'));
}

export async function typeText(driver, text) {
  const actions = [];
  for (const ch of text) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
}

// Puts the caret at the end of the first body paragraph of the flow.
export function caretInBody(driver) {
  return driver.execute(`const f = document.getElementById('doc-frame'); const d = f.contentDocument;
    const p = d.querySelector('#flow .s-body'); const r = d.createRange(); r.selectNodeContents(p);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); f.focus(); d.getElementById('flow').focus(); return true;`);
}
