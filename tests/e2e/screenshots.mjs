// Writes screenshots of the editor to docs/screenshots/: the started editor, light and dark, a
// document of two pages at the break between them, a long document at 100% and fitted to the
// page, headers and footers, the ribbon at 1360 and at 700 pixels, and the document's context menu.
// Run under a virtual display: xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/screenshots.mjs
// Names given after the script (context-menu.png ribbon-700.png) take only those shots.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEditor, endEditor, caretInBody, typeText, sleep } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'screenshots');
fs.mkdirSync(out, { recursive: true });
// The virtual display draws when asked: the first capture brings a scroll on screen, the second
// keeps it. A page with nothing changing (a menu holding the focus, no caret blinking) may never
// draw the frame a second capture waits for: the first one is kept then.
const only = process.argv.slice(2);
const shot = async (driver, name) => {
  if (only.length && !only.includes(name)) return;
  let png = await driver.screenshot();
  await sleep(150);
  try { png = await driver.screenshot(); } catch (e) { console.warn(`${name}: the second capture did not come, the first is kept`); }
  fs.writeFileSync(path.join(out, name), Buffer.from(png, 'base64'));
};

const paragraph = (n) => [
  'The spring survey reached every branch this quarter, and the answers came back sooner than in any year before. ',
  'Most teams said the new planning rhythm gave them more room to finish work before starting the next piece, ',
  'and several asked for the same review to be held again in the autumn so the numbers can be compared. ',
  `Section ${n} gathers what they wrote, with the figures that support it and the questions still open.`,
].join('');

const body = [
  '<h1 class="s-title">Quarterly report</h1>',
  '<p class="s-subtitle">Operations, April to June</p>',
  '<h2 class="s-h1">Background</h2>',
  ...[1, 2, 3].map((n) => `<p class="s-body">${paragraph(n)}</p>`),
  '<h2 class="s-h1">Findings</h2>',
  ...[4, 5, 6, 7].map((n) => `<p class="s-body">${paragraph(n)}</p>`),
  '<h3 class="s-h2">What changed</h3>',
  ...[8, 9, 10].map((n) => `<p class="s-body">${paragraph(n)}</p>`),
  '<h2 class="s-h1">Next steps</h2>',
  ...[11, 12, 13].map((n) => `<p class="s-body">${paragraph(n)}</p>`),
].join('\n');

let session = null;
let driver = null;
try {
  if (!only.length || only.includes('editor-light.png') || only.includes('editor-dark.png')) {
    session = await startEditor();
    driver = session.driver;
    await caretInBody(driver);
    await typeText(driver, 'Tavlen lays the document out in pages as you write.');
    // The start-up toast has gone by the time somebody has typed a sentence.
    await driver.waitFor(`return !document.querySelector('#toast-container .toast');`, 10000);
    await sleep(300);
    await shot(driver, 'editor-light.png');
    await driver.execute(`document.getElementById('btn-theme').click(); return true;`);
    await sleep(500);
    await shot(driver, 'editor-dark.png');
    await driver.execute(`document.getElementById('btn-theme').click(); return true;`);
    // The rest in a window of its own: on a busy virtual display, a capture of a scrolled page
    // after captures of another palette could wait on the engine for good.
    await sleep(1500);
    await endEditor(session);
  }
  session = await startEditor();
  driver = session.driver;

  // A document of two pages, scrolled to where the first ends and the second begins.
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow'); flow.innerHTML = arguments[0];
    flow.dispatchEvent(new InputEvent('input', { bubbles: true })); window.Tavlen.repaginate(); return true;`, [body]);
  await sleep(800);
  const pages = await driver.execute('return window.Tavlen.pages();');
  if (pages !== 2) throw new Error(`the sample document has ${pages} pages, not 2`);
  await driver.execute(`const z = document.getElementById('zoom-select'); z.value = '0.75';
    z.dispatchEvent(new Event('change')); return true;`);
  await driver.waitFor(`return document.getElementById('zoom-label').textContent === '75%';`);
  await sleep(400);
  await driver.execute(`const s = document.getElementById('doc-scroll');
    const f = document.getElementById('doc-frame').contentDocument;
    const second = f.querySelectorAll('#tavlen-pages > *')[1];
    s.scrollTop = Math.round(parseFloat(second.style.top) * 0.75 - s.clientHeight * 0.45); return true;`);
  await sleep(600);
  await shot(driver, 'editor-two-pages.png');

  // A long document at 100%, then fitted to the page.
  const setZoom = async (v, label) => {
    await driver.execute(`const z = document.getElementById('zoom-select'); z.value = arguments[0]; z.dispatchEvent(new Event('change')); return true;`, [v]);
    if (label) await driver.waitFor(`return document.getElementById('zoom-label').textContent === '${label}';`);
    await sleep(400);
  };
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0]; window.Tavlen.repaginate();
    document.getElementById('doc-scroll').scrollTop = 0; return true;`, [longFlow(12, 5)]);
  await setZoom('1', '100%');
  await driver.execute(`const s = document.getElementById('doc-scroll'); s.scrollTop = 980; return true;`);
  await sleep(400);
  await shot(driver, 'pages-100.png');
  await setZoom('page');
  await driver.execute(`const s = document.getElementById('doc-scroll'); s.scrollTop = 0; return true;`);
  await sleep(400);
  await shot(driver, 'pages-fit-page.png');

  // Running headers and footers, with page numbers that a section restarts in Roman numerals.
  const part = (b) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n' +
    '.furniture { display: flex; justify-content: space-between; font: 8.5pt system-ui, sans-serif; color: #5b6270; border-bottom: 1px solid #d5dbe6; padding-bottom: 4px; }\n' +
    '.furniture.foot { border: 0; border-top: 1px solid #d5dbe6; padding: 4px 0 0; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture' + b + '</div></body></html>';
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck({ furniture: { pageNumbers: true, numberFrom: 1 }, sections: { s1: { numbering: { restart: 1, format: 'lowerRoman' } } } });
    window.Tavlen.setFurnitureForCheck({ header: arguments[1], footer: arguments[2] }, {});
    window.Tavlen.repaginate(); return true;`, [body.replace('<h2 class="s-h1">Next steps</h2>', '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="s1" contenteditable="false"></div><h2 class="s-h1">Next steps</h2>'),
    part('"><span>Quarterly report</span><span data-field="heading"></span>'),
    part(' foot"><span>Operations, April to June</span><span>Page <span data-field="page"></span> of <span data-field="pages"></span></span>')]);
  await setZoom('0.75', '75%');
  await driver.execute(`const s = document.getElementById('doc-scroll');
    const p = document.getElementById('doc-frame').contentDocument.querySelector('#tavlen-pages .tavlen-page');
    s.scrollTop = Math.round(p.offsetHeight * 0.75 - s.clientHeight * 0.5); return true;`);
  await sleep(600);
  await shot(driver, 'headers-footers.png');

  // The context menu and the ribbon in a window of their own too: after the scrolled and zoomed
  // captures above, a capture could again wait on the engine for good.
  await endEditor(session);
  session = await startEditor();
  driver = session.driver;
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow'); flow.innerHTML = arguments[0];
    flow.dispatchEvent(new InputEvent('input', { bubbles: true })); window.Tavlen.repaginate(); return true;`, [body]);
  await sleep(800);

  // The document's context menu on a word.
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const p = d.querySelectorAll('#flow p.s-body')[1];
    const r = d.createRange(); r.setStart(p.firstChild, 4); r.setEnd(p.firstChild, 10); const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
    const b = r.getBoundingClientRect();
    p.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: b.left + 4, clientY: b.top + 6, button: 2 }));
    return true;`);
  await sleep(300);
  await driver.execute(`const m = document.querySelector('.context-menu .context-menu-item:nth-of-type(6)'); if (m) m.dispatchEvent(new MouseEvent('mouseenter')); return true;`);
  await sleep(300);
  await shot(driver, 'context-menu.png');
  await driver.execute(`window.ContextMenu.close(false); return true;`);

  // The ribbon at 1360 and at 700 pixels.
  // Narrow first: a capture at the width the window already has could wait for a frame that never comes.
  for (const [w, name] of [[700, 'ribbon-700.png'], [1360, 'ribbon-1360.png']]) {
    await driver.request('POST', driver.s('/window/rect'), { width: Math.max(w, 720), height: 860 });
    await driver.waitFor(`return window.innerWidth === ${Math.max(w, 720)};`, 10000);
    await driver.execute(`document.getElementById('editor').style.width = arguments[0] < 720 ? arguments[0] + 'px' : ''; window.dispatchEvent(new Event('resize')); return true;`, [w]);
    await sleep(700);
    await shot(driver, name);
  }
} finally {
  await endEditor(session);
}
