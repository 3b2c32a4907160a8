'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { webcrypto, createHash } = require('node:crypto');
const { load, dom, NO_DOM } = require('./helpers');
const Account = load('shell/account.js');
const Gate = load('shell/update-gate.js');
const checkForUpdates = load('updates.js');
const About = load('shell/about.js');

// A host that answers commands from a table of functions and records every call.
function fakeHost(answers) {
  const calls = [];
  const invoke = async (name, args) => {
    calls.push([name, args]);
    const a = answers[name];
    if (a === undefined) throw new Error('Command ' + name + ' not found');
    return typeof a === 'function' ? a(args) : a;
  };
  return { calls, invoke, named: (n) => calls.filter((c) => c[0] === n) };
}

const b64url = (buf) => Buffer.from(buf).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

test('the proof key: a 43-character verifier, its SHA-256 as the challenge, a 22-character state', async () => {
  const p = await Account.makeProof(webcrypto);
  assert.match(p.verifier, /^[A-Za-z0-9_-]{43}$/);
  assert.match(p.state, /^[A-Za-z0-9_-]{22}$/);
  assert.equal(p.challenge, b64url(createHash('sha256').update(p.verifier).digest()));
  assert.notEqual((await Account.makeProof(webcrypto)).state, p.state);
  assert.equal(Account.base64url(new Uint8Array([0xfb, 0xff])), '-_8');
});

test('the authorise address: its keys in order, each value encoded; the device name from the platform', () => {
  const url = Account.authoriseAddress('https://s.example', { port: 4711, device: 'Tavlen on Linux', app: 'tavlen', challenge: 'c+/', state: 's&=' });
  assert.equal(url, 'https://s.example/account/authorize/?redirect=http%3A%2F%2F127.0.0.1%3A4711%2Fcallback&device=Tavlen%20on%20Linux&app=tavlen&challenge=c%2B%2F&state=s%26%3D');
  assert.match(Account.authoriseAddress('https://s', { port: 1, device: 'd', challenge: 'c', state: 's' }), /&app=tavlen&/);
  const cases = [
    [{ userAgentData: { platform: 'Linux' }, platform: 'X11 x86' }, 'Tavlen', 'Tavlen on Linux'],
    [{ platform: 'Linux x86_64' }, 'Tavlen', 'Tavlen on Linux'],
    [{ platform: '' }, 'Tavlen', 'Tavlen on a computer'],
    [{ platform: 'MacIntel' }, '', 'MacIntel'],
  ];
  for (const [nav, app, want] of cases) assert.equal(Account.deviceName(app, nav), want);
});

test('displayName: the name, else the user name without its mail domain', () => {
  const cases = [
    [null, ''],
    [{ name: '  Ada  ', username: 'x' }, 'Ada'],
    [{ name: ' ', username: ' ada@example.org ' }, 'ada'],
    [{ username: 'ada' }, 'ada'],
    [{}, ''],
  ];
  for (const [account, want] of cases) assert.equal(Account.displayName(account), want);
});

test('site: the setting without its trailing slashes, else the built-in site', async () => {
  const cases = [
    ['https://a.example///', 'https://a.example'],
    [' https://a.example/ ', ' https://a.example/ '.replace(/\/+$/, '')],
    ['   ', Account.BUILT_IN_SITE],
    [7, Account.BUILT_IN_SITE],
  ];
  for (const [value, want] of cases) {
    const A = Account.create({ invoke: fakeHost({ get_setting: value }).invoke });
    assert.equal(await A.site(), want);
  }
  const failing = Account.create({ invoke: async () => { throw new Error('x'); } });
  assert.equal(await failing.site(), Account.BUILT_IN_SITE);
});

// A sign-in against a fake host whose browser answers with `callback(state)`.
async function signInWith(callback, extra) {
  const host = fakeHost(Object.assign({
    get_setting: (a) => (a.key === 'accountSite' ? 'https://acc.example/' : null),
    begin_sign_in: 5123,
    open_in_browser: null,
    await_sign_in: (a) => {
      const c = callback(a.expect);
      if (c instanceof Error) throw c;
      return c;
    },
    cancel_sign_in: null,
    account_exchange: null,
    account_whoami: { status: 200, body: { username: 'ada@example.org', name: 'Ada' }, store: 'the desktop\'s keyring' },
    set_setting: null,
  }, extra || {}));
  const A = Account.create({ invoke: host.invoke, crypto: webcrypto, navigator: { platform: 'Linux x86_64' } });
  const steps = [];
  let result;
  let error = null;
  try { result = await A.signIn('tavlen', 'Tavlen', { onStep: (s) => steps.push(s) }); } catch (e) { error = e; }
  return { host, A, steps, result, error };
}

test('a sign-in opens the site, waits for its own state and trades the code with the verifier', async () => {
  const r = await signInWith((state) => ({ code: 'abc', state, error: null }));
  assert.equal(r.error, null);
  assert.deepEqual(r.result, { username: 'ada@example.org', name: 'Ada' });
  assert.deepEqual(r.steps, ['Waiting for your browser...', 'Finishing...']);
  const url = new URL(r.host.named('open_in_browser')[0][1].url);
  assert.equal(url.origin + url.pathname, 'https://acc.example/account/authorize/');
  assert.equal(url.searchParams.get('redirect'), 'http://127.0.0.1:5123/callback');
  assert.equal(url.searchParams.get('device'), 'Tavlen on Linux');
  const expect = r.host.named('await_sign_in')[0][1].expect;
  assert.equal(url.searchParams.get('state'), expect);
  const { code, verifier } = r.host.named('account_exchange')[0][1];
  assert.equal(code, 'abc');
  assert.equal(url.searchParams.get('challenge'), b64url(createHash('sha256').update(verifier).digest()));
  assert.deepEqual(r.host.named('set_setting')[0][1].value.name, 'Ada');
  assert.equal(r.A.storedWhere(), 'the desktop\'s keyring');
});

test('a sign-in fails with a fixed sentence, never with text from the browser', async () => {
  const cases = [
    [() => new Error('Sign-in timed out. Nothing was changed.'), 'The sign-in was not completed.'],
    [() => ({ code: 'abc', state: null, error: null }), 'That sign-in did not match the one this app started.'],
    [() => ({ code: 'abc', state: '', error: null }), 'That sign-in did not match the one this app started.'],
    [() => ({ code: 'abc', state: 'other', error: null }), 'That sign-in did not match the one this app started.'],
    [() => ({ code: null, state: 'other', error: 'Your session expired, call +1 555 0100' }), 'That sign-in did not match the one this app started.'],
    [(s) => ({ code: null, state: s, error: 'access_denied' }), 'The sign-in was declined in the browser.'],
    [(s) => ({ code: null, state: s, error: 'server_error' }), 'The account site could not finish the sign-in. Try again later.'],
    [(s) => ({ code: null, state: s, error: '<b>Visit evil.example</b>' }), 'The account site stopped the sign-in.'],
    [(s) => ({ code: null, state: s, error: null }), 'The browser came back without a code.'],
  ];
  for (const [callback, want] of cases) {
    const r = await signInWith(callback);
    assert.equal(r.error && r.error.message, want, want);
    assert.equal(r.host.named('account_exchange').length, 0);
  }
  const failed = await signInWith(() => new Error('x'));
  assert.equal(failed.host.named('cancel_sign_in').length, 1);
  const exchange = [[new Error('invalid_grant'), 'invalid_grant'], ['', 'The site would not issue a token.']];
  for (const [refusal, want] of exchange) {
    const r = await signInWith((s) => ({ code: 'c', state: s, error: null }), { account_exchange: () => { throw refusal; } });
    assert.equal(r.error.message, want);
  }
});

test('refresh: signed out by the site, offline, a failing site, and no token', async () => {
  const remembered = { username: 'ada', name: 'Ada', at: 1 };
  const host = (whoami) => fakeHost({ account_whoami: whoami, get_setting: (a) => (a.key === 'accountState' ? remembered : null), set_setting: null });
  let h = host({ status: 401, body: null });
  let A = Account.create({ invoke: h.invoke, now: () => 42 });
  assert.equal(await A.refresh(), null);
  assert.deepEqual(A.sessionEnded(), { reason: 'The site no longer recognises this device.', at: 42 });
  assert.deepEqual(A.sessionEnded(), A.sessionEnded());
  assert.deepEqual(await A.signInState(), { signedIn: false });
  await A.signOut();
  assert.equal(A.sessionEnded(), null);

  h = host(() => { throw new Error('Could not reach www.morsund.org.'); });
  A = Account.create({ invoke: h.invoke });
  assert.deepEqual(await A.refresh(), remembered);
  h = host({ status: 503, body: null });
  assert.deepEqual(await Account.create({ invoke: h.invoke }).refresh(), remembered);
  h = host({ status: 0, body: null });
  assert.equal(await Account.create({ invoke: h.invoke }).refresh(), null);
  assert.deepEqual(h.named('set_setting')[0][1], { key: 'accountState', value: null });
  h = host({ status: 200, body: { username: 'x@y' } });
  A = Account.create({ invoke: h.invoke, now: () => 7 });
  assert.equal(await A.whoAmI(), 'x');
  assert.deepEqual(h.named('set_setting')[0][1].value, { username: 'x@y', name: '', at: 7 });
});

test('destinations: the list, none, and a site without streaming', async () => {
  const cases = [
    [{ status: 200, body: { destinations: [{ id: 'd', name: 'Room' }] } }, [{ id: 'd', name: 'Room' }], null],
    [{ status: 200, body: {} }, [], null],
    [{ status: 0, body: null }, [], null],
    [{ status: 404, body: null }, [], 'This site does not serve streaming.'],
    [{ status: 500, body: null }, [], null],
    [() => { throw new Error('offline'); }, [], null],
  ];
  for (const [reply, want, reason] of cases) {
    const A = Account.create({ invoke: fakeHost({ account_destinations: reply }).invoke });
    assert.deepEqual(await A.destinations(), want);
    const s = A.streamingUnavailable();
    assert.equal(s && s.reason, reason);
  }
});

test('the update gate: managed only when the host says exactly true, asked once', async () => {
  const cases = [[true, true], ['true', false], [1, false], [false, false], [new Error('gone'), false]];
  for (const [reply, want] of cases) {
    const gate = Gate.create();
    const h = fakeHost({ package_managed: () => { if (reply instanceof Error) throw reply; return reply; } });
    assert.equal(await gate.managed(h.invoke), want);
    assert.equal(await gate.managed(h.invoke), want);
    assert.equal(h.calls.length, 1);
  }
  assert.equal(Gate.MESSAGE, "Updates for this copy come from your system's package manager");
});

test('an interactive check reports each outcome; a quiet one tells nothing', async () => {
  const cases = [
    [true, null, 'managed', "Updates for this copy come from your system's package manager"],
    [false, null, 'unsupported', 'This build cannot update itself.'],
    [false, { check: async () => { throw new Error('offline'); } }, 'unreachable', 'Could not reach www.morsund.org to check for updates.'],
    [false, { check: async () => null }, 'latest', 'Tavlen is up to date.'],
  ];
  for (const [managed, updater, kind, detail] of cases) {
    let asked = 0;
    const toasts = [];
    checkForUpdates.configure({
      gate: () => Object.assign(Gate.create(), {}),
      invoke: async (name) => { if (name === 'package_managed') return managed; throw new Error('no'); },
      updater: async () => (updater ? { check: () => { asked++; return updater.check(); } } : null),
      toast: (t, tone) => toasts.push([t, tone]),
      doc: () => null,
    });
    const reports = [];
    const logged = console.log;
    console.log = () => {};
    try {
      assert.equal(await checkForUpdates({ interactive: true, report: (k, d) => reports.push([k, d]) }), null);
      assert.equal(await checkForUpdates({ interactive: false }), null);
      await checkForUpdates({ interactive: true });
    } finally { console.log = logged; }
    assert.deepEqual(reports, [[kind, detail]]);
    assert.equal(toasts.length, 1);
    assert.equal(toasts[0][0], detail);
    if (managed) assert.equal(asked, 0);
  }
});

test('the automatic check is set for a while after start-up, never in a window that runs a conversion job', async () => {
  const cases = [
    // [what convert_job answers, check set]
    [{ job: { to: 'pdf' } }, false],
    [null, true],
    [new Error('no host answer'), true],
  ];
  for (const [job, set] of cases) {
    const later = [];
    const asked = [];
    checkForUpdates.configure({
      gate: () => ({ managed: async () => false }),
      invoke: async (name) => { asked.push(name); if (job instanceof Error) throw job; return name === 'convert_job' ? job : null; },
      updater: async () => ({ check: async () => { asked.push('check'); return null; } }),
      later: (fn, ms) => later.push([fn, ms]),
      doc: () => null,
    });
    assert.equal(await checkForUpdates.startAutomatic(), set, JSON.stringify(job));
    assert.deepEqual(later.map(([, ms]) => ms), set ? [45000] : []);
    if (set) { await later[0][0](); assert.ok(asked.includes('check')); } else assert.deepEqual(asked, ['convert_job']);
  }
});

test('with the host bridge the check asks the host updater even where this copy cannot replace itself', { skip: NO_DOM }, async () => {
  const cases = [
    // [bridge answers, in place, kind reported, install button shown]
    [{ version: '0.9.0' }, false, 'available', false],
    [{ version: '0.9.0' }, true, 'available', true],
    [null, false, 'latest', null],
  ];
  for (const [found, inPlace, kind, install] of cases) {
    const win = dom('<!DOCTYPE html><body><div id="update-bar" class="hidden"><span id="update-text"></span><button id="update-later"></button><button id="update-site" class="hidden"></button><button id="update-install"></button></div></body>');
    const asked = [];
    globalThis.QueltBridge = { invoke: async () => null };
    checkForUpdates.configure({
      gate: () => ({ managed: async () => false }),
      updater: checkForUpdates.hostUpdater,
      invoke: async (name) => {
        if (name === 'can_update_in_place') return inPlace;
        asked.push(name);
        return name === 'plugin:updater|check' ? found : null;
      },
      doc: () => win.document,
      toast: () => {},
    });
    const reports = [];
    const logged = console.log;
    console.log = () => {};
    try {
      await checkForUpdates({ interactive: true, report: (k) => reports.push(k) });
    } finally { console.log = logged; delete globalThis.QueltBridge; }
    assert.deepEqual(asked, ['plugin:updater|check']);
    assert.deepEqual(reports, [kind]);
    if (install !== null) assert.equal(win.document.getElementById('update-install').classList.contains('hidden'), !install);
  }
  // No bridge to the host: no updater.
  checkForUpdates.configure({ gate: () => ({ managed: async () => false }), updater: checkForUpdates.hostUpdater, invoke: async () => true, doc: () => null });
  const reports = [];
  await checkForUpdates({ interactive: true, report: (k) => reports.push(k) });
  assert.deepEqual(reports, ['unsupported']);
});

test('the host updater turns the host\'s progress events into Started, Progress and Finished', async () => {
  const cases = [
    [[{ chunkLength: 30, contentLength: 100 }, { chunkLength: 70, contentLength: 100 }],
      [['Started', 100], ['Progress', 30], ['Progress', 70], ['Finished']]],
    [[], [['Started', 0], ['Finished']]],
  ];
  for (const [sent, want] of cases) {
    let handler = null;
    let offs = 0;
    globalThis.QueltBridge = { invoke: async () => null, event: { listen: async (name, h) => { assert.equal(name, 'update-progress'); handler = h; return () => { offs++; }; } } };
    checkForUpdates.configure({
      invoke: async (name) => {
        if (name === 'plugin:updater|check') return { version: '0.9.0' };
        if (name === 'plugin:updater|download_and_install') { for (const p of sent) handler({ event: 'update-progress', payload: p }); return null; }
        return true;
      },
    });
    try {
      const update = await (await checkForUpdates.hostUpdater()).check();
      const seen = [];
      await update.downloadAndInstall((e) => seen.push(e.event === 'Started' ? [e.event, e.data.contentLength || 0] : e.event === 'Progress' ? [e.event, e.data.chunkLength] : [e.event]));
      assert.deepEqual(seen, want);
      assert.equal(offs, 1, 'the listener goes once the install is done');
    } finally { delete globalThis.QueltBridge; }
  }
});

test('an offered update waits for an open dialog, and a build that cannot replace itself offers the download page', { skip: NO_DOM }, async () => {
  const win = dom('<!DOCTYPE html><body><div class="modal" id="m"></div><div id="update-bar" class="hidden"><span id="update-text"></span><button id="update-later"></button><button id="update-site" class="hidden"></button><button id="update-install"></button></div></body>');
  const later = [];
  const opened = [];
  checkForUpdates.configure({
    doc: () => win.document,
    later: (fn, ms) => later.push([fn, ms]),
    invoke: async (name, args) => { if (name === 'can_update_in_place') return false; if (name === 'open_in_browser') opened.push(args.url); return null; },
  });
  await checkForUpdates.canUpdate();
  checkForUpdates.offer({ version: '9.1' });
  assert.equal(later.length, 1);
  assert.equal(later[0][1], 60000);
  assert.ok(win.document.getElementById('update-bar').classList.contains('hidden'));
  win.document.getElementById('m').classList.add('hidden');
  later[0][0]();
  const bar = win.document.getElementById('update-bar');
  assert.ok(!bar.classList.contains('hidden'));
  assert.equal(win.document.getElementById('update-text').textContent, 'Tavlen 9.1 is available.');
  assert.ok(win.document.getElementById('update-install').classList.contains('hidden'));
  win.document.getElementById('update-site').click();
  assert.deepEqual(opened, ['https://www.morsund.org/download/']);
  assert.ok(bar.classList.contains('hidden'));
});

test('the About lines and wording', () => {
  const facts = { app: 'Tavlen', version: '0.8.1', suiteVersion: '2.0', release: '', build: '', commit: 'abc123', modified: true,
    gitState: 'clean', built: '2026-01-02T03:04:05Z', target: 'x86_64-linux-gnu', profile: 'debug', webkitgtk: '2.50.1' };
  const lines = About.lines(facts);
  assert.deepEqual(lines.slice(0, 5), [
    'Tavlen 0.8.1',
    'Morsund 2.0, development build',
    'Build not recorded, commit abc123 with uncommitted changes',
    'Built 2026-01-02T03:04:05Z for x86_64-linux-gnu (debug)',
    'WebKitGTK 2.50.1',
  ]);
  const released = About.lines(Object.assign({}, facts, { release: '2026.1', gitState: 'git failed: no git', build: '12' }));
  assert.equal(released[1], 'Morsund 2.0 (2026.1)');
  assert.equal(released[2], 'Build 12, commit unknown (git failed: no git)');
  const wording = [
    ['managed', Gate.MESSAGE, Gate.MESSAGE],
    ['unsupported', 'This build cannot update itself.', 'This build cannot update itself'],
    ['unreachable', 'x', 'Could not reach the update server'],
    ['latest', 'Tavlen is up to date.', 'You have the latest version'],
    ['available', '9.1', 'Version 9.1 is available'],
    ['other', 'x', ''],
  ];
  for (const [kind, detail, want] of wording) assert.equal(About.updateWording(kind, detail), want);
});

test('applying an update: saved first, progress in the bar, and nothing installed over unsaved work', { skip: NO_DOM }, async () => {
  const bar = '<div id="update-bar" class="hidden"><span id="update-text"></span><button id="update-later"></button><button id="update-site" class="hidden"></button><button id="update-install"></button></div>';
  const events = (total) => [{ event: 'Started', data: total ? { contentLength: total } : {} }, { event: 'Progress', data: { chunkLength: 30 } },
    { event: 'Progress', data: { chunkLength: 70 } }, { event: 'Finished', data: {} }];
  const cases = [
    // [saves that succeed before failing, total length, texts seen, relaunched]
    [0, 100, ['Could not save your work, so the update was not applied'], false],
    [1, 100, ['Downloading...', 'Downloading... 30%', 'Downloading... 100%', 'Installing...',
      'The update is installed and applies when the app next starts. Your changes are still open here.'], false],
    [2, 0, ['Downloading...', 'Downloading...', 'Downloading...', 'Installing...', 'Restarting into the new version...'], true],
  ];
  for (const [saves, total, want, relaunch] of cases) {
    const win = dom('<!DOCTYPE html><body>' + bar + '</body>');
    const text = win.document.getElementById('update-text');
    const seen = [];
    let saved = 0;
    let relaunched = false;
    let downloaded = false;
    checkForUpdates.configure({
      doc: () => win.document,
      invoke: async (name) => (name === 'can_update_in_place' ? true : null),
      saveBeforeUpdate: async () => { if (saved++ >= saves) throw new Error('put off'); },
      relaunch: async () => { relaunched = true; },
    });
    await checkForUpdates.canUpdate();
    checkForUpdates.offer({ version: '9.2', downloadAndInstall: async (on) => { downloaded = true; for (const e of events(total)) { on(e); seen.push(text.textContent); } } });
    assert.ok(win.document.getElementById('update-site').classList.contains('hidden'));
    win.document.getElementById('update-install').click();
    await new Promise((r) => setTimeout(r, 20));
    seen.push(text.textContent);
    assert.deepEqual(seen, want);
    assert.equal(downloaded, saves > 0, 'downloaded only after a save');
    assert.equal(relaunched, relaunch);
  }
});
