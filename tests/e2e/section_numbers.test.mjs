// A Word file whose Roman-numbered front matter runs on into the text on the same page, the
// text numbered afresh from 1, opens with the front matter's pages in Roman figures and goes
// back to Word as two sections, the text's with its restart.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, sleep, saveAsWord, shot, writeDocx, docxPart } from './session.mjs';

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const page = '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>';
const para = (t, sect) => `<w:p>${sect ? '<w:pPr>' + sect + '</w:pPr>' : ''}<w:r><w:t>${t}</w:t></w:r></w:p>`;
const filler = (what, n) => Array.from({ length: n }, (_, i) => para(`${what} ${i} ` + 'word '.repeat(60))).join('');

const shown = `const f = document.getElementById('doc-frame');
  const d = f && f.contentDocument;
  return !!(window.Tavlen && d && d.getElementById('flow') && d.querySelector('#tavlen-pages .tavlen-page .pg-foot'));`;

test('front matter numbered in Roman runs on into text numbered from 1 on the same page, and both sections go back', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-section-numbers-'));
  const original = path.join(dir, 'Report.docx');
  const saved = path.join(dir, 'Report saved.docx');
  const foot = '<w:footerReference w:type="default" r:id="rF"/>';
  writeDocx(original, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rF" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>` + filler('Front', 12)
      + para('End of the front matter', '<w:sectPr>' + foot + page + '<w:pgNumType w:fmt="lowerRoman"/></w:sectPr>') + filler('Text', 30)
      + '<w:sectPr>' + foot + '<w:type w:val="continuous"/>' + page + '<w:pgNumType w:start="1"/></w:sectPr></w:body></w:document>',
    'word/footer1.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr ${W}><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:ftr>`,
  });
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    await sleep(800);
    await driver.execute(`const ok = document.getElementById('import-notes-ok'); if (ok && !document.getElementById('modal-import-notes').classList.contains('hidden')) ok.click(); return true;`);
    await sleep(1500);
    const numbers = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page')).map((p) => { const f = p.querySelector('.pg-foot'); return f ? f.textContent.trim() : '-'; });`);
    // The editor numbers pages by the sections that start them: the front matter's pages in Roman.
    assert.deepEqual(numbers.slice(0, 2), ['i', 'ii'], JSON.stringify(numbers));
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.querySelectorAll('#tavlen-pages .tavlen-page')[1]; if (f) f.scrollIntoView({ block: 'center' }); return true;`);
    await sleep(300);
    await shot(driver, 'section-numbers.png');

    await saveAsWord(driver, saved, 60000);
    const document = docxPart(saved, 'word/document.xml');
    const sections = Array.from(document.matchAll(/<w:sectPr>.*?<\/w:sectPr>/g)).map((m) => m[0]);
    assert.equal(sections.length, 2, document.slice(-2000));
    assert.match(sections[0], /<w:pgNumType w:fmt="lowerRoman"\/>/);
    assert.match(sections[1], /<w:type w:val="continuous"\/>.*<w:pgNumType w:start="1"\/>/);
  } finally {
    await endEditor(session);
  }
});
