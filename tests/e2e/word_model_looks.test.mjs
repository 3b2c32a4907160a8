// A paper whose author line is a heading only by its style's outline level, whose captions
// count as "Abbildung" and whose address turns the style's bold off: it opens with the real
// heading in its own look and the caption under its own label, and a save written from the
// model alone gives each back as the file had it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, sleep, saveAsWord, shot, writeDocx, docxPart } from './session.mjs';

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const ct = (part, type) => `<Override PartName="/word/${part}" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.${type}+xml"/>`;
const para = (style, runs) => `<w:p><w:pPr><w:pStyle w:val="${style}"/></w:pPr>${runs}</w:p>`;
const run = (text, props = '') => `<w:r>${props ? `<w:rPr>${props}</w:rPr>` : ''}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const caption = (n, text) => '<w:p><w:pPr><w:pStyle w:val="Beschriftung"/></w:pPr>' + run('Abbildung ')
  + '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> SEQ Abbildung \\* ARABIC </w:instrText></w:r>'
  + `<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>${n}</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>` + run(': ' + text) + '</w:p>';
const styles = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles ${W}>`
  + '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr><w:sz w:val="20"/></w:rPr></w:style>'
  + '<w:style w:type="paragraph" w:styleId="berschrift1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="120"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>'
  + '<w:style w:type="paragraph" w:customStyle="1" w:styleId="Authorname"><w:name w:val="Author name"/><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="22"/></w:rPr></w:style>'
  + '<w:style w:type="paragraph" w:styleId="Beschriftung"><w:name w:val="caption"/><w:basedOn w:val="Normal"/><w:rPr><w:i/><w:sz w:val="18"/></w:rPr></w:style>'
  + '</w:styles>';

const shown = `const f = document.getElementById('doc-frame');
  const d = f && f.contentDocument;
  return !!(window.Tavlen && d && d.getElementById('flow') && d.querySelector('#flow .s-caption [data-field="caption-label"]'));`;

test('an author line, a real heading and an "Abbildung" caption open in their own looks and go back from the model as the file had them', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-model-looks-'));
  const original = path.join(dir, 'Paper.docx');
  const saved = path.join(dir, 'Paper saved.docx');
  const author = 'Ann Author, Bea Writer and Cyd Scribe, Department of Geography, University of Somewhere, Somewhere Town';
  writeDocx(original, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + ct('document.xml', 'document.main') + ct('styles.xml', 'styles') + '</Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': styles,
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>`
      + para('Authorname', run(author)) + para('Authorname', run('Institute of Somewhere, Somewhere Street 1', '<w:b w:val="0"/>'))
      + para('berschrift1', run('Einleitung')) + para('Normal', run('Der Text beginnt hier.')) + caption(1, 'Karte des Gebiets')
      + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>',
  });
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved, TAVLEN_DOCX_NO_SOURCE: '1' }, { args: [original], ready: shown, readyTimeout: 60000 });
  try {
    const { driver } = session;
    await sleep(600);
    await driver.execute(`const ok = document.getElementById('import-notes-ok'); if (ok && !document.getElementById('modal-import-notes').classList.contains('hidden')) ok.click(); return true;`);
    const seen = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      // The face size the words are drawn in: their own text node's element's.
      const of = (text) => { const w = d.createTreeWalker(d.getElementById('flow'), NodeFilter.SHOW_TEXT);
        for (let n = w.nextNode(); n; n = w.nextNode()) if (n.textContent.includes(text)) return n.parentElement;
        return null; };
      const size = (el) => el ? parseFloat(getComputedStyle(el).fontSize) : 0;
      return { label: d.querySelector('#flow .s-caption [data-field="caption-label"]').textContent,
        heading: size(of('Einleitung')), author: size(of('Ann Author')) };`);
    const html = await driver.execute(`return document.getElementById('doc-frame').contentDocument.querySelector('#flow .s-caption').outerHTML;`);
    assert.equal(seen.label, 'Abbildung 1', html);
    assert.ok(seen.heading > seen.author, 'the real heading stands larger than the author line: ' + JSON.stringify(seen));
    await shot(driver, 'word-model-looks.png');
    await saveAsWord(driver, saved, 60000);
    const body = docxPart(saved, 'word/document.xml');
    const pstyle = (text) => { const at = body.indexOf(text); const p = body.lastIndexOf('<w:p>', at); return (/<w:pStyle w:val="([^"]+)"/.exec(body.slice(p, at)) || [])[1]; };
    assert.equal(pstyle('Ann Author'), 'Authorname', body);
    assert.match(body, /<w:b w:val="0"\/><[^]*Institute of Somewhere/, 'the address stays not bold');
    assert.match(body, /<w:instrText[^>]*> SEQ Abbildung /, 'the caption counts as Abbildung');
    assert.match(body, />Abbildung <\/w:t>/);
    const out = docxPart(saved, 'word/styles.xml');
    assert.match(out, /w:styleId="Authorname"/);
    assert.match(/<w:style [^>]*w:styleId="Heading1"[^]*?<\/w:style>/.exec(out)[0], /<w:sz w:val="32"\/>/, 'Heading 1 keeps the heading style\'s size');
  } finally {
    await endEditor(session);
  }
});
