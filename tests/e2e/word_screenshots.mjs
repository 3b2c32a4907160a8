// Screenshots of Word files open in the editor, for comparing with another program's rendering:
//   xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/word_screenshots.mjs FILE.docx NAME
// writes docs/screenshots/NAME.png showing the file's first page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEditor, endEditor, sleep } from './session.mjs';

const [file, name] = process.argv.slice(2);
if (!file || !name) { console.error('usage: word_screenshots.mjs FILE.docx NAME'); process.exit(2); }
const out = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'screenshots');
fs.mkdirSync(out, { recursive: true });
const session = await startEditor({}, { args: [path.resolve(file)], ready: `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.trim().length > 0 && !document.getElementById('opening'));` });
try {
  const { driver } = session;
  await driver.execute(`for (const m of document.querySelectorAll('.modal:not(.hidden)')) m.classList.add('hidden');
    document.getElementById('toast-container').textContent = ''; return true;`);
  await sleep(800);
  let png = await driver.screenshot();
  await sleep(150);
  try { png = await driver.screenshot(); } catch (e) { console.warn('the second capture did not come, the first is kept'); }
  fs.writeFileSync(path.join(out, name + '.png'), Buffer.from(png, 'base64'));
} finally {
  await endEditor(session);
}
