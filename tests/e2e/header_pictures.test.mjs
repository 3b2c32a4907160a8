// A Word file whose header holds shapes filled with pictures and a gradient opens with each
// shape drawn with its fill at its size, side by side in one line, and a floating logo at its
// offset; the footer's shape with text is kept with its words, so nothing is told; Save as Word
// keeps each shape with its picture, the footer's with its text, and the logo where it floats.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, sleep, saveAsWord, shot } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = `const f = document.getElementById('doc-frame');
  const d = f && f.contentDocument;
  return !!(window.Tavlen && d && d.getElementById('flow') && d.querySelector('#tavlen-pages .pg-head .s-shape img'));`;

test('header shapes filled with pictures show the pictures at the shapes\' sizes and go back to Word with them', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-header-pictures-'));
  const original = path.join(dir, 'Harbour.docx');
  execFileSync('python3', [path.join(here, 'make_header_pictures_docx.py'), original]);
  const media = (name) => execFileSync('unzip', ['-p', original, 'word/media/' + name]).toString('base64');
  const saved = path.join(dir, 'Harbour saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    await sleep(600);
    const notes = await driver.execute(`const m = document.getElementById('modal-import-notes');
      const open = m && !m.classList.contains('hidden');
      const items = Array.from(document.querySelectorAll('#import-notes-list li')).map((li) => li.textContent);
      return { open, items };`);
    assert.deepEqual(notes.items, [], 'the footer\'s shape with text is kept, and no part of the file is unread');
    await driver.execute(`const ok = document.getElementById('import-notes-ok'); if (ok) ok.click(); return true;`);
    const sealShown = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const foot = d.querySelector('#tavlen-pages .tavlen-page .pg-foot');
      const img = foot && foot.querySelector('.s-shape img');
      return img ? atob(img.getAttribute('src').split(',')[1]).replace(/<[^>]*>/g, '') : null;`);
    assert.match(sealShown || '', /Seal of the\s*Trust/, 'the footer\'s shape is drawn with its words');

    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const head = d.querySelector('#tavlen-pages .tavlen-page .pg-head');
      const shapes = Array.from(head.querySelectorAll('.s-shape'));
      const line = (e) => e.closest('.line');
      return shapes.map((s) => { const img = s.querySelector('img'); const r = img.getBoundingClientRect();
        return { w: Math.round(r.width), h: Math.round(r.height), loaded: img.complete && img.naturalWidth > 0,
          svg: atob(img.getAttribute('src').split(',')[1]), sameLine: line(s) === line(shapes[0]) }; });`);
    assert.equal(seen.length, 4, 'four shapes in the header');
    assert.deepEqual(seen.map((s) => [s.w, s.h]), [[160, 40], [80, 40], [80, 40], [80, 40]]);
    assert.ok(seen.every((s) => s.loaded && s.sameLine), JSON.stringify(seen.map((s) => [s.loaded, s.sameLine])));
    assert.ok(seen[0].svg.includes('href="data:image/png;base64,' + media('bands.png') + '"'), 'the stretched picture is drawn');
    assert.ok(seen[0].svg.includes('<pattern') && !seen[0].svg.includes('#d9dee6'), 'not the grey stand-in');
    assert.ok(seen[1].svg.includes('data:image/png;base64,' + media('checker.png')) && /<pattern[^>]* width="8" height="8"/.test(seen[1].svg), 'tiled at its size');
    assert.ok(seen[2].svg.includes('<linearGradient'), 'the gradient');
    assert.ok(seen[3].svg.includes('data:image/png;base64,' + media('sunset.png')), 'the VML frame');

    // The floating logo stands at its offset in the column, out of the line.
    const logo = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const head = d.querySelector('#tavlen-pages .tavlen-page .pg-head');
      const img = head.querySelector('img[alt="Trust logo"]');
      if (!img) return null;
      const r = img.getBoundingClientRect(), h = head.getBoundingClientRect();
      return { left: Math.round(r.left - h.left), w: Math.round(r.width), h: Math.round(r.height), inLine: !!img.closest('.line'),
        wrap: img.getAttribute('data-wrap'), loaded: img.naturalWidth > 0 };`);
    assert.deepEqual(logo, { left: 540, w: 60, h: 40, inLine: false, wrap: 'front', loaded: true });

    // Drawn: the stretched shape's four bands show in their colours, left to right.
    const colours = await driver.executeAsync(`const done = arguments[0];
      const d = document.getElementById('doc-frame').contentDocument;
      const img = d.querySelector('#tavlen-pages .pg-head .s-shape img');
      const c = document.createElement('canvas'); c.width = 160; c.height = 40;
      const g = c.getContext('2d'); const pic = new Image();
      pic.onload = () => { g.drawImage(pic, 0, 0, 160, 40);
        done([20, 60, 100, 140].map((x) => Array.from(g.getImageData(x, 20, 1, 1).data.slice(0, 3)))); };
      pic.onerror = () => done(null);
      pic.src = img.src;`);
    const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) < 40);
    assert.ok(colours && near(colours[0], [200, 40, 40]) && near(colours[1], [40, 160, 60]) && near(colours[2], [40, 70, 200]) && near(colours[3], [230, 180, 30]),
      JSON.stringify(colours));
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; d.querySelector('#tavlen-pages .tavlen-page').scrollIntoView({ block: 'start' }); return true;`);
    await sleep(300);
    await shot(driver, 'header-pictures.png');

    await saveAsWord(driver, saved, 60000);
    const header = execFileSync('unzip', ['-p', saved, 'word/header1.xml']).toString('utf8');
    const rels = execFileSync('unzip', ['-p', saved, 'word/_rels/header1.xml.rels']).toString('utf8');
    const names = execFileSync('unzip', ['-Z1', saved]).toString('utf8').split('\n');
    const target = (id) => (rels.match(new RegExp('Id="' + id + '"[^>]*Target="([^"]+)"')) || rels.match(new RegExp('Target="([^"]+)"[^>]*Id="' + id + '"')) || [])[1];
    const blip = (header.match(/<a:blipFill><a:blip r:embed="([^"]+)"/) || [])[1];
    const frame = (header.match(/<v:fill r:id="([^"]+)"/) || [])[1];
    for (const [id, name] of [[blip, 'bands.png'], [frame, 'sunset.png']]) {
      assert.ok(id && target(id), 'the shape names its picture: ' + id + ' in ' + rels);
      const part = 'word/' + target(id);
      assert.ok(names.includes(part), part);
      assert.equal(execFileSync('unzip', ['-p', saved, part]).toString('base64'), media(name), part + ' is the picture');
    }
    assert.ok(header.includes('<a:tile') && header.includes('<a:gradFill>'), 'the tiled and the gradient shapes go back as they came');
    assert.match(header, /<wp:anchor [^>]*>.*<wp:positionH relativeFrom="column"><wp:posOffset>5143500<\/wp:posOffset>/, 'the logo floats where it did');
    const footer = execFileSync('unzip', ['-p', saved, 'word/footer1.xml']).toString('utf8');
    assert.ok(/<wps:txbx>.*Seal of the Trust.*<\/wps:txbx>/s.test(footer) && footer.includes('Footer words'), 'the footer\'s shape goes back with its words');
  } finally {
    await endEditor(session);
  }
});
