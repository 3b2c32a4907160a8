// Previews of pictures the web view cannot draw, asked for through the bridge in the real
// binary: a placeable WMF answers an SVG data URL that loads as a picture; the malformed
// data URLs answer null, and odd widths draw as width 0. A few metafiles of the corpus are
// shown in the document as their previews (screenshot into TAVLEN_SHOT_DIR when set).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, invoke } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const corpus = [process.env.TAVLEN_SHARED, path.join(here, '..', '..', '..', 'shared'), path.join(here, '..', '..', '..', '..', 'shared')]
  .filter(Boolean).map((s) => path.join(s, 'corpus', 'metafiles')).find((d) => fs.existsSync(d)) || '/nonexistent';

const le16 = (v) => { const b = Buffer.alloc(2); b.writeInt16LE(v); return b; };
const le32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; };

// 100 x 50 units holding a filled rectangle; 62 bytes, so its base64 ends in "=".
function placeableWmf() {
  return Buffer.concat([
    le32(0x9AC6CDD7), le16(0), le16(0), le16(0), le16(100), le16(50), le16(1440), le32(0), le16(0),
    le16(1), le16(9), le16(0x300), le32(0), le16(0), le32(0), le16(0),
    le32(7), le16(0x041B), le16(45), le16(95), le16(5), le16(5),
    le32(3), le16(0), le16(0),
  ]);
}

const dataUrl = (mime, bytes) => `data:${mime};base64,${bytes.toString('base64')}`;

test('picture_preview through the bridge', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const good = dataUrl('image/x-wmf', placeableWmf());
    assert.ok(good.endsWith('='));
    const answer = await invoke(driver, 'picture_preview', { original: good, width: 200 });
    assert.equal(answer.ok, true, answer.value);
    assert.match(answer.value, /^data:image\/svg\+xml;base64,/);
    const svg = Buffer.from(answer.value.split(',')[1], 'base64').toString();
    assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 100 50" preserveAspectRatio="none" overflow="hidden">\n<path /);

    // The answer loads as a picture.
    const size = await driver.executeAsync(
      `const done = arguments[arguments.length - 1];
       const img = new Image();
       img.onload = () => done([img.naturalWidth, img.naturalHeight]);
       img.onerror = () => done('error');
       img.src = arguments[0];`, [answer.value]);
    assert.deepEqual(size, [100, 50]);

    const payload = good.slice(good.indexOf(',') + 1);
    const cases = [
      ['no base64 marker', { original: `data:image/x-wmf,${payload}` }, null],
      ['upper-case scheme', { original: `DATA:image/x-wmf;base64,${payload}` }, null],
      ['padding missing', { original: good.replace(/=+$/, '') }, null],
      ['a type it does not draw', { original: `data:image/png;base64,${payload}` }, null],
      ['width -5', { original: good, width: -5 }, answer.value],
      ['width 0', { original: good, width: 0 }, answer.value],
      ['width NaN (sent as null)', { original: good, width: NaN }, answer.value],
      ['no width', { original: good }, answer.value],
    ];
    for (const [what, args, expected] of cases) {
      const got = await invoke(driver, 'picture_preview', args);
      assert.equal(got.ok, true, `${what}: ${got.value}`);
      assert.equal(got.value, expected, what);
    }
    // A width of the wrong type is the dispatcher's refusal, not a preview failure.
    const wrong = await invoke(driver, 'picture_preview', { original: good, width: 'wide' });
    assert.equal(wrong.ok, false);

    // Corpus metafiles shown in the document as their previews.
    const picks = [
      ['wmf/python-docx/CVS_LOGO.WMF', 'image/x-wmf'],
      ['wmf/docx4j/star_picture_save_as.wmf', 'image/x-wmf'],
      ['wmf/docx4j/freehand_picture_saveas.wmf', 'image/x-wmf'],
    ].filter(([f]) => fs.existsSync(path.join(corpus, f)));
    const shown = [];
    for (const [file, mime] of picks) {
      const got = await invoke(driver, 'picture_preview', { original: dataUrl(mime, fs.readFileSync(path.join(corpus, file))), width: 300 });
      assert.equal(got.ok, true);
      assert.match(String(got.value), /^data:image\/svg\+xml;base64,/, file);
      shown.push([file, got.value]);
    }
    const loaded = await driver.executeAsync(
      `const done = arguments[arguments.length - 1];
       const d = document.getElementById('doc-frame').contentDocument;
       const flow = d.getElementById('flow');
       const p = d.createElement('p');
       p.className = 's-body';
       p.textContent = 'Metafile previews drawn by the host: ';
       flow.prepend(p);
       const waits = arguments[0].map(([name, url]) => new Promise((res) => {
         const img = d.createElement('img');
         img.alt = name;
         img.style.width = '200px';
         img.style.height = 'auto';
         img.style.border = '1px solid #ccc';
         img.style.margin = '4px';
         img.onload = () => res(img.naturalWidth > 0);
         img.onerror = () => res(false);
         img.src = url;
         p.appendChild(img);
       }));
       Promise.all(waits).then(done);`, [shown]);
    assert.deepEqual(loaded, shown.map(() => true));
    if (process.env.TAVLEN_SHOT_DIR) {
      await new Promise((r) => setTimeout(r, 300));
      fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, 'metafile-previews-command.png'), Buffer.from(await driver.screenshot(), 'base64'));
    }
    // The page is still alive and answering.
    assert.equal((await invoke(driver, 'now_iso', {})).ok, true);
  } finally {
    await endEditor(session);
  }
});

const wordFile = corpus.replace(/metafiles$/, path.join('docx', 'pandoc', 'image_vml_as_object.docx'));

test('a Word file\'s EMF picture opens drawn as its preview', { skip: missing || (fs.existsSync(wordFile) ? false : 'the shared corpus is not beside the project'), timeout: 120000 }, async () => {
  const session = await startEditor({}, {
    args: [wordFile],
    ready: `const f = document.getElementById('doc-frame'); const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
      return !!(window.Tavlen && flow && flow.isContentEditable && !document.getElementById('opening') && flow.querySelector('img'));`,
  });
  const { driver } = session;
  try {
    const img = await driver.waitFor(`const i = document.getElementById('doc-frame').contentDocument.querySelector('#flow img');
      return i && i.complete && i.naturalWidth > 0 ? { src: i.getAttribute('src').slice(0, 26), original: (i.getAttribute('data-tavlen-original') || '').slice(0, 24) } : null;`, 20000);
    assert.deepEqual(img, { src: 'data:image/svg+xml;base64,', original: 'data:image/x-emf;base64,' });
  } finally {
    await endEditor(session);
  }
});
