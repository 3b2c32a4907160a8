// Dialogs as a new user meets them, from the keyboard alone after one click: what is typed goes
// into the box it is meant for, and what a dialog said goes when the document moves on.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, press, typeText, caretAt, sleep, FRAME, until, shot, writeDocx,
  clickOn, findBox, modalOpen, bodyText as body } from './session.mjs';


test('Replace, by the button or Ctrl+H, takes the search word first when Find is empty, and the replacement when it is not', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'The cat sat. ');
    const opens = [['the Replace button', () => clickOn(driver, '#btn-home-replace')], ['Ctrl+H', () => press(driver, 'Control+h')]];
    for (const [how, open] of opens) {
      await driver.execute(`document.getElementById('find-what').value = ''; document.getElementById('find-with').value = ''; return true;`);
      await caretAt(driver, '.s-body', 0);
      await open();
      await driver.waitFor(modalOpen('modal-find'), 5000);
      await sleep(150);
      await typeText(driver, 'cat');
      await press(driver, 'Tab');
      await typeText(driver, 'dog');
      const seen = await findBox(driver);
      assert.deepEqual([seen.what, seen.with], ['cat', 'dog'], how + ': ' + JSON.stringify(seen));
      await press(driver, 'Escape');
      await driver.waitFor(`return document.getElementById('modal-find').classList.contains('hidden');`, 5000);
    }
    // With a search word kept from before, Replace opens on what it is replaced with.
    await press(driver, 'Control+h');
    await driver.waitFor(modalOpen('modal-find'), 5000);
    await sleep(150);
    await typeText(driver, 'bird');
    const again = await findBox(driver);
    assert.deepEqual([again.what, again.with, again.focus], ['cat', 'bird', 'find-with'], JSON.stringify(again));
    await shot(driver, 'replace-typed.png');
  } finally {
    await endEditor(session);
  }
});

test('Insert caption takes the caption\'s text from the keyboard, and Enter puts it in', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'A river.');
    await clickOn(driver, '.ribbon-tab[data-tab="references"]');
    await sleep(200);
    await clickOn(driver, '#btn-insert-caption');
    await driver.waitFor(modalOpen('modal-caption'), 5000);
    await sleep(150);
    await typeText(driver, 'The river');
    await shot(driver, 'caption-typed.png');
    await press(driver, 'Enter');
    await driver.waitFor(`${FRAME} return !!f.querySelector('.s-caption');`, 5000);
    const caption = await driver.execute(`${FRAME} return f.querySelector('.s-caption').textContent;`);
    assert.match(caption, /^Figure 1\W+The river$/);
    assert.ok(await driver.execute(`return document.getElementById('modal-caption').classList.contains('hidden');`), 'the dialog closes');
  } finally {
    await endEditor(session);
  }
});

test('Replace all\'s count goes once its replacements are undone, and does not come back with the dialog', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'cat and cat and cat');
    await sleep(900);
    await press(driver, 'Control+h');
    await driver.waitFor(modalOpen('modal-find'), 5000);
    await sleep(150);
    await typeText(driver, 'cat');
    await press(driver, 'Tab');
    await typeText(driver, 'dog');
    await clickOn(driver, '#find-replace-all');
    await until(async () => (await findBox(driver)).status === '3 replaced.', 5000, 'the count');
    assert.match(await body(driver), /^dog and dog and dog/);
    await press(driver, 'Escape');
    await caretAt(driver, '.s-body', 0);
    await press(driver, 'Control+z');
    await until(async () => /^cat and cat and cat/.test(await body(driver)), 5000, 'the undo');
    await press(driver, 'Control+h');
    await driver.waitFor(modalOpen('modal-find'), 5000);
    const seen = await findBox(driver);
    assert.deepEqual([seen.what, seen.status], ['cat', ''], JSON.stringify(seen));
  } finally {
    await endEditor(session);
  }
});

test('Track changes with no name known asks for it at once, and the first change is recorded under it', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'The fox.');
    await clickOn(driver, '.ribbon-tab[data-tab="review"]');
    await sleep(200);
    await clickOn(driver, '#btn-track');
    await driver.waitFor(`return !document.getElementById('reviewer-bar').classList.contains('hidden')
      && document.activeElement === document.getElementById('reviewer-name-input');`, 10000);
    await shot(driver, 'tracking-asks-name.png');
    await typeText(driver, 'Cy');
    await press(driver, 'Enter');
    await driver.waitFor(`return document.getElementById('reviewer-bar').classList.contains('hidden');`, 5000);
    await caretAt(driver, '.s-body', -1);
    await typeText(driver, ' Quick.');
    await until(async () => (await driver.execute(`${FRAME} const i = f.querySelector('ins'); return i && i.textContent;`)) === ' Quick.', 5000, 'the typing');
    assert.equal(await driver.execute(`${FRAME} return f.querySelector('ins').getAttribute('data-author');`), 'Cy');
    assert.equal(await driver.execute(`return localStorage.getItem('tavlen.reviewer-name');`), 'Cy');
  } finally {
    await endEditor(session);
  }
});

// A Word file whose one control lies inside another on a line: it comes in as its content,
// and the opening says so in a dialog with nothing but OK.
function nestedControlDocx(file) {
  const w = (t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
  const sdt = (alias, inner) => `<w:sdt><w:sdtPr><w:alias w:val="${alias}"/></w:sdtPr><w:sdtContent>${inner}</w:sdtContent></w:sdt>`;
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p>${w('Signed by ')}${sdt('Outer', w('the ') + sdt('Inner', w('clerk')))}</w:p></w:body></w:document>`,
  });
}

test('A notice with nothing to type in takes the keys: Enter closes the import notes and leaves the text as it opened', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-notes-'));
  const file = path.join(dir, 'Signed.docx');
  nestedControlDocx(file);
  const session = await startEditor({}, { args: [file], readyTimeout: 30000,
    ready: `const f = document.getElementById('doc-frame'); const fl = f && f.contentDocument && f.contentDocument.getElementById('flow');
      return !!(window.Tavlen && fl && fl.isContentEditable && fl.textContent.includes('clerk') && document.getElementById('status-saved').textContent === 'Saved');` });
  const { driver } = session;
  try {
    await driver.waitFor(modalOpen('modal-import-notes'), 10000);
    const text = () => driver.execute(`${FRAME} return { html: f.innerHTML, saved: document.getElementById('status-saved').textContent };`);
    const before = await text();
    await until(async () => (await driver.execute(`return document.activeElement && document.activeElement.id;`)) === 'import-notes-ok', 5000, 'the OK button takes the keys');
    await shot(driver, 'import-notes-focused.png');
    await press(driver, 'Enter');
    await driver.waitFor(`return document.getElementById('modal-import-notes').classList.contains('hidden');`, 5000);
    await sleep(300);
    assert.deepEqual(await text(), before, 'the key did not reach the document');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
