// A Word file whose header is a table of two cells (a name on the left, a faculty on the
// right) and whose footer holds the page number in a cell of its own opens with the cells
// side by side on one line, and Save as Word gives both parts back as tables.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, sleep, saveAsWord, shot, writeDocx, docxPart } from './session.mjs';

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const nil = '<w:tblBorders><w:top w:val="nil"/><w:left w:val="nil"/><w:bottom w:val="nil"/><w:right w:val="nil"/><w:insideH w:val="nil"/><w:insideV w:val="nil"/></w:tblBorders>';
const cell = (width, jc, runs) => `<w:tc><w:tcPr><w:tcW w:w="${width}" w:type="dxa"/></w:tcPr><w:p>${jc ? `<w:pPr><w:jc w:val="${jc}"/></w:pPr>` : ''}${runs}</w:p></w:tc>`;
const table = (cells) => `<w:tbl><w:tblPr><w:tblW w:w="9026" w:type="dxa"/>${nil}</w:tblPr><w:tblGrid><w:gridCol w:w="6026"/><w:gridCol w:w="3000"/></w:tblGrid><w:tr>${cells}</w:tr></w:tbl><w:p/>`;
const page = '<w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/>';
const rel = (id, type, target) => `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/${type}" Target="${target}"/>`;
const ct = (part, type) => `<Override PartName="/word/${part}" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.${type}+xml"/>`;

const shown = `const f = document.getElementById('doc-frame');
  const d = f && f.contentDocument;
  return !!(window.Tavlen && d && d.getElementById('flow') && d.querySelector('#tavlen-pages .pg-head table td'));`;

test('a header\'s and a footer\'s tables show their cells side by side and go back to Word as tables', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-header-tables-'));
  const original = path.join(dir, 'Thesis.docx');
  const saved = path.join(dir, 'Thesis saved.docx');
  writeDocx(original, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + ct('document.xml', 'document.main') + ct('header1.xml', 'header') + ct('footer1.xml', 'footer') + '</Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + rel('rH', 'header', 'header1.xml') + rel('rF', 'footer', 'footer1.xml') + '</Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body><w:p><w:r><w:t>The thesis begins here.</w:t></w:r></w:p>`
      + '<w:sectPr><w:headerReference w:type="default" r:id="rH"/><w:footerReference w:type="default" r:id="rF"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>',
    'word/header1.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr ${W}>` + table(cell(6026, '', '<w:r><w:t>Harbour University</w:t></w:r>') + cell(3000, 'right', '<w:r><w:t>Faculty of Law</w:t></w:r>')) + '</w:hdr>',
    'word/footer1.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr ${W}>` + table(cell(6026, '', '<w:r><w:t>Draft of May</w:t></w:r>') + cell(3000, 'right', '<w:r>' + page + '</w:r>')) + '</w:ftr>',
  });
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: shown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    await sleep(600);
    await driver.execute(`const ok = document.getElementById('import-notes-ok'); if (ok && !document.getElementById('modal-import-notes').classList.contains('hidden')) ok.click(); return true;`);
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      const box = (sel, text) => { const part = d.querySelector('#tavlen-pages .tavlen-page ' + sel);
        const td = part && Array.from(part.querySelectorAll('td')).find((c) => c.textContent.includes(text));
        if (!td) return null;
        const range = d.createRange(); range.selectNodeContents(td); const r = range.getBoundingClientRect(), p = part.getBoundingClientRect();
        return { left: Math.round(r.left - p.left), right: Math.round(p.right - r.right), top: Math.round(r.top), lines: td.getClientRects().length };
      };
      return { name: box('.pg-head', 'Harbour'), faculty: box('.pg-head', 'Faculty'), draft: box('.pg-foot', 'Draft'),
        number: box('.pg-foot', '1'), borders: Array.from(d.querySelectorAll('#tavlen-pages .pg-head td')).map((td) => getComputedStyle(td).borderTopStyle) };`);
    assert.ok(seen.name && seen.faculty && seen.draft && seen.number, JSON.stringify(seen));
    assert.equal(seen.name.top, seen.faculty.top, 'the two cells stand on one line');
    assert.ok(seen.name.left < 20 && seen.faculty.right < 20, 'the name at the left, the faculty at the right: ' + JSON.stringify(seen));
    assert.equal(seen.draft.top, seen.number.top, 'the page number beside the footer\'s words');
    assert.ok(seen.borders.every((b) => b === 'none' || b === 'hidden'), 'Word drew no lines: ' + seen.borders);
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; d.querySelector('#tavlen-pages .tavlen-page').scrollIntoView({ block: 'start' }); return true;`);
    await sleep(300);
    await shot(driver, 'header-tables.png');

    await saveAsWord(driver, saved, 60000);
    const names = docxPart(saved, '[Content_Types].xml');
    const header = names.match(/\/word\/(header\d*\.xml)/g).map((n) => docxPart(saved, n.slice(1))).find((x) => x.includes('Harbour'));
    const footer = names.match(/\/word\/(footer\d*\.xml)/g).map((n) => docxPart(saved, n.slice(1))).find((x) => x.includes('Draft'));
    assert.match(header || '', /<w:tbl>.*<w:tc>.*Harbour University.*<\/w:tc><w:tc>.*<w:jc w:val="right"\/>.*Faculty of Law.*<\/w:tc><\/w:tr><\/w:tbl>/s, header);
    assert.match(footer || '', /<w:tbl>.*Draft of May.*<\/w:tc><w:tc>.*<w:instrText[^>]*> PAGE <\/w:instrText>.*<\/w:tbl>/s, footer);
  } finally {
    await endEditor(session);
  }
});

// A footer whose page number stands right-aligned above an empty line: the editor shows the
// number on the footer's first line, and a save written from the model alone gives Word the
// number's paragraph and the empty one under it, as the file had them.
test('a footer\'s page number above an empty line keeps both lines when saved from the model', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-footer-lines-'));
  const original = path.join(dir, 'Report.docx');
  const saved = path.join(dir, 'Report saved.docx');
  writeDocx(original, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + ct('document.xml', 'document.main') + ct('footer1.xml', 'footer') + '</Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + rel('rF', 'footer', 'footer1.xml') + '</Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body><w:p><w:r><w:t>The report begins here.</w:t></w:r></w:p>`
      + '<w:sectPr><w:footerReference w:type="default" r:id="rF"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>',
    'word/footer1.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr ${W}><w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r>${page}</w:r></w:p><w:p/></w:ftr>`,
  });
  const footerShown = `const f = document.getElementById('doc-frame');
    const d = f && f.contentDocument;
    return !!(window.Tavlen && d && d.getElementById('flow') && d.querySelector('#tavlen-pages .pg-foot .line'));`;
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [original], ready: footerShown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    await sleep(600);
    await driver.execute(`const ok = document.getElementById('import-notes-ok'); if (ok && !document.getElementById('modal-import-notes').classList.contains('hidden')) ok.click(); return true;`);
    const lines = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page .pg-foot .line')).map((l) => l.textContent.trim());`);
    assert.deepEqual(lines.slice(0, 2), ['1', ''], 'the number on the first line, the empty one under it: ' + JSON.stringify(lines));
    await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; d.querySelector('#tavlen-pages .pg-foot').scrollIntoView({ block: 'center' }); return true;`);
    await sleep(300);
    await shot(driver, 'footer-lines.png');

    await saveAsWord(driver, saved, 60000);
    const names = docxPart(saved, '[Content_Types].xml');
    const footer = names.match(/\/word\/(footer\d*\.xml)/g).map((n) => docxPart(saved, n.slice(1))).find((x) => x.includes('PAGE'));
    const paragraphs = (footer || '').match(/<w:p>.*?<\/w:p>/gs) || [];
    assert.equal(paragraphs.length, 2, footer);
    assert.match(paragraphs[0], /<w:instrText[^>]*> PAGE <\/w:instrText>/s);
    assert.doesNotMatch(paragraphs[1], /<w:t[ >]/);
  } finally {
    await endEditor(session);
  }
});
