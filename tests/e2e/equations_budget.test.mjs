// A Word file whose equations together are more than the editor draws and keeps opens with
// the notices that say so and all of its text: the equations past what is kept come in as
// their text alone.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, sleep, shot } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const shown = `const f = document.getElementById('doc-frame');
  const d = f && f.contentDocument;
  const flow = d && d.getElementById('flow');
  return !!(window.Tavlen && flow && flow.querySelector('.s-equation') && flow.textContent.includes('After.'));`;

test('equations past the document\'s budget open as their text, with a notice, among the rest of the text', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-equations-budget-'));
  // Four equations of about 1.95 MB of markup: one drawn, two kept as text with their markup, one as text alone.
  const file = execFileSync('python3', [path.join(here, '..', '..', 'bench', 'reliability_docs.py'), dir, 'equations:4']).toString().trim();
  const session = await startEditor({}, { args: [file], ready: shown, readyTimeout: 90000 });
  try {
    const { driver } = session;
    await sleep(600);
    const notes = await driver.execute(`const m = document.getElementById('modal-import-notes');
      const open = !!m && !m.classList.contains('hidden');
      const items = Array.from(document.querySelectorAll('#import-notes-list li')).map((li) => li.textContent);
      return { open, items };`);
    assert.ok(notes.open, 'the notices are shown');
    assert.ok(notes.items.some((t) => t.includes('1 equation came in as its text alone: the document\'s equations together are more than Tavlen keeps in one document, and it goes back to Word as that text')),
      JSON.stringify(notes.items));
    assert.ok(notes.items.some((t) => t.includes('2 equations came in as their text: the document\'s equations together are more than Tavlen draws in one document')),
      JSON.stringify(notes.items));
    await shot(driver, 'equations-budget-notices.png');
    await driver.execute(`const ok = document.getElementById('import-notes-ok'); if (ok) ok.click(); return true;`);
    await sleep(300);
    const flow = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const eqs = Array.from(flow.querySelectorAll('.s-equation'));
      return { text: Array.from(flow.querySelectorAll('p')).map((p) => p.textContent),
        equations: eqs.length, kept: eqs.filter((e) => e.hasAttribute('data-omml')).length,
        alone: eqs.filter((e) => !e.hasAttribute('data-omml') && (e.getAttribute('data-tex') || '').startsWith('\\\\text{')).length,
        modal: !document.getElementById('modal-import-notes') || document.getElementById('modal-import-notes').classList.contains('hidden') };`);
    for (let i = 0; i < 4; i++) assert.ok(flow.text.includes(`Paragraph ${i} says a few words about the matter at hand.`), `paragraph ${i}: ${JSON.stringify(flow.text)}`);
    assert.ok(flow.text.includes('After.'), 'the text after the equations');
    assert.deepEqual([flow.equations, flow.kept, flow.alone], [4, 2, 1]);
    assert.ok(flow.modal, 'the notices close');
    await shot(driver, 'equations-budget-open.png');
  } finally {
    await endEditor(session);
  }
});
