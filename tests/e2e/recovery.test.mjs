// Recovery copies through the real binary: a copy is written once typing pauses for two seconds,
// and after the program is killed the next start offers it back; Recover puts the typing back
// on screen, Discard removes the copy for good.
import test from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  missing, startEditor, endEditor, folders, flowState, press, typeText, caretInBody, toasts, appPid, alive, until, sleep,
  unsavedCopies,
} from './session.mjs';

const OFFER = /^Tavlen has a copy of Untitled document from (.+) that was never saved\. Recover it, or discard it and open the file as it is on disk\.$/;

function offer(driver) {
  return driver.execute(`const m = document.getElementById('modal-recover');
    return m && !m.classList.contains('hidden') ? {
      heading: m.querySelector('h3').textContent, text: document.getElementById('recover-detail').textContent,
      buttons: Array.from(m.querySelectorAll('.modal-footer button')).map((b) => b.textContent) } : null;`);
}

// Types in a new document, waits for its copy, then kills the program as a crash would.
async function typeAndCrash(home, words) {
  const session = await startEditor({}, { home });
  const { driver, dataDir } = session;
  const pid = appPid(driver);
  assert.ok(pid);
  await caretInBody(driver);
  await typeText(driver, words);
  const copy = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');
  assert.match(fs.readFileSync(copy, 'utf8'), new RegExp(`>${words}</p>`));
  process.kill(pid, 'SIGKILL');
  await until(() => !alive(pid), 10000, 'the program to die');
  await session.driver.quit();
  return copy;
}

test('a copy is written after a two-second pause in typing, not while typing goes on', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver, dataDir } = session;
  try {
    const pid = appPid(driver);
    await caretInBody(driver);
    // Each key comes within two seconds of the last, for more than two seconds in all.
    for (const ch of 'Hell') {
      await typeText(driver, ch);
      await sleep(1200);
    }
    assert.deepEqual(unsavedCopies(dataDir), [], 'no copy while typing goes on');
    await typeText(driver, 'o');
    const typedAt = Date.now();
    const copy = await until(() => unsavedCopies(dataDir).find((p) => p.endsWith(`unsaved-${pid}.recover`)), 10000, 'the copy');
    assert.ok(Date.now() - typedAt >= 1500, 'the copy waited for the pause');
    const text = fs.readFileSync(copy, 'utf8');
    assert.match(text, />Hello<\/p>/);
    assert.equal(await driver.execute(`return document.getElementById('status-saved').title;`), '', 'no write failure reported');
    // The copy names no picture and carries the working state beside the manifest.
    const record = JSON.parse(text);
    assert.equal(record.manifest.workingFormat, 'qtvn');
    assert.deepEqual(Object.keys(record.manifest.workingState).sort(),
      ['carried', 'carriedAssetNames', 'carriedAssets', 'changes', 'comments', 'sectionFurniture']);
  } finally {
    await endEditor(session);
  }
});

test('after a kill the next start offers the never-saved copy, and Recover puts it back', { skip: missing, timeout: 90000 }, async () => {
  const { home } = folders();
  await typeAndCrash(home, 'Hello');
  const session = await startEditor({}, { home });
  const { driver } = session;
  try {
    const shown = await until(() => offer(driver), 10000, 'the offer');
    assert.equal(shown.heading, 'Unsaved changes were found');
    assert.deepEqual(shown.buttons, ['Discard', 'Recover']);
    assert.match(shown.text, OFFER);
    // The new, empty document is on screen under the offer.
    assert.equal((await flowState(driver)).text, 'Untitled document\nStart writing.');
    await driver.execute(`document.getElementById('recover-open').click(); return true;`);
    await driver.waitFor(`return document.getElementById('modal-recover').classList.contains('hidden');`);
    // The offer closes before the copy is read in: its toast says it is in.
    await until(async () => (await toasts(driver)).includes('Recovered unsaved changes'), 10000, 'the copy to be read in');
    const state = await flowState(driver);
    assert.equal(state.text, 'Untitled document\nHello');
    assert.equal(state.saved, 'Unsaved');
  } finally {
    await endEditor(session);
  }
});

test('Discard on the offer removes the copy, and the start after that offers nothing', { skip: missing, timeout: 90000 }, async () => {
  const { home } = folders();
  const copy = await typeAndCrash(home, 'Lost');
  let session = await startEditor({}, { home });
  try {
    await until(() => offer(session.driver), 10000, 'the offer');
    await session.driver.execute(`document.getElementById('recover-discard').click(); return true;`);
    await until(() => !fs.existsSync(copy), 10000, 'the copy to go');
    assert.equal((await flowState(session.driver)).text, 'Untitled document\nStart writing.');
    await session.driver.quit();
    session = await startEditor({}, { home });
    await sleep(1000);
    assert.equal(await offer(session.driver), null);
  } finally {
    await endEditor(session);
  }
});

// A one-pixel PNG of the given colour.
function png(r, g, b) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => { let c = 0xffffffff; for (const x of buf) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4); sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const ihdr = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
  const idat = zlib.deflateSync(Buffer.from([0, r, g, b]));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', idat), chunk('IEND', Buffer.alloc(0))]);
}
const picture = (bytes) => ({ name: 'assets/' + crypto.createHash('sha256').update(bytes).digest('hex') + '.png', url: 'data:image/png;base64,' + bytes.toString('base64') });

// Records what the page sends with write_recovery, and writes the copy now.
const SPY = `if (!window.__sent) {
    window.__sent = [];
    const io = window.DocIO; const invoke = io.invoke;
    io.invoke = (name, args) => {
      const p = invoke.call(io, name, args);
      if (name === 'write_recovery') {
        const entry = { assets: Object.keys(args.assets).sort(), html: args.html, ok: null };
        window.__sent.push(entry);
        p.then(() => { entry.ok = true; }, (e) => { entry.ok = String(e && e.message || e); });
      }
      return p;
    };
  }
  return true;`;

async function flush(driver) {
  const before = await driver.execute('return window.__sent.length;');
  await driver.executeAsync(`const done = arguments[0]; window.__queltFlushRecovery().then(() => done(true), () => done(false));`);
  return driver.execute('return window.__sent.slice(arguments[0]);', [before]);
}

test('a copy sends each picture once; a replaced picture gets a new name; lost pictures are sent again and counted on recovery', { skip: missing, timeout: 120000 }, async () => {
  const red = picture(png(255, 0, 0));
  const blue = picture(png(0, 0, 255));
  const green = picture(png(0, 255, 0));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pictures-'));
  const pkg = path.join(dir, 'Pictures.qtvn');
  const { home, dataDir } = folders();
  const pictureFolder = path.join(dataDir, 'recovery-assets');
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: pkg, TAVLEN_TEST_OPEN: pkg }, { home });
  try {
    let { driver } = session;
    const part = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Pictures</title></head><body>
<article class="flow" id="flow"><h1 class="s-title">Pictures</h1><p class="s-body">Two pictures.</p>
<p class="s-body"><img src="../${red.name}" alt="red"></p><p class="s-body"><img src="../${blue.name}" alt="blue"></p></article></body></html>`;
    const written = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const picked = await window.QueltBridge.invoke('pick_save', { name: 'Tavlen', extensions: ['qtvn'], defaultName: 'Pictures.qtvn' });
        const blank = await window.DocIO.blank('Pictures');
        const manifest = Object.assign(blank.manifest, { parts: [{ file: 'content/document.html', role: 'flow' }] });
        await window.QueltBridge.invoke('save_document', { id: picked.id, mime: 'application/vnd.morsund.tavlen', manifest,
          parts: { 'content/document.html': arguments[0] }, assets: arguments[1] });
        return 'ok';
      })().then(done, (e) => done(String(e && e.message || e)));`, [part, { [red.name]: red.url, [blue.name]: blue.url }]);
    assert.equal(written, 'ok');
    await press(driver, 'Control+o');
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return d.querySelectorAll('#flow img').length === 2 && document.getElementById('status-saved').textContent === 'Saved';`, 20000);
    await driver.execute(SPY);

    await caretInBody(driver);
    await typeText(driver, 'a');
    let sent = await flush(driver);
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0].assets, [red.name, blue.name].sort(), 'the first copy sends both pictures');
    assert.equal(sent[0].ok, true);
    assert.ok(sent[0].html.includes(`src="../${red.name}"`) && !sent[0].html.includes('data:image'), 'the copy names its pictures');

    await typeText(driver, 'b');
    sent = await flush(driver);
    assert.deepEqual(sent.map((x) => x.assets), [[]], 'the next copy sends no picture data');

    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.querySelector('#flow img[alt="red"]').setAttribute('src', arguments[0]); return true;`, [green.url]);
    await typeText(driver, 'c');
    sent = await flush(driver);
    assert.deepEqual(sent.map((x) => x.assets), [[green.name]], 'a replaced picture goes once under its new name');

    // The host loses the copy's pictures: one refusal, then every picture again.
    fs.rmSync(pictureFolder, { recursive: true, force: true });
    await typeText(driver, 'd');
    sent = await flush(driver);
    assert.deepEqual(sent.map((x) => x.assets), [[], [blue.name, green.name].sort()]);
    assert.match(sent[0].ok, /missing pictures/);
    assert.equal(sent[1].ok, true);
    assert.equal(await driver.execute(`return document.getElementById('status-saved').title;`), '');

    // A crash after the pictures were lost: the offer counts them, and they show as missing.
    fs.rmSync(pictureFolder, { recursive: true, force: true });
    const pid = appPid(driver);
    process.kill(pid, 'SIGKILL');
    await until(() => !alive(pid), 10000, 'the program to die');
    await driver.quit();
    session = await startEditor({ TAVLEN_TEST_SAVE_AS: pkg, TAVLEN_TEST_OPEN: pkg }, { home });
    driver = session.driver;
    await press(driver, 'Control+o');
    const text = await driver.waitFor(`const m = document.getElementById('modal-recover');
      return !m.classList.contains('hidden') && document.getElementById('recover-detail').textContent;`, 20000);
    assert.match(text, /^Tavlen has a copy of Pictures from .+ that was never saved\. 2 pictures in it could not be restored and will show as missing\. Recover it, or discard it and open the file as it is on disk\.$/);
    await driver.execute(`document.getElementById('recover-open').click(); return true;`);
    await driver.waitFor(`return document.getElementById('modal-recover').classList.contains('hidden')
      && document.getElementById('status-saved').textContent === 'Unsaved';`);
    const shown = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return [d.querySelector('#flow .s-body').textContent === 'abcd',
              Array.from(d.querySelectorAll('#flow img')).map((i) => i.getAttribute('src'))];`);
    assert.deepEqual(shown, [true, [`../${green.name}`, `../${blue.name}`]]);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A session whose document is `flow`, laid out over its pages, with the recovery copies it
// sends noted; answers how many blocks the layout cut.
async function withFlow(flow) {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretInBody(driver);
    await typeText(driver, 'x');
    await driver.execute(SPY);
    const cuts = await driver.execute(`const f = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      f.innerHTML = arguments[0]; window.Tavlen.repaginate();
      return f.querySelectorAll('[data-tavlen-cont="1"]').length;`, [flow]);
    return { session, driver, cuts };
  } catch (e) {
    await endEditor(session);
    throw e;
  }
}

const flowOf = (html) => html.slice(html.indexOf('<article'), html.lastIndexOf('</article>'));

test('the copy of a long document, cut over its pages, is the markup a save writes, its picture by name', { skip: missing, timeout: 120000 }, async () => {
  const { longFlow } = await import('./longdoc.mjs');
  const red = picture(png(255, 0, 0));
  const { session, driver, cuts } = await withFlow(longFlow(40).replace('</p>', '<img src="' + red.url + '" alt="red"></p>'));
  try {
    assert.ok(cuts > 5, 'blocks cut at page ends: ' + cuts);
    const sent = await flush(driver);
    assert.equal(sent.length, 1);
    assert.equal(sent[0].ok, true);
    const want = await driver.execute('return window.Tavlen.documentHtml(false);');
    assert.equal(flowOf(sent[0].html), flowOf(want).replace(red.url, '../' + red.name));
    assert.deepEqual(sent[0].assets, [red.name]);
  } finally {
    await endEditor(session);
  }
});

test('a copy made while the document keeps changing is the document as it stood at one moment', { skip: missing, timeout: 120000 }, async () => {
  const { longFlow } = await import('./longdoc.mjs');
  const { session, driver } = await withFlow(longFlow(335));
  try {
    // The first and the last paragraph get the same new number at every turn until the copy
    // is sent: a copy taken in parts at different turns shows two numbers.
    const r = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      const f = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const ps = f.querySelectorAll('p');
      const first = ps[0], last = ps[ps.length - 1];
      first.textContent = 'Mark 0000'; last.textContent = 'Mark 0000';
      let n = 0, on = true;
      const tick = () => { if (!on) return; n++; const t = 'Mark ' + String(n).padStart(4, '0'); first.textContent = t; last.textContent = t; setTimeout(tick, 0); };
      const count = window.__sent.length;
      window.__queltFlushRecovery().then(() => { on = false; done({ n, sent: window.__sent.slice(count) }); }, (e) => { on = false; done({ error: String(e) }); });
      setTimeout(tick, 0);`);
    assert.equal(r.error, undefined);
    assert.equal(r.sent.length, 1);
    const marks = r.sent[0].html.match(/Mark \d{4}/g);
    assert.equal(marks.length, 2);
    assert.equal(marks[0], marks[1], 'one moment: ' + marks.join(', '));
    assert.ok(r.n > 2, 'the paragraphs changed during the copy: ' + r.n + ' times');
    const want = await driver.execute('return window.Tavlen.documentHtml(false);');
    const unmarked = (html) => flowOf(html).replace(/Mark \d{4}/g, 'Mark');
    assert.equal(unmarked(r.sent[0].html), unmarked(want));
  } finally {
    await endEditor(session);
  }
});

test('copies of an opened document with a face embedded in it: the whole file as a save writes it, the face by name, copy after copy', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-face-'));
  const pkg = path.join(dir, 'Face.qtvn');
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: pkg });
  try {
    await caretInBody(session.driver);
    await typeText(session.driver, ' Words in the face.');
    await session.driver.executeAsync(`const done = arguments[0]; window.Tavlen.save(false).then(done, (e) => done(String(e)));`);
    await until(async () => (await flowState(session.driver)).saved === 'Saved', 30000, 'the save');
    await endEditor(session);
    session = await startEditor({}, { args: [pkg], ready: `return !!(window.Tavlen && window.Tavlen.path && window.Tavlen.path());` });
    const { driver } = session;
    await sleep(500);
    await driver.execute(SPY);
    const names = (html) => html.match(/url\("?\.\.\/assets\/[0-9a-f]{64}\.[a-z0-9]+"?\)/g) || [];
    const faces = (html) => html.replace(/url\("?(data:[^")]*|\.\.\/assets\/[0-9a-f]{64}\.[a-z0-9]+)"?\)/g, 'url(face)');
    for (const words of ['One', 'Two']) {
      await caretInBody(driver);
      await typeText(driver, words);
      const sent = await flush(driver);
      assert.equal(sent.length, 1, words);
      const want = await driver.execute('return window.Tavlen.documentHtml(false);');
      assert.ok(/url\("?data:/.test(want), words + ': the opened document carries its face as data');
      assert.ok(names(sent[0].html).length >= 1, words + ': the face goes by name');
      assert.equal(sent[0].html.indexOf('data:'), -1, words + ': no data left in the copy');
      assert.equal(faces(sent[0].html), faces(want), words + ': the copy is the file a save writes');
      assert.ok(sent[0].html.includes(words), words);
    }
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
