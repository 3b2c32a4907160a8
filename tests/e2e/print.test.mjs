// Print through the real binary: the frame's document, as it stands when the editor calls the
// frame's print, goes through the engine's own print operation on the paper the print dialog
// starts from (tests/e2e/print_pdf; a WebDriver session never reaches the dialog), and the PDF
// is read with poppler: one sheet per page, each with its own footer at the height of the
// first's, none blank at the end.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lineAt, missing, pageWords, sharedEditor, until } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const printer = process.env.TAVLEN_PRINT_PDF || path.join(here, '..', '..', 'build', 'release', 'tests', 'e2e', 'print_pdf');
const skip = missing || (fs.existsSync(printer) ? false : `${printer} is not built`);
const editor = sharedEditor(test);
const tool = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 1 << 26 });

// Prints the open document as Print does and answers the sheets' texts and lowest lines.
async function printSheets(driver, flow) {
  const pages = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0];
    window.Tavlen.repaginate();
    return window.Tavlen.pages();`, [flow]);
  await driver.execute(`const w = document.getElementById('doc-frame').contentWindow;
    window.__printed = null;
    w.print = () => { const d = w.document; window.__printed = '<!DOCTYPE html>' + d.documentElement.outerHTML; };
    document.getElementById('btn-print-dialog').click();
    return true;`);
  const html = await until(() => driver.execute('return window.__printed;'), 10000, 'the print call');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-print-'));
  try {
    fs.writeFileSync(path.join(dir, 'printed.html'), html);
    execFileSync(printer, [path.join(dir, 'printed.html'), path.join(dir, 'printed.pdf')], { stdio: ['ignore', 'ignore', 'pipe'] });
    const pdf = path.join(dir, 'printed.pdf');
    const count = Number(/Pages:\s+(\d+)/.exec(tool('pdfinfo', [pdf]))[1]);
    const sheets = tool('pdftotext', ['-layout', pdf, '-']).split('\f').slice(0, count).map((text) => text.trim());
    // Each sheet's lowest line: where its footer stands, and its last word.
    const lowest = pageWords(pdf).map((words) => {
      const y = Math.max(...words.map((w) => w.y));
      return { y, text: lineAt(words, y).pop() };
    });
    return { pages, sheets, lowest };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('print gives one sheet per page, each with its page number, and no blank sheet after the last', { skip, timeout: 180000 }, async () => {
  const driver = await editor();
  const cases = [
    ['a one-page document of one line', '<p>One short line.</p>'],
    ['a document of several pages', longFlow(3, 11)],
    // The engine's sheet is a fraction shorter than the page: page boxes a page apart ran down
    // their sheets by that fraction a page, and the footer fell off in the seventies.
    ['a document of over a hundred pages', longFlow(120, 5)],
  ];
  for (const [what, flow] of cases) {
    const { pages, sheets, lowest } = await printSheets(driver, flow);
    assert.equal(sheets.length, pages, `${what}: ${pages} pages printed on ${sheets.length} sheets`);
    sheets.forEach((text, i) => assert.match(text, new RegExp(`\\b${i + 1}$`), `${what}: sheet ${i + 1} ends with its number`));
    lowest.forEach((word, i) => {
      assert.equal(word.text, String(i + 1), `${what}: sheet ${i + 1}'s lowest word is its number`);
      assert.ok(Math.abs(word.y - lowest[0].y) < 0.5, `${what}: the footer of sheet ${i + 1} stands at ${word.y} pt, the first's at ${lowest[0].y} pt`);
    });
  }
  // The screen has its pages and gaps back.
  await until(() => driver.execute(`return !document.getElementById('doc-frame').contentDocument.getElementById('tavlen-print');`), 5000, 'the print rules to go');
});
