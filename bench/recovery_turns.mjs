// The longest the main thread is held while a recovery copy is made of an opened 100-page
// package (its face embedded), after one typed key: from the key until the copy is handed to
// the host, the widest gap between ticks of a timer and of messages, the key's own
// turn left out. RUNS keys (10 unless set), each followed by its copy; the first copy of a
// session is shown apart. TAVLEN_BIN picks the binary, so two builds can be run in turn.
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/recovery_turns.mjs
import os from 'node:os';
import path from 'node:path';
import fs from 'node:fs';
import { startEditor, endEditor, typeText, binary } from '../tests/e2e/session.mjs';
import { hundredPages, READY } from './hundred_pages.mjs';

const RUNS = Number(process.env.RUNS) || 10;
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-recovery-turns-'));
const made = await hundredPages(binary, path.join(work, 'Hundred.qtvn'));
const s = await startEditor({}, { args: [made.path], ready: `return (() => { ${READY} })();` });
const driver = s.driver;
try {
  await new Promise((r) => setTimeout(r, 3000));
  await driver.execute(`const fr = document.getElementById('doc-frame'); const d = fr.contentDocument; const flow = d.getElementById('flow');
    const p = flow.querySelectorAll('p')[3]; const t = d.createTreeWalker(p, 4).nextNode();
    const r = d.createRange(); r.setStart(t, 5); r.collapse(true); const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
    fr.focus(); flow.focus({ preventScroll: true }); return true;`);
  // The copy is timed to when the page hands it to the host.
  await driver.execute(`const io = window.DocIO; const invoke = io.invoke; window.__copies = [];
    io.invoke = (name, args) => { if (name === 'write_recovery') window.__copies.push(performance.now()); return invoke.call(io, name, args); }; return true;`);
  const widest = [];
  for (let i = 0; i < RUNS + 1; i++) {
    await driver.execute(`const w = window.__w = { gaps: [], on: true, key: 0 }; let last = performance.now();
      const seen = () => { const t = performance.now(); if (w.key && last > w.key + 20) w.gaps.push(t - last); last = t; };
      const tick = () => { seen(); if (w.on) setTimeout(tick, 0); }; setTimeout(tick, 0);
      const ch = new MessageChannel(); ch.port1.onmessage = () => { seen(); if (w.on) ch.port2.postMessage(0); }; ch.port2.postMessage(0);
      // A channel's message goes by way of another process; one posted to the window stays in the page.
      const own = 'watch-' + Math.random(); const posted = (e) => { if (e.source === window && e.data === own) { seen(); if (w.on) window.postMessage(own, '*'); } };
      window.addEventListener('message', posted); window.postMessage(own, '*');
      document.getElementById('doc-frame').contentDocument.addEventListener('keydown', () => { w.key = performance.now(); }, { capture: true, once: true });
      return window.__copies.length;`);
    await typeText(driver, 'x');
    await driver.waitFor(`return window.__copies.length > 0 && window.__copies[window.__copies.length - 1] > window.__w.key && window.__w.key > 0;`, 15000);
    await new Promise((r) => setTimeout(r, 300));
    const gaps = await driver.execute(`const w = window.__w; w.on = false; return w.gaps;`);
    widest.push(Math.max(0, ...gaps));
  }
  const [first, ...rest] = widest;
  console.log(`load: ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}; binary ${binary}`);
  console.log(`first copy of the session: widest gap ${first.toFixed(1)} ms`);
  console.log(`copies after it (${rest.length}): widest gap median ${median(rest).toFixed(1)} ms, max ${Math.max(...rest).toFixed(1)}`);
} finally {
  await endEditor(s);
  fs.rmSync(work, { recursive: true, force: true });
}
