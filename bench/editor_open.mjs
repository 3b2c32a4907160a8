// How long the real program takes, median over N runs (default 10), from process start to
//   - an editable, empty new document, and
//   - an opened package of 100 pages named on the command line.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/editor_open.mjs [RUNS] [BINARY]
//
// The clock starts when WebKitWebDriver is asked for a session (it spawns the program at
// once); the end is the page's own mark "tavlen:document-ready", left when a document is on
// screen, laid out and editable, read on the same wall clock. The 100-page package is made
// first by the program itself (bench/hundred_pages.mjs).
// The environment reaches the program: under Xvfb the engine's DMA-BUF renderer draws its
// first frames in seconds, which the opening's wait for a frame pays; compare a run with
// WEBKIT_DISABLE_DMABUF_RENDERER=1.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from '../tests/e2e/webdriver.mjs';
import { folders } from '../tests/e2e/session.mjs';
import { PAGES, READY, hundredPages } from './hundred_pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const runs = Number(process.argv[2] || 10);
const binary = path.resolve(process.argv[3] || path.join(here, '..', 'build', 'release', 'src', 'tavlen'));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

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

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-doc-'));
try {
  const made = await hundredPages(binary, path.join(work, 'Hundred.qtvn'));
  const pkg = made.path;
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
