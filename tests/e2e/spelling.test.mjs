// Spelling in the real binary: misspellings underlined through the CSS highlight registry of the
// document frame, corrections on a right-click as one step of undo, Ignore and Add to dictionary,
// and the words a link, code or no-proof text holds never sent to the host.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { missing, press, sharedEditor, FRAME, until, sleep } from './session.mjs';

const editor = sharedEditor(test);

function setFlow(driver, html) {
  return driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [html]);
}

// The words underlined now, read from the frame's highlight registry.
function marked(driver) {
  return driver.execute(`${FRAME}
    const h = d.defaultView.CSS.highlights.get('quelt-misspelled');
    return h ? Array.from(h).map((r) => r.toString()) : null;`);
}

// Opens the document menu on the first occurrence of `word` and answers its items.
async function menuOn(driver, word) {
  await driver.execute(`${FRAME}
    const w = d.createTreeWalker(f, 4); let n, at = -1;
    while ((n = w.nextNode())) { at = n.data.indexOf(arguments[0]); if (at >= 0) break; }
    const r = d.createRange(); r.setStart(n, at); r.setEnd(n, at + arguments[0].length);
    const b = r.getBoundingClientRect();
    n.parentElement.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: b.left + 3, clientY: b.top + b.height / 2, button: 2 }));
    return true;`, [word]);
  return until(() => driver.execute(`const m = document.querySelector('.context-menu');
    return m ? Array.from(m.querySelectorAll('.context-menu-item, .context-menu-separator')).map((b) => b.classList.contains('context-menu-separator') ? '-' :
      b.querySelector('.context-menu-label').textContent + (b.getAttribute('aria-disabled') === 'true' ? ' [' + (b.title || 'off') + ']' : '')) : null;`), 10000, 'the menu');
}

function choose(driver, label) {
  return driver.execute(`const b = Array.from(document.querySelectorAll('.context-menu .context-menu-item'))
    .find((x) => x.querySelector('.context-menu-label').textContent === arguments[0]);
    if (!b) return false; b.click(); return true;`, [label]);
}

const flowText = (driver) => driver.execute(`${FRAME} return f.innerText.trim();`);

test('"Teh quick brwn fox" gets two marks; a right-click offers corrections, and "The" is one step of undo', { skip: missing, timeout: 90000 }, async () => {
  const driver = await editor();
  // The British list offers "The" first for "Teh"; the American one ranks it twelfth.
  await driver.execute(`const s = document.getElementById('doc-language'); s.value = 'en-GB'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await setFlow(driver, '<p class="s-body">Teh quick brwn fox</p>');
  const words = await until(async () => { const m = await marked(driver); return m && m.length === 2 ? m : null; }, 20000, 'two marks');
  assert.deepEqual(words.sort(), ['Teh', 'brwn']);
  const items = await menuOn(driver, 'Teh');
  const sep = items.indexOf('-');
  assert.ok(sep >= 1 && sep <= 5, JSON.stringify(items));
  assert.ok(items.slice(0, sep).includes('The'), JSON.stringify(items));
  assert.deepEqual(items.slice(sep, sep + 4), ['-', 'Ignore', 'Add to dictionary', '-']);
  if (process.env.TAVLEN_SCREENSHOTS) fs.writeFileSync(path.join(process.env.TAVLEN_SCREENSHOTS, 'spelling-menu.png'), Buffer.from(await driver.screenshot(), 'base64'));
  assert.ok(await choose(driver, 'The'));
  assert.equal(await flowText(driver), 'The quick brwn fox');
  await until(async () => { const m = await marked(driver); return m && m.length === 1 && m[0] === 'brwn'; }, 10000, 'one mark left');
  await driver.execute(`${FRAME} d.defaultView.focus(); f.focus(); return true;`);
  await press(driver, 'Control+z');
  assert.equal(await flowText(driver), 'Teh quick brwn fox');
});

test('a right-click beside the end of a line is not a click on its last word', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">fox brwn</p>');
  await until(async () => { const m = await marked(driver); return m && m.length === 1; }, 20000, 'a mark');
  const hit = await driver.execute(`${FRAME}
    const p = f.querySelector('p'); const r = d.createRange(); r.selectNodeContents(p); const b = r.getBoundingClientRect();
    return !!window.Tavlen && !!d.caretRangeFromPoint(b.right + 40, b.top + b.height / 2);`);
  assert.ok(hit);
  const items = await driver.execute(`${FRAME}
    const p = f.querySelector('p'); const r = d.createRange(); r.selectNodeContents(p); const b = r.getBoundingClientRect();
    p.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: b.right + 40, clientY: b.top + b.height / 2, button: 2 }));
    return true;`);
  assert.ok(items);
  const labels = await until(() => driver.execute(`const m = document.querySelector('.context-menu');
    return m ? Array.from(m.querySelectorAll('.context-menu-label')).map((x) => x.textContent) : null;`), 10000, 'the menu');
  assert.ok(!labels.includes('Ignore'), JSON.stringify(labels));
  await driver.execute(`window.ContextMenu.close(false); return true;`);
});

test('Ignore leaves every case of the word unmarked; Add to dictionary teaches the host', { skip: missing, timeout: 90000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Qwzxy and qwzxy, then Tavlenish.</p>');
  await until(async () => { const m = await marked(driver); return m && m.length === 3; }, 20000, 'three marks');
  await menuOn(driver, 'Qwzxy');
  assert.ok(await choose(driver, 'Ignore'));
  await until(async () => { const m = await marked(driver); return m && m.length === 1 && m[0] === 'Tavlenish'; }, 10000, 'only Tavlenish');
  await menuOn(driver, 'Tavlenish');
  assert.ok(await choose(driver, 'Add to dictionary'));
  await until(async () => { const m = await marked(driver); return m && m.length === 0; }, 10000, 'no marks');
});

test('words in a link, code, a field or no-proof text never reach the host; addresses and acronyms are not asked', { skip: missing, timeout: 90000 }, async () => {
  const driver = await editor();
  // The bridge itself is frozen; every call of the page passes through DocIO.invoke.
  await driver.execute(`const b = window.DocIO; if (!b._spy) { const real = b.invoke; window._sent = [];
    b.invoke = (name, args) => { if (name === 'spell_check_words') window._sent.push(...args.words); return real(name, args); }; b._spy = true; }
    window._sent.length = 0; return true;`);
  await setFlow(driver, '<p class="s-body">Plainxq <a href="https://e.com">linkxq</a> <code>codexq</code> <span data-tavlen-noproof="">noproofxq</span> ' +
    'mail@host.com report.pdf NASA iPhone B2B a McDonald endxq.</p>');
  await until(async () => { const m = await marked(driver); return m && m.includes('endxq') ? m : null; }, 20000, 'marks');
  const sent = await driver.execute(`return window._sent.slice();`);
  for (const w of ['linkxq', 'codexq', 'noproofxq', 'mail', 'report', 'pdf', 'NASA', 'iPhone', 'B2B', 'a']) assert.ok(!sent.includes(w), w + ' was sent: ' + JSON.stringify(sent));
  for (const w of ['Plainxq', 'McDonald', 'endxq']) assert.ok(sent.includes(w), w + ' was not sent: ' + JSON.stringify(sent));
});

test('switching the Spelling box off takes every underline away at once', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Teh brwn</p>');
  await until(async () => { const m = await marked(driver); return m && m.length === 2; }, 20000, 'two marks');
  await driver.execute(`const b = document.getElementById('spellcheck'); b.checked = false; b.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await until(async () => { const m = await marked(driver); return m && m.length === 0; }, 5000, 'no marks');
  await driver.execute(`const b = document.getElementById('spellcheck'); b.checked = true; b.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await until(async () => { const m = await marked(driver); return m && m.length === 2; }, 20000, 'marks again');
  await sleep(10);
});
