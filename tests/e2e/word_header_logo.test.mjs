// A Word file with a logo in its header, a drawn seal in its footer and a list with a
// picture bullet opens with the logo, the seal and the bullets on every page, and keeps
// all three through a save as Word.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, question, answer, toasts, until, sleep, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

// What the first page's header and footer show, and the list's picture bullets.
const furniture = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const page = d.querySelector('#tavlen-pages .tavlen-page');
  const head = page && page.querySelector('.pg-head'); const foot = page && page.querySelector('.pg-foot');
  const pictures = (box) => box ? Array.from(box.querySelectorAll('img')).map((img) => {
    const r = img.getBoundingClientRect();
    return { loaded: img.complete && img.naturalWidth > 0, w: Math.round(r.width), h: Math.round(r.height),
      shape: !!img.closest('.s-shape'), alt: img.getAttribute('alt') || '' };
  }) : [];
  const pages = d.querySelectorAll('#tavlen-pages .tavlen-page').length;
  const bullets = Array.from(d.querySelectorAll('#flow [data-tavlen-bullet]')).map((l) => l.getAttribute('data-tavlen-bullet'));
  return { pages, head: head ? head.textContent.trim() : '', foot: foot ? foot.textContent.trim() : '',
    headPictures: pictures(head), footPictures: pictures(foot), bullets };`);

// The opened file already counts as saved: the new file on disk tells the save is done.
async function saveAs(driver, target) {
  await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
  await saveAsWord(driver, target);
}

function check(seen, label) {
  assert.match(seen.head, /Acme Ltd/, label + ': the header text');
  const logo = seen.headPictures.filter((p) => !p.shape);
  assert.equal(logo.length, 1, label + ': one logo in the header: ' + JSON.stringify(seen.headPictures));
  assert.ok(logo[0].loaded, label + ': the logo is drawn');
  // 1.5 by 0.5 inches: 144 by 48 CSS pixels (the page may be zoomed: keep the shape).
  assert.ok(logo[0].w > 0 && Math.abs(logo[0].w / logo[0].h - 3) < 0.1, label + ': the logo keeps its size: ' + JSON.stringify(logo[0]));
  assert.equal(logo[0].alt, 'Acme logo', label + ': its description');
  assert.match(seen.foot, /Confidential/, label + ': the footer text');
  const seal = seen.footPictures.filter((p) => p.shape);
  assert.equal(seal.length, 1, label + ': the seal in the footer: ' + JSON.stringify(seen.footPictures));
  assert.ok(seal[0].loaded && seal[0].w > 0 && Math.abs(seal[0].w - seal[0].h) <= 1, label + ': the seal is drawn round: ' + JSON.stringify(seal[0]));
  assert.deepEqual(seen.bullets, ['image/png'], label + ': the list keeps its picture bullet');
}

test('a Word file\'s header logo, footer drawing and picture bullets show and survive a save', { skip: missing, timeout: 200000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-logo-'));
  const original = path.join(dir, 'Logo.docx');
  const saved = path.join(dir, 'Logo saved.docx');
  execFileSync('python3', [path.join(here, 'word_header_logo_fixture.py'), original]);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown('Quarterly report') });
  try {
    const { driver } = session;
    await until(async () => { const s = await furniture(driver); return s.headPictures.some((p) => p.loaded) && s.footPictures.some((p) => p.loaded); },
      20000, 'the header logo and the footer seal');
    check(await furniture(driver), 'opened');
    if (process.env.TAVLEN_SHOT_DIR) {
      fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, 'word-header-logo.png'), Buffer.from(await driver.screenshot(), 'base64'));
      await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
        d.querySelector('#tavlen-pages .tavlen-page .pg-foot').scrollIntoView({ block: 'end' }); return true;`);
      await sleep(300);
      fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, 'word-footer-seal.png'), Buffer.from(await driver.screenshot(), 'base64'));
    }
    await saveAs(driver, saved);
  } finally {
    await endEditor(session);
  }

  // The saved file holds the logo in its header part, with the header's own relationship.
  const listing = execFileSync('unzip', ['-l', saved]).toString();
  assert.match(listing, /word\/_rels\/header1\.xml\.rels/);
  assert.match(listing, /word\/_rels\/numbering\.xml\.rels/);

  session = await startEditor({}, { args: [saved], ready: shown('Quarterly report') });
  try {
    const { driver } = session;
    await until(async () => { const s = await furniture(driver); return s.headPictures.some((p) => p.loaded) && s.footPictures.some((p) => p.loaded); },
      20000, 'the saved file\'s header logo and footer seal');
    check(await furniture(driver), 'saved');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
