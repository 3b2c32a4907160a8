// Word lists opened in the real binary: a file whose lists carry picture bullets opens
// with those lists drawn with their pictures. Screenshot into TAVLEN_SHOT_DIR when set.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const docx = [process.env.TAVLEN_SHARED, path.join(here, '..', '..', '..', 'shared'), path.join(here, '..', '..', '..', '..', 'shared')]
  .filter(Boolean).map((s) => path.join(s, 'corpus', 'docx')).find((d) => fs.existsSync(d)) || '/nonexistent';
const bullets = path.join(docx, 'open-xml-sdk', 'v2FxTestFiles', 'wordprocessing', 'bullet', 'bullet-complex.docx');
const noCorpus = fs.existsSync(bullets) ? false : 'the shared corpus is not beside the project';

const ready = `const f = document.getElementById('doc-frame'); const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && !document.getElementById('opening') && flow.querySelector('ul li'));`;

async function shot(driver, name) {
  if (!process.env.TAVLEN_SHOT_DIR) return;
  fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, name), Buffer.from(await driver.screenshot(), 'base64'));
}

test('a Word file\'s picture bullet lists open drawn with their pictures', { skip: missing || noCorpus, timeout: 120000 }, async () => {
  const session = await startEditor({}, { args: [bullets], ready });
  const { driver } = session;
  try {
    const lists = await driver.waitFor(`const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const all = [...flow.querySelectorAll('ul')];
      const pictured = all.filter((u) => u.getAttribute('data-tavlen-bullet'));
      return all.length ? { lists: all.length, pictured: pictured.length, items: flow.querySelectorAll('ul li').length,
        first: pictured.length ? pictured[0].getAttribute('data-tavlen-bullet') : '',
        drawn: pictured.length ? getComputedStyle(pictured[0]).getPropertyValue('--bullet-picture').includes('base64') : false } : null;`, 20000);
    assert.ok(lists.pictured >= 1, JSON.stringify(lists));
    assert.equal(lists.first, 'image/gif');
    assert.ok(lists.drawn, 'the list carries its picture for the page to draw');
    assert.ok(lists.items >= 60, JSON.stringify(lists));
    await driver.execute(`const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      flow.querySelector('ul[data-tavlen-bullet]').scrollIntoView({ block: 'start' });`);
    await new Promise((r) => setTimeout(r, 500));
    await shot(driver, 'word-picture-bullets.png');
  } finally {
    await endEditor(session);
  }
});
