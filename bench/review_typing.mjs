// The time tracking adds to a keystroke, in the real binary: a generated 300-page document,
// 200 keys typed in the middle of it with tracking off and then on. Each key is timed in the
// page from its keydown to the end of its input handlers (the editing engine's insertion and
// the capture's marking; the re-layout that follows a pause is not part of it), and the
// median of the 200 is given. Also Word's default form lock (SHA-512, 100000 spins) checked
// in the page, beside python3's hashlib loop on the same machine.
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/review_typing.mjs
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import { startEditor, endEditor, typeText, caretAt } from '../tests/e2e/session.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const KEYS = 200;
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

const session = await startEditor({}, {});
const { driver } = session;
try {
  await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Ann'); return true;`);
  let size = 300, pages = 0;
  for (let tries = 0; tries < 4; tries++) {
    pages = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.getElementById('flow').innerHTML = arguments[0]; window.Tavlen.repaginate(); return window.Tavlen.pages();`, [longFlow(size)]);
    if (pages >= 300) break;
    size = Math.ceil(size * 302 / pages);
  }
  // Each key: keydown (capture, first) to the end of the input event (last listener).
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    window.__keyTimes = []; let t0 = 0;
    d.addEventListener('keydown', () => { t0 = performance.now(); }, true);
    f.addEventListener('input', () => { setTimeout(() => {}, 0); queueMicrotask(() => { if (t0) window.__keyTimes.push(performance.now() - t0); t0 = 0; }); });
    return true;`);
  const run = async (tracked) => {
    if (tracked) await driver.execute(`document.getElementById('btn-track').click(); return true;`);
    const mid = await driver.execute(`const f = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const ps = f.querySelectorAll('p'); ps[Math.floor(ps.length / 2)].setAttribute('data-bench', '1'); return ps.length;`);
    await caretAt(driver, 'p[data-bench]', 5);
    await driver.execute(`window.__keyTimes = []; return true;`);
    for (let i = 0; i < KEYS; i += 20) await typeText(driver, 'abcdefghij'.repeat(2));
    const times = await driver.execute(`return window.__keyTimes;`);
    const marks = await driver.execute(`return document.getElementById('doc-frame').contentDocument.querySelectorAll('p[data-bench] ins').length;`);
    return { median: median(times), keys: times.length, marks, blocks: mid };
  };
  const plain = await run(false);
  const tracked = await run(true);
  console.log(`load: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`document: ${pages} pages`);
  console.log(`untracked key: median ${plain.median.toFixed(2)} ms over ${plain.keys} keys`);
  console.log(`tracked key:   median ${tracked.median.toFixed(2)} ms over ${tracked.keys} keys (${tracked.marks} ins element(s) in the paragraph)`);
  const lock = await driver.executeAsync(`const done = arguments[arguments.length - 1]; const t0 = performance.now();
    window.DocProtect.hash('Secret', new Uint8Array(16), 'SHA-512', 100000).then(() => done(performance.now() - t0), () => done(-1));`);
  const py = execFileSync('python3', ['-c', `import sys, time; sys.path.insert(0, ${JSON.stringify(path.join(here, '..', 'tools'))})
from word_lock_hash import word_hash
t = time.perf_counter(); word_hash('Secret', bytes(16), 'SHA-512', 100000); print((time.perf_counter() - t) * 1000)`]).toString().trim();
  console.log(`form lock check, SHA-512 100000 spins: page ${lock.toFixed(0)} ms, python3 hashlib ${Number(py).toFixed(0)} ms (ratio ${(lock / Number(py)).toFixed(2)})`);
  console.log(`load: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
} finally {
  await endEditor(session);
}
