// Saving over a Word file keeps the file as it was beside itself, once, before the export
// replaces it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, press, typeText, caretInBody, toasts, question, answer, until, sleep, writeDocx, saveAsWord, FRAME, caretAt, docxPart, shot } from './session.mjs';

const savedText = (driver) => driver.execute(`return document.getElementById('status-saved').textContent;`);

// Answers any question a save over a Word file asks (what the Word file cannot hold) with the
// choice that writes it.
async function saveAndWait(driver) {
  await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
  await press(driver, 'Control+s');
  const end = Date.now() + 20000;
  while (Date.now() < end) {
    if ((await savedText(driver)) === 'Saved') return;
    const q = await question(driver);
    if (q && q.buttons) {
      const go = q.buttons.find((b) => /^(Save|Keep|Continue|Use Word)/.test(b));
      if (go) await answer(driver, go);
    }
    await sleep(100);
  }
  const open = await driver.execute(`return Array.from(document.querySelectorAll('dialog[open], [role=dialog]:not([hidden])')).map((d) => d.className + ': ' + d.textContent.slice(0, 300));`);
  throw new Error('the save did not finish: ' + (await savedText(driver)) + ' ' + JSON.stringify(await toasts(driver)) + ' ' + JSON.stringify(open));
}

test('a save over a Word file keeps the original once, then writes the Word file', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-'));
  const target = path.join(dir, 'Report.docx');
  const before = Buffer.from('the bytes another program wrote');
  fs.writeFileSync(target, before);
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  const copy = path.join(dir, 'Report.original.docx');
  try {
    await caretInBody(driver);
    await typeText(driver, 'First');
    await saveAndWait(driver);
    assert.ok((await toasts(driver)).includes('Kept a copy of the original as Report.original.docx'), JSON.stringify(await toasts(driver)));
    assert.deepEqual(fs.readFileSync(copy), before, 'the copy holds the file as it was');
    assert.equal(fs.readFileSync(target).subarray(0, 2).toString('latin1'), 'PK', 'the target is now a Word package');

    // The next save over the same file leaves the kept copy alone and says nothing of it.
    await caretInBody(driver);
    await typeText(driver, 'Second');
    await until(async () => (await savedText(driver)) !== 'Saved', 10000, 'the edit to show');
    await saveAndWait(driver);
    assert.ok(!(await toasts(driver)).some((t) => t.startsWith('Kept a copy')), JSON.stringify(await toasts(driver)));
    assert.deepEqual(fs.readFileSync(copy), before);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['Report.docx', 'Report.original.docx']);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A Word file whose body style sets no alignment (left, as in Word) and whose heading is centred.
function styledFixture(file) {
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const p = (style, text) => `<w:p><w:pPr><w:pStyle w:val="${style}"/></w:pPr><w:r><w:t>${text}</w:t></w:r></w:p>`;
  const run = (font, text) => `<w:r><w:rPr><w:rFonts w:ascii="${font}" w:hAnsi="${font}"/></w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
      + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
      + '<Relationship Id="rIdN" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/></Relationships>',
    'word/numbering.xml': `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>`
      + '<w:numFmt w:val="decimal"/><w:pStyle w:val="Heading1"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}>`
      + '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Cambria" w:hAnsi="Cambria"/><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>'
      + '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
      + '<w:style w:type="paragraph" w:styleId="Prose"><w:name w:val="Prose"/><w:basedOn w:val="Normal"/><w:rPr><w:rFonts w:ascii="Georgia" w:hAnsi="Georgia"/></w:rPr></w:style>'
      + '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${W}><w:body>`
      + p('Heading1', 'Field notes') + p('Prose', 'The first morning was cold, and the river ran high after the rain of the night before, so we waited on the bank.')
      + p('Prose', 'By noon the water had fallen enough to cross.')
      + '<w:tbl><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc><w:p>' + run('Georgia', 'Georgia in a cell, ') + '<w:r><w:t>the table font.</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
      + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>',
  });
}

// [text, its block's alignment, font, size, weight] of each piece of text.
const looks = (driver) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const w = d.createTreeWalker(d.getElementById('flow'), 4); const out = [];
  for (let n = w.nextNode(); n; n = w.nextNode()) {
    if (!n.data.trim() || n.parentElement.closest('[data-tavlen-generated]')) continue;
    const c = getComputedStyle(n.parentElement); const b = getComputedStyle(n.parentElement.closest('h1, h2, p, td'));
    out.push([n.data.trim().slice(0, 12), b.textAlign, c.fontFamily.split(',')[0].replace(/["']/g, ''), c.fontSize, c.fontWeight]);
  }
  return out;`);

test('a Word file looks the same after a save as Word and a reopen: a left-aligned body stays left, a numbered heading and the text of a table keep their fonts', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-'));
  const original = path.join(dir, 'Notes.docx');
  const saved = path.join(dir, 'Notes saved.docx');
  styledFixture(original);
  const opened = (file) => startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [file], ready: `const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Field notes'));` });
  let session = await opened(original);
  try {
    const first = await looks(session.driver);
    assert.deepEqual(first.map((l) => l[1]), ['center', 'left', 'left', 'left', 'left'], JSON.stringify(first));
    // The heading numbered by its style, and the cell's text, each in the font the file gives it.
    assert.deepEqual(first.map((l) => l[2]), ['Cambria', 'Georgia', 'Georgia', 'Georgia', 'Cambria'], JSON.stringify(first));
    await saveAsWord(session.driver, saved);
    await endEditor(session);
    session = await opened(saved);
    assert.deepEqual(await looks(session.driver), first);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// What a Word save says before it writes: each chart by what the Word file gets (drawn from its
// table first, so a chart with no picture yet goes as a chart), a picture in one section's own
// header, and a picture whose outline its wrap does not give.
test('the notice before a Word save names the charts, the section headers and stray outlines', { skip: missing, timeout: 90000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-'));
  const target = path.join(dir, 'Notice.docx');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    await until(() => driver.execute(`return !!(window.Tavlen && document.getElementById('doc-frame').contentDocument.getElementById('flow'));`), 20000, 'the editor');
    const pic = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    await driver.execute(`const f = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const table = (title) => JSON.stringify({ type: 'column', title, columns: ['Month', 'Sales'], rows: [['Jan', '3'], ['Feb', '4']] });
      const chart = (spec) => '<div class="s-chart" contenteditable="false" data-chart="' + spec.replace(/"/g, '&quot;') + '"></div>';
      f.insertAdjacentHTML('beforeend', chart(table('Sales')) + chart(table('T'.repeat(300)))
        + '<p class="s-body"><img src="' + arguments[0] + '" alt="round" style="shape-outside: circle(50%)"></p>');
      window.Tavlen.setFurnitureForCheck({}, { s1: { header: '<p class="s-body"><img src="https://example.com/logo.png" alt="logo"></p>' } });
      return true;`, [pic]);
    await press(driver, 'Control+Shift+s');
    await until(async () => !!(await question(driver)), 20000, 'the notice');
    const q = await question(driver);
    const items = await driver.execute(`return Array.from(document.querySelectorAll('dialog.mq-close-guard[open] li')).map((li) => li.textContent);`);
    if (process.env.TAVLEN_SHOTS) fs.writeFileSync(path.join(process.env.TAVLEN_SHOTS, 'word-save-notice.png'), Buffer.from(await driver.screenshot(), 'base64'));
    const want = [
      'The chart \u201c' + 'T'.repeat(60) + '\u2026\u201d has a title, series name or category longer than 255 characters, which the Word file gets cut to 255.',
      '2 charts go to Word as charts made from their tables, without a workbook: Word shows them and can change their look, but cannot edit the numbers.',
      'Picture 2 (logo) will not be in the Word file: its source is a web address, which is not read into the file (https://example.com/logo.png). It is in a header or footer.',
    ];
    for (const w of want) assert.ok(items.includes(w), JSON.stringify(items));
    assert.ok(items.some((s) => s.includes('style shape-outside')), JSON.stringify(items));
    assert.ok(!items.some((s) => /no picture to give Word/.test(s)), 'the charts were drawn before the notice: ' + JSON.stringify(items));
    assert.equal(q.heading, 'Before the format changes');
    await answer(driver, 'Cancel');
    await sleep(300);
    assert.ok(!fs.existsSync(target), 'a cancelled notice writes nothing');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Typed into one paragraph of a section in two columns and saved, the Word file's other
// paragraphs, its section breaks and its other parts go back as they came.
test('a word typed into one paragraph of a two-column section changes only that paragraph of the Word file', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-'));
  const original = path.join(dir, 'Columns.docx');
  const saved = path.join(dir, 'Columns saved.docx');
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const sect = (cols) => `<w:sectPr><w:type w:val="continuous"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols ${cols}/></w:sectPr>`;
  const p = (ppr, text) => `<w:p>${ppr ? '<w:pPr>' + ppr + '</w:pPr>' : ''}<w:r><w:t>${text}</w:t></w:r></w:p>`;
  const body = p(sect('w:space="708"'), 'Above the columns.') + p('<w:jc w:val="center"/>', 'One in the columns.')
    + p('<w:ind w:left="240"/>', 'Two in the columns.') + p(sect('w:num="2" w:space="567"'), 'Three in the columns.')
    + p('', 'Below the columns.') + sect('w:space="708"');
  const parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>`,
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${W}><w:body>${body}</w:body></w:document>`,
  };
  writeDocx(original, parts);
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: `const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Two in the columns'));` });
  try {
    // The import's notice first, out of the way of the text.
    await session.driver.execute(`for (const b of document.querySelectorAll('button')) if (b.offsetParent && b.textContent.trim() === 'OK') b.click(); return true;`);
    const middle = await session.driver.execute(`${FRAME} const p = Array.from(f.querySelectorAll('.s-columns p')).find((x) => x.textContent.includes('Two in'));
      if (!p) return null; p.setAttribute('data-test-middle', '1'); return p.textContent;`);
    assert.equal(middle, 'Two in the columns.');
    await caretAt(session.driver, '[data-test-middle]', -1);
    await typeText(session.driver, ' More');
    await until(async () => (await session.driver.execute(`${FRAME} return f.textContent;`)).includes('columns. More'), 10000, 'the typed word to show');
    await shot(session.driver, 'word-save-columns.png');
    await saveAsWord(session.driver, saved);
  } finally {
    await endEditor(session);
  }
  try {
    const children = (xml) => xml.slice(xml.indexOf('<w:body>') + 8, xml.lastIndexOf('</w:body>')).split(/(?=<w:p>)/);
    const before = children(parts['word/document.xml']);
    const after = children(docxPart(saved, 'word/document.xml'));
    assert.equal(after.length, before.length, after.join('\n'));
    for (let k = 0; k < before.length; k++) {
      if (k === 2) assert.match(after[k], /<w:pPr><w:ind w:left="240"\/><\/w:pPr>.*columns\. More/, after[k]);
      else assert.equal(after[k], before[k], 'child ' + k);
    }
    for (const name of ['word/styles.xml', '_rels/.rels', 'word/_rels/document.xml.rels']) assert.equal(docxPart(saved, name).trim(), parts[name], name);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// One item of a numbered list made bold in the window and saved: the list's other items go
// back as they came, and the bold item keeps its own properties and its list.
test('a word made bold in one item of a Word list changes only that item of the Word file', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-word-'));
  const original = path.join(dir, 'List.docx');
  const saved = path.join(dir, 'List saved.docx');
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  // Properties the editor does not draw (an exact line, a tab stop): an item written anew loses them.
  const item = (text) => '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="5"/></w:numPr><w:tabs><w:tab w:val="left" w:pos="250"/></w:tabs>'
    + `<w:spacing w:after="140" w:line="300" w:lineRule="exact"/></w:pPr><w:r><w:t>${text}</w:t></w:r></w:p>`;
  const body = '<w:p><w:r><w:t>Before the list.</w:t></w:r></w:p>' + item('First item here') + item('Second item here') + item('Third item here')
    + '<w:p><w:r><w:t>After the list.</w:t></w:r></w:p><w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>';
  const parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
      + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
      + '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
      + '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
      + '<Relationship Id="rIdN" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>`,
    'word/numbering.xml': `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}><w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:start w:val="1"/>`
      + '<w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>'
      + '<w:num w:numId="5"><w:abstractNumId w:val="2"/></w:num></w:numbering>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document ${W}><w:body>${body}</w:body></w:document>`,
  };
  writeDocx(original, parts);
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [original], ready: `const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Second item'));` });
  try {
    await session.driver.execute(`for (const b of document.querySelectorAll('button')) if (b.offsetParent && b.textContent.trim() === 'OK') b.click(); return true;`);
    const second = await session.driver.execute(`${FRAME} const li = Array.from(f.querySelectorAll('li')).find((x) => x.textContent.includes('Second'));
      if (!li) return null; li.setAttribute('data-test-second', '1'); return li.textContent;`);
    assert.equal(second, 'Second item here');
    // "item" selected, then Ctrl+B.
    await caretAt(session.driver, '[data-test-second]', 7, ['[data-test-second]', 11]);
    await press(session.driver, 'Control+b');
    await until(async () => (await session.driver.execute(`${FRAME} return f.querySelector('[data-test-second]').innerHTML;`)).match(/<(strong|b)\b|font-weight: ?(bold|700)/), 10000, 'the word to turn bold')
      .catch(async (e) => { throw new Error(e.message + ': ' + await session.driver.execute(`${FRAME} return f.querySelector('[data-test-second]').outerHTML;`)); });
    await shot(session.driver, 'word-save-list-item.png');
    await saveAsWord(session.driver, saved);
  } finally {
    await endEditor(session);
  }
  try {
    const children = (xml) => xml.slice(xml.indexOf('<w:body>') + 8, xml.lastIndexOf('</w:body>')).split(/(?=<w:p>)/);
    const before = children(parts['word/document.xml']);
    const after = children(docxPart(saved, 'word/document.xml'));
    assert.equal(after.length, before.length, after.join('\n'));
    for (let k = 0; k < before.length; k++) {
      if (k !== 2) { assert.equal(after[k], before[k], 'child ' + k); continue; }
      const own = before[k].slice(5, before[k].indexOf('<w:r>'));
      assert.ok(after[k].startsWith('<w:p>' + own), after[k]);
      assert.match(after[k], /<w:b\/>.*item/, after[k]);
    }
    for (const name of ['word/styles.xml', 'word/numbering.xml', '_rels/.rels', 'word/_rels/document.xml.rels']) assert.equal(docxPart(saved, name).trim(), parts[name], name);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
