// The Dictionaries dialog in the real binary against a fake dictionary site over HTTPS on
// 127.0.0.1 (a certificate made by openssl for the run): it lists the built-in dictionaries and the
// site's packs, downloads one that then checks a German word, and removes it again.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import https from 'node:https';
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { missing, startEditor, endEditor, until, sleep, caretInBody, typeText, shot, FRAME } from './session.mjs';

const GERMAN = '/usr/share/hunspell/de_DE.dic';
const skip = missing || (fs.existsSync(GERMAN) ? false : 'hunspell-de-de is not installed');

function makeSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-dict-site-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem')], { stdio: 'ignore' });
  const packDir = path.join(dir, 'pack');
  fs.mkdirSync(packDir);
  fs.copyFileSync('/usr/share/hunspell/de_DE.aff', path.join(packDir, 'index.aff'));
  fs.copyFileSync(GERMAN, path.join(packDir, 'index.dic'));
  fs.copyFileSync('/usr/share/doc/hunspell-de-de/copyright', path.join(packDir, 'LICENSE.txt'));
  execFileSync('zip', ['-q', '-j', path.join(dir, 'de-DE.zip'), 'index.aff', 'index.dic', 'LICENSE.txt'].map((f, i) => (i > 2 ? path.join(packDir, f) : f)));
  const pack = fs.readFileSync(path.join(dir, 'de-DE.zip'));
  return { dir, pack, sha: crypto.createHash('sha256').update(pack).digest('hex') };
}

// The stand-in site over HTTPS on 127.0.0.1: its list (made from the site's origin) and the
// German pack; anything else is answered 404.
async function serveSite(site, list) {
  let origin = '';
  const server = https.createServer({ key: fs.readFileSync(path.join(site.dir, 'key.pem')), cert: fs.readFileSync(path.join(site.dir, 'cert.pem')) }, (req, res) => {
    if (req.url === '/dictionaries/index.json') {
      res.end(JSON.stringify({ version: 1, dictionaries: list(origin) }));
    } else if (req.url === '/dictionaries/de-DE.zip') {
      res.end(site.pack);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = 'https://127.0.0.1:' + server.address().port;
  return { server, origin };
}

const german = (site, origin) => ({ code: 'de-DE', name: 'German (Germany)', licence: 'GPL-2 or GPL-3 or OASIS', size: site.pack.length, url: origin + '/dictionaries/de-DE.zip', sha256: site.sha });

test('the dialog lists the built-ins and the site\'s packs, downloads one, checks with it and removes it', { skip, timeout: 180000 }, async () => {
  const site = makeSite();
  const { server, origin } = await serveSite(site, (o) => [german(site, o),
    { code: 'fr', name: 'French', licence: 'MPL-2.0', size: 2621440, url: o + '/dictionaries/fr.zip', sha256: 'a'.repeat(64) }]);
  let session;
  try {
    session = await startEditor({ TAVLEN_TEST_DICTIONARY_SITE: origin, TAVLEN_TEST_DICTIONARY_CA: path.join(site.dir, 'cert.pem') });
    const driver = session.driver;
    await driver.execute(`document.getElementById('btn-dictionaries').click(); return true;`);
    const rows = () => driver.execute(`return Array.from(document.querySelectorAll('#dict-list .dict-row')).map((r) =>
      [r.dataset.code, r.querySelector('.dict-name').textContent, r.querySelector('.dict-detail').textContent, (r.querySelector('button') || {}).textContent || '']);`);
    const listed = await until(async () => { const r = await rows(); return r.length === 4 ? r : null; }, 20000, 'four rows');
    assert.deepEqual(listed[0], ['en-US', 'English (United States)', 'Built in \u00b7 SCOWL', '']);
    assert.deepEqual(listed[1], ['en-GB', 'English (United Kingdom, -ise and -ize)', 'Built in \u00b7 LGPL', '']);
    assert.equal(listed[2][0], 'de-DE');
    assert.equal(listed[2][3], 'Download');
    assert.deepEqual(listed[3], ['fr', 'French', 'Not installed \u00b7 MPL-2.0 \u00b7 2.5 MB', 'Download']);
    assert.equal(await driver.execute(`return document.getElementById('dict-note').textContent;`), 'A dictionary you download works offline from then on.');
    if (process.env.TAVLEN_SCREENSHOTS) fs.writeFileSync(path.join(process.env.TAVLEN_SCREENSHOTS, 'dictionaries.png'), Buffer.from(await driver.screenshot(), 'base64'));
    await driver.execute(`document.querySelector('.dict-row[data-code="de-DE"] button').click(); return true;`);
    await until(async () => { const r = await rows(); return r[2][3] === 'Remove' && r[2][2].startsWith('Installed'); }, 30000, 'installed');
    // A French download the site answers 404: the note says so and the dialog stays usable.
    await driver.execute(`document.querySelector('.dict-row[data-code="fr"] button').click(); return true;`);
    const note = await until(async () => { const n = await driver.execute(`return document.getElementById('dict-note').textContent;`); return n.includes('answered') ? n : null; }, 20000, 'the refusal');
    assert.equal(note, '127.0.0.1:' + server.address().port + ' answered 404 for the dictionary.');
    await driver.execute(`document.getElementById('dict-close').click(); return true;`);
    // The German pack checks German text.
    await driver.execute(`const s = document.getElementById('doc-language'); s.value = 'de'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    await driver.execute(`${FRAME} f.innerHTML = '<p class="s-body">Das Haus ist grosss</p>'; window.Tavlen.repaginate(); return true;`);
    const marks = await until(async () => {
      const m = await driver.execute(`${FRAME} const h = d.defaultView.CSS.highlights.get('quelt-misspelled'); return h ? Array.from(h).map((r) => r.toString()) : [];`);
      return m.length ? m : null;
    }, 20000, 'a German mark');
    assert.deepEqual(marks, ['grosss']);
    await driver.execute(`document.getElementById('btn-dictionaries').click(); return true;`);
    await until(async () => { const r = await rows(); return r.length === 4 && r[2][3] === 'Remove'; }, 20000, 'the installed row');
    await driver.execute(`document.querySelector('.dict-row[data-code="de-DE"] button').click(); return true;`);
    await until(async () => { const r = await rows(); return r[2][3] === 'Download'; }, 20000, 'removed');
  } finally {
    await endEditor(session);
    server.close();
    fs.rmSync(site.dir, { recursive: true, force: true });
  }
});

// The notice of a language with no dictionary, as the program shows it after the language is chosen.
const notice = (driver) => driver.execute(`const n = document.getElementById('spelling-notice');
  return n ? [n.querySelector('.notice-text').textContent, n.querySelector('.notice-action').textContent] : null;`);
const NO_GERMAN = ['There is no German dictionary yet. Dictionaries on the Review tab can download it.', 'Download the German dictionary\u2026'];

async function chooseGermanAndType(driver) {
  await driver.execute(`const s = document.getElementById('doc-language'); s.value = 'de'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await caretInBody(driver);
  await typeText(driver, 'Fehlr ');
  // Longer than a toast lives: the notice is still there to act on.
  await sleep(4200);
}

test('German with no dictionary: the notice stays, its button downloads the dictionary, and "Fehlr" is marked', { skip, timeout: 180000 }, async () => {
  const site = makeSite();
  const { server, origin } = await serveSite(site, (o) => [german(site, o)]);
  let session;
  try {
    session = await startEditor({ TAVLEN_TEST_DICTIONARY_SITE: origin, TAVLEN_TEST_DICTIONARY_CA: path.join(site.dir, 'cert.pem') });
    const driver = session.driver;
    await chooseGermanAndType(driver);
    assert.deepEqual(await notice(driver), NO_GERMAN);
    const marks = () => driver.execute(`${FRAME} const h = d.defaultView.CSS.highlights.get('quelt-misspelled'); return h ? Array.from(h).map((r) => r.toString()) : [];`);
    assert.deepEqual(await marks(), []);
    await shot(driver, 'spelling-no-german-dictionary.png');
    await driver.execute(`document.querySelector('#spelling-notice .notice-action').click(); return true;`);
    assert.equal(await notice(driver), null);
    assert.equal(await driver.execute(`return !document.getElementById('modal-dictionaries').classList.contains('hidden');`), true);
    await until(() => driver.execute(`return !!document.querySelector('.dict-row[data-code="de-DE"] button');`), 20000, 'the German row');
    await driver.execute(`document.querySelector('.dict-row[data-code="de-DE"] button').click(); return true;`);
    await until(() => driver.execute(`return document.querySelector('.dict-row[data-code="de-DE"] button').textContent === 'Remove';`), 30000, 'installed');
    await driver.execute(`document.getElementById('dict-close').click(); return true;`);
    // The new document's English title is checked in German too.
    assert.deepEqual(await until(async () => { const m = await marks(); return m.includes('Fehlr') ? m : null; }, 20000, 'a German mark'),
      ['Untitled', 'document', 'Fehlr']);
    assert.equal(await notice(driver), null);
  } finally {
    await endEditor(session);
    server.close();
    fs.rmSync(site.dir, { recursive: true, force: true });
  }
});

test('German with no dictionary and no dictionary site: the notice\'s button leads to the sentence that says so', { skip: missing, timeout: 90000 }, async () => {
  // A port nothing listens on any more.
  const gone = https.createServer();
  await new Promise((r) => gone.listen(0, '127.0.0.1', r));
  const port = gone.address().port;
  await new Promise((r) => gone.close(r));
  const session = await startEditor({ TAVLEN_TEST_DICTIONARY_SITE: 'https://127.0.0.1:' + port });
  try {
    const driver = session.driver;
    await chooseGermanAndType(driver);
    assert.deepEqual(await notice(driver), NO_GERMAN);
    await driver.execute(`document.querySelector('#spelling-notice .notice-action').click(); return true;`);
    const note = await until(async () => { const n = await driver.execute(`return document.getElementById('dict-note').textContent;`); return n.startsWith('Could not') ? n : null; }, 20000, 'the failure');
    assert.equal(note, `Could not reach 127.0.0.1:${port}. Built-in and installed dictionaries still work.`);
    await shot(driver, 'spelling-dictionary-site-unreachable.png');
  } finally {
    await endEditor(session);
  }
});
