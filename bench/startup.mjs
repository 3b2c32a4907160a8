// Start-up time of the real program, from process start to the page's first script and
// to its first command reply: medians over N runs (default 12).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/startup.mjs [RUNS] [PROBE] [--warm] [--steps]
//
// PROBE is bench/startup_probe: the program's own start-up with timing hooks, no
// WebDriver. The clock starts just before this script spawns it; the probe reports
// wall-clock times (the page's performance.timeOrigin + its marks, and the host's own
// steps), so every figure is "ms since the process was started".
// Each run gets fresh configuration, data and cache folders (a first start), unless
// --warm: then one set of folders is used by a run that is not counted and by all
// the counted runs (a usual start). --steps adds the host's steps and each page script;
// --json prints every sample instead of the table.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const flags = process.argv.slice(2).filter((a) => a.startsWith('--'));
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const runs = Number(positional[0] || 12);
const probe = path.resolve(positional[1] || path.join(here, '..', 'build', 'release', 'bench', 'startup_probe'));
const warm = flags.includes('--warm');
const showSteps = flags.includes('--steps');
const asJson = flags.includes('--json');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const now = () => performance.timeOrigin + performance.now();

function folders(home) {
  return {
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_STATE_HOME: path.join(home, 'state'),
  };
}

function runOnce(home) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, ...folders(home), GDK_BACKEND: 'x11' };
    const startedAt = now();
    const child = spawn(probe, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      const line = out.split('\n').find((l) => l.startsWith('{'));
      if (!line) return reject(new Error(`startup_probe ended with ${code} and no report: ${err}`));
      resolve({ startedAt, report: JSON.parse(line) });
    });
  });
}

const samples = new Map();
const add = (name, value) => {
  if (typeof value !== 'number' || !Number.isFinite(value)) return;
  if (!samples.has(name)) samples.set(name, []);
  samples.get(name).push(value);
};

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');
const loadBefore = load();
const shared = warm ? fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-')) : null;
if (shared) await runOnce(shared);
for (let i = 0; i < runs; i++) {
  const home = shared || fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-'));
  try {
    const { startedAt, report } = await runOnce(home);
    const page = report.page;
    const at = (t) => page.origin + t - startedAt;
    const mark = (name) => page.marks.find((m) => m[0] === name);
    add('main() entered', report.main - startedAt);
    if (showSteps) for (const [name, t] of report.steps) add(`host: ${name}`, t - startedAt);
    add('page navigation starts', page.origin - startedAt);
    if (mark('quelt-bridge:first-script')) add('first page script has run', at(mark('quelt-bridge:first-script')[1]));
    const fcp = page.paints.find((p) => p[0] === 'first-contentful-paint');
    if (fcp) add('first contentful paint', at(fcp[1]));
    add('DOMContentLoaded', at(page.navigation.domContentLoaded));
    add('first command call', at(mark('quelt-bridge:first-call')[1]));
    add('first command reply', at(mark('quelt-bridge:first-reply')[1]));
    add('load event', at(page.navigation.load));
    if (showSteps) for (const [name, t] of page.parsed) add(`page: ${name} parsed`, at(t));
    if (showSteps) for (const [name, t] of page.ran) add(`page: ${name} loaded/ran`, at(t));
  } finally {
    if (!shared) fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
  }
}
if (shared) fs.rmSync(shared, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });

if (asJson) {
  console.log(JSON.stringify(Object.fromEntries(samples)));
  process.exit(0);
}
console.log(`tavlen start-up under Xvfb, ${runs} runs, ${warm ? 'warm folders' : 'fresh folders each run'} (${probe})`);
console.log(`ms since the process was spawned; load average before ${loadBefore}, after ${load()} on ${os.cpus().length} CPUs`);
const rows = [...samples.entries()].sort((a, b) => median(a[1]) - median(b[1]));
for (const [name, xs] of rows)
  console.log(`${name.padEnd(44)} median ${median(xs).toFixed(1).padStart(7)}   min ${Math.min(...xs).toFixed(1).padStart(7)}   max ${Math.max(...xs).toFixed(1).padStart(7)}`);
