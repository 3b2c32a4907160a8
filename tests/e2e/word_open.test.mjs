// A Word file made by another program opens in the window from the command line and through
// the Open dialog, is laid out on pages with its headings, lists and table, takes an edit, and
// goes back to a Word file that opens again with the edit in it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, typeText, until, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SAMPLE = path.join(here, '..', '..', '..', 'shared', 'corpus', 'docx', 'docx4j', 'sample-docs', 'sample-docx.docx');
const skip = missing || (fs.existsSync(SAMPLE) ? false : 'the shared corpus is not beside the project');

// The editor showing a Word file: its text is on pages and no new-document status is left.
const wordShown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

const shape = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  return {
    headings: Array.from(flow.querySelectorAll('.s-h1')).map((h) => h.textContent.trim()),
    title: (flow.querySelector('.s-title') || {}).textContent || '',
    lists: flow.querySelectorAll('ul, ol').length,
    items: Array.from(flow.querySelectorAll('li')).map((li) => ((li.firstChild && li.firstChild.textContent) || '').trim()).slice(0, 5),
    tables: flow.querySelectorAll('table').length,
    cells: Array.from(flow.querySelectorAll('td, th')).map((c) => c.textContent.trim()).filter(Boolean).slice(0, 3),
    pages: d.querySelectorAll('#tavlen-pages .tavlen-page').length,
    status: document.getElementById('status-saved').textContent,
  };`);

test('a Word file opens on pages, takes an edit, saves as Word and opens again with the edit', { skip, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-open-'));
  const saved = path.join(dir, 'Sample edited.docx');
  // A copy of its own: the recovery copy of an edited file is written beside it.
  const original = path.join(dir, 'sample-docx.docx');
  fs.copyFileSync(SAMPLE, original);
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: wordShown('Docx sample document') });
  try {
    const { driver } = session;
    const s = await shape(driver);
    assert.equal(s.title.trim(), 'Docx sample document');
    assert.ok(s.headings.includes('Tables') && s.headings.includes('Bullets & numbering'), JSON.stringify(s.headings));
    assert.ok(s.lists >= 2, 'the bullets and the numbering are lists');
    assert.ok(s.items.includes('Level 1'), JSON.stringify(s.items));
    assert.equal(s.tables, 1);
    assert.ok(s.cells.includes('Cell text'), JSON.stringify(s.cells));
    assert.ok(s.pages >= 2, 'laid out on pages: ' + s.pages);

    // An edit at the end of the first heading, then Save as a Word file.
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const h = d.querySelector('#flow .s-h1'); const t = h.lastChild;
      const r = d.createRange(); r.setStart(t, t.textContent.length); r.collapse(true);
      const sel = d.getSelection(); sel.removeAllRanges(); sel.addRange(r); d.getElementById('flow').focus(); return true;`);
    await typeText(driver, ' Quokka');
    await until(async () => (await shape(driver)).headings[0].endsWith('Quokka'), 10000, 'the typed word');
    await saveAsWord(driver, saved);
    assert.equal(fs.readFileSync(saved).subarray(0, 2).toString('latin1'), 'PK');
  } finally {
    await endEditor(session);
  }

  // The written file opens through the Open dialog in a new window.
  session = await startEditor({ TAVLEN_TEST_OPEN: saved });
  try {
    const { driver } = session;
    await press(driver, 'Control+o');
    await driver.waitFor(wordShown('Quokka'), 30000);
    const s = await shape(driver);
    assert.equal(s.headings[0], 'This is style Heading 1 Quokka');
    assert.equal(s.tables, 1);
    assert.ok(s.lists >= 2);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
