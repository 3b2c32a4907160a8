// Starts the real binary for a test with folders of its own, and reaches into the document frame.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { Driver } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const binary = process.env.TAVLEN_BIN || path.join(here, '..', '..', 'build', 'release', 'src', 'tavlen');
export const missing = fs.existsSync(binary) ? false : `the binary ${binary} is not built`;
export const IDENTIFIER = 'org.morsund.tavlen';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// TAVLEN_E2E_HOME_ALONE=1 runs a suite as an ordinary desktop account does: HOME and none
// of the XDG variables, so every folder comes from its default under HOME.
export const homeAlone = process.env.TAVLEN_E2E_HOME_ALONE === '1';

// The four base folders of a home, as the program finds them in this run.
export function baseFolders(home) {
  const rel = homeAlone
    ? { config: '.config', data: '.local/share', state: '.local/state', cache: '.cache' }
    : { config: 'config', data: 'data', state: 'state', cache: 'cache' };
  return Object.fromEntries(Object.entries(rel).map(([k, v]) => [k, path.join(home, v)]));
}

// The folders a run of the program uses; `home` may be given to start again where a
// previous run left off (its settings, recent list and recovery copies).
export function folders(home) {
  home = home || fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-'));
  const base = baseFolders(home);
  // An undefined value keeps a variable of the runner's own environment out as well.
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: homeAlone ? undefined : base.config,
    XDG_DATA_HOME: homeAlone ? undefined : base.data,
    XDG_STATE_HOME: homeAlone ? undefined : base.state,
    XDG_CACHE_HOME: homeAlone ? undefined : base.cache,
    GDK_BACKEND: 'x11',
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  return { home, env, base, dataDir: path.join(base.data, IDENTIFIER) };
}

// Starts the editor and waits until it shows its new, empty document (or `options.ready`).
export async function startEditor(extraEnv = {}, options = {}) {
  const f = folders(options.home);
  const driver = await Driver.start({ binary, env: { ...f.env, ...extraEnv }, args: options.args || [] });
  await driver.waitFor(options.ready || `const f = document.getElementById('doc-frame');
    return !!(window.Tavlen && f && f.contentDocument && f.contentDocument.getElementById('flow')
      && f.contentDocument.getElementById('flow').isContentEditable
      && document.getElementById('status-saved').textContent === 'Not saved yet');`, options.readyTimeout || 20000);
  return { driver, ...f };
}

// Ends the session and removes the run's folders.
export async function endEditor(session) {
  if (!session) return;
  await session.driver.quit();
  // The engine's web process may still be writing its caches for a moment.
  try { fs.rmSync(session.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); } catch {}
}

// The program's process: the child of WebKitWebDriver that runs the binary.
export function appPid(driver) {
  const want = path.basename(binary).slice(0, 15);
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const close = stat.lastIndexOf(')');
    const comm = stat.slice(stat.indexOf('(') + 1, close);
    const ppid = Number(stat.slice(close + 2).split(' ')[1]);
    if (comm === want && ppid === driver.proc.pid) return Number(entry);
  }
  return null;
}

export function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

// Polls a node-side condition.
export async function until(fn, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what || fn}`);
    await sleep(25);
  }
}

// Calls a host command from the page; answers {ok, value}.
export function invoke(driver, name, args) {
  return driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.QueltBridge.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }), (e) => done({ ok: false, value: String(e && e.message || e) }));`,
    [name, args ?? {}]);
}

// The flow's text and the page's saved mark.
export function flowState(driver) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return { text: d.getElementById('flow').innerText, saved: document.getElementById('status-saved').textContent,
             undo: !document.getElementById('btn-undo').disabled, redo: !document.getElementById('btn-redo').disabled,
             title: document.title };`);
}

// The flow as the author made it: the paginator's cuts merged out of a copy.
export function flowMarkup(driver) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const copy = d.getElementById('flow').cloneNode(true);
    if (window.Paginate) window.Paginate.normalise(copy);
    return copy.innerHTML;`);
}

// The texts of the toasts on screen.
export function toasts(driver) {
  return driver.execute(`return Array.from(document.querySelectorAll('#toast-container .toast')).map((t) => t.textContent);`);
}

const KEYS = {
  Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Enter: '\uE007', Backspace: '\uE003', Tab: '\uE004', Escape: '\uE00C',
  PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', Delete: '\uE017',
};

// Real key presses: each chord is held modifiers and one key.
export async function press(driver, chord) {
  const parts = chord.split('+');
  const named = parts.pop();
  const key = KEYS[named] || named;
  const actions = [];
  for (const m of parts) actions.push({ type: 'keyDown', value: KEYS[m] });
  actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
  for (const m of parts.reverse()) actions.push({ type: 'keyUp', value: KEYS[m] });
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await driver.request('DELETE', driver.s('/actions'));
}

// A new window that opens `file` through its Open dialog (Ctrl+O), the way a user opens a file
// again, returned once `ready` (a script for driver.waitFor) holds; closed if it never does.
export async function openThroughDialog(file, ready, timeoutMs, extraEnv = {}) {
  const session = await startEditor({ ...extraEnv, TAVLEN_TEST_OPEN: file });
  try {
    await press(session.driver, 'Control+o');
    await session.driver.waitFor(ready, timeoutMs);
  } catch (e) {
    await endEditor(session);
    throw e;
  }
  return session;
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

// The close guard's question on screen, or null.
export function question(driver) {
  return driver.execute(`const d = document.querySelector('dialog.mq-close-guard[open]');
    return d ? { heading: d.querySelector('h2').textContent, text: d.querySelector('p').textContent,
                 buttons: Array.from(d.querySelectorAll('.mq-close-guard-actions button')).map((b) => b.textContent),
                 focused: document.activeElement && document.activeElement.textContent } : null;`);
}

// Answers the close guard's question by the words on its button.
export function answer(driver, words) {
  return driver.execute(`const b = Array.from(document.querySelectorAll('dialog.mq-close-guard[open] button'))
      .find((x) => x.textContent === arguments[0]);
    if (!b) return false; b.click(); return true;`, [words]);
}

// Never-saved recovery copies in the data folder, by the process that wrote them.
export function unsavedCopies(dataDir) {
  let names = [];
  try { names = fs.readdirSync(dataDir); } catch { return []; }
  return names.filter((n) => /^unsaved-\d+\.recover$/.test(n)).map((n) => path.join(dataDir, n));
}

// One editor for all the tests of a file, started by the first test that asks and ended after
// the last.
export function sharedEditor(testApi) {
  let session = null;
  testApi.after(async () => { await endEditor(session); });
  return async () => {
    if (!session) session = await startEditor();
    return session.driver;
  };
}

// The document frame's document `d` and its flow `f`, for scripts run in the page.
export const FRAME = `const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');`;

// The flow's markup on one line.
export const flatMarkup = (driver) => flowMarkup(driver).then((h) => h.replace(/\n/g, ''));

// Puts the caret in the element `selector` matches, at character `at` of its text (-1: the end).
export function caretAt(driver, selector, at, to) {
  // `to`, a selector and an offset, makes it a selection ending there.
  return driver.execute(`${FRAME}
    const point = (sel, want) => {
      const el = f.querySelector(sel);
      const w = d.createTreeWalker(el, 4); const nodes = []; let n; while ((n = w.nextNode())) nodes.push(n);
      let node = el, off = 0;
      if (nodes.length) {
        if (want < 0) { node = nodes[nodes.length - 1]; off = node.data.length; }
        else { let total = 0; for (const t of nodes) { if (want <= total + t.data.length) { node = t; off = want - total; break; } total += t.data.length; } }
      }
      return [node, off];
    };
    const [a, ao] = point(arguments[0], arguments[1]);
    const [b, bo] = arguments[2] ? point(arguments[2][0], arguments[2][1]) : [a, ao];
    const s = d.getSelection(); s.setBaseAndExtent(a, ao, b, bo);
    document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true });
    return true;`, [selector, at, to || null]);
}

// A Word file made of the parts given (part name to text), zipped by Python's zipfile.
export function writeDocx(file, parts) {
  execFileSync('python3', ['-c', `import sys, json, zipfile
parts = json.load(sys.stdin)
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items(): z.writestr(name, text)`, file], { input: JSON.stringify(parts) });
}

// One part of a Word file as text.
export function docxPart(file, name) {
  return execFileSync('python3', ['-c', `import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode('utf-8'))`, file, name]).toString('utf8');
}

// Save as Word to the target the test named (TAVLEN_TEST_SAVE_AS), answering the save's
// questions; an opened file already reads "Saved", so the written target tells it is done.
export async function saveAsWord(driver, target, limitMs = 30000) {
  await press(driver, 'Control+Shift+s');
  const end = Date.now() + limitMs;
  while (Date.now() < end) {
    if (fs.existsSync(target) && (await driver.execute(`return document.getElementById('status-saved').textContent;`)) === 'Saved') return;
    const q = await question(driver);
    if (q && q.buttons) {
      const go = q.buttons.find((b) => /^(Save|Keep|Continue|Use Word)/.test(b));
      if (go) await answer(driver, go);
    }
    await sleep(100);
  }
  throw new Error('the save did not finish: ' + JSON.stringify(await toasts(driver)));
}

// Each PDF page's words with where they start, in points, from poppler's word boxes.
export function pageWords(pdf) {
  const xml = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  return xml.split('<page ').slice(1).map((page) => Array.from(page.matchAll(/<word xMin="([^"]*)" yMin="([^"]*)" xMax="[^"]*" yMax="[^"]*">([^<]*)<\/word>/g))
    .map((m) => ({ x: Number(m[1]), y: Number(m[2]), text: m[3] })));
}

// The words of the line at `y` (within half a point), left to right.
export function lineAt(words, y) {
  return words.filter((w) => Math.abs(w.y - y) < 0.5).sort((a, b) => a.x - b.x).map((w) => w.text);
}

// A screenshot into TAVLEN_SHOTS_DIR (docs/screenshots when a test is asked to refresh them),
// else beside the other test output; a second capture after a pause, kept when it works.
export async function shot(driver, name) {
  const shots = process.env.TAVLEN_SHOTS_DIR || path.join(os.tmpdir(), 'tavlen-e2e-shots');
  let png = await driver.screenshot();
  await sleep(200);
  try { png = await driver.screenshot(); } catch (e) { /* the first capture is kept */ }
  fs.mkdirSync(shots, { recursive: true });
  fs.writeFileSync(path.join(shots, name), Buffer.from(png, 'base64'));
}

// Runs a conversion job from `input` to `output` (formats by their extensions) in a fresh home,
// printing through the test browser; fails the test unless the job succeeds within two minutes.
export async function convertJob(input, output) {
  const jobPath = output + '.job.json';
  const result = output + '.result.json';
  fs.writeFileSync(jobPath, JSON.stringify({ version: 1, input, output, from: path.extname(input).slice(1), to: path.extname(output).slice(1), overwrite: true, hidden_window: true }));
  const f = folders();
  const child = spawn(binary, ['--convert', jobPath, '--result', result], { env: { ...process.env, ...f.env, TAVLEN_BROWSER: path.join(here, 'chromium-no-sandbox.sh') }, stdio: 'ignore' });
  const status = await new Promise((resolve) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); resolve('timeout'); }, 120000);
    child.on('exit', (code) => { clearTimeout(timer); resolve(code); });
  });
  fs.rmSync(f.home, { recursive: true, force: true });
  assert.equal(status, 0, fs.existsSync(result) ? fs.readFileSync(result, 'utf8') : 'no result');
}

// Shared by the dialog tests: a real click, and what the Find and Replace dialog shows.
// A real click in the middle of the element, as the mouse gives it.
export async function clickOn(driver, selector) {
  const at = await driver.execute(`const el = document.querySelector(arguments[0]); if (!el) return null;
    const r = el.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, [selector]);
  assert.ok(at, 'on screen: ' + selector);
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  await driver.request('DELETE', driver.s('/actions'));
}

export const findBox = (driver) => driver.execute(`return { open: !document.getElementById('modal-find').classList.contains('hidden'),
  what: document.getElementById('find-what').value, with: document.getElementById('find-with').value,
  focus: document.activeElement && document.activeElement.id, status: document.getElementById('find-status').textContent };`);
export const modalOpen = (id) => `return !document.getElementById('${id}').classList.contains('hidden');`;
export const bodyText = (driver) => driver.execute(`${FRAME} return f.querySelector('.s-body').textContent;`);
