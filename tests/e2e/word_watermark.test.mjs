// A Word file whose header holds a WordArt watermark in a content control, and whose body
// holds a VML shape placed behind the text: the watermark shows turned and centred on the
// margin box of every page, the shape stands where its style puts it, and both go back to
// Word as they came.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, until, saveAsWord, writeDocx, docxPart } from './session.mjs';

const NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
  + 'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w10="urn:schemas-microsoft-com:office:word"';
const MARK = 'style="position:absolute;margin-left:0;margin-top:0;width:400pt;height:100pt;rotation:315;z-index:-251658752;'
  + 'mso-position-horizontal:center;mso-position-horizontal-relative:margin;mso-position-vertical:center;mso-position-vertical-relative:margin"';
const SEAL = 'style="position:absolute;margin-left:72pt;margin-top:24pt;width:60pt;height:60pt;z-index:-1;mso-position-horizontal-relative:page"';

function fixture(file) {
  const words = 'The quarterly figures stand behind the watermark on every page of this section. ';
  let body = `<w:p><w:r><w:pict><v:oval id="Seal" ${SEAL} fillcolor="#2e74b5" stroked="f"><w10:wrap anchorx="page"/></v:oval></w:pict></w:r><w:r><w:t>Quarterly report</w:t></w:r></w:p>`;
  for (let k = 0; k < 90; k++) body += `<w:p><w:r><w:t>${words.repeat(3)}</w:t></w:r></w:p>`;
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rIdH" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${NS}><w:body>${body}`
      + '<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:pgSz w:w="12240" w:h="15840"/>'
      + '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>',
    'word/header1.xml': `<?xml version="1.0" encoding="UTF-8"?><w:hdr ${NS}><w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Watermarks"/><w:docPartUnique/></w:docPartObj></w:sdtPr>`
      + '<w:sdtContent><w:p><w:r><w:pict><v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" path="m@7,l@8,m@5,21600l@6,21600e"><v:textpath on="t" fitshape="t"/></v:shapetype>'
      + `<v:shape id="PowerPlusWaterMarkObject1" type="#_x0000_t136" ${MARK} fillcolor="silver" stroked="f"><v:fill opacity=".5"/>`
      + '<v:textpath style="font-family:&quot;Calibri&quot;;font-size:1pt" string="CONFIDENTIAL"/><w10:wrap anchorx="margin" anchory="margin"/></v:shape></w:pict></w:r></w:p></w:sdtContent></w:sdt></w:hdr>',
  });
}

// Each page's box, its margin box, and the header's and body's drawings on it.
const placed = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; };
  const seal = d.querySelector('#flow .s-shape');
  return { seal: seal ? Object.assign(box(seal), { wrap: seal.getAttribute('data-wrap') }) : null,
    pages: Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page')).map((p) => {
      const mark = p.querySelector('.pg-head .s-shape');
      const img = mark && mark.querySelector('img');
      return { page: box(p), mark: mark ? Object.assign(box(mark), { loaded: !!img && img.complete && img.naturalWidth > 0 }) : null };
    }) };`);

test('a Word watermark shows on every page, centred behind the text, and goes back to Word', { skip: missing, timeout: 200000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-watermark-'));
  const original = path.join(dir, 'Marked.docx');
  const saved = path.join(dir, 'Marked saved.docx');
  fixture(original);
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: `const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Quarterly report'));` });
  try {
    const { driver } = session;
    await until(async () => { const s = await placed(driver); return s.pages.length > 1 && s.pages.every((p) => p.mark && p.mark.loaded); },
      30000, 'the watermark on every page');
    const seen = await placed(driver);
    const zoom = seen.pages[0].page.w / 816; // a Letter page is 816 pixels wide
    for (const [i, p] of seen.pages.entries()) {
      // 400 by 100 points turned 45°: a square of 471 pixels, centred on the margin box (96 pixels in).
      assert.ok(Math.abs(p.mark.w - 471.4 * zoom) < 2 && Math.abs(p.mark.h - 471.4 * zoom) < 2, `page ${i + 1}: the turned size ` + JSON.stringify(p.mark));
      assert.ok(Math.abs(p.mark.x + p.mark.w / 2 - (p.page.x + p.page.w / 2)) < 2, `page ${i + 1}: centred across ` + JSON.stringify(p));
      assert.ok(Math.abs(p.mark.y + p.mark.h / 2 - (p.page.y + p.page.h / 2)) < 2, `page ${i + 1}: centred down ` + JSON.stringify(p));
    }
    assert.ok(seen.seal, 'the body shape is shown');
    assert.equal(seen.seal.wrap, 'behind');
    // 72 points (96 pixels) from the page's left edge.
    assert.ok(Math.abs(seen.seal.x - (seen.pages[0].page.x + 96 * zoom)) < 2, 'the body shape at its offset ' + JSON.stringify(seen));
    if (process.env.TAVLEN_SHOT_DIR) {
      fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, 'word-watermark.png'), Buffer.from(await driver.screenshot(), 'base64'));
    }
    await saveAsWord(driver, saved);
  } finally {
    await endEditor(session);
  }
  const header = docxPart(saved, 'word/header1.xml');
  assert.ok(header.includes(MARK) && header.includes('string="CONFIDENTIAL"'), 'the watermark goes back as it came: ' + header);
  assert.ok(docxPart(saved, 'word/document.xml').includes(SEAL), 'the body shape goes back as it came');
});
