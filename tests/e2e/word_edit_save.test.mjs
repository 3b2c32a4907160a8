// A Word file edited and saved back keeps what the person did not change: a paragraph centred
// from the ribbon changes only its alignment inside the file's own properties, a tab typed
// goes into the file's own run, and the paragraph nobody touched is as it came.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, caretAt, press, writeDocx, docxPart, shot, question, answer, toasts, sleep } from './session.mjs';

const NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const CENTRED = '<w:p w:rsidR="00AB12CD"><w:pPr><w:spacing w:after="240" w:line="276" w:lineRule="auto"/><w:ind w:left="720" w:right="360"/></w:pPr>' +
  '<w:r><w:rPr><w:lang w:val="de-DE"/></w:rPr><w:t>Centre me</w:t></w:r></w:p>';
const TABBED = '<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">Name value</w:t></w:r></w:p>';
const UNTOUCHED = '<w:p w:rsidR="00CD34EF"><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:t>Untouched</w:t></w:r></w:p>';

const body = (xml) => xml.slice(xml.indexOf('<w:body>') + 8, xml.indexOf('<w:sectPr') >= 0 ? xml.indexOf('<w:sectPr') : xml.indexOf('</w:body>'));

test('a Word file centred and typed into keeps its own properties and runs beside the change', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-edit-'));
  const file = path.join(dir, 'Letter.docx');
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${NS}><w:body>${CENTRED}${TABBED}${UNTOUCHED}</w:body></w:document>`,
  });
  const ready = `const f = document.getElementById('doc-frame'); const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Untouched'));`;
  const session = await startEditor({}, { args: [file], ready, readyTimeout: 30000 });
  const { driver } = session;
  try {
    const before = fs.statSync(file).mtimeMs;
    // The paragraphs by the body children they came from.
    await caretAt(driver, '[data-tavlen-source^="0-1-"]', 3);
    await driver.execute(`document.getElementById('btn-align-center').click(); return true;`);
    // "Name value" made "Name<tab>value".
    await caretAt(driver, '[data-tavlen-source^="1-2-"]', 4, ['[data-tavlen-source^="1-2-"]', 5]);
    await press(driver, 'Tab');
    await shot(driver, 'word-edit-centred-and-tabbed.png');
    await press(driver, 'Control+s');
    const end = Date.now() + 60000;
    for (;;) {
      if (fs.statSync(file).mtimeMs !== before && (await driver.execute(`return document.getElementById('status-saved').textContent;`)) === 'Saved') break;
      const q = await question(driver);
      if (q && q.buttons) {
        const go = q.buttons.find((b) => /^(Save|Keep|Continue|Use Word)/.test(b));
        if (go) await answer(driver, go);
      }
      if (Date.now() > end) throw new Error('the save did not finish: ' + JSON.stringify(await toasts(driver)));
      await sleep(100);
    }
    await shot(driver, 'word-edit-saved.png');
  } finally {
    await endEditor(session);
  }
  const saved = body(docxPart(file, 'word/document.xml'));
  fs.rmSync(dir, { recursive: true, force: true });
  const want = CENTRED.replace('</w:pPr>', '<w:jc w:val="center"/></w:pPr>') +
    TABBED.replace('<w:t xml:space="preserve">Name value</w:t>', '<w:t xml:space="preserve">Name</w:t><w:tab/><w:t xml:space="preserve">value</w:t>') + UNTOUCHED;
  assert.equal(saved, want);
});
