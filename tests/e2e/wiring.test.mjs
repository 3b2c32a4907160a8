// The ribbon's wiring through the real binary: choices that are not edits, the caret's font and
// size on the Home tab, a picked picture, contextual tabs, the menus as one set, and the style
// panel as one step of undo.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, press, typeText, sharedEditor, FRAME, flatMarkup, until } from './session.mjs';

const editor = sharedEditor(test);

const markup = flatMarkup;
const settle = (driver) => driver.executeAsync(`const done = arguments[0]; setTimeout(() => done(true), 120);`);

function setFlow(driver, html) {
  return driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [html]);
}

function caret(driver, selector, at) {
  return driver.execute(`${FRAME} const el = f.querySelector(arguments[0]);
    const w = d.createTreeWalker(el, 4); const t = w.nextNode();
    const r = d.createRange(); if (t) r.setStart(t, Math.min(arguments[1], t.data.length)); else r.setStart(el, 0); r.collapse(true);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
    document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`, [selector, at]);
}

test('Select all chosen twice selects twice, the list reads Select again, and neither choice is a step of undo', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">First words</p><p class="s-body">Second</p>');
  await caret(driver, 'p', 5);
  await typeText(driver, 'X');
  for (let i = 0; i < 2; i++) {
    const r = await driver.execute(`${FRAME} d.getSelection().removeAllRanges();
      const s = document.getElementById('select-menu'); s.value = 'all'; s.dispatchEvent(new Event('change'));
      return { list: s.value, text: d.getSelection().toString().replace(/\\s+/g, ' ').trim() };`);
    assert.equal(r.list, '');
    assert.match(r.text, /^FirstX words Second$/);
  }
  await press(driver, 'Control+z');
  assert.doesNotMatch(await markup(driver), /FirstX/, 'the one undo takes back the typing, not a selection');
});

test('the size list shows 10.5 as its placeholder with nothing chosen, and 11 as the chosen entry; a missing family is named, a generic never', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body"><span style="font-size:14px">small</span> <span style="font-size:11pt">eleven</span> <span style="font-family:\'Morsund No Such Face\'">gone</span> <span style="font-family:serif">serif</span></p>');
  const at = async (selector) => {
    await caret(driver, selector, 2);
    await settle(driver);
    return driver.execute(`const s = document.getElementById('font-size'); const fam = document.getElementById('font-family');
      return { size: s.value, sizeHolder: s.querySelector('option[value=""]').textContent, family: fam.value,
               familyHolder: fam.querySelector('option[value=""]').textContent, title: fam.title };`);
  };
  const small = await at('span:nth-of-type(1)');
  assert.deepEqual([small.size, small.sizeHolder], ['', '10.5']);
  const eleven = await at('span:nth-of-type(2)');
  assert.deepEqual([eleven.size, eleven.sizeHolder], ['11', 'pt']);
  const known = await driver.execute(`return document.getElementById('font-family').options.length > 1;`);
  const gone = await at('span:nth-of-type(3)');
  if (known) {
    assert.equal(gone.familyHolder, 'Morsund No Such Face');
    assert.equal(gone.family, '');
  }
  const serif = await at('span:nth-of-type(4)');
  assert.equal(serif.title, 'Font family');
});

test('a picked picture never lights Bold, Italic or Underline', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  await setFlow(driver, `<p class="s-body"><b><i><u>all three <img src="${png}" width="40" height="40"> here</u></i></b></p>`);
  await caret(driver, 'u', 3);
  await settle(driver);
  const lit = () => driver.execute(`return ['btn-bold', 'btn-italic', 'btn-underline'].map((id) => document.getElementById(id).classList.contains('active'));`);
  assert.deepEqual(await lit(), [true, true, true]);
  await driver.execute(`${FRAME} const img = f.querySelector('img'); const r = d.getBoundingClientRect ? null : null;
    const b = img.getBoundingClientRect();
    img.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, clientX: b.left + 5, clientY: b.top + 5, button: 0, detail: 1 })); return true;`);
  await settle(driver);
  assert.deepEqual(await lit(), [false, false, false]);
  assert.equal(await driver.execute(`${FRAME} return !!f.querySelector('img[data-tavlen-picked]');`), true);
});

test('moving the caret out of a table hides the Table tab but leaves its panel open', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">before</p><table><tbody><tr><td>cell</td></tr></tbody></table><p class="s-body">after</p>');
  await caret(driver, 'td', 1);
  await settle(driver);
  await driver.execute(`document.querySelector('.ribbon-tab[data-context="table"]').click(); return true;`);
  await caret(driver, 'p', 1);
  await settle(driver);
  const r = await driver.execute(`return { tab: document.querySelector('.ribbon-tab[data-context="table"]').classList.contains('hidden'),
    panel: document.querySelector('.ribbon-panel[data-tab="' + document.querySelector('.ribbon-tab[data-context="table"]').dataset.tab + '"]').classList.contains('active') };`);
  assert.deepEqual(r, { tab: true, panel: true });
  await driver.execute(`document.querySelector('.ribbon-tab[data-tab="home"]').click(); return true;`);
});

test('opening a colour palette closes an open More; Escape closes the innermost open menu and gives its summary the focus', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await driver.execute(`document.querySelector('.ribbon-tab[data-tab="home"]').click(); return true;`);
  const r = await driver.execute(`const more = Array.from(document.querySelectorAll('.ribbon details.group-more')).find((m) => !m.closest('.ribbon-panel:not(.active)') && !m.querySelector('#btn-text-colour'));
    const palette = document.getElementById('btn-text-colour').closest('.ribbon').querySelector('details.colour-menu');
    if (!more || !palette) return null;
    more.hidden = false; more.open = true;
    return new Promise((done) => setTimeout(() => { palette.open = true; setTimeout(() => done({ more: more.open, palette: palette.open }), 50); }, 50));`);
  assert.ok(r, 'a More and a palette on the Home tab');
  assert.deepEqual(r, { more: false, palette: true });
  await driver.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })); return true;`);
  const after = await driver.execute(`const palette = document.getElementById('btn-text-colour').closest('.ribbon').querySelector('details.colour-menu');
    return { open: palette.open, focus: document.activeElement === palette.querySelector('summary') };`);
  assert.deepEqual(after, { open: false, focus: true });
});

test('one click on Heading 4 in the style panel is exactly one step of undo', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="P1">Becomes a heading</p>');
  const before = await markup(driver);
  await caret(driver, 'p', 3);
  await driver.execute(`document.getElementById('btn-style-h4').click(); return true;`);
  const styled = await markup(driver);
  assert.match(styled, /<h4/);
  await press(driver, 'Control+z');
  assert.equal(await markup(driver), before);
});

test('the editing keys typed in a dialog\'s text field stay in the field: the document behind it is not undone, formatted or broken', { skip: missing, timeout: 90000 }, async () => {
  const driver = await editor();
  // [what opens the dialog, its field]
  const cases = [
    ['btn-reference-footnote', 'note-text'],
    ['btn-find', 'find-what'],
  ];
  for (const [opener, field] of cases) {
    await setFlow(driver, '<p class="s-body" data-block-id="P1">Claim one</p>');
    await caret(driver, 'p', 9);
    await typeText(driver, ' is true');
    await driver.execute(`document.getElementById(arguments[0]).click(); return true;`, [opener]);
    await driver.waitFor(`return document.activeElement && document.activeElement.id === '${field}';`, 5000);
    const before = await markup(driver);
    await typeText(driver, 'Source');
    for (const k of ['Control+z', 'Control+y', 'Control+b', 'Control+1', 'Control+Enter']) await press(driver, k);
    await settle(driver);
    assert.equal(await markup(driver), before, opener + ': the document is as it was when the dialog opened');
    assert.equal(await driver.execute(`return document.activeElement.id;`), field, opener);
    await press(driver, 'Escape');
  }
  // The note was written into its dialog all along, and saving it keeps it.
  await driver.execute(`document.getElementById('btn-reference-footnote').click(); return true;`);
  await driver.waitFor(`return document.activeElement && document.activeElement.id === 'note-text';`, 5000);
  await typeText(driver, 'From the archive');
  await press(driver, 'Control+z');
  await driver.execute(`document.getElementById('note-text').value = 'From the archive'; document.getElementById('note-ok').click(); return true;`);
  assert.match(await markup(driver), /<sup class="footnote-ref"[^>]*>1<\/sup><\/p><ol class="s-footnotes"[^>]*><li data-note-id="[^"]+">From the archive<\/li><\/ol>/);
});

test('a module that throws in a layout is seen in the program\'s log, and the page goes on with its fallback', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const line = 'tavlen page fault: live: Error: a fault planted in the numbering';
  assert.ok(!driver.output().includes(line));
  await driver.execute(`window.__liveKept = window.Live;
    window.Live = Object.assign({}, window.Live, { structure() { throw new Error('a fault planted in the numbering'); } });
    return true;`);
  try {
    await setFlow(driver, '<p class="s-body">Still laid out</p>');
    await until(() => driver.output().includes(line), 15000, 'the fault in the log');
    // The stack comes with it, a line a frame, under the first line.
    assert.match(driver.output().slice(driver.output().indexOf(line)), /^tavlen page fault: .*\n  \S+/);
    assert.match(await markup(driver), /Still laid out/);
  } finally {
    await driver.execute(`window.Live = window.__liveKept; delete window.__liveKept; window.Tavlen.repaginate(); return true;`);
  }
});
