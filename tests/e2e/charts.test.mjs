// A Word file with charts opens with each chart drawn from its data; a double click opens
// the chart dialog, a value typed there redraws the chart; one deleted while its dialog is
// open is inserted anew; saved as Word, the unchanged chart goes back with its parts byte
// for byte and the changed one as a chart made from its table, which reopens with the new
// value; an inline drawing goes as its picture. The symbol menu keeps twelve recent
// symbols; the columns dialog applies columns.
// Screenshots into TAVLEN_SHOTS when set.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, toasts, question, answer, sleep, FRAME, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLE = path.join(process.env.TAVLEN_SHARED || path.join(here, '..', '..', '..', 'shared'), 'corpus', 'docx', 'poi', 'examples', 'bar-chart-template.docx');
const skip = missing || (fs.existsSync(SAMPLE) ? false : 'the shared corpus is not beside the project');

const charted = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.querySelectorAll('.s-chart svg').length === 2
    && Array.from(flow.querySelectorAll('.s-chart')).every((c) => c.hasAttribute('data-png')) && !document.getElementById('opening'));`;

function parts(file) {
  const script = 'import sys,zipfile,json,base64\nz=zipfile.ZipFile(sys.argv[1])\n' +
    'print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))';
  const raw = JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8', maxBuffer: 64 << 20 }));
  return Object.fromEntries(Object.entries(raw).map(([k, v]) => [k, Buffer.from(v, 'base64')]));
}

async function shot(driver, name) {
  if (!process.env.TAVLEN_SHOTS) return;
  await sleep(600);
  fs.writeFileSync(path.join(process.env.TAVLEN_SHOTS, name), Buffer.from(await driver.screenshot(), 'base64'));
}

async function closeNotes(driver) {
  await driver.execute(`const ok = document.getElementById('import-notes-ok');
    if (ok && !document.getElementById('modal-import-notes').classList.contains('hidden')) ok.click();
    return true;`);
}

async function saveAs(driver, target) {
  await closeNotes(driver);
  await saveAsWord(driver, target, 60000);
}

// Brings a chart into view by scrolling the editor's own scroller (the window itself never scrolls).
const showChart = (driver, index) => driver.execute(`${FRAME}
  const c = f.querySelectorAll('.s-chart')[arguments[0]];
  const scroller = document.getElementById('doc-scroll');
  const frame = document.getElementById('doc-frame').getBoundingClientRect();
  scroller.scrollTop += frame.top + c.getBoundingClientRect().top * (frame.height / d.documentElement.clientHeight || 1) - 200;
  document.scrollingElement.scrollTop = 0; return true;`, [index]);

const dblclickChart = (driver, index) => driver.execute(`${FRAME}
  const c = f.querySelectorAll('.s-chart')[arguments[0]];
  c.dispatchEvent(new (d.defaultView.MouseEvent)('dblclick', { bubbles: true })); return true;`, [index]);

const dialogOpen = `return !document.getElementById('modal-chart').classList.contains('hidden');`;

test('a Word chart opens drawn, is edited in its dialog, and goes back to Word', { skip, timeout: 300000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-charts-'));
  const original = path.join(dir, 'charts.docx');
  fs.copyFileSync(SAMPLE, original);
  const back = path.join(dir, 'charts again.docx');
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: back }, { args: [original], ready: charted, readyTimeout: 60000 });
  try {
    const { driver } = session;
    const opened = await driver.execute(`${FRAME}
      return Array.from(f.querySelectorAll('.s-chart')).map((c) => ({ kept: c.getAttribute('data-tavlen-chart'),
        text: c.querySelector('svg').textContent, spec: JSON.parse(c.getAttribute('data-chart')) }));`);
    assert.deepEqual(opened.map((c) => c.kept), ['chart1', 'chart2']);
    assert.ok(opened[0].text.includes('Category 1'), 'drawn from its cached data');
    assert.equal(opened[0].spec.rows[0][1], '4.3');
    await closeNotes(driver);
    await showChart(driver, 0);
    await shot(driver, 'chart-word-open.png');

    // Edit the first chart: its first value becomes 9.
    await showChart(driver, 0);
    await dblclickChart(driver, 0);
    await driver.waitFor(dialogOpen, 5000);
    const dialog = await driver.execute(`return { heading: document.getElementById('chart-heading').textContent,
      ok: document.getElementById('chart-ok').textContent, rows: document.querySelectorAll('#chart-grid tbody tr').length };`);
    assert.deepEqual(dialog, { heading: 'Edit chart', ok: 'Save', rows: opened[0].spec.rows.length });
    await driver.execute(`const i = document.querySelector('#chart-grid input[data-row="0"][data-col="1"]'); i.focus(); i.select(); return true;`);
    await press(driver, 'Backspace');
    await press(driver, '9');
    await driver.waitFor(`return document.getElementById('chart-preview').textContent.length > 0 && JSON.stringify(window.TavlenDialogs.state.spec.rows[0]).includes('"9"');`, 5000);
    await shot(driver, 'chart-dialog.png');
    const sizeBefore = await driver.execute(`${FRAME} return f.querySelector('.s-chart').getAttribute('data-tavlen-size');`);
    await driver.execute(`document.getElementById('chart-ok').click(); return true;`);
    await driver.waitFor(`${FRAME} const c = f.querySelector('.s-chart');
      return c.getAttribute('data-chart').includes('"9"') && c.hasAttribute('data-png') && !c.hasAttribute('data-tavlen-chart');`, 10000);
    assert.equal(await driver.execute(`${FRAME} return f.querySelector('.s-chart').getAttribute('data-tavlen-size');`), sizeBefore, 'keeps its size');
    assert.equal(await driver.execute(`return document.getElementById('btn-undo').disabled;`), false);

    // An inline drawing of the text goes to Word as its picture.
    await driver.execute(`${FRAME} const p = d.createElement('p');
      p.innerHTML = '<svg width="40" height="20" viewBox="0 0 40 20"><title>Red box</title><rect width="40" height="20" fill="#c33"/></svg>';
      f.appendChild(p); return true;`);
    // The notice before the save says what the changed chart becomes; the kept one goes unsaid.
    await closeNotes(driver);
    await press(driver, 'Control+Shift+s');
    await driver.waitFor(`return !!document.querySelector('dialog.mq-close-guard[open] li');`, 20000);
    const said = await driver.execute(`return Array.from(document.querySelectorAll('dialog.mq-close-guard[open] li')).map((li) => li.textContent);`);
    await shot(driver, 'chart-word-save-notice.png');
    assert.ok(said.some((t) => /^(The chart \u201c.+\u201d|Chart 1) came from Word and was changed here, so the Word file gets a new chart made from its table where Word's chart was, without Word's formatting and workbook\.$/.test(t)), JSON.stringify(said));
    assert.ok(said.includes('1 chart goes to Word as a chart made from its table, without a workbook: Word shows it and can change its look, but cannot edit the numbers.'), JSON.stringify(said));
    await answer(driver, (await question(driver)).buttons.find((b) => /^(Save|Continue)/.test(b)));
    const end = Date.now() + 60000;
    while (!(fs.existsSync(back) && (await driver.execute(`return document.getElementById('status-saved').textContent;`)) === 'Saved')) {
      assert.ok(Date.now() < end, 'the save did not finish: ' + JSON.stringify(await toasts(driver)));
      await sleep(100);
    }
  } finally {
    await endEditor(session);
  }

  const before = parts(original);
  const after = parts(back);
  const charts = Object.keys(after).filter((n) => /^word\/charts\/chart\d+\.xml$/.test(n)).sort();
  assert.equal(charts.length, 2, Object.keys(after).join(' '));
  const kept = charts.find((n) => after[n].equals(before['word/charts/chart2.xml']));
  assert.ok(kept, 'the unchanged chart goes back byte for byte');
  const made = charts.find((n) => n !== kept);
  const drawn = Object.keys(after).filter((n) => n.startsWith('word/media/') && after[n].subarray(1, 4).toString() === 'PNG'
    && after[n].readUInt32BE(16) === 80 && after[n].readUInt32BE(20) === 40);
  assert.equal(drawn.length, 1, 'the inline drawing goes as its picture, drawn at twice its size');
  assert.match(after['word/document.xml'].toString(), /<wp:extent cx="381000" cy="190500"\/>/);
  assert.match(after[made].toString(), /<c:v>9<\/c:v>/);
  for (const name of ['word/charts/style2.xml', 'word/charts/colors2.xml', 'word/embeddings/Microsoft_Excel_Worksheet1.xlsx']) {
    if (!before[name]) continue;
    assert.ok(Object.values(after).some((b) => b.equals(before[name])), name + ' goes back as it came');
  }

  session = await startEditor({}, { args: [back], ready: charted, readyTimeout: 60000 });
  try {
    const specs = await session.driver.execute(`${FRAME} return Array.from(f.querySelectorAll('.s-chart')).map((c) => JSON.parse(c.getAttribute('data-chart')));`);
    assert.ok(specs.some((s) => s.rows[0][1] === '9'), 'the changed value reopens');
    // A chart deleted while its dialog is open is inserted anew.
    const { driver } = session;
    await closeNotes(driver);
    await dblclickChart(driver, 1);
    await driver.waitFor(dialogOpen, 5000);
    await driver.execute(`${FRAME} f.querySelectorAll('.s-chart')[1].remove(); return true;`);
    await driver.execute(`document.getElementById('chart-ok').click(); return true;`);
    await sleep(500);
    await driver.waitFor(`${FRAME} return f.querySelectorAll('.s-chart').length === 2 && !!f.querySelector('.s-chart[data-png]:not([data-tavlen-chart])');`, 10000);
  } finally {
    await endEditor(session);
  }
});

test('the symbol menu keeps twelve recent symbols; the columns dialog applies', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  try {
    const { driver } = session;
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="insert"]').click(); return true;`);
    const picks = ['α', 'β', 'γ', 'δ', 'ε', 'ζ', 'η', 'θ', 'ι', 'κ', 'λ', 'μ', '€'];
    for (const s of picks) {
      await driver.execute(`document.getElementById('symbol-more').open = true;
        const b = Array.from(document.querySelectorAll('#symbol-menu .symbol-tile')).find((x) => x.textContent === arguments[0] && !x.id.includes('recent'));
        b.click(); return true;`, [s]);
    }
    const state = await driver.execute(`${FRAME} return { recent: Array.from(document.querySelectorAll('#symbol-menu [id^="btn-symbol-recent-"]')).map((b) => b.textContent),
      text: f.innerText, stored: JSON.parse(localStorage.getItem('tavlen.symbols.recent')) };`);
    assert.equal(state.recent.length, 12);
    assert.equal(state.recent[0], '€');
    assert.ok(!state.recent.includes('α'), 'the thirteenth drops the oldest');
    assert.ok(state.text.includes(picks.join('')), 'each symbol was typed into the text');
    await driver.execute(`document.getElementById('symbol-more').open = true; return true;`);
    await shot(driver, 'symbol-menu.png');
    await driver.execute(`document.getElementById('symbol-more').open = false; return true;`);

    await driver.execute(`document.getElementById('btn-columns-custom').click(); return true;`);
    await driver.waitFor(`return !document.getElementById('modal-columns').classList.contains('hidden');`, 5000);
    assert.equal(await driver.execute(`return document.getElementById('columns-scope').textContent;`),
      'Puts the selected paragraphs in columns, or starts columns at the cursor.');
    await driver.execute(`document.getElementById('columns-count').value = '3'; document.getElementById('columns-ok').click(); return true;`);
    await driver.waitFor(`${FRAME} return !!f.querySelector('.s-columns[data-columns="3"]');`, 5000);
    assert.equal(await driver.execute(`return document.getElementById('modal-columns').classList.contains('hidden');`), true);
  } finally {
    await endEditor(session);
  }
});
