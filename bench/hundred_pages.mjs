// The 100-page package the start-up benchmarks open, made by the program itself: paragraphs
// are added until the page count is 100, and Ctrl+S writes it through the save dialog
// (answered from TAVLEN_TEST_SAVE_AS). With TAVLEN_BENCH_PACKAGE set, the package is kept at
// that path and reused by later runs.
import fs from 'node:fs';
import { Driver } from '../tests/e2e/webdriver.mjs';
import { folders } from '../tests/e2e/session.mjs';

export const PAGES = 100;

// The page's own mark of a document on screen, laid out and editable, on the wall clock.
export const READY = `const m = performance.getEntriesByName('tavlen:document-ready');
  const f = document.getElementById('doc-frame');
  if (!m.length || !f.contentDocument || !f.contentDocument.getElementById('flow').isContentEditable) return null;
  return { at: performance.timeOrigin + m[m.length - 1].startTime, pages: window.Tavlen.pages(),
           saved: document.getElementById('status-saved').textContent };`;

const paragraph = (n) => `<p class="s-body">Paragraph ${n}. The survey reached every branch this quarter, and the answers came back sooner than in any year before. Most teams said the new planning rhythm gave them more room to finish work before starting the next piece, and several asked for the same review to be held again in the autumn so that the numbers can be compared with these.</p>`;
const heading = (n) => `<h2 class="s-h1">Part ${n}</h2>`;
const flowOf = (count) => {
  const out = ['<h1 class="s-title">A hundred pages</h1>'];
  for (let i = 1; i <= count; i++) out.push(i % 12 === 1 ? heading((i / 12 | 0) + 1) + paragraph(i) : paragraph(i));
  return out.join('\n');
};

// Writes the package to `target` with `binary`: the fewest paragraphs that fill 100 pages.
async function makePackage(binary, target) {
  const f = folders();
  const d = await Driver.start({ binary, env: { ...f.env, TAVLEN_TEST_SAVE_AS: target } });
  try {
    await d.waitFor(`return (() => { ${READY} })();`, 30000);
    await d.executeAsync(`const done = arguments[0]; document.getElementById('doc-frame').contentDocument.fonts.ready.then(() => done(true));`);
    const pagesFor = (count) => d.execute(`const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      flow.innerHTML = arguments[0]; window.Tavlen.repaginate(); return window.Tavlen.pages();`, [flowOf(count)]);
    let lo = 1;
    let hi = 1200;
    while ((await pagesFor(hi)) < PAGES) hi *= 2;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((await pagesFor(mid)) >= PAGES) hi = mid; else lo = mid + 1;
    }
    const pages = await pagesFor(lo);
    if (pages !== PAGES) throw new Error(`no paragraph count gives exactly ${PAGES} pages (${lo} give ${pages})`);
    await d.execute(`const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      flow.dispatchEvent(new InputEvent('input', { bubbles: true })); return true;`);
    await d.executeAsync(`const done = arguments[0]; window.Tavlen.save(false).then(done, (e) => done(String(e)));`);
    await d.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 30000);
    return { paragraphs: lo, bytes: fs.statSync(target).size };
  } finally {
    await d.quit();
    fs.rmSync(f.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
  }
}

// The package at TAVLEN_BENCH_PACKAGE when it is there, else one made at `fallback`.
export async function hundredPages(binary, fallback) {
  const kept = process.env.TAVLEN_BENCH_PACKAGE ? process.env.TAVLEN_BENCH_PACKAGE : null;
  const target = kept || fallback;
  if (kept && fs.existsSync(kept)) return { path: kept, paragraphs: '(kept)', bytes: fs.statSync(kept).size };
  return { path: target, ...(await makePackage(binary, target)) };
}
