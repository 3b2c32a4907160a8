// Start-up time of the real program: from process start to the page's first script and
// to the first command reply, median over N runs (default 10).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/startup.mjs [RUNS] [BINARY]
//
// The clock starts when WebKitWebDriver is asked for a session (it spawns the program at
// once); the page's moments come from its own performance timeline on the same wall
// clock: the marks the bridge leaves when the page's first script has run, at its
// first call and at its first reply.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from '../tests/e2e/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const runs = Number(process.argv[2] || 10);
const binary = path.resolve(process.argv[3] || path.join(here, '..', 'build', 'release', 'src', 'tavlen'));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const samples = { navigation: [], firstScript: [], firstCall: [], firstReply: [] };
for (let i = 0; i < runs; i++) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-'));
  const env = {
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    GDK_BACKEND: 'x11',
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  const d = await Driver.start({ binary, env });
  try {
    const t = await d.waitFor(
      `const reply = performance.getEntriesByName('quelt-bridge:first-reply')[0];
       if (!reply) return null;
       const call = performance.getEntriesByName('quelt-bridge:first-call')[0];
       const script = performance.getEntriesByName('quelt-bridge:first-script')[0];
       return { origin: performance.timeOrigin, script: script ? script.startTime : null,
                call: call.startTime, reply: reply.startTime };`, 30000);
    samples.navigation.push(t.origin - d.startedAt);
    if (t.script !== null) samples.firstScript.push(t.origin + t.script - d.startedAt);
    samples.firstCall.push(t.origin + t.call - d.startedAt);
    samples.firstReply.push(t.origin + t.reply - d.startedAt);
  } finally {
    await d.quit();
    // The engine's web process may still be writing its caches for a moment.
    try { fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); } catch {}
  }
}

const line = (name, xs) =>
  console.log(`${name.padEnd(28)} median ${median(xs).toFixed(1).padStart(7)} ms   min ${Math.min(...xs).toFixed(1)}   max ${Math.max(...xs).toFixed(1)}`);
console.log(`tavlen start-up under Xvfb, ${runs} runs (${binary})`);
line('page navigation starts', samples.navigation);
line('first page script has run', samples.firstScript);
line('first command call', samples.firstCall);
line('first command reply', samples.firstReply);
