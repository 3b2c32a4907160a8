// Process start to a Word file open and editable in the real program, next to LibreOffice's
// conversion of the same file to ODT, in the same run (median of N each), with the page's own
// steps (the model to flow, cleaning, first layout) timed inside the page.
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/word_open.mjs [--runs N] FILE.docx...
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startEditor, endEditor } from '../tests/e2e/session.mjs';

const args = process.argv.slice(2);
let runs = 10;
const files = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else files.push(path.resolve(args[i]));
}
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ready = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.trim().length > 0 && !document.getElementById('opening')
    && window.Tavlen.pages() > 0);`;

console.log('load: ' + fs.readFileSync('/proc/loadavg', 'utf8').trim());
for (const file of files) {
  const ours = [];
  const pageSteps = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const s = await startEditor({}, { args: [file], ready });
    ours.push(performance.now() - t0);
    try {
      // The page's own steps, run again on the open document's model: model to flow, then cleaning.
      const steps = await s.driver.execute(`const id = window.Tavlen.path();
        return window.QueltBridge.invoke('import_docx', { id }).then((model) => {
          const t0 = performance.now(); const html = DocModel.toFlow(model); const t1 = performance.now();
          if (window.DocSanitise) DocSanitise.cleanFragment(html, QueltFormats.vocabulary ? QueltFormats.vocabulary('tavlen') : null);
          const t2 = performance.now(); const t3 = performance.now(); window.Tavlen.repaginate(); const t4 = performance.now();
          return { toFlow: t1 - t0, clean: t2 - t1, layout: t4 - t3, pages: window.Tavlen.pages() };
        });`);
      pageSteps.push(steps);
    } catch (e) {
      pageSteps.push(null);
    }
    await endEditor(s);
  }
  const lo = [];
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'word-open-lo-'));
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    execFileSync('soffice', ['-env:UserInstallation=file://' + tmp + '/profile', '--headless', '--convert-to', 'odt', '--outdir', tmp, file], { stdio: 'ignore', timeout: 300000 });
    lo.push(performance.now() - t0);
  }
  fs.rmSync(tmp, { recursive: true, force: true });
  const ok = pageSteps.filter(Boolean);
  const m = (k) => (ok.length ? median(ok.map((x) => x[k])).toFixed(1) : 'n/a');
  console.log(`${path.basename(file)}: open to editable median ${median(ours).toFixed(0)} ms (min ${Math.min(...ours).toFixed(0)}), `
    + `soffice --convert-to odt median ${median(lo).toFixed(0)} ms: ${(median(lo) / median(ours)).toFixed(2)}x; `
    + `page steps: toFlow ${m('toFlow')} ms, cleaning ${m('clean')} ms, layout ${m('layout')} ms, ${ok.length ? ok[0].pages : '?'} pages`);
}
console.log('load: ' + fs.readFileSync('/proc/loadavg', 'utf8').trim());
