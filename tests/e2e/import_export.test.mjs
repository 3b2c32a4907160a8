// Markdown and HTML files imported through File > Open and written out again through File >
// Export and Save as: what was markup arrives as structure, what would run or load stays out.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, toasts, until, FRAME } from './session.mjs';

const MARKDOWN = [
  '# Field notes',
  '',
  'Some **bold** and *italic* text with a [link](https://example.org/) and a [trap](javascript:alert(1)).',
  '',
  '- first item',
  '- second item',
  '',
  '| Name | Count |',
  '|:-----|------:|',
  '| apples | 3 |',
  '| pears | 5 |',
  '',
  '> A quoted line',
  '',
  '```',
  'code *here*',
  '```',
  '',
].join('\r\n');

const PAGE = '<!DOCTYPE html><html><head><title>Shop page</title><script>window.__ran = 1;</script></head><body>' +
  '<h1 onclick="window.__ran = 2">Prices</h1><p>Fresh <b>today</b> <a href="javascript:window.__ran=3">click</a></p>' +
  '<img src="http://127.0.0.1:9/remote.png"><form><input value="x"></form><script>window.__ran = 4;</script>' +
  '<table><tr><th>Fruit</th><th>Price</th></tr><tr><td>apple</td><td>2</td></tr></table></body></html>';

const click = (driver, tab, id) => driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
  document.querySelector('.backstage-item[data-page="${tab}"]').click(); document.getElementById('${id}').click(); return true;`);

test('a Markdown file imports as headings, lists and a table, and exports as Markdown with its losses named', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-md-'));
  const source = path.join(dir, 'Notes.md');
  const target = path.join(dir, 'Copy.md');
  fs.writeFileSync(source, '\uFEFF' + MARKDOWN);
  const session = await startEditor({ TAVLEN_TEST_OPEN: source, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    await click(driver, 'open', 'btn-import-md');
    await driver.waitFor(`${FRAME} return !!(f && f.querySelector('h1.s-h1') && f.querySelector('table'))
      && document.getElementById('backstage').classList.contains('hidden');`, 20000);
    const seen = await driver.execute(`${FRAME} return {
      h1: f.querySelector('h1.s-h1').textContent, bold: f.querySelector('strong').textContent, em: f.querySelector('em').textContent,
      links: Array.from(f.querySelectorAll('a')).map((a) => a.getAttribute('href')),
      items: Array.from(f.querySelectorAll('ul > li')).map((li) => li.textContent),
      head: Array.from(f.querySelectorAll('table th')).map((c) => c.textContent), cells: f.querySelectorAll('table td').length,
      quote: f.querySelector('blockquote.s-quote').textContent, code: f.querySelector('pre.s-code').textContent,
      text: f.innerText, title: document.getElementById('meta-title').value };`);
    assert.deepEqual(seen.links, ['https://example.org/']);
    assert.equal(seen.h1, 'Field notes');
    assert.deepEqual([seen.bold, seen.em], ['bold', 'italic']);
    assert.deepEqual(seen.items, ['first item', 'second item']);
    assert.deepEqual(seen.head, ['Name', 'Count']);
    assert.equal(seen.cells, 4);
    assert.equal(seen.quote, 'A quoted line');
    assert.equal(seen.code, 'code *here*');
    assert.doesNotMatch(seen.text, /\*\*|^#|\||^- /m, 'no Markdown shows as raw text');
    const blocks = await driver.execute(`return window.TavlenMarkdown.modelFromMarkdown(arguments[0], '', {}).blocks.length;`, [MARKDOWN]);
    assert.ok((await toasts(driver)).includes('Imported Notes.md, ' + blocks + ' blocks'), JSON.stringify(await toasts(driver)));
    if (process.env.TAVLEN_SHOT_DIR) fs.writeFileSync(path.join(process.env.TAVLEN_SHOT_DIR, 'markdown-import.png'), Buffer.from(await driver.screenshot(), 'base64'));

    // The Export section names what a Markdown copy would drop before it is written.
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="export"]').click(); return true;`);
    await driver.waitFor(`return /It would drop: .*Page size, margins and orientation\\./.test(document.getElementById('export-note').textContent);`, 10000);
    await driver.execute(`document.getElementById('btn-export-md').click(); return true;`);
    await until(() => fs.existsSync(target), 10000, 'the Markdown copy');
    await until(async () => (await toasts(driver)).includes('Saved Copy.md'), 10000, 'the saved toast');
    const md = fs.readFileSync(target, 'utf8');
    // What came in goes out the same, but for the link that was never a link.
    assert.equal(md, MARKDOWN.replace(/\r/g, '').replace('[trap](javascript:alert(1))', '\\[trap\\](javascript:alert(1))')
      .replace('|:-----|------:|', '| --- | ---: |'));

    // Save as with a .md name writes the same copy and leaves the document what it was.
    fs.rmSync(target);
    await driver.execute(`document.getElementById('btn-save-as').click(); return true;`);
    await until(() => fs.existsSync(target), 10000, 'the copy written by Save as');
    assert.equal(fs.readFileSync(target, 'utf8'), md);
    assert.equal(await driver.execute(`return document.getElementById('status-saved').textContent;`), 'Not saved yet');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('an HTML page imports without what runs or loads, and exports as a standalone page', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-html-'));
  const source = path.join(dir, 'Shop.html');
  const target = path.join(dir, 'Out.html');
  fs.writeFileSync(source, PAGE);
  const session = await startEditor({ TAVLEN_TEST_OPEN: source, TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  try {
    await click(driver, 'open', 'btn-import');
    await driver.waitFor(`${FRAME} return !!(f && f.querySelector('table') && f.querySelector('h1.s-h1'));`, 20000);
    const seen = await driver.execute(`${FRAME} return { ran: window.__ran || d.defaultView.__ran || null,
      scripts: d.querySelectorAll('script').length, forms: d.querySelectorAll('form, input').length, imgs: f.querySelectorAll('img').length,
      handlers: Array.from(f.querySelectorAll('*')).filter((e) => Array.from(e.attributes).some((a) => /^on/i.test(a.name))).length,
      links: f.querySelectorAll('a').length, head: Array.from(f.querySelectorAll('th')).map((c) => c.textContent),
      title: document.getElementById('meta-title').value };`);
    assert.deepEqual(seen, { ran: null, scripts: 0, forms: 0, imgs: 0, handlers: 0, links: 0, head: ['Fruit', 'Price'], title: 'Shop page' });
    assert.ok((await toasts(driver)).includes('Imported Shop.html. Left out: 1 picture on another server, ' +
      '2 parts a document cannot hold, such as scripts and forms, 1 link that would have run code.'), JSON.stringify(await toasts(driver)));

    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="file"]').click();
      document.querySelector('.backstage-item[data-page="export"]').click(); document.getElementById('btn-export-html').click(); return true;`);
    await until(() => fs.existsSync(target), 10000, 'the HTML export');
    await until(async () => (await toasts(driver)).includes('Exported Out.html'), 10000, 'the exported toast');
    const html = fs.readFileSync(target, 'utf8');
    assert.match(html, /Prices/);
    assert.match(html, /<th>Fruit<\/th>/);
    assert.doesNotMatch(html, /<script|javascript:|remote\.png/);
    assert.ok(!(await toasts(driver)).some((t) => t.startsWith('Save failed')), JSON.stringify(await toasts(driver)));

    // Save as with an .html name goes the same way.
    fs.rmSync(target);
    await driver.execute(`document.getElementById('btn-save-as').click(); return true;`);
    await until(() => fs.existsSync(target), 10000, 'the copy written by Save as');
    assert.ok(!(await toasts(driver)).some((t) => t.startsWith('Save failed')), JSON.stringify(await toasts(driver)));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
