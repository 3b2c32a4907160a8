// The update check from the About page against a stand-in feed on 127.0.0.1, with a copy of
// the program that can write to itself: a package signed with the configured key takes the
// copy's place and the program restarts into it; one signed with another key, one cut short
// and an unreachable feed leave the copy as it was and say so.
import test from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { Driver } from './webdriver.mjs';
import { binary, missing, folders, IDENTIFIER, toasts, shot, sleep } from './session.mjs';

// A minisign key: its public key text and signatures, both as base64 of their file text.
function signingKey(id) {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const keyId = Buffer.from(id);
  const b64 = (b) => Buffer.from(b).toString('base64');
  return {
    publicText: b64(`untrusted comment: minisign public key\n${b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]))}\n`),
    sign(bytes) {
      const digest = crypto.createHash('blake2b512').update(bytes).digest();
      const sig = crypto.sign(null, digest, privateKey);
      const comment = 'timestamp:1700000000\tfile:tavlen';
      const global = crypto.sign(null, Buffer.concat([sig, Buffer.from(comment)]), privateKey);
      return b64(`untrusted comment: signature from minisign secret key\n${b64(Buffer.concat([Buffer.from('ED'), keyId, sig]))}\n` +
        `trusted comment: ${comment}\n${b64(global)}\n`);
    },
  };
}

// The feed: the answer to the version check and the package, each replaceable.
async function standInFeed() {
  const routes = new Map();
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    const r = routes.get(req.url);
    if (!r) { res.writeHead(404); res.end(); return; }
    res.writeHead(r.status || 200, { 'Content-Length': String(r.length || r.body.length) });
    res.end(r.body);
    if (r.length) req.socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, routes, asked, close: () => new Promise((r) => server.close(r)) };
}

// Processes running the given program file, other than those we know.
function running(program) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`).replace(/ \(deleted\)$/, '') === program) found.push(Number(entry));
    } catch { /* gone, or not ours */ }
  }
  return found;
}

async function aboutCheck(driver) {
  await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
    document.querySelector('.backstage-item[data-page="about"]').click(); return true;`);
  await driver.waitFor(`return !!document.querySelector('#about-body .about-update');`, 10000);
  await driver.execute(`document.querySelector('#about-body .about-update').click(); return true;`);
}

const shots = process.env.TAVLEN_SHOTS_DIR;

test('updates from the About page: a signed package replaces the copy; a wrong key, a cut download and no feed do not', { skip: missing, timeout: 240000 }, async () => {
  const feed = await standInFeed();
  const key = signingKey('TESTKEY1');
  const other = signingKey('OTHERKEY');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-e2e-update-'));
  const program = path.join(work, 'tavlen');
  fs.copyFileSync(binary, program);
  fs.chmodSync(program, 0o755);
  const original = fs.readFileSync(program);
  // Bytes after an ELF program's end change nothing in how it runs.
  const pkg = Buffer.concat([original, Buffer.from('\n#tavlen 0.9.0\n')]);
  feed.routes.set('/pkg', { body: pkg });
  feed.routes.set('/cut', { body: pkg.subarray(0, 100000), length: pkg.length });
  const offer = (url, signature) => feed.routes.set('/updates/tavlen/linux/x86_64/0.8.1',
    { body: Buffer.from(JSON.stringify({ version: '0.9.0', url: feed.origin + url, signature })) });

  const start = async (feedOrigin) => {
    const f = folders();
    fs.mkdirSync(path.join(f.base.config, IDENTIFIER), { recursive: true });
    fs.writeFileSync(path.join(f.base.config, IDENTIFIER, 'settings.json'), JSON.stringify({
      updateFeed: feedOrigin + '/updates/tavlen/{{target}}/{{arch}}/{{current_version}}', updateKey: key.publicText }));
    const driver = await Driver.start({ binary: program, env: { ...f.env, MORSUND_PACKAGE_MANAGED: undefined } });
    await driver.waitFor(`return !!(window.Tavlen && document.getElementById('status-saved').textContent === 'Not saved yet');`, 20000);
    return { driver, home: f.home };
  };
  const sessions = [];
  try {
    // No feed at that address.
    let s = await start('http://127.0.0.1:9');
    sessions.push(s);
    await aboutCheck(s.driver);
    await s.driver.waitFor(`return document.querySelector('#about-body .about-update-status').textContent === 'Could not reach the update server';`, 20000);
    if (shots) await shot(s.driver, 'update-unreachable.png');
    await s.driver.quit();

    // Refused packages: another key, a download cut short. The copy stays as it was.
    for (const [url, signature, why] of [
      ['/pkg', other.sign(pkg), 'the update is signed with another key than this copy trusts, so it was not installed'],
      ['/cut', key.sign(pkg), 'the update package from 127.0.0.1 was cut short'],
      ['/pkg', '', 'the update carries no signature, so it was not installed']]) {
      offer(url, signature);
      s = await start(feed.origin);
      sessions.push(s);
      await aboutCheck(s.driver);
      await s.driver.waitFor(`return document.getElementById('update-bar') && !document.getElementById('update-bar').classList.contains('hidden');`, 20000);
      assert.equal(await s.driver.execute(`return document.getElementById('update-text').textContent;`), 'Tavlen 0.9.0 is available.');
      assert.equal(await s.driver.execute(`return document.getElementById('update-install').classList.contains('hidden');`), false);
      await s.driver.execute(`const t = document.getElementById('update-text'); window.__texts = [];
        new MutationObserver(() => window.__texts.push(t.textContent)).observe(t, { childList: true, characterData: true, subtree: true });
        document.getElementById('update-install').click(); return true;`);
      await s.driver.waitFor(`return document.getElementById('update-text').textContent === 'That update could not be installed.';`, 30000);
      // A whole download shows its progress in the bar before the check refuses it.
      const texts = await s.driver.execute(`return window.__texts;`);
      if (url === '/pkg' && signature) assert.ok(texts.includes('Downloading... 100%'), texts.join(' | '));
      assert.ok((await toasts(s.driver)).includes('Could not install the update: ' + why), why);
      if (shots && url === '/pkg' && signature) await shot(s.driver, 'update-wrong-key.png');
      assert.ok(fs.readFileSync(program).equals(original), why);
      await s.driver.quit();
    }

    // A good package: the About page says so, the bar offers it, and it takes the copy's place.
    offer('/pkg', key.sign(pkg));
    s = await start(feed.origin);
    sessions.push(s);
    const before = new Set(running(program));
    await s.driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="about"]').click(); return true;`);
    await s.driver.waitFor(`return !!document.querySelector('#about-body .about-update');`, 10000);
    // Hold the About page in place long enough to see its wording.
    await s.driver.execute(`window.__keepAbout = document.getElementById('backstage-back');
      if (window.__keepAbout) window.__keepAbout.id = 'held-back'; return true;`);
    await s.driver.execute(`document.querySelector('#about-body .about-update').click(); return true;`);
    await s.driver.waitFor(`return document.querySelector('#about-body .about-update-status').textContent === 'Version 0.9.0 is available';`, 20000);
    if (shots) await shot(s.driver, 'update-about-available.png');
    assert.ok(await s.driver.execute(`return !!document.querySelector('#about-body .about-update-status').getClientRects().length;`));
    await s.driver.execute(`const b = window.__keepAbout; if (b) { b.id = 'backstage-back'; b.click(); } return true;`);
    await sleep(300);
    if (shots) await shot(s.driver, 'update-bar.png');
    await s.driver.execute(`document.getElementById('update-install').click(); return true;`);
    const deadline = Date.now() + 60000;
    while (!fs.readFileSync(program).equals(pkg) && Date.now() < deadline) await sleep(200);
    assert.ok(fs.readFileSync(program).equals(pkg), 'the copy is the package now');
    assert.equal(fs.statSync(program).mode & 0o777, 0o755);
    assert.deepEqual(fs.readdirSync(work), ['tavlen']);
    // The program restarts into the new file.
    let restarted = [];
    while (Date.now() < deadline) {
      restarted = running(program).filter((p) => !before.has(p) && !fs.readlinkSync(`/proc/${p}/exe`).endsWith(' (deleted)'));
      if (restarted.length) break;
      await sleep(200);
    }
    assert.ok(restarted.length > 0, 'a process runs the new file');
    for (const pid of restarted) { try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ } }
    // Only the stand-in feed was asked, for this system and version, and only the package.
    assert.ok(feed.asked.every((u) => u === '/updates/tavlen/linux/x86_64/0.8.1' || u === '/pkg' || u === '/cut'), feed.asked.join());
  } finally {
    for (const s of sessions) {
      await s.driver.quit().catch(() => {});
      try { fs.rmSync(s.home, { recursive: true, force: true }); } catch { /* best effort */ }
    }
    for (const pid of running(program)) { try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ } }
    await feed.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
