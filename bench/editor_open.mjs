// How long the real program takes, median over N runs (default 10), from process start to
//   - an editable, empty new document, and
//   - an opened package of 100 pages named on the command line.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/editor_open.mjs [RUNS] [BINARY]
//
// The clock starts when WebKitWebDriver is asked for a session (it spawns the program at
// once); the end is the page's own mark "tavlen:document-ready", left when a document is on
// screen, laid out and editable, read on the same wall clock. The 100-page package is made
// first by the program itself: paragraphs are added until the page count is 100, and Ctrl+S
// writes it through the save dialog (answered from TAVLEN_TEST_SAVE_AS). With
// TAVLEN_BENCH_PACKAGE set, the package is kept at that path and reused by later runs.
// The environment reaches the program: under Xvfb the engine's DMA-BUF renderer draws its
// first frames in seconds, which the opening's wait for a frame pays; compare a run with
// WEBKIT_DISABLE_DMABUF_RENDERER=1.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from '../tests/e2e/webdriver.mjs';
import { folders } from '../tests/e2e/session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const runs = Number(process.argv[2] || 10);
const binary = path.resolve(process.argv[3] || path.join(here, '..', 'build', 'release', 'src', 'tavlen'));
const PAGES = 100;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const READY = `const m = performance.getEntriesByName('tavlen:document-ready');
  const f = document.getElementById('doc-frame');
  if (!m.length || !f.contentDocument || !f.contentDocument.getElementById('flow').isContentEditable) return null;
  return { at: performance.timeOrigin + m[m.length - 1].startTime, pages: window.Tavlen.pages(),
           saved: document.getElementById('status-saved').textContent };`;

// One run: milliseconds from the session request to the page's mark.
async function run(args, env, want) {
  const d = await Driver.start({ binary, env, args });
  try {
    const r = await d.waitFor(`const r = (() => { ${READY} })(); return r && r.saved === ${JSON.stringify(want.saved)} ? r : null;`, 60000);
    if (want.pages && r.pages !== want.pages) throw new Error(`the package opened with ${r.pages} pages, not ${want.pages}`);
    return r.at - d.startedAt;
  } finally {
    await d.quit();
  }
}

const paragraph = (n) => `<p class="s-body">Paragraph ${n}. The survey reached every branch this quarter, and the answers came back sooner than in any year before. Most teams said the new planning rhythm gave them more room to finish work before starting the next piece, and several asked for the same review to be held again in the autumn so that the numbers can be compared with these.</p>`;
const heading = (n) => `<h2 class="s-h1">Part ${n}</h2>`;
const flowOf = (count) => {
  const out = ['<h1 class="s-title">A hundred pages</h1>'];
  for (let i = 1; i <= count; i++) out.push(i % 12 === 1 ? heading((i / 12 | 0) + 1) + paragraph(i) : paragraph(i));
  return out.join('\n');
};

// Makes the package with the program: the fewest paragraphs that fill 100 pages.
async function makePackage(target) {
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

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-doc-'));
const kept = process.env.TAVLEN_BENCH_PACKAGE ? path.resolve(process.env.TAVLEN_BENCH_PACKAGE) : null;
const pkg = kept || path.join(work, 'Hundred.qtvn');
try {
  const made = kept && fs.existsSync(kept) ? { paragraphs: '(kept)', bytes: fs.statSync(kept).size } : await makePackage(pkg);
  const empty = [];
  const opened = [];
  for (let i = 0; i < runs; i++) {
    const a = folders();
    try { empty.push(await run([], a.env, { saved: 'Not saved yet' })); } finally { fs.rmSync(a.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); }
    const b = folders();
    try { opened.push(await run([pkg], b.env, { saved: 'Saved', pages: PAGES })); } finally { fs.rmSync(b.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); }
  }
  const line = (name, xs) =>
    console.log(`${name.padEnd(40)} median ${median(xs).toFixed(1).padStart(7)} ms   min ${Math.min(...xs).toFixed(1)}   max ${Math.max(...xs).toFixed(1)}`);
  console.log(`tavlen under Xvfb, ${runs} runs (${binary})`);
  console.log(`package: ${PAGES} pages, ${made.paragraphs} paragraphs, ${made.bytes} bytes`);
  line('process start to an editable new document', empty);
  line(`process start to an opened ${PAGES}-page package`, opened);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
