// A Word file with a floating picture, a text box and a shape opens with each at its wrap, the
// Picture and Text box tabs act on them, and Save as Word keeps the anchors' kept values.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, answer, until, sleep, saveAsWord , shot } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Harbour report'));`;

const FRAME = `const d = document.getElementById('doc-frame').contentDocument; const flow = d.getElementById('flow');`;

async function click(driver, id) {
  await driver.execute(`const b = document.getElementById(${JSON.stringify(id)}); b.click(); return true;`);
  await sleep(150);
}

// Selects one picture of the flow (by a selector) as the picked picture.
const pick = (driver, selector) => driver.execute(`${FRAME}
  const img = flow.querySelector(${JSON.stringify(selector)});
  if (!img) return false;
  const r = d.createRange(); r.selectNode(img);
  const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); flow.focus(); return true;`);

test('drawings of a Word file show at their wrap, answer the tabs and go back to Word', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-drawings-'));
  const original = path.join(dir, 'Harbour.docx');
  execFileSync('python3', [path.join(here, 'make_drawings_docx.py'), original]);
  const saved = path.join(dir, 'Harbour saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown });
  try {
    const { driver } = session;
    await sleep(800);
    const seen = await driver.execute(`${FRAME}
      const fl = flow.querySelector('img[data-wrap=square]');
      const box = flow.querySelector('.s-textbox');
      const shape = flow.querySelector('.s-shape');
      const shapeImg = shape && shape.querySelector('img');
      const inSentence = Array.from(flow.querySelectorAll('p')).find((p) => p.textContent.includes('stands inside this sentence'));
      return {
        float: fl ? getComputedStyle(fl).float : '',
        side: fl ? fl.getAttribute('data-anchor-h') : '',
        box: box ? box.getAttribute('data-wrap') : '',
        boxText: box ? box.textContent.trim() : '',
        shape: shape ? shape.getAttribute('data-wrap') : '',
        shapeSvg: shapeImg ? shapeImg.getAttribute('src').slice(0, 26) : '',
        shapeLoaded: shapeImg ? shapeImg.naturalWidth : 0,
        shapeLeft: shape ? shape.style.left : '',
        inline: !!(inSentence && inSentence.querySelector('img')),
      };`);
    assert.equal(seen.float, 'right', JSON.stringify(seen));
    assert.equal(seen.side, 'column:align:right');
    assert.equal(seen.box, 'top-bottom');
    assert.equal(seen.boxText, 'Boxed note: landings rose by a third.');
    assert.equal(seen.shape, 'front');
    assert.equal(seen.shapeSvg, 'data:image/svg+xml;base64,');
    assert.ok(seen.shapeLoaded > 0, 'the preview loads as a picture');
    assert.equal(seen.shapeLeft, '16px', 'placed after layout at its offset in the column');
    assert.ok(seen.inline, 'the picture inside a sentence stays in its line');
    await shot(driver, 'pictures-wrap.png');
    // Lines keep their arrow heads: the dashed DrawingML line and the VML line draw their markers.
    const arrows = await driver.execute(`${FRAME}
      const imgs = Array.from(flow.querySelectorAll('.s-shape img'));
      return imgs.map((i) => { const svg = atob(i.getAttribute('src').split(',')[1]);
        return { loaded: i.naturalWidth > 0, markers: (svg.match(/<marker /g) || []).length, dashed: svg.includes('stroke-dasharray'),
          colour: (svg.match(/stroke="(#[0-9a-f]{6})"/) || [])[1] || '' }; });`);
    assert.equal(arrows.length, 3, JSON.stringify(arrows));
    assert.ok(arrows.every((a) => a.loaded), JSON.stringify(arrows));
    assert.deepEqual(arrows.slice(1).map((a) => [a.markers, a.dashed, a.colour]), [[2, true, '#c55a11'], [2, false, '#c00000']]);
    await driver.execute(`${FRAME} const s = flow.querySelectorAll('.s-shape')[1]; s.scrollIntoView({ block: 'center' }); return true;`);
    await shot(driver, 'shapes.png');

    // A picture wrapped out of a sentence leaves the line for a figure paragraph of its own.
    assert.ok(await pick(driver, 'img.doc-inline-picture'));
    await click(driver, 'btn-wrap-square');
    const moved = await driver.execute(`${FRAME}
      const img = flow.querySelector('img[alt=Flag]');
      const fig = img.closest('p');
      return { figure: fig.classList.contains('s-figure'), next: window.Paginate.nextTop(fig).textContent.includes('inside this sentence'),
        wrap: img.getAttribute('data-wrap'), dist: img.getAttribute('data-wrap-dist'), inline: img.classList.contains('doc-inline-picture') };`);
    assert.deepEqual(moved, { figure: true, next: true, wrap: 'square', dist: '0,0,12,12', inline: false });
    await click(driver, 'btn-wrap-top-bottom');
    assert.equal(await driver.execute(`${FRAME} return flow.querySelector('img[alt=Flag]').getAttribute('data-wrap-dist');`), '0,0,12,12',
      'a wrap the picture has keeps its distances');
    // A picture wrapped top and bottom for the first time gets 6 pixels above and below.
    assert.ok(await pick(driver, 'img[alt=Cropped]'));
    await click(driver, 'btn-wrap-top-bottom');
    assert.equal(await driver.execute(`${FRAME} return flow.querySelector('img[alt=Cropped]').getAttribute('data-wrap-dist');`), '6,6,0,0');
    await click(driver, 'btn-wrap-inline');

    // Uncrop: 50% wide with 10% cut from each side becomes 62.5% wide.
    await driver.execute(`${FRAME} const img = flow.querySelector('img[alt=Cropped]'); img.style.width = '50%'; img.style.removeProperty('aspect-ratio'); return true;`);
    assert.ok(await pick(driver, 'img[alt=Cropped]'));
    await click(driver, 'btn-image-uncrop');
    const uncropped = await driver.execute(`${FRAME} const img = flow.querySelector('img[alt=Cropped]'); return { width: img.style.width, crop: img.hasAttribute('data-crop') || /clip-path/.test(img.getAttribute('style') || '') };`);
    assert.deepEqual(uncropped, { width: '62.5%', crop: false });

    // Gallery order: Earlier on the first picture changes nothing, Later swaps it with the next.
    await driver.execute(`${FRAME}
      const g = d.createElement('div'); g.className = 's-gallery'; g.setAttribute('contenteditable', 'false');
      for (const a of ['one', 'two', 'three']) { const i = d.createElement('img'); i.alt = a; i.src = flow.querySelector('img[alt=Cropped]').src; g.appendChild(i); }
      flow.appendChild(g); return true;`);
    assert.ok(await pick(driver, '.s-gallery img[alt=one]'));
    await click(driver, 'btn-image-earlier');
    const order = () => driver.execute(`${FRAME} return Array.from(flow.querySelectorAll('.s-gallery img')).map((i) => i.alt).join(',');`);
    assert.equal(await order(), 'one,two,three');
    await click(driver, 'btn-image-later');
    assert.equal(await order(), 'two,one,three');

    // The text box tab: the box holding the caret wraps square.
    await driver.execute(`${FRAME} const p = flow.querySelector('.s-textbox p'); const r = d.createRange(); r.setStart(p, 0); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); flow.focus(); return true;`);
    await click(driver, 'btn-box-wrap-square');
    assert.equal(await driver.execute(`${FRAME} return flow.querySelector('.s-textbox').getAttribute('data-wrap');`), 'square');

    await saveAsWord(driver, saved);
    const xml = execFileSync('unzip', ['-p', saved, 'word/document.xml']).toString('utf8');
    assert.ok(xml.includes('relativeHeight="251659264"'), 'the floating picture keeps its anchor values');
    assert.ok(xml.includes('<wp:wrapSquare wrapText="bothSides"/>'), 'and its wrap');
    assert.ok(xml.includes('relativeHeight="251660288"') && xml.includes('prst="ellipse"'), 'the shape goes back as it came');
    assert.ok(xml.includes('landings rose by a third'), 'the text box keeps its text');
    const names = execFileSync('unzip', ['-Z1', saved]).toString('utf8').split('\n');
    assert.ok(names.filter((n) => n.startsWith('word/media/')).length >= 3, names.join(' '));
    await until(async () => true, 100, 'done');
  } finally {
    await endEditor(session);
  }
});

test('a text box put in front of or behind the text stands at once where its anchor says, and goes back into the text on undo', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await driver.execute(`${FRAME}
      flow.innerHTML = '<p class="s-body">The paragraph the box is anchored in.</p><p class="s-body">Another paragraph.</p>';
      const p = flow.querySelector('p'); const r = d.createRange(); r.setStart(p.firstChild, p.firstChild.data.length); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); flow.focus(); window.Tavlen.repaginate(); return true;`);
    await click(driver, 'btn-insert-textbox');
    const place = () => driver.execute(`${FRAME} const b = flow.querySelector('.s-textbox'); const p = flow.querySelector('p');
      const cs = d.defaultView.getComputedStyle(flow); const fr = flow.getBoundingClientRect();
      const right = fr.right - parseFloat(cs.paddingRight);
      return { wrap: b.getAttribute('data-wrap'), position: b.style.position, top: Math.round(b.getBoundingClientRect().top - p.getBoundingClientRect().top),
        right: Math.round(right - b.getBoundingClientRect().right) };`);
    assert.equal((await place()).wrap, 'square');
    for (const [button, wrap] of [['btn-box-wrap-front', 'front'], ['btn-box-wrap-behind', 'behind']]) {
      await click(driver, button);
      // Placed in the turn of the layout that follows the command, with no key after it.
      await sleep(400);
      assert.deepEqual(await place(), { wrap, position: 'absolute', top: 0, right: 0 }, wrap);
    }
    await driver.execute(`window.Tavlen.undo(); window.Tavlen.undo(); return true;`);
    await sleep(400);
    const back = await place();
    assert.deepEqual([back.wrap, back.position], ['square', ''], 'undone, the box floats in the text again');
  } finally {
    await endEditor(session);
  }
});
