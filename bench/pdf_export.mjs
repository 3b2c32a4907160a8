// Export PDF of a generated 100-page document from the running editor, median of N runs (5),
// beside LibreOffice converting the same document saved as Word, and beside Chromium printing
// the same printable HTML directly with the same flags (the floor).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/pdf_export.mjs [RUNS] [BINARY]
//
// Where the time goes: the page's staging (laying the pages out without gaps and making the
// printable document), the host's `export_pdf` (the browser, then the stamp of the document's
// properties), timed from the page; the browser alone is the floor. The load is printed beside.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from '../tests/e2e/webdriver.mjs';
import { folders } from '../tests/e2e/session.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const runs = Number(process.argv[2] || 5);
const binary = path.resolve(process.argv[3] || path.join(here, '..', 'build', 'release', 'src', 'tavlen'));
const BROWSER = path.join(here, '..', 'tests', 'e2e', 'chromium-no-sandbox.sh');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-pdf-bench-'));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const READY = `const f = document.getElementById('doc-frame');
  return !!(window.Tavlen && f && f.contentDocument && f.contentDocument.getElementById('flow') && f.contentDocument.getElementById('flow').isContentEditable);`;

async function editor(saveAs) {
  const f = folders();
  const driver = await Driver.start({ binary, env: { ...f.env, TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: saveAs }, args: [] });
  await driver.waitFor(READY, 30000);
  // Paragraphs are added until the document has 100 pages.
  const pages = await driver.execute(`const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    flow.innerHTML = arguments[0]; window.Tavlen.repaginate();
    const kids = Array.from(flow.children);
    while (window.Tavlen.pages() > 100) { flow.lastElementChild.remove(); window.Tavlen.repaginate(); }
    return window.Tavlen.pages();`, [longFlow(110, 11)]);
  return { driver, home: f.home, pages };
}

// The Word copy for LibreOffice.
const docx = path.join(dir, 'long.docx');
{
  const s = await editor(docx);
  await s.driver.executeAsync(`const done = arguments[0]; window.Tavlen.save(true).then(done, (e) => done(String(e)));`);
  await s.driver.quit();
  fs.rmSync(s.home, { recursive: true, force: true });
}

const pdf = path.join(dir, 'long.pdf');
const s = await editor(pdf);
console.log(`document: ${s.pages} pages; load before: ${load()}`);
const picked = await s.driver.executeAsync(`const done = arguments[0];
  window.QueltBridge.invoke('pick_save', { name: 'PDF', extensions: ['pdf'], defaultName: 'long.pdf' }).then(done, (e) => done(String(e)));`);
const staging = [], host = [], total = [];
let html = '';
for (let i = 0; i < runs; i++) {
  fs.rmSync(pdf, { force: true });
  const r = await s.driver.executeAsync(`const done = arguments[1];
    const t0 = performance.now();
    const html = window.Tavlen.paginatedDocument();
    const t1 = performance.now();
    window.QueltBridge.invoke('export_pdf', { id: arguments[0], html, meta: { title: 'Long', author: 'Bench', created: '' } })
      .then(() => done({ staging: t1 - t0, host: performance.now() - t1, html }), (e) => done({ error: String(e) }));`, [picked.id]);
  if (r.error) throw new Error(r.error);
  staging.push(r.staging); host.push(r.host); total.push(r.staging + r.host);
  html = r.html;
}
const printedPages = execFileSync('qpdf', ['--show-npages', pdf], { encoding: 'utf8' }).trim();
await s.driver.quit();
fs.rmSync(s.home, { recursive: true, force: true });

// The floor: the browser alone on the same HTML with the same flags.
const page = path.join(dir, 'print.html');
fs.writeFileSync(page, html);
const floor = [];
for (let i = 0; i < runs; i++) {
  const profile = fs.mkdtempSync(path.join(dir, 'profile-'));
  const out = path.join(dir, 'floor.pdf');
  const t0 = performance.now();
  spawnSync(BROWSER, ['--headless', '--disable-gpu', `--user-data-dir=${profile}`, '--no-first-run', '--virtual-time-budget=10000',
    '--no-pdf-header-footer', `--print-to-pdf=${out}`, '--host-resolver-rules=MAP * ~NOTFOUND', '--disable-background-networking',
    '--disable-sync', '--disable-component-update', '--disable-extensions', '--disable-default-apps', '--no-default-browser-check',
    'file://' + page], { stdio: 'ignore' });
  floor.push(performance.now() - t0);
  fs.rmSync(profile, { recursive: true, force: true });
}

// LibreOffice on the Word copy.
const office = [];
for (let i = 0; i < runs; i++) {
  const od = fs.mkdtempSync(path.join(dir, 'office-'));
  const t0 = performance.now();
  spawnSync('soffice', ['--headless', `-env:UserInstallation=file://${od}/profile`, '--convert-to', 'pdf', '--outdir', od, docx], { stdio: 'ignore' });
  office.push(performance.now() - t0);
  if (i === 0) console.log(`LibreOffice's PDF: ${execFileSync('qpdf', ['--show-npages', path.join(od, 'long.pdf')], { encoding: 'utf8' }).trim()} pages`);
  fs.rmSync(od, { recursive: true, force: true });
}

const ms = (x) => `${Math.round(x)} ms`;
console.log(`Tavlen's PDF: ${printedPages} pages`);
console.log(`export from the editor (median of ${runs}): ${ms(median(total))}  [page staging ${ms(median(staging))}, host export_pdf ${ms(median(host))}]`);
console.log(`Chromium alone on the same HTML (floor):  ${ms(median(floor))}  -> export / floor = ${(median(total) / median(floor)).toFixed(2)}`);
console.log(`host beyond the browser (stamp, write):   ${ms(median(host) - median(floor))}`);
console.log(`LibreOffice --convert-to pdf of the .docx: ${ms(median(office))}  -> LibreOffice / export = ${(median(office) / median(total)).toFixed(2)}`);
console.log(`load after: ${load()}`);
fs.rmSync(dir, { recursive: true, force: true });
