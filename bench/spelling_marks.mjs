// Benchmark: a generated 300-page document with a misspelling in every paragraph, opened in the
// real program, from the Open key to every spelling mark drawn; next to the floor the checker's
// pacing sets (batches of 40 blocks, 10 ms apart) for that document.
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/spelling_marks.mjs [runs]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startEditor, endEditor, press } from '../tests/e2e/session.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';

const RUNS = Number(process.argv[2] || 5);
const SLICE = 40, PAUSE = 10;
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-marks-'));
const file = path.join(dir, 'Long.qtvn');
const flow = longFlow(300).replace(/<p class="s-body">/g, '<p class="s-body">Wrnog ');
const session = await startEditor({ TAVLEN_TEST_SAVE_AS: file, TAVLEN_TEST_OPEN: file });
const { driver } = session;
try {
  await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [flow]);
  await press(driver, 'Control+s');
  await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 120000);
  const results = [];
  for (let run = 0; run < RUNS; run++) {
    // Mark the moment of the key in page time, then watch the frame that opening mounts.
    // The key lands in the frame's document: its time is taken there, in the page's clock.
    await driver.execute(`window.__benchKey = 0;
      const old = document.getElementById('doc-frame').contentDocument;
      const take = (e) => { if (!window.__benchKey && e.ctrlKey && e.key.toLowerCase() === 'o') window.__benchKey = performance.now(); };
      old.addEventListener('keydown', take, { capture: true });
      document.addEventListener('keydown', take, { capture: true });
      window.__benchOld = old; return true;`);
    await press(driver, 'Control+o');
    const r = await driver.executeAsync(`const done = arguments[arguments.length - 1];
      let editable = 0, last = -1, lastChange = 0, blocks = 0;
      const tick = () => {
        const d = document.getElementById('doc-frame').contentDocument;
        const flow = d && d !== window.__benchOld && d.getElementById('flow');
        const now = performance.now();
        if (flow && flow.isContentEditable && flow.textContent.length > 1000 && !document.getElementById('opening')) {
          if (!editable) { editable = now; blocks = flow.querySelectorAll('p, h1, h2, h3, h4, h5, h6, li, td, th, figcaption, blockquote, pre').length; }
          // Marks found, drawn or not: those in blocks at rest are left out of the highlight.
          const st = window.Tavlen.spellingStats();
          const n = st ? st.marks : 0;
          if (n !== last) { last = n; lastChange = now; }
          if (now - lastChange > 3000 && n > 0) { done({ key: window.__benchKey, editable, marks: lastChange, count: n, blocks, layout: window.Tavlen.layoutStats().passMs, spell: window.Tavlen.spellingStats() }); return; }
        }
        if (now - window.__benchKey > 110000) { done({ key: window.__benchKey, editable, marks: lastChange, count: last, blocks, timeout: true }); return; }
        setTimeout(tick, 2);
      };
      tick();`, [], 120000);
    results.push(r);
    console.log(`run ${run + 1}: open→editable ${(r.editable - r.key).toFixed(0)} ms, open→all ${r.count} marks ${(r.marks - r.key).toFixed(0)} ms, editable→marks ${(r.marks - r.editable).toFixed(0)} ms, ${r.blocks} blocks, last layout pass ${Math.round(r.layout)} ms, ${r.spell ? r.spell.batches + ' batches busy ' + Math.round(r.spell.busyMs) + ' ms' : ''}${r.timeout ? ' (TIMED OUT)' : ''}`);
  }
  const blocks = results[0].blocks;
  const floor = Math.ceil(blocks / SLICE) * PAUSE;
  const afterEditable = median(results.map((r) => r.marks - r.editable));
  console.log(`document: ${await driver.execute('return window.Tavlen.pages();')} pages, ${blocks} blocks, ${results[0].count} marks`);
  console.log(`open to editable, median of ${RUNS}: ${median(results.map((r) => r.editable - r.key)).toFixed(0)} ms`);
  console.log(`open to all marks, median of ${RUNS}: ${median(results.map((r) => r.marks - r.key)).toFixed(0)} ms`);
  console.log(`editable to all marks, median: ${afterEditable.toFixed(0)} ms; pacing floor ${floor} ms (${Math.ceil(blocks / SLICE)} batches of ${SLICE}, ${PAUSE} ms apart); over the floor: ${(afterEditable - floor).toFixed(0)} ms`);
  console.log(`load: ${execFileSync('uptime').toString().trim()}`);
} finally {
  await endEditor(session);
  fs.rmSync(dir, { recursive: true, force: true });
}
