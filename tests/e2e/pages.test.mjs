// Pages on screen through the real binary: headers and footers with page numbers, sections that
// restart their numbers in Roman numerals, headers that push the text down, and zoom.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { binary, startEditor } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const missing = fs.existsSync(binary) ? false : `the binary ${binary} is not built`;

let session = null;
async function editor() {
  if (!session) session = await startEditor();
  return session.driver;
}
test.after(async () => { if (session) await session.driver.quit(); });

const part = (body) => '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n.furniture { font-size: 10pt; }\n/* tavlen:furniture:end */</style></head><body><div class="furniture">' + body + '</div></body></html>';

// Sets the flow, the manifest's furniture settings and sections, and the furniture parts.
function setUp(driver, flow, manifest, furniture, sectionFurniture) {
  return driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0];
    window.Tavlen.setManifestForCheck(arguments[1]);
    window.Tavlen.setFurnitureForCheck(arguments[2], arguments[3]);
    window.Tavlen.repaginate();
    return window.Tavlen.pages();`, [flow, manifest, furniture, sectionFurniture || {}]);
}

test('page numbers restart and switch to Roman numerals in a section; the footer reads each page\'s number', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const one = longFlow(2, 5);
  const flow = one + '<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="s1" contenteditable="false"></div>' + longFlow(2, 9);
  const pages = await setUp(driver, flow,
    { furniture: { pageNumbers: true, numberFrom: 1 }, sections: { s1: { numbering: { restart: 1, format: 'lowerRoman' } } } },
    { footer: part('<span class="left">Report</span><span class="right"><span data-field="page"></span> of <span data-field="pages"></span></span>') });
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    return { info: window.Tavlen.pageInfo().map((p) => p.label), feet: Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page .pg-foot .right')).map((e) => e.textContent) };`);
  assert.ok(pages >= 4, 'pages ' + pages);
  const firstRoman = r.info.indexOf('i');
  assert.ok(firstRoman >= 2, JSON.stringify(r.info));
  assert.deepEqual(r.info.slice(0, firstRoman), Array.from({ length: firstRoman }, (_, i) => String(i + 1)));
  assert.deepEqual(r.info.slice(firstRoman, firstRoman + 2), ['i', 'ii']);
  assert.deepEqual(r.feet, r.info.map((l) => l + ' of ' + pages));
});

test('a tall header pushes the text down instead of overlapping it, on every page', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const lines = Array.from({ length: 6 }, (_, i) => 'Header line ' + (i + 1)).join('<br>');
  const pages = await setUp(driver, longFlow(4, 2), { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {} }, { header: part(lines) });
  const r = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const heads = Array.from(d.querySelectorAll('#tavlen-pages .pg-head'));
    const bodyTop = d.body.getBoundingClientRect().top;
    const firsts = [f.querySelector(':scope > :not([data-tavlen-generated])')].concat(Array.from(f.querySelectorAll(':scope > .page-gap[data-page-start] + *')));
    return heads.map((h, i) => [h.getBoundingClientRect().bottom - bodyTop, firsts[i] ? firsts[i].getBoundingClientRect().top - bodyTop : null]);`);
  assert.equal(r.length, pages);
  for (const [headBottom, textTop] of r) {
    assert.ok(textTop !== null);
    assert.ok(textTop >= headBottom + 5.5, `text at ${textTop} under a header ending at ${headBottom}`);
  }
});

test('zoom never changes the page count nor where pages break', { skip: missing, timeout: 180000 }, async () => {
  const driver = await editor();
  await setUp(driver, longFlow(30, 4), { furniture: { pageNumbers: true, numberFrom: 1 }, sections: {} }, {});
  const seen = [];
  for (const z of ['0.5', '1.5', 'page', 'fit', '1']) {
    seen.push(await driver.execute(`const sel = document.getElementById('zoom-select'); sel.value = arguments[0]; sel.dispatchEvent(new Event('change'));
      window.Tavlen.repaginate();
      const d = document.getElementById('doc-frame').contentDocument;
      const starts = Array.from(d.querySelectorAll('#flow > .page-gap[data-page-start] + *')).map((e) => e.textContent.slice(0, 20)).join('|');
      return [window.Tavlen.pages(), starts, document.getElementById('zoom-label').textContent];`, [z]));
  }
  assert.equal(new Set(seen.map((s) => s[0])).size, 1, JSON.stringify(seen.map((s) => s[0])));
  assert.equal(new Set(seen.map((s) => s[1])).size, 1);
  assert.deepEqual(seen.map((s) => s[2]).filter((l, i) => i < 2), ['50%', '150%']);
  assert.equal(seen[4][2], '100%');
});
