// A Word file with Zotero citations opens with live citations showing Word's text and its
// works in the document's citations part; saved back as Word, every citation field carries
// the instruction Zotero wrote (screenshot into TAVLEN_SHOTS_DIR when set).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, sleep, saveAsWord , shot } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const corpus = [process.env.TAVLEN_SHARED, path.join(here, '..', '..', '..', 'shared'), path.join(here, '..', '..', '..', '..', 'shared')]
  .filter(Boolean).map((s) => path.join(s, 'corpus', 'docx', 'pandoc')).find((d) => fs.existsSync(d)) || '/nonexistent';
const source = path.join(corpus, 'zotero_citations.docx');
const skip = missing || (fs.existsSync(source) ? false : `${source} is not there (set TAVLEN_SHARED)`);

const FRAME = `const d = document.getElementById('doc-frame').contentDocument; const flow = d.getElementById('flow');`;
const shown = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('This is a citation'));`;

// Each field's instruction, its instrText pieces joined, entities decoded, trimmed.
function instructions(xml) {
  const out = [];
  let depth = 0;
  let current = '';
  const token = /<w:fldChar[^>]*w:fldCharType="(begin|separate|end)"|<w:instrText[^>]*>([^<]*)<\/w:instrText>/g;
  for (const m of xml.matchAll(token)) {
    if (m[1] === 'begin') { if (depth++ === 0) current = ''; } else if (m[1] === 'separate') { if (depth === 1) out.push(current); } else if (m[1] === 'end') depth--;
    else if (depth === 1) current += m[2];
  }
  const decode = (s) => s.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  return out.map((s) => decode(s).trim()).filter((s) => /^ADDIN ZOTERO_ITEM/.test(s));
}

test('a Zotero Word file opens with live citations and saves them back as the same fields', { skip, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-cite-'));
  const original = path.join(dir, 'Climate.docx');
  fs.copyFileSync(source, original);
  const saved = path.join(dir, 'Climate saved.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown });
  try {
    const { driver } = session;
    await sleep(1500);
    const seen = await driver.execute(`${FRAME}
      const cites = Array.from(flow.querySelectorAll('[data-field=cite]'));
      return { count: cites.length, texts: cites.map((c) => c.textContent), ids: cites.map((c) => c.getAttribute('data-cite')),
        kept: cites.filter((c) => c.hasAttribute('data-tavlen-cite-original')).length };`);
    assert.equal(seen.count, 3, JSON.stringify(seen));
    assert.equal(seen.kept, 3, 'each citation keeps the field Word had');
    assert.equal(seen.texts[0], '(Smith et al., 2013)', JSON.stringify(seen.texts));
    assert.equal(seen.ids[1].split(' ').length, 2, 'the second citation cites two works');
    assert.ok(seen.ids[1].split(' ').includes(seen.ids[0]), 'the same work has the same id in both places');
    await shot(driver, 'word-citations.png');

    await saveAsWord(driver, saved);
    const before = instructions(execFileSync('unzip', ['-p', original, 'word/document.xml']).toString('utf8'));
    const after = instructions(execFileSync('unzip', ['-p', saved, 'word/document.xml']).toString('utf8'));
    assert.equal(before.length, 3);
    assert.deepEqual(after, before, 'saved unchanged, each citation field is the one Zotero wrote');
  } finally {
    await endEditor(session);
  }
});
