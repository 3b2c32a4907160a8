// List numbers in Word's East Asian formats, printed by the real binary: a small Word file
// with Japanese counting, circled numbers and a format drawn as decimals, converted to PDF,
// and saved back to Word with every format as it came.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, writeDocx, docxPart, convertJob } from './session.mjs';

const skip = missing || (fs.existsSync('/usr/lib/chromium/chromium') ? false : 'Debian chromium is not installed');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-list-numbers-'));
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

const level = (ilvl, fmt, text) => `<w:lvl w:ilvl="${ilvl}"><w:start w:val="1"/><w:numFmt w:val="${fmt}"/><w:lvlText w:val="${text}"/>`
  + `<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="${720 * (ilvl + 1)}" w:hanging="720"/></w:pPr></w:lvl>`;
const item = (ilvl, text) => `<w:p><w:pPr><w:numPr><w:ilvl w:val="${ilvl}"/><w:numId w:val="1"/></w:numPr></w:pPr>`
  + `<w:r><w:t>${text}</w:t></w:r></w:p>`;

function wordFile(file) {
  const rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + `<Relationship Id="rId1" Type="${rel}/officeDocument" Target="word/document.xml"/></Relationships>`,
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + `<Relationship Id="rId1" Type="${rel}/numbering" Target="numbering.xml"/></Relationships>`,
    'word/numbering.xml': `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}><w:abstractNum w:abstractNumId="0">`
      + level(0, 'japaneseCounting', '%1、') + level(1, 'decimalEnclosedCircle', '%2') + level(2, 'hebrew2', '%3.')
      + '</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${W}><w:body>`
      + item(0, 'Lakes') + item(1, 'Biwa') + item(1, 'Suwa') + item(2, 'Shore') + item(0, 'Rivers')
      + '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>'
      + '</w:body></w:document>',
  });
}

const input = path.join(dir, 'numbers.docx');

test('East Asian list numbers print as Word writes them, and every format goes back to Word as it came', { skip, timeout: 300000 }, async () => {
  wordFile(input);
  const pdf = path.join(dir, 'numbers.pdf');
  await convertJob(input, pdf);
  const lines = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).split('\n').map((l) => l.trim()).filter(Boolean);
  const label = (word) => {
    const line = lines.find((l) => l.endsWith(word));
    assert.ok(line, `${word} in ${JSON.stringify(lines)}`);
    return line.slice(0, -word.length).trim();
  };
  assert.deepEqual(['Lakes', 'Biwa', 'Suwa', 'Shore', 'Rivers'].map(label), ['一、', '①', '②', '1.', '二、']);

  const own = path.join(dir, 'numbers.qtvn');
  const back = path.join(dir, 'numbers-back.docx');
  await convertJob(input, own);
  await convertJob(own, back);
  const numbering = docxPart(back, 'word/numbering.xml');
  for (const fmt of ['japaneseCounting', 'decimalEnclosedCircle', 'hebrew2']) assert.match(numbering, new RegExp(`w:numFmt w:val="${fmt}"`), fmt);
});

