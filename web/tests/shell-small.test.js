'use strict';
// Pictures from the clipboard and Open containing folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, dom, NO_DOM } = require('./helpers');
const CI = load('shell/clipboard-images.js');
const RV = load('shell/reveal.js');

class FakeReader {
  readAsDataURL(f) { setTimeout(() => { if (f.broken) { this.onerror(); return; } this.result = 'data:' + f.type + ';base64,' + f.bytes; this.onload(); }, 0); }
}
const file = (name, type, bytes, broken) => ({ name, type, bytes, size: bytes.length, broken });

test('pictures on a transfer: one per picture whichever list it came by, text files left out, unreadable ones skipped', async () => {
  const shot = file('image.png', 'image/png', 'AAA');
  const same = file('image.png', 'image/png', 'AAA');
  const other = file('image.png', 'image/png', 'BBB');
  const text = file('notes.txt', 'text/plain', 'x');
  const bad = file('bad.png', 'image/png', 'C', true);
  const items = (list) => list.map((f) => ({ kind: 'file', getAsFile: () => f }));
  let r = await CI.imagesFrom({ files: [shot], items: items([shot, same]) }, { FileReader: FakeReader });
  assert.equal(r.length, 1);
  assert.deepEqual(r[0], { dataUrl: 'data:image/png;base64,AAA', name: 'image.png', type: 'image/png', bytes: 3 });
  r = await CI.imagesFrom({ files: [shot, other, text] }, { FileReader: FakeReader });
  assert.deepEqual(r.map((p) => p.dataUrl.slice(-3)), ['AAA', 'BBB']);
  r = await CI.imagesFrom({ files: [shot, bad, other] }, { FileReader: FakeReader });
  assert.equal(r.length, 2);
  assert.equal(CI.hasImages({ files: [text] }), false);
  assert.deepEqual(await CI.imagesFrom(null, { FileReader: FakeReader }), []);
});

test('Open containing folder: dimmed with its reason until there is a file; the newer reading wins', { skip: NO_DOM }, async () => {
  const win = dom('<body><nav id="n"><button class="backstage-item">Info</button></nav></body>');
  globalThis.MutationObserver = win.MutationObserver;
  let answer = false;
  let asked = 0;
  const said = [];
  const m = RV.mount({ document: win.document, nav: win.document.getElementById('n'), enabled: () => answer, reveal: () => { asked++; return Promise.reject(new Error('no file manager')); }, say: (t) => said.push(t) });
  await m.refresh();
  assert.equal(m.button.disabled, true);
  assert.equal(m.button.title, 'Save the document first. It is not a file on disk yet.');
  assert.equal(win.document.getElementById('reveal-why').hidden, false);
  answer = true;
  await m.refresh();
  assert.equal(m.button.disabled, false);
  assert.equal(win.document.getElementById('reveal-why').hidden, true);
  m.button.click();
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(asked, 1);
  assert.deepEqual(said, ['no file manager']);
  let slow;
  const m2 = RV.mount({ document: win.document, nav: win.document.getElementById('n'), enabled: () => (slow ? new Promise((r) => setTimeout(() => r(false), 20)) : true), reveal() {}, say() {} });
  slow = true;
  const older = m2.refresh();
  slow = false;
  await m2.refresh();
  await older;
  assert.equal(m2.button.disabled, false, 'the older answer arriving last does not win');
});
