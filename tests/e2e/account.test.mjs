// Sign-in through "the system browser" against a fake account site on 127.0.0.1: the File page's
// Login section signs in, shows the name and the places to send documents, signs out; About
// shows the build facts and the package manager's update wording. The token never shows up in
// settings.json, the program's output or any other file the run leaves, except its own store.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { startEditor, endEditor, missing, until, toasts, IDENTIFIER, sleep, baseFolders } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..', '..');
// Screenshots of the Login and About sections: into docs/screenshots when asked
// (TAVLEN_SHOTS_DIR=docs/screenshots), else beside the run so the tree stays as it was.
const shots = process.env.TAVLEN_SHOTS_DIR || path.join(os.tmpdir(), 'tavlen-e2e-shots');

// The fake account site; answers {site, get, post, stop}.
async function fakeSite() {
  const proc = spawn('python3', [path.join(root, 'quelt-signin', 'tests', 'fake_account_server.py')], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    proc.stdout.on('data', (d) => { text += d; const m = /PORT (\d+)/.exec(text); if (m) resolve(Number(m[1])); });
    proc.once('exit', () => reject(new Error('the fake account site did not start')));
  });
  const site = `http://127.0.0.1:${port}`;
  return {
    site,
    get: async (p) => (await fetch(site + p)).json(),
    post: (p, body) => fetch(site + p, { method: 'POST', body: JSON.stringify(body) }),
    stop: () => proc.kill('SIGTERM'),
  };
}

// A home whose desktop sends web addresses to the stand-in browser.
function homeWithBrowser(site) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-account-'));
  const apps = path.join(baseFolders(home).data, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(path.join(apps, 'tavlen-test-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Test browser', `Exec=${path.join(here, 'fake-browser.py')} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', 'NoDisplay=true', ''].join('\n'));
  const config = baseFolders(home).config;
  fs.mkdirSync(path.join(config, IDENTIFIER), { recursive: true });
  fs.writeFileSync(path.join(config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=tavlen-test-browser.desktop\nx-scheme-handler/https=tavlen-test-browser.desktop\n');
  fs.writeFileSync(path.join(config, IDENTIFIER, 'settings.json'), JSON.stringify({ accountSite: site + '/' }));
  return home;
}

// Every file under `dir` that holds `needle`, skipping `except`.
function filesHolding(dir, needle, except) {
  const found = [];
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile() && p !== except && fs.readFileSync(p).includes(needle)) found.push(p);
    }
  };
  walk(dir);
  return found;
}

const shot = async (driver, name) => {
  fs.mkdirSync(shots, { recursive: true });
  let png = await driver.screenshot();
  await sleep(150);
  try { png = await driver.screenshot(); } catch { /* the first capture is kept */ }
  fs.writeFileSync(path.join(shots, name), Buffer.from(png, 'base64'));
};

const loginView = (driver) => driver.execute(`const v = (id) => { const e = document.getElementById(id); return e ? { text: e.textContent, shown: !e.classList.contains('hidden') } : null; };
  return { summary: v('account-summary').text, signIn: v('btn-sign-in').shown, signOut: v('btn-sign-out').shown,
           again: v('btn-account-refresh').shown, detail: v('account-detail') };`);

test('sign in through the browser, see the account, sign out; About speaks of the package manager', { skip: missing, timeout: 120000 }, async () => {
  const site = await fakeSite();
  const home = homeWithBrowser(site.site);
  const browserLog = path.join(home, 'browser.log');
  let session = null;
  try {
    session = await startEditor({ TAVLEN_FAKE_BROWSER_LOG: browserLog, MORSUND_PACKAGE_MANAGED: '1' }, { home });
    const { driver } = session;
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="account"]').click(); return true;`);
    await driver.waitFor(`return document.getElementById('account-summary').textContent.startsWith('Not signed in.');`, 10000);
    let view = await loginView(driver);
    assert.equal(view.summary, 'Not signed in. Everything here works anyway; an account is for what runs on our side.');
    assert.deepEqual([view.signIn, view.signOut, view.again], [true, false, false]);
    await shot(driver, 'file-login-signed-out.png');

    await driver.execute(`document.getElementById('btn-sign-in').click(); return true;`);
    await driver.waitFor(`return document.getElementById('account-summary').textContent === 'Signed in as Ada Lovelace.'
      && document.getElementById('account-detail').textContent.includes('Reading room');`, 30000);
    view = await loginView(driver);
    assert.deepEqual([view.signIn, view.signOut, view.again], [false, true, true]);
    assert.match(view.detail.text, /Send documents to: Reading room, Print shop\./);
    assert.match(view.detail.text, /Your sign-in is kept in a private file, .*account\/token\.json; settings\.json never holds it\./);
    assert.ok((await toasts(driver)).includes('Signed in'));
    // the stray callback for another attempt was answered and changed nothing
    assert.deepEqual(fs.readFileSync(browserLog, 'utf8').trim().split('\n'), ['stray Sign-in stopped', 'signin You are signed in']);
    assert.equal(fs.readdirSync(path.join(baseFolders(home).data, IDENTIFIER, 'account')).join(), 'token.json');
    await shot(driver, 'file-login-signed-in.png');

    // the site forgets this device: Check again says so and shows the signed-out state
    await site.post('/test/mode', { mode: 'expired' });
    await driver.execute(`document.getElementById('btn-account-refresh').click(); return true;`);
    await driver.waitFor(`return document.getElementById('account-summary').textContent.startsWith('The site no longer');`, 15000);
    assert.equal((await loginView(driver)).summary, 'The site no longer recognises this device. You have been signed out on this machine. Signing in again is all that is needed; nothing here was lost.');
    assert.deepEqual(await site.get('/test/tokens').then((t) => t.length), 1);
    await site.post('/test/mode', { mode: 'normal' });
    await driver.execute(`document.getElementById('btn-sign-in').click(); return true;`);
    await driver.waitFor(`return document.getElementById('account-summary').textContent === 'Signed in as Ada Lovelace.';`, 30000);

    const token = (await site.get('/test/tokens')).at(-1);
    assert.ok(token);
    const tokenFile = path.join(baseFolders(home).data, IDENTIFIER, 'account', 'token.json');
    assert.ok(fs.readFileSync(tokenFile, 'utf8').includes(token));
    assert.equal(fs.statSync(tokenFile).mode & 0o777, 0o600);
    assert.equal(fs.statSync(path.dirname(tokenFile)).mode & 0o777, 0o700);
    const settings = path.join(baseFolders(home).config, IDENTIFIER, 'settings.json');
    assert.ok(!fs.readFileSync(settings, 'utf8').includes(token));
    assert.deepEqual(filesHolding(home, token, tokenFile), []);

    await driver.execute(`document.getElementById('btn-sign-out').click(); return true;`);
    await driver.waitFor(`return document.getElementById('account-summary').textContent.startsWith('Not signed in.');`, 15000);
    view = await loginView(driver);
    assert.deepEqual([view.signIn, view.signOut, view.again], [true, false, false]);
    assert.ok(!fs.existsSync(tokenFile));
    assert.ok(!('accountState' in JSON.parse(fs.readFileSync(settings, 'utf8'))));
    const log = await site.get('/test/log');
    assert.deepEqual(log.filter((r) => r.auth).map((r) => r.path).at(-1), '/api/sign-out/');

    // a sign-in the person declines in the browser: an error toast in the program's words
    await site.post('/test/mode', { mode: 'deny' });
    await driver.execute(`document.getElementById('btn-sign-in').click(); return true;`);
    await until(async () => (await toasts(driver)).includes('The sign-in was declined in the browser.'), 30000, 'the refusal toast');
    await driver.waitFor(`return document.getElementById('account-summary').textContent.startsWith('Not signed in.');`, 10000);
    assert.equal(fs.readFileSync(browserLog, 'utf8').trim().split('\n').at(-1), 'signin Sign-in stopped');
    await site.post('/test/mode', { mode: 'normal' });

    await driver.execute(`document.querySelector('.backstage-item[data-page="about"]').click(); return true;`);
    await driver.waitFor(`return !!document.querySelector('#about-body .about-app');`, 10000);
    const about = await driver.execute(`const b = document.getElementById('about-body');
      return { app: b.querySelector('.about-app').textContent, labels: Array.from(b.querySelectorAll('dt')).map((d) => d.textContent) };`);
    assert.match(about.app, /^Tavlen \d/);
    for (const label of ['Suite', 'Release', 'Commit', 'Built', 'Platform', 'WebKitGTK', 'Engine']) assert.ok(about.labels.includes(label), label);
    await driver.execute(`document.querySelector('#about-body .about-update').click(); return true;`);
    await driver.waitFor(`return document.querySelector('#about-body .about-update-status').textContent === "Updates for this copy come from your system's package manager";`, 10000);
    await driver.execute(`document.querySelector('#about-body .about-build').open = true; return true;`);
    await shot(driver, 'file-about.png');

    // Quit without removing the home, so the files it left can be searched.
    await session.driver.quit();
    const output = session.driver.output();
    session = null;
    for (const t of await site.get('/test/tokens')) {
      assert.ok(!output.includes(t), 'a token shows in the program\'s output');
      assert.deepEqual(filesHolding(home, t, tokenFile), []);
    }
  } finally {
    if (session) await endEditor(session);
    site.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
