// Embedding the selected font through the real binary: a save carries the body face cut to the
// fixed repertoire, the cut opens as a font, the manifest says why, and the reopened frame draws
// with the embedded face.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, caretInBody, typeText, press } from './session.mjs';

test('a save embeds the selected face cut to the repertoire, and the reopened frame uses it', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-font-'));
  const target = path.join(dir, 'Fonts.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target, TAVLEN_TEST_OPEN: target });
  const { driver } = session;
  try {
    await caretInBody(driver);
    await typeText(driver, 'Caf\u00e9 \u03a9mega');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Unsaved';`);
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 30000);
    const part = execFileSync('unzip', ['-p', target, 'content/document.html']).toString('utf8');
    const manifest = JSON.parse(execFileSync('unzip', ['-p', target, 'manifest.json']).toString('utf8'));
    const records = manifest.layout && manifest.layout.fonts;
    assert.ok(Array.isArray(records) && records.length === 1, JSON.stringify(manifest.layout));
    const rec = records[0];
    assert.equal(rec.embedded, true, rec.reason);
    assert.equal(rec.resolved, 'Noto Sans');
    assert.equal(rec.repertoire, 'quelt-latin-1');
    assert.equal(rec.extended, true, 'the omega lies outside the repertoire');
    const m = part.match(/<style data-tavlen-embedded-font="selected">@font-face\{font-family:"Noto Sans";src:url\("\.\.\/(assets\/[0-9a-f]{64}\.ttf)"\) format\("truetype"\);font-weight:400;font-style:normal;font-display:block\}<\/style><\/head>/);
    assert.ok(m, 'the rule is in the part, its face kept under assets/');
    const face = path.join(dir, 'embedded.ttf');
    fs.writeFileSync(face, execFileSync('unzip', ['-p', target, m[1]]));
    const full = fs.statSync('/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf').size;
    assert.ok(fs.statSync(face).size < full / 2, 'a cut, not the whole face');
    const listing = execFileSync('ttx', ['-l', face]).toString('utf8');
    assert.match(listing, /glyf/);
    assert.match(execFileSync('fc-scan', ['--format', '%{family}', face]).toString('utf8'), /Noto Sans/);
    if (process.env.TAVLEN_SCREENSHOTS) fs.copyFileSync(face, path.join(process.env.TAVLEN_SCREENSHOTS, 'embedded.ttf'));

    // Open the file again: the frame declares the embedded face and draws with it.
    await press(driver, 'Control+o');
    await driver.waitFor(`const d = document.getElementById('doc-frame').contentDocument;
      return d.getElementById('flow') && d.getElementById('flow').innerText.includes('Caf') && !document.getElementById('opening');`, 30000);
    const used = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      const d = document.getElementById('doc-frame').contentDocument;
      d.fonts.ready.then(() => {
        const faces = Array.from(d.fonts).filter((f) => f.family.replace(/"/g, '') === 'Noto Sans');
        const rule = d.querySelector('style[data-tavlen-embedded-font="selected"]');
        done({ rule: !!rule, loaded: faces.some((f) => f.status === 'loaded'), check: d.fonts.check('16px "Noto Sans"', '\u03a9') });
      });`);
    assert.deepEqual(used, { rule: true, loaded: true, check: true });
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
