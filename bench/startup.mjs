// Start-up time of the real program against the least a GTK window with a WebKitGTK view can
// do, interleaved in one run: medians over N rounds (default 10). Each round runs, one after
// the other,
//   - the anchor (bench/startup_anchor): a bare window whose page's one script posts a
//     message to the host;
//   - the program starting on an empty new document (bench/startup_probe);
//   - with --open, the program opening a 100-page package named on its command line
//     (made first by the program itself, bench/hundred_pages.mjs).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/startup.mjs [RUNS] [BUILD_DIR] [--open] [--warm] [--steps] [--json]
//
// The probe is the program's own start-up with timing hooks, no WebDriver. The clock starts
// just before this script spawns a process; both report wall-clock times (the page's
// performance.timeOrigin + its marks, and the host's own steps), so every figure is "ms
// since the process was spawned". The ratios compare the program's first command reply with
// the anchor's first script message arriving at its host, and the opened package's
// editable document with the empty one's.
// Each run gets fresh configuration, data and cache folders (a first start), unless --warm:
// then each kind of run has one set of folders, used by a run that is not counted and by
// all its counted runs (a usual start). --steps adds the host's steps and each page script;
// --json prints every sample instead of the table. Without a graphics device both
// processes get the program's software rendering defaults.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PAGES, hundredPages } from './hundred_pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const flags = process.argv.slice(2).filter((a) => a.startsWith('--'));
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const runs = Number(positional[0] || 10);
const build = path.resolve(positional[1] || path.join(here, '..', 'build', 'release'));
const probe = path.join(build, 'bench', 'startup_probe');
const anchor = path.join(build, 'bench', 'startup_anchor');
const warm = flags.includes('--warm');
const open = flags.includes('--open');
const showSteps = flags.includes('--steps');
const asJson = flags.includes('--json');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const now = () => performance.timeOrigin + performance.now();

function graphicsDevice() {
  if (fs.existsSync('/dev/nvidiactl')) return true;
  try { return fs.readdirSync('/dev/dri').some((n) => n.startsWith('renderD')); } catch { return false; }
}
const rendering = graphicsDevice() ? {} : { GDK_GL: 'disable', WEBKIT_DISABLE_COMPOSITING_MODE: '1' };

function folders(home) {
  return {
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_STATE_HOME: path.join(home, 'state'),
  };
}

function runOnce(program, args, home) {
  return new Promise((resolve, reject) => {
    const env = { ...rendering, ...process.env, ...folders(home), GDK_BACKEND: 'x11' };
    const startedAt = now();
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      const line = out.split('\n').find((l) => l.startsWith('{'));
      if (!line) return reject(new Error(`${path.basename(program)} ended with ${code} and no report: ${err}`));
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

function addAnchor({ startedAt, report }) {
  add('anchor: main() entered', report.main - startedAt);
  add('anchor: its script has run', report.scriptRan - startedAt);
  add('anchor: first script message at the host', report.messageReceived - startedAt);
}

function addProgram({ startedAt, report }, prefix) {
  const page = report.page;
  const at = (t) => page.origin + t - startedAt;
  const mark = (name) => page.marks.find((m) => m[0] === name);
  add(`${prefix}document editable`, at(mark('tavlen:document-ready')[1]));
  if (prefix) return;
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
}

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-bench-'));
const fresh = () => fs.mkdtempSync(path.join(work, 'run-'));
const drop = (home) => fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
let made = null;
try {
  if (open) made = await hundredPages(path.join(build, 'src', 'tavlen'), path.join(work, 'Hundred.qtvn'));
  const loadBefore = load();
  const kinds = [
    { program: anchor, args: [], take: addAnchor },
    { program: probe, args: [], take: (r) => addProgram(r, '') },
  ];
  if (open) kinds.push({ program: probe, args: [made.path], take: (r) => addProgram(r, `opened ${PAGES}-page package: `) });
  if (warm) for (const k of kinds) { k.home = fresh(); await runOnce(k.program, k.args, k.home); }
  for (let i = 0; i < runs; i++) {
    for (const k of kinds) {
      const home = k.home || fresh();
      try { k.take(await runOnce(k.program, k.args, home)); } finally { if (!k.home) drop(home); }
    }
  }

  if (asJson) {
    console.log(JSON.stringify(Object.fromEntries(samples)));
  } else {
    console.log(`tavlen start-up under Xvfb, ${runs} interleaved rounds, ${warm ? 'warm folders' : 'fresh folders each run'} (${build})`);
    console.log(`ms since the process was spawned; load average before ${loadBefore}, after ${load()} on ${os.cpus().length} CPUs`);
    if (made) console.log(`package: ${PAGES} pages, ${made.paragraphs} paragraphs, ${made.bytes} bytes`);
    const rows = [...samples.entries()].sort((a, b) => median(a[1]) - median(b[1]));
    for (const [name, xs] of rows)
      console.log(`${name.padEnd(48)} median ${median(xs).toFixed(1).padStart(7)}   min ${Math.min(...xs).toFixed(1).padStart(7)}   max ${Math.max(...xs).toFixed(1).padStart(7)}`);
    const m = (name) => median(samples.get(name));
    console.log(`first command reply / anchor's first script message: ${(m('first command reply') / m('anchor: first script message at the host')).toFixed(2)}`);
    if (open) console.log(`opened ${PAGES}-page package / empty document, both editable: ${(m(`opened ${PAGES}-page package: document editable`) / m('document editable')).toFixed(2)}`);
  }
} finally {
  drop(work);
}
