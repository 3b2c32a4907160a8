// Writes screenshots of the editor to docs/screenshots/: the started editor, light and dark, and
// a document of two pages at the break between them.
// Run under a virtual display: xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/screenshots.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEditor, endEditor, caretInBody, typeText, sleep } from './session.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'screenshots');
fs.mkdirSync(out, { recursive: true });
const shot = async (driver, name) => fs.writeFileSync(path.join(out, name), Buffer.from(await driver.screenshot(), 'base64'));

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

const session = await startEditor();
const { driver } = session;
try {
  await caretInBody(driver);
  await typeText(driver, 'Tavlen lays the document out in pages as you write.');
  await sleep(800);
  await shot(driver, 'editor-light.png');
  await driver.execute(`document.getElementById('btn-theme').click(); return true;`);
  await sleep(500);
  await shot(driver, 'editor-dark.png');
  await driver.execute(`document.getElementById('btn-theme').click(); return true;`);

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
    const page = f.querySelector('#tavlen-pages .pg');
    s.scrollTop = Math.round(page.offsetHeight * 0.75 - s.clientHeight * 0.55); return true;`);
  await sleep(600);
  await shot(driver, 'editor-two-pages.png');
} finally {
  await endEditor(session);
}
