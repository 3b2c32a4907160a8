// A Word file with custom XML, a glossary, settings and a table in a Word table style opens
// with the style's header-row fill on the page; saved as .qtvn, opened again and saved as a
// Word file, every part the editor kept comes back byte for byte.
import test from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, toasts, question, answer, sleep, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLE = path.join(process.env.TAVLEN_SHARED || path.join(here, '..', '..', '..', 'shared'), 'corpus', 'docx', 'open-xml-sdk', 'v2FxTestFiles', 'bvt', 'complex2005_12rtm.docx');
const skip = missing || (fs.existsSync(SAMPLE) ? false : 'the shared corpus is not beside the project');

const shown = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.querySelector('table[data-tavlen-table-style]') && !document.getElementById('opening'));`;

// The SHA-256 of every entry of a ZIP package, by name.
function digests(file) {
  const script = 'import sys,zipfile,hashlib,json\nz=zipfile.ZipFile(sys.argv[1])\n' +
    'print(json.dumps({n: hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist()}))';
  return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
}

// The parts of the kinds the import keeps (the font table only with embedded fonts).
const KEPT = (names) => names.filter((name) => /^(customXml\/|word\/glossary\/|word\/webextensions\/|word\/fonts\/)/.test(name) ||
  ['docProps/custom.xml', 'word/people.xml', 'word/commentsIds.xml', 'word/commentsExtensible.xml', 'docMetadata/LabelInfo.xml'].includes(name) ||
  (names.some((n) => n.startsWith('word/fonts/')) && ['word/fontTable.xml', 'word/_rels/fontTable.xml.rels'].includes(name)));

async function saveAs(driver, target) {
  // What the import left out is listed in a dialog first: it is read and closed, as a person would.
  await driver.execute(`const ok = document.getElementById('import-notes-ok');
    if (ok && !document.getElementById('modal-import-notes').classList.contains('hidden')) ok.click();
    document.getElementById('toast-container').textContent = ''; return true;`);
  await saveAsWord(driver, target, 60000);
}

// The first styled table with a header row: its first row's fill and the style's rules.
const headerFill = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const t = Array.from(d.querySelectorAll('#flow table[data-tavlen-table-style="TableGrid"]'))
    .find((x) => (Number(x.getAttribute('data-tavlen-look')) & 0x20) && !x.hasAttribute('data-tavlen-cont'));
  if (!t) return null;
  t.scrollIntoView({ block: 'center' });
  const cell = t.querySelector('tr > td, tr > th');
  const rules = d.getElementById('tavlen-table-styles');
  return { fill: d.defaultView.getComputedStyle(cell).backgroundColor, rules: rules ? rules.textContent.length : 0,
    generated: rules ? rules.getAttribute('data-tavlen-generated') : null };`);

test('kept Word parts survive a .qtvn round trip byte for byte; the table style draws its header row', { skip, timeout: 300000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-keep-'));
  const original = path.join(dir, 'complex.docx');
  fs.copyFileSync(SAMPLE, original);
  const own = path.join(dir, 'complex.qtvn');
  const back = path.join(dir, 'complex again.docx');
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: own }, { args: [original], ready: shown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    const look = await headerFill(driver);
    assert.ok(look, 'a TableGrid table with a header row is on the page');
    assert.equal(look.fill, 'rgb(92, 114, 222)', 'the header row takes the style\'s fill 5C72DE');
    assert.equal(look.generated, 'table-styles');
    if (process.env.TAVLEN_SHOTS) {
      await driver.execute(`for (const m of document.querySelectorAll('.modal:not(.hidden)')) m.classList.add('hidden');
        document.getElementById('toast-container').textContent = ''; return true;`);
      await sleep(800);
      fs.writeFileSync(path.join(process.env.TAVLEN_SHOTS, 'word-table-style.png'), Buffer.from(await driver.screenshot(), 'base64'));
    }
    await saveAs(driver, own);
    assert.equal(fs.readFileSync(own).subarray(0, 2).toString('latin1'), 'PK');
  } finally {
    await endEditor(session);
  }

  session = await startEditor({ TAVLEN_TEST_SAVE_AS: back }, { args: [own], ready: shown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    assert.equal((await headerFill(driver)).fill, 'rgb(92, 114, 222)', 'the reopened .qtvn draws the style too');
    await saveAs(driver, back);
  } finally {
    await endEditor(session);
  }

  const before = digests(original);
  const after = digests(back);
  const kept = KEPT(Object.keys(before));
  assert.ok(kept.some((n) => n.startsWith('customXml/')) && kept.some((n) => n.startsWith('word/glossary/')), JSON.stringify(kept));
  for (const name of kept) assert.equal(after[name], before[name], name + ' comes back byte for byte');
  const settings = execFileSync('python3', ['-c', 'import sys,zipfile;print(zipfile.ZipFile(sys.argv[1]).read("word/settings.xml").decode())', back], { encoding: 'utf8' });
  assert.match(settings, /<w:defaultTabStop w:val="720"\/>/);
  assert.match(settings, /<w:rsids>/);
  fs.rmSync(dir, { recursive: true, force: true });
});
