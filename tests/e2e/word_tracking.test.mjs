// A Word file that tracks changes, reviewed through the window: it opens tracking, a word typed
// is saved as a tracked insertion in its own paragraph with everything else of the file as it
// came, and the saved file opens tracking again; tracking turned off is saved off.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { missing, openThroughDialog, endEditor, typeText, until, caretAt, shot, writeDocx, docxPart, saveAsWord, FRAME } from './session.mjs';

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
const TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.';
const run = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
const field = (code, shown) => `<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> ${code} </w:instrText></w:r>`
  + `<w:r><w:fldChar w:fldCharType="separate"/></w:r>${run(shown)}<w:r><w:fldChar w:fldCharType="end"/></w:r>`;

// A small file with what a full rewrite loses: a header with a page field, a footnote, a field
// in the body; its settings track changes.
function trackedFile(file) {
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + `<Override PartName="/word/document.xml" ContentType="${TYPE}document.main+xml"/><Override PartName="/word/settings.xml" ContentType="${TYPE}settings+xml"/>`
      + `<Override PartName="/word/styles.xml" ContentType="${TYPE}styles+xml"/><Override PartName="/word/header1.xml" ContentType="${TYPE}header+xml"/><Override PartName="/word/footnotes.xml" ContentType="${TYPE}footnotes+xml"/></Types>`,
    '_rels/.rels': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${REL}officeDocument" Target="word/document.xml"/></Relationships>`,
    'word/_rels/document.xml.rels': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">`
      + `<Relationship Id="rId1" Type="${REL}settings" Target="settings.xml"/><Relationship Id="rId2" Type="${REL}header" Target="header1.xml"/>`
      + `<Relationship Id="rId3" Type="${REL}footnotes" Target="footnotes.xml"/><Relationship Id="rId4" Type="${REL}styles" Target="styles.xml"/></Relationships>`,
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>`
      + `<w:p>${run('Harbour survey of the northern quay')}</w:p>`
      + `<w:p>${run('The buoys were counted on the morning tide')}<w:r><w:footnoteReference w:id="1"/></w:r></w:p>`
      + `<w:p>${run('Printed ')}${field('DATE', '2 January 2027')}</w:p>`
      + '<w:sectPr><w:headerReference w:type="default" r:id="rId2"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>'
      + '</w:body></w:document>',
    'word/settings.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings ${W}><w:zoom w:percent="100"/><w:trackRevisions/><w:defaultTabStop w:val="720"/></w:settings>`,
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles ${W}><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>`
      + '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
      + '<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style></w:styles>',
    'word/header1.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr ${W}><w:p>${run('Quay report, page ')}${field('PAGE', '1')}</w:p></w:hdr>`,
    'word/footnotes.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes ${W}>`
      + '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote><w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>'
      + `<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r>${run(' Counted by hand.')}</w:p></w:footnote></w:footnotes>`,
  });
}

// Every part of a Word file, name to text.
function partsOf(file) {
  return JSON.parse(execFileSync('python3', ['-c', `import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({n: z.read(n).decode('utf-8', 'replace') for n in z.namelist()}))`, file], { encoding: 'utf8', maxBuffer: 1 << 26 }));
}

const opened = (needle) => `const f = document.getElementById('doc-frame'); const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(needle)}) && !document.getElementById('opening'));`;
const trackPressed = (driver) => driver.execute(`document.querySelector('.ribbon-tab[data-tab="review"]').click();
  return document.getElementById('btn-track').getAttribute('aria-pressed');`);

// What a save from the file's own parts writes afresh whatever was edited.
const AFRESH = new Set(['word/document.xml', 'docProps/core.xml', 'docProps/app.xml', '[Content_Types].xml', '_rels/.rels']);

const cases = [
  { name: 'a word typed while the file tracks', off: false, settings: '<w:zoom w:percent="100"/><w:trackRevisions/><w:defaultTabStop w:val="720"/>', reopened: 'true' },
  { name: 'tracking turned off and a word typed', off: true, settings: '<w:zoom w:percent="100"/><w:defaultTabStop w:val="720"/>', reopened: 'false' },
];

for (const c of cases) {
  test(`a Word file that tracks changes: ${c.name}, saved, keeps the rest of the file as it came`, { skip: missing, timeout: 120000 }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-tracking-'));
    const original = path.join(dir, 'Quay.docx');
    const saved = path.join(dir, 'Quay reviewed.docx');
    trackedFile(original);
    let session = await openThroughDialog(original, opened('morning tide'), 60000, { TAVLEN_TEST_SAVE_AS: saved });
    try {
      const { driver } = session;
      assert.equal(await trackPressed(driver), 'true', 'the file opens tracking');
      await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Ann Reviewer'); return true;`);
      if (c.off) {
        await driver.execute(`document.getElementById('btn-track').click(); return true;`);
        assert.equal(await trackPressed(driver), 'false');
      }
      await caretAt(driver, 'p:nth-of-type(2)', 'The buoys were counted'.length);
      await typeText(driver, ' twice');
      await until(() => driver.execute(`${FRAME} return f.textContent.replace(/\u00a0/g, ' ').includes('counted twice on');`), 10000, 'the typed word');
      const marked = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('ins[data-change]')).map((e) => e.textContent.replace(/\u00a0/g, ' ') + ' by ' + e.getAttribute('data-author'));`);
      assert.deepEqual(marked, c.off ? [] : [' twice by Ann Reviewer']);
      await shot(driver, `word-tracking-${c.off ? 'off' : 'on'}-typed.png`);
      await saveAsWord(driver, saved);
    } finally {
      await endEditor(session);
    }
    const [before, after] = [partsOf(original), partsOf(saved)];
    for (const name of Object.keys(before).filter((n) => !AFRESH.has(n) && n !== 'word/settings.xml')) assert.equal(after[name], before[name], name + ' as it came');
    assert.ok(after['word/settings.xml'].includes(c.settings), after['word/settings.xml']);
    const body = after['word/document.xml'];
    assert.ok(body.includes('<w:p><w:r><w:t xml:space="preserve">Harbour survey of the northern quay</w:t></w:r></w:p>'), 'the paragraph not edited as it came');
    assert.ok(body.includes(' DATE </w:instrText>') && body.includes('<w:footnoteReference w:id="1"/>'), 'the field and the note reference kept');
    const ins = /<w:ins w:id="\d+" w:author="Ann Reviewer" w:date="[0-9T:.Z-]+">(.*?)<\/w:ins>/.exec(body);
    if (c.off) assert.equal(ins, null, body);
    else assert.ok(ins && /[ \u00a0]twice<\/w:t>/.test(ins[1]), body);
    session = await openThroughDialog(saved, opened('twice'), 60000);
    try {
      assert.equal(await trackPressed(session.driver), c.reopened, 'the saved file opens as the reviewer left it');
      await shot(session.driver, `word-tracking-${c.off ? 'off' : 'on'}-reopened.png`);
    } finally {
      await endEditor(session);
    }
    assert.ok(docxPart(saved, 'word/header1.xml').includes(' PAGE </w:instrText>'));
    fs.rmSync(dir, { recursive: true, force: true });
  });
}
