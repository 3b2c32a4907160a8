// The real program on a large screen: window, page, policy, bridge, storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Driver } from './webdriver.mjs';

const binary = process.env.TAVLEN_BIN;
const webDir = process.env.TAVLEN_WEB_DIR;
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-'));
const env = {
  XDG_CONFIG_HOME: path.join(home, 'config'),
  XDG_DATA_HOME: path.join(home, 'data'),
  XDG_CACHE_HOME: path.join(home, 'cache'),
  GDK_BACKEND: 'x11',
  MESA_SHADER_CACHE_DISABLE: 'true',
};
let d;

// Calls the bridge from page script; answers {ok, value}.
const invoke = (name, args) =>
  d.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.QueltBridge.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
    [name, args ?? {}]);

before(async () => {
  d = await Driver.start({ binary, env });
  await d.waitFor('return document.readyState === "complete"');
}, { timeout: 30000 });

after(async () => {
  if (d) await d.quit();
  // The engine's web process may still be writing its caches for a moment.
    try { fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); } catch {}
});

test('the window "main" opens at 1360 x 860 with the page from the custom scheme', { timeout: 20000 }, async () => {
  const rect = await d.windowRect();
  assert.equal(rect.width, 1360);
  assert.equal(rect.height, 860);
  assert.deepEqual(await d.execute('return [innerWidth, innerHeight]'), [1360, 860]);
  assert.equal(await d.url(), 'tavlen://localhost/index.html');
  assert.equal(await d.execute('return document.readyState'), 'complete');
});

test('the page carries the policy with the hash of every served script', { timeout: 30000 }, async () => {
  const csp = await d.executeAsync(
    `const done = arguments[0];
     fetch('/index.html').then((r) => done(r.headers.get('Content-Security-Policy')), (e) => done('error: ' + e));`);
  const scriptSrc = csp.split('; ').find((x) => x.startsWith('script-src ')).split(' ').slice(1);
  assert.equal(scriptSrc[0], "'self'");
  assert.ok(csp.includes("default-src 'self'"), csp);

  const scripts = [];
  const walk = (dir, rel) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      if (e.name.startsWith('.') || e.name === 'node_modules' || (rel === '' && e.name === 'tests')) continue;
      if (e.isDirectory()) walk(path.join(dir, e.name), rel + e.name + '/');
      else if (e.name.endsWith('.js')) scripts.push(rel + e.name);
    }
  };
  walk(webDir, '');
  assert.ok(scripts.length > 0);
  const expected = [];
  for (const key of scripts) {
    const b64 = await d.executeAsync(
      `const done = arguments[1];
       fetch('/' + arguments[0]).then((r) => {
         if (r.headers.get('Content-Type') !== 'text/javascript') return done('type ' + r.headers.get('Content-Type'));
         return r.arrayBuffer().then((buf) => {
           let s = ''; new Uint8Array(buf).forEach((b) => { s += String.fromCharCode(b); }); done(btoa(s));
         });
       }, (e) => done('error: ' + e));`, [key]);
    const served = Buffer.from(b64, 'base64');
    const digest = execFileSync('sh', ['-c', 'openssl dgst -sha256 -binary | base64'], { input: served }).toString().trim();
    expected.push(`'sha256-${digest}'`);
  }
  assert.deepEqual([...scriptSrc.slice(1)].sort(), expected.sort());
});

test('an inline script is blocked by the policy', { timeout: 10000 }, async () => {
  const result = await d.executeAsync(
    `const done = arguments[0];
     let violation = null;
     document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
     const s = document.createElement('script');
     s.textContent = 'window.__inlineRan = true;';
     document.head.appendChild(s);
     setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 200);`);
  assert.equal(result.ran, false);
  assert.match(String(result.violation), /^script-src/);
});

test('the bridge answers commands, refusing unknown ones with the exact sentence', { timeout: 15000 }, async () => {
  assert.deepEqual(await invoke('no_such_command'), { ok: false, value: 'Command no_such_command not found' });
  assert.deepEqual(await invoke('now_iso '), { ok: false, value: 'Command now_iso  not found' });
  assert.deepEqual(await invoke('Now_iso'), { ok: false, value: 'Command Now_iso not found' });
  const now = await invoke('now_iso');
  assert.equal(now.ok, true, JSON.stringify(now));
  assert.match(now.value, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/);
  const about = await invoke('about_info');
  assert.equal(about.ok, true, JSON.stringify(about));
  assert.equal(about.value.app, 'Tavlen');
  assert.equal(about.value.version, '0.8.1');
});

test('plug-in calls are checked against the permission table', { timeout: 15000 }, async () => {
  assert.deepEqual(await invoke('plugin:window|set_size', { width: 10, height: 10 }),
    { ok: false, value: 'Command plugin:window|set_size not allowed by ACL' });
  assert.deepEqual(await invoke('plugin:fs|read_file', { path: '/etc/passwd' }),
    { ok: false, value: 'Command plugin:fs|read_file not allowed by ACL' });
  assert.deepEqual(await invoke('plugin:window|is_maximized'), { ok: true, value: false });
  assert.deepEqual(await invoke('plugin:app|version'), { ok: true, value: '0.8.1' });
  assert.deepEqual(await invoke('plugin:window|set_title', { value: 'Letter — Tavlen' }), { ok: true, value: null });
  assert.deepEqual(await invoke('plugin:window|title'), { ok: true, value: 'Letter — Tavlen' });
});

test('events reach the page and the bridge is the only way to the host', { timeout: 15000 }, async () => {
  const got = await d.executeAsync(
    `const done = arguments[0];
     window.QueltBridge.event.listen('ping', (e) => done(e)).then(() =>
       window.QueltBridge.invoke('plugin:event|emit', { event: 'ping', payload: { n: 1 } }));`);
  assert.deepEqual(got, { event: 'ping', payload: { n: 1 } });
  const exposed = await d.execute(
    'return [typeof window.webkit?.messageHandlers?.quelt, typeof window.__queltDeliver, Object.isFrozen(window.QueltBridge)]');
  assert.deepEqual(exposed, ['undefined', 'undefined', true]);
  // Frames inside the page get no bridge of their own.
  const framed = await d.executeAsync(
    `const done = arguments[0];
     const f = document.createElement('iframe');
     f.srcdoc = '<p>inner</p>';
     f.onload = () => { const w = f.contentWindow; done([typeof w.QueltBridge, typeof w.webkit?.messageHandlers?.quelt]); f.remove(); };
     document.body.appendChild(f);`);
  assert.deepEqual(framed, ['undefined', 'undefined']);
});

test('a long call reaches the host whole and in its turn, a character of two halves at a part end included; parts that do not fit are refused', { timeout: 30000 }, async () => {
  // Calls over 256 Ki characters go in parts: one string that long is escaped a part at a time,
  // where its two heads put a part's end on either half of a character of two halves; a call
  // long only in all (many shorter strings) is cut as one text, where the two keys do that.
  for (const [key, head, many] of [['s', 'a\u00e9', false], ['s', 'a', false], ['s', 'a\u00e9', true], ['ss', 'a\u00e9', true]]) {
    const got = await d.executeAsync(
      `const done = arguments[arguments.length - 1];
       const [key, head, many] = arguments;
       const big = many ? Array.from({ length: 8 }, (_, i) => head + '\u{1F600}'.repeat(20000) + i) : head + '\u{1F600}'.repeat(200000) + 'z';
       const seen = [];
       const B = window.QueltBridge;
       Promise.all([B.event.listen('big', (e) => seen.push(['big', JSON.stringify(e.payload[key]) === JSON.stringify(big)])),
                    B.event.listen('small', () => seen.push(['small']))]).then(() => {
         B.invoke('plugin:event|emit', { event: 'big', payload: { [key]: big, note: 'a "quoted" word\\n' } });
         return B.invoke('plugin:event|emit', { event: 'small', payload: {} });
       }).then(() => setTimeout(() => done(seen), 200), (e) => done(String(e)));`, [key, head, many]);
    assert.deepEqual(got, [['big', true], ['small']], `${key} ${head} ${many}`);
  }
  // What a page could send the carrier itself: a call that says it came in parts that never
  // came, or whose parts came out of turn.
  const refusals = await d.executeAsync(
    `const done = arguments[0];
     const answers = {};
     document.addEventListener('quelt-bridge:reply', (e) => { const [id, rest] = [e.detail.slice(0, e.detail.indexOf('\\n')), e.detail.slice(e.detail.indexOf('\\n') + 1)]; if (id >= 9000) answers[id] = rest; });
     const send = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail }));
     send('quelt-bridge:call', JSON.stringify([9001, 'now_iso', false, 2]) + '\\n{}');
     send('quelt-bridge:part', '9002\\n1\\n{"a":');
     send('quelt-bridge:call', JSON.stringify([9002, 'now_iso', false, 2]) + '\\n1}');
     setTimeout(() => done(answers), 500);`);
  const refused = '0' + JSON.stringify('the call came in parts that do not fit together');
  assert.deepEqual(refusals, { 9001: refused, 9002: refused });
});

test('crypto.subtle and localStorage work on the app origin', { timeout: 15000 }, async () => {
  const digest = await d.executeAsync(
    `const done = arguments[0];
     crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc')).then(
       (b) => done(Array.from(new Uint8Array(b)).map((x) => x.toString(16).padStart(2, '0')).join('')),
       (e) => done('error: ' + e));`);
  assert.equal(digest, 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  assert.equal(await d.execute(
    'localStorage.setItem("tavlen.e2e", "kept"); return localStorage.getItem("tavlen.e2e")'), 'kept');
});

test('navigation away from the app origin and new windows are refused', { timeout: 15000 }, async () => {
  assert.equal(await d.execute('return window.open("https://example.invalid/") === null'), true);
  await d.execute('setTimeout(() => { location.href = "https://example.invalid/"; }, 0); return true;');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await d.url(), 'tavlen://localhost/index.html');
});

test('local storage is kept under the data folder across runs', { timeout: 40000 }, async () => {
  await d.quit();
  d = await Driver.start({ binary, env });
  await d.waitFor('return document.readyState === "complete"');
  assert.equal(await d.execute('return localStorage.getItem("tavlen.e2e")'), 'kept');
  assert.ok(fs.existsSync(path.join(env.XDG_DATA_HOME, 'org.morsund.tavlen', 'webview')));
});
