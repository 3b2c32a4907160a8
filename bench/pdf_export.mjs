// Export PDF of a generated document of about 100 pages (at most 100) from the running editor,
// median of N runs (5), beside LibreOffice converting the same document saved as Word, and
// beside Chromium printing the same staged HTML alone, started for it with the flags of a
// single print (the floor).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/pdf_export.mjs [RUNS] [BINARY]
//
// The export is timed as a person starts it, from the Export PDF button to the written file
// (and to the "Saved" message). Where the time goes: the page's staging (laying the pages out
// without gaps, then the printable copy), the browser (until its file is in place: its file's
// time), and the stamp of the document's properties (until the stamped file's time), read from
// the two files' modification times; the browser alone is the floor. The load is printed beside.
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

// Runs a promise-making script in the page and waits for it by polling: a single WebDriver
// request may take at most 30 s, and a 100-page export under load can take longer.
async function settle(driver, script, args) {
  await driver.execute(`window.__bench = null; (async () => { ${script} })().then(
      (value) => { window.__bench = { value }; }, (e) => { window.__bench = { error: String(e) }; }); return true;`, args || []);
  const r = await driver.waitFor(`return window.__bench;`, 900000);
  if (r.error) throw new Error(r.error);
  return r.value;
}

async function editor(saveAs) {
  const f = folders();
  const driver = await Driver.start({ binary, env: { ...f.env, TAVLEN_BROWSER: BROWSER, TAVLEN_TEST_SAVE_AS: saveAs }, args: [] });
  await driver.waitFor(READY, 30000);
  // Paragraphs are added until the document has 100 pages.
  const pages = await settle(driver, `await new Promise((r) => setTimeout(r, 0));
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    // A long document's pages come in slices: the count is read once it stays the same a second.
    const settled = async () => {
      let last = -1, same = 0;
      while (same < 5) { await new Promise((r) => setTimeout(r, 200)); const p = window.Tavlen.pages(); if (p === last) same++; else { same = 0; last = p; } }
      return last;
    };
    flow.innerHTML = arguments[0]; window.Tavlen.repaginate();
    // Paragraphs come off the end until the document has 100 pages (the page answers polls between).
    let pages = await settled();
    window.__benchFirst = pages;
    while (pages > 100) {
      for (let k = pages > 102 ? 4 : 1; k > 0 && flow.lastElementChild; k--) flow.lastElementChild.remove();
      window.Tavlen.repaginate();
      pages = await settled();
    }
    return pages;`, [longFlow(300, 11)]);
  return { driver, home: f.home, pages };
}

// One editor: the document is saved as a package first (the Word copy for LibreOffice is made
// from it by a conversion job), then exported; the save dialog answers one path, which the
// PDF export settles with its own extension.
const saved = path.join(dir, 'long.qtvn');
const pdf = saved + '.pdf';
const kept = path.join(dir, 'long-kept.qtvn');
const s = await editor(saved);
console.log(`document: ${s.pages} pages; load before: ${load()}`);
await settle(s.driver, `await new Promise((r) => setTimeout(r, 0)); return window.Tavlen.save(true);`);
fs.copyFileSync(saved, kept);
// The staging alone: a layout without gaps and a printable copy of the frame's document (the
// export's own copy also drops hidden text and adds its paper rules), then the screen's layout
// again (which the export does while the browser prints).
const layout0 = [], copy = [], screen = [];
for (let i = 0; i < runs; i++) {
  const r = await settle(s.driver, `await new Promise((r) => setTimeout(r, 0));
    const T = window.Tavlen, d = document.getElementById('doc-frame').contentDocument, t0 = performance.now();
    T.repaginate({ gap: 0 }); const t1 = performance.now();
    const html = '<!DOCTYPE html>\\n' + d.documentElement.cloneNode(true).outerHTML; const t2 = performance.now();
    T.repaginate(); const t3 = performance.now();
    return { layout0: t1 - t0, copy: t2 - t1, screen: t3 - t2, size: html.length };`);
  layout0.push(r.layout0); copy.push(r.copy); screen.push(r.screen);
}
// The page names the program's own faces by file; the host puts their data URLs back when it
// stages the print, and so does this, from the folders the build takes them from.
const FACE_DIRS = ['/usr/share/fonts/truetype/noto', '/usr/share/fonts/truetype/crosextra', '/usr/share/fonts/truetype/liberation2'];
const staged = (page) => {
  const end = page.indexOf('</head>');
  return page.slice(0, end).replace(/url\(tavlen-asset:fonts\/([A-Za-z0-9._-]+\.ttf)\)/g, (whole, file) => {
    const dir = FACE_DIRS.find((d) => fs.existsSync(path.join(d, file)));
    return dir ? 'url(data:font/ttf;base64,' + fs.readFileSync(path.join(dir, file)).toString('base64') + ')' : whole;
  }) + page.slice(end);
};
const html = staged(await settle(s.driver, `return window.Tavlen.paginatedDocument();`));

// The export as a person starts it: the save dialog answers `pdf`.
const written = [], browser = [], stamp = [], toast = [];
for (let i = 0; i < runs; i++) {
  fs.rmSync(pdf, { force: true });
  await s.driver.execute(`document.getElementById('toast-container').textContent = '';
    document.querySelector('.ribbon-tab[data-tab="file"]').click();
    document.querySelector('.backstage-item[data-page="export"]').click(); return true;`);
  await new Promise((r) => setTimeout(r, 500));
  let first = null, last = null, done = false;
  // The browser's file, then the stamped one that replaces it, each caught by its inode.
  const watch = (async () => {
    while (!done) {
      try {
        const st = fs.statSync(pdf);
        if (!first) first = st; else if (st.ino !== first.ino) last = st;
      } catch { /* not there yet */ }
      await new Promise((r) => setTimeout(r, 3));
    }
  })();
  const t0 = Date.now();
  await s.driver.execute(`document.getElementById('btn-export-pdf').click(); return true;`);
  await s.driver.waitFor(`return Array.from(document.querySelectorAll('#toast-container .toast')).some((t) => t.textContent.startsWith('Saved '));`, 900000);
  toast.push(Date.now() - t0);
  done = true;
  await watch;
  if (!first || !last) throw new Error('the export wrote no stamped file');
  written.push(last.mtimeMs - t0); browser.push(first.mtimeMs - t0); stamp.push(last.mtimeMs - first.mtimeMs);
}
const printedPages = execFileSync('qpdf', ['--show-npages', pdf], { encoding: 'utf8' }).trim();
await s.driver.quit();
fs.rmSync(s.home, { recursive: true, force: true });

// The floor: the browser alone on the same staged HTML, started for it with the flags of a
// single print.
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

// The Word copy, by a conversion job; then LibreOffice on it.
const docx = path.join(dir, 'long.docx');
{
  const f = folders();
  const job = path.join(dir, 'job.json');
  fs.writeFileSync(job, JSON.stringify({ version: 1, input: kept, output: docx, from: 'qtvn', to: 'docx', hidden_window: true }));
  spawnSync(binary, ['--convert', job, '--result', path.join(dir, 'result.json')], { env: { ...process.env, ...f.env }, stdio: 'ignore', timeout: 600000 });
  console.log(`the Word copy: ${fs.readFileSync(path.join(dir, 'result.json'), 'utf8')}`);
  fs.rmSync(f.home, { recursive: true, force: true });
}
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
const m = { written: median(written), browser: median(browser), stamp: median(stamp), toast: median(toast), floor: median(floor), office: median(office) };
console.log(`Tavlen's PDF: ${printedPages} pages`);
console.log(`export, Export PDF button to written file (median of ${runs}): ${ms(m.written)}; to the "Saved" message ${ms(m.toast)}`);
console.log(`  page staging: the layout without gaps ${ms(median(layout0))}, the printable copy ${ms(median(copy))} (${html.length} characters); the screen's layout again ${ms(median(screen))}, while the browser prints`);
console.log(`  button to the browser's file in place ${ms(m.browser)}; the stamp of the properties ${ms(m.stamp)}`);
console.log(`Chromium alone on the same HTML (floor):  ${ms(m.floor)}  -> export / floor = ${(m.written / m.floor).toFixed(2)}`);
console.log(`LibreOffice --convert-to pdf of the .docx: ${ms(m.office)}  -> LibreOffice / export = ${(m.office / m.written).toFixed(2)}`);
console.log(`load after: ${load()}`);
if (process.env.TAVLEN_BENCH_KEEP) console.log('kept ' + dir); else fs.rmSync(dir, { recursive: true, force: true });
