// The Word road through the page, over a folder of Word files: each file is opened in the
// real program (from the command line) and saved as a Word file again through the window.
//   xvfb-run -a -s "-screen 0 1600x1000x24" node tests/corpus/page_roundtrip.mjs OUT_DIR [--jobs N] FILE...
// Writes OUT_DIR/<key>.docx for each file and OUT_DIR/status.tsv (key, outcome, detail);
// tests/corpus/page_roundtrip.py compares the written files with the host-only round trip.
import fs from 'node:fs';
import path from 'node:path';
import { startEditor, endEditor, question, answer, sleep } from '../e2e/session.mjs';

const args = process.argv.slice(2);
const out = args.shift();
let jobs = 4;
const files = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--jobs') jobs = Number(args[++i]);
  else files.push(args[i]);
}
fs.mkdirSync(out, { recursive: true });
const keyOf = (f) => f.replace(/^.*corpus\/docx\//, '').replace(/[/ ]/g, '__');
const ready = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && !document.getElementById('opening'))
    || Array.from(document.querySelectorAll('#toast-container .toast.error')).length > 0;`;

async function one(file) {
  const key = keyOf(file);
  const target = path.join(out, key + '.docx');
  let session;
  try {
    session = await startEditor({ TAVLEN_TEST_SAVE_AS: target }, { args: [path.resolve(file)], ready });
    const { driver } = session;
    const opened = await driver.execute(`return Array.from(document.querySelectorAll('#toast-container .toast.error')).map((t) => t.textContent);`);
    if (opened.length) return [key, 'refused', opened.join(' ')];
    await driver.execute(`for (const m of document.querySelectorAll('.modal:not(.hidden)')) m.classList.add('hidden');
      window.__saved = 'pending'; window.Tavlen.save(true).then((v) => { window.__saved = String(v); }, (e) => { window.__saved = 'error ' + e; }); return true;`);
    const end = Date.now() + 60000;
    while (Date.now() < end) {
      const q = await question(driver);
      if (q && q.buttons) {
        const go = q.buttons.find((b) => /^(Save over|Continue|Use Word|Keep)/.test(b));
        if (go) await answer(driver, go);
      }
      const state = await driver.execute(`return [window.__saved, Array.from(document.querySelectorAll('#toast-container .toast.error')).map((t) => t.textContent).join(' ')];`);
      if (state[0] !== 'pending') return [key, fs.existsSync(target) ? 'written' : 'failed', state[1]];
      await sleep(150);
    }
    return [key, 'timeout', ''];
  } catch (e) {
    return [key, 'error', String(e.message || e).slice(0, 200)];
  } finally {
    await endEditor(session);
  }
}

const queue = files.slice();
const rows = [];
await Promise.all(Array.from({ length: jobs }, async () => {
  while (queue.length) {
    const f = queue.shift();
    const row = await one(f);
    rows.push(row);
    fs.appendFileSync(path.join(out, 'status.tsv'), row.map((c) => String(c).replace(/[\t\n]/g, ' ')).join('\t') + '\n');
  }
}));
console.log(rows.filter((r) => r[1] === 'written').length + ' of ' + rows.length + ' written');
