// Writes screenshots of the page inside the stand-in phone host to docs/screenshots/: the phone
// ribbon while editing, its sheet, reading on paper, and the loss notice's bottom sheet.
// Run under a virtual display: xvfb-run -a -s "-screen 0 390x844x24" node tests/e2e/phone-screenshots.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { endEditor, caretInBody, typeText, sleep } from './session.mjs';
import { startPhone } from './phone-host.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'screenshots');
fs.mkdirSync(out, { recursive: true });
// A capture waits for the next frame, and a page with nothing moving (no caret in view mode)
// may never draw one: a change of paint there and back shortly after asking brings it.
const nudge = (driver) => driver.execute(`const b = document.body;
  for (const ms of [100, 400, 900, 1600]) setTimeout(() => { b.style.opacity = '0.995'; setTimeout(() => { b.style.opacity = ''; }, 50); }, ms); return true;`);
const shot = async (driver, name) => {
  await nudge(driver);
  let png = await driver.screenshot();
  await nudge(driver);
  await sleep(150);
  try { png = await driver.screenshot(); } catch (e) { console.warn(`${name}: the second capture did not come, the first is kept`); }
  fs.writeFileSync(path.join(out, name), Buffer.from(png, 'base64'));
};

const paragraph = (n) => 'The spring survey reached every branch this quarter, and the answers came back sooner than in any '
  + 'year before. Most teams said the new planning rhythm gave them more room to finish work before starting the next '
  + `piece. Section ${n} gathers what they wrote.`;
const body = ['<h1 class="s-title">Quarterly report</h1>', '<h2 class="s-h1">Background</h2>',
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((n) => `<p class="s-body">${paragraph(n)}</p>`)].join('\n');

const session = await startPhone({});
const { driver } = session;
try {
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow'); flow.innerHTML = arguments[0];
    flow.dispatchEvent(new InputEvent('input', { bubbles: true })); window.Tavlen.repaginate(); return true;`, [body]);
  await caretInBody(driver);
  await typeText(driver, ' A line typed on the phone.');
  await driver.execute(`window.QueltMobile.fitText(); return true;`);
  await driver.waitFor(`return !document.querySelector('#toast-container .toast');`, 10000);
  await sleep(600);
  await shot(driver, 'phone-ribbon.png');

  await driver.execute(`document.querySelector('.phone-more').click(); return true;`);
  await sleep(400);
  await shot(driver, 'phone-sheet.png');
  await driver.execute(`document.querySelector('.phone-more').click(); return true;`);

  await driver.execute(`window.__queltSetView(true); return true;`);
  await driver.waitFor(`const s = document.getElementById('doc-scroll'); const p = window.QueltMobile.zoom.paper();
    return Math.abs(window.QueltMobile.zoom.get() - Math.max(0.25, (s.clientWidth - 56) / p.width)) < 0.01;`, 10000);
  await sleep(600);
  await shot(driver, 'phone-reading-on-paper.png');
  await driver.execute(`window.__queltSetView(false); return true;`);

  await driver.execute(`window.LossNotice.show({ summary: 'Some Word features were not kept', title: 'Imported, with changes',
    sentences: ['Text boxes came in as plain paragraphs.', 'Two charts were kept as pictures of themselves.', 'A macro was left out.'] });
    document.querySelector('.loss-details').click(); return true;`);
  await sleep(500);
  await shot(driver, 'phone-loss-notice.png');
} finally {
  await endEditor(session);
}
