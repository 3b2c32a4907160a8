// The document frame's own events through the real binary: pastes of plain text and of the
// document's own paragraphs, hidden text kept off the clipboard and out of the way of typing,
// links that never open, keys the engine keeps, and presses that always leave a caret.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, press, typeText, toasts, sharedEditor, FRAME, flatMarkup, caretAt } from './session.mjs';

const editor = sharedEditor(test);

const markup = flatMarkup;

function setFlow(driver, html) {
  return driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate();
    document.getElementById('toast-container').textContent = ''; return true;`, [html]);
}

const caret = caretAt;

// Dispatches a paste carrying `data` (type -> text) into the flow.
function paste(driver, data) {
  return driver.execute(`${FRAME} const dt = new DataTransfer();
    for (const [k, v] of Object.entries(arguments[0])) dt.setData(k, v);
    f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true })); return true;`, [data]);
}

test('plain text with a blank line pastes as body paragraphs; with single line feeds as typed text', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const cases = [
    { text: 'First para\n\nSecond para', want: /^<p class="s-body" data-block-id="A1">Start<\/p><p class="s-body"[^>]*>First para<\/p><p class="s-body"[^>]*>Second para<\/p>$/ },
    { text: 'one\ntwo', want: /^<p class="s-body" data-block-id="A1">Startone<br>two<\/p>$/ },
    { text: 'three\r\n\r\nfour', want: /^<p class="s-body" data-block-id="A1">Start<\/p><p class="s-body"[^>]*>three<\/p><p class="s-body"[^>]*>four<\/p>$/ },
  ];
  for (const c of cases) {
    await setFlow(driver, '<p class="s-body" data-block-id="A1">Start</p>');
    await caret(driver, 'p', -1);
    await paste(driver, { 'text/plain': c.text });
    assert.match(await markup(driver), c.want, JSON.stringify(c.text));
  }
});

test('pasted paragraphs go in where the caret is, in place of a selection; in a table cell into that cell', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const TWO = { 'text/plain': 'One\n\nTwo' };
  const MARKUP = { 'text/html': '<h2>Head</h2><p>Body</p>', 'text/plain': 'Head\n\nBody' };
  // [the flow, where the caret goes or what is selected ([from, to] of the first paragraph's text), what is pasted, the flow after]
  const cases = [
    ['<p class="s-body" data-block-id="A1">Hello world</p>', 5, TWO,
      '<p class="s-body" data-block-id="A1">Hello</p><p class="s-body">One</p><p class="s-body">Two</p><p class="s-body" data-block-id="ID">&nbsp;world</p>'],
    ['<p class="s-body" data-block-id="A1">Hello big world</p>', [6, 10], MARKUP,
      '<p class="s-body" data-block-id="A1">Hello&nbsp;</p><h2 class="s-h2" data-block-id="ID">Head</h2><p class="s-body" data-block-id="ID">Body</p><p class="s-body" data-block-id="ID">world</p>'],
    ['<p class="s-body" data-block-id="A1">Hello</p><p class="s-body" data-block-id="B2">world</p>', 0, TWO,
      '<p class="s-body">One</p><p class="s-body">Two</p><p class="s-body" data-block-id="A1">Hello</p><p class="s-body" data-block-id="B2">world</p>'],
    // A selection from one paragraph into the next: the text between goes, the two halves stay.
    ['<p class="s-body" data-block-id="A1">Hello big</p><p class="s-body" data-block-id="B2">wide world</p>', ['p', 6, 'p + p', 5], TWO,
      '<p class="s-body" data-block-id="A1">Hello&nbsp;</p><p class="s-body">One</p><p class="s-body">Two</p><p class="s-body" data-block-id="B2">world</p>'],
    // Into a table: the rows selected whole go, and the blocks go in where the selection began.
    ['<p class="s-body" data-block-id="A1">Hello world</p><table><tbody><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></tbody></table>', ['p', 6, 'tr + tr td', 1], TWO,
      '<p class="s-body" data-block-id="A1">Hello&nbsp;</p><p class="s-body">One</p><p class="s-body">Two</p><table><tbody><tr><td>2</td><td>b2</td></tr></tbody></table>'],
    // In a cell that holds its text bare, the text becomes the cell's paragraphs around them.
    ['<table><tbody><tr><td>cell text</td></tr></tbody></table><p class="s-body" data-block-id="A1">after</p>', 4, TWO,
      '<table><tbody><tr><td><p class="s-body">cell</p><p class="s-body">One</p><p class="s-body">Two</p><p class="s-body" data-block-id="ID">&nbsp;text</p></td></tr></tbody></table><p class="s-body" data-block-id="A1">after</p>'],
  ];
  for (const [flow, at, data, want] of cases) {
    await setFlow(driver, flow);
    if (Array.isArray(at)) {
      const [from, a, to, b] = at.length === 2 ? ['p', at[0], 'p', at[1]] : at;
      await driver.execute(`${FRAME} const r = d.createRange(); r.setStart(f.querySelector(arguments[0]).firstChild, arguments[1]); r.setEnd(f.querySelector(arguments[2]).firstChild, arguments[3]);
        d.getSelection().removeAllRanges(); d.getSelection().addRange(r); f.focus(); return true;`, [from, a, to, b]);
    } else {
      await caret(driver, flow.startsWith('<table') ? 'td' : 'p', at);
    }
    await paste(driver, data);
    assert.equal((await markup(driver)).replace(/data-block-id="[0-9A-Z]{26}"/g, 'data-block-id="ID"'), want, flow + ' at ' + JSON.stringify(at));
  }
  // The caret stands at the end of what was pasted.
  await typeText(driver, '!');
  assert.match(await markup(driver), /<p class="s-body">Two!<\/p>/);
});

test('a paragraph copied from the same document pastes with a new identifier; one remote picture is counted in the singular', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="A1">Start</p><p class="s-body" data-block-id="B2">Copied</p>');
  await caret(driver, 'p', -1);
  await paste(driver, { 'text/html': '<p class="s-body" data-block-id="B2">Copied</p><p class="s-body" data-block-id="C3">Also <img src="https://example.com/x.png"></p>', 'text/plain': 'Copied\n\nAlso' });
  const ids = await driver.execute(`${FRAME} return window.Paginate.tops(f).filter((e) => !e.hasAttribute('data-tavlen-generated')).map((e) => [e.textContent.trim(), e.getAttribute('data-block-id')]);`);
  const copies = ids.filter(([t]) => t === 'Copied');
  assert.equal(copies.length, 2, JSON.stringify(ids));
  assert.ok(copies.some(([, id]) => id === 'B2'), 'the original keeps its identity');
  assert.equal(new Set(ids.map(([, id]) => id)).size, ids.length, JSON.stringify(ids));
  assert.ok(!ids.some(([, id]) => id === 'C3'), 'a pasted block never keeps the identity it came with');
  const said = await toasts(driver);
  assert.ok(said.includes('1 picture was left out: they live on somebody else\'s server, and a document has to stand on its own.'), JSON.stringify(said));
});

test('words copied by the keys and pasted back keep plain spaces, and the space typed before them goes plain', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="A1">Hello <span style="font-weight: bold;">bold</span> world</p><p class="s-body" data-block-id="B2">Second</p>');
  await caret(driver, 'p', 3, ['p', 13]);
  await press(driver, 'Control+c');
  await caret(driver, 'p + p', -1);
  await typeText(driver, ' ');
  await press(driver, 'Control+v');
  const got = await driver.execute(`${FRAME} const p = f.querySelectorAll('p')[1]; return { text: p.textContent, bold: Array.from(p.querySelectorAll('*')).flatMap((e) => Array.from(e.childNodes)).filter((n) => n.nodeType === 3 && Number(getComputedStyle(n.parentElement).fontWeight) >= 600).map((n) => n.data).join('') };`);
  assert.equal(got.text, 'Second lo bold wo');
  assert.equal(got.bold, 'bold', 'the bold word is still bold');
});

test('a copy leaves hidden text off the clipboard and puts capitals drawn by the style as typed', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Seen <span data-tavlen-hidden="1">secret </span><span data-tavlen-caps="1">loud</span> end</p>');
  const copied = await driver.execute(`${FRAME} const r = d.createRange(); r.selectNodeContents(f.querySelector('p'));
    d.getSelection().removeAllRanges(); d.getSelection().addRange(r);
    const dt = new DataTransfer();
    f.dispatchEvent(new ClipboardEvent('copy', { clipboardData: dt, bubbles: true, cancelable: true }));
    return { html: dt.getData('text/html'), text: dt.getData('text/plain'), flag: f.hasAttribute('data-tavlen-copying') };`);
  assert.doesNotMatch(copied.html, /secret/);
  assert.doesNotMatch(copied.text, /secret/);
  assert.match(copied.text, /loud/);
  assert.doesNotMatch(copied.text, /LOUD/);
  assert.equal(copied.flag, false, 'the copying mark is gone again');
});

test('typing with the caret put at the end of hidden text types visibly, outside it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Seen <span data-tavlen-hidden="1">secret</span> end</p>');
  await caret(driver, 'span', -1);
  await typeText(driver, 'X');
  const html = await markup(driver);
  assert.match(html, /X/);
  assert.match(html, /<span data-tavlen-hidden="1">secret<\/span>/, 'nothing typed went into the hidden text');
});

test('a link in a running header or in the text does not navigate, and says so', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body"><a href="https://example.com/">a link</a> in the text</p>');
  const part = '<!DOCTYPE html><html><head><style>/* tavlen:furniture:start */\n/* tavlen:furniture:end */</style></head><body><div class="furniture"><a href="https://example.com/head">head link</a></div></body></html>';
  await driver.execute(`window.Tavlen.setFurnitureForCheck({ header: arguments[0] }, {}); return true;`, [part]);
  const before = await driver.execute(`return [location.href, document.getElementById('doc-frame').contentWindow.location.href];`);
  for (const selector of ['#tavlen-pages .pg-head a', '#flow a']) {
    await driver.execute(`document.getElementById('toast-container').textContent = '';
      const d = document.getElementById('doc-frame').contentDocument;
      d.querySelector(arguments[0]).dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })); return true;`, [selector]);
    assert.deepEqual(await toasts(driver), ['Links do not open from inside a document.'], selector);
  }
  assert.deepEqual(await driver.execute(`return [location.href, document.getElementById('doc-frame').contentWindow.location.href];`), before);
});

test('Enter in a fourth-level heading and Backspace at the start of the first list item are left to the engine', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<h4 class="s-h4" data-block-id="H4">Minor heading</h4>');
  await caret(driver, 'h4', 5);
  await press(driver, 'Enter');
  let html = await markup(driver);
  // The engine's own split: no body paragraph made by the editor.
  assert.doesNotMatch(html, /<p class="s-body"/);
  assert.match(html, /Minor/);
  await setFlow(driver, '<p class="s-body" data-block-id="P0">Before</p><ul><li>First item</li><li>Second</li></ul>');
  await caret(driver, 'li', 0);
  // The editor's own join takes the key from the engine: no input event of the engine's follows.
  await driver.execute(`${FRAME} window.__inputs = []; f.addEventListener('input', (e) => window.__inputs.push(e.inputType), { once: true }); return true;`);
  await press(driver, 'Backspace');
  assert.deepEqual(await driver.execute('return window.__inputs;'), ['deleteContentBackward'], 'the engine deletes backward at the first list item');
  html = await markup(driver);
  // Joined as the engine joins it, with none of the styles it copies from the page wrapper.
  assert.match(html, /^<p class="s-body" data-block-id="P0">BeforeFirst item<\/p><ul><li>Second<\/li><\/ul>$/);
});

test('a document ending in a chart: Ctrl+End adds one empty paragraph after it as one step of undo; again adds nothing', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Text</p><figure class="s-chart" contenteditable="false" data-chart="{}"><svg width="200" height="100"></svg></figure>');
  await caret(driver, 'p', 0);
  await press(driver, 'Control+End');
  const count = () => driver.execute(`${FRAME} return window.Paginate.tops(f).filter((e) => !e.hasAttribute('data-tavlen-generated')).map((e) => e.tagName + '.' + e.className);`);
  assert.deepEqual(await count(), ['P.s-body', 'FIGURE.s-chart', 'P.s-body']);
  const inLast = await driver.execute(`${FRAME} const s = d.getSelection(); const blocks = window.Paginate.tops(f).filter((e) => !e.hasAttribute('data-tavlen-generated'));
    return blocks[blocks.length - 1].contains(s.anchorNode);`);
  assert.equal(inLast, true);
  await press(driver, 'Control+End');
  assert.equal((await count()).length, 3);
  await press(driver, 'Control+z');
  assert.deepEqual(await count(), ['P.s-body', 'FIGURE.s-chart']);
});

test('presses outside the text: the gap between pages puts the caret in the nearest text, below the last line at the end, on the contents before it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const paras = Array.from({ length: 40 }, (_, i) => `<p class="s-body">Paragraph ${i + 1} ` + 'with words enough to fill a line of the page and more. '.repeat(4) + '</p>').join('');
  await setFlow(driver, '<nav class="s-contents" contenteditable="false"><ol><li>Contents</li></ol></nav>' + paras);
  // Real presses through the frame, at points in the frame's own coordinates.
  const pressAt = (x, y) => driver.execute(`const fr = document.getElementById('doc-frame'); const d = fr.contentDocument;
    const target = d.elementFromPoint(arguments[0], arguments[1]) || d.body;
    const opts = { bubbles: true, cancelable: true, clientX: arguments[0], clientY: arguments[1], button: 0, detail: 1 };
    const ok = target.dispatchEvent(new MouseEvent('mousedown', opts));
    const s = d.getSelection(); const n = s.anchorNode; const el = n && (n.nodeType === 1 ? n : n.parentElement);
    return { prevented: !ok, inText: !!(el && d.getElementById('flow').contains(el) && !el.closest('[data-tavlen-generated]')),
             page: el ? Math.floor((el.getBoundingClientRect().top) / 1) : null,
             block: el ? (window.Paginate.topOf(d.getElementById('flow'), el) || el).textContent.slice(0, 14) : null, offset: s.anchorOffset,
             end: !!(n && n.nodeType === 3 && s.anchorOffset === n.data.length) };`, [x, y]);
  const geo = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    const pages = Array.from(d.querySelectorAll('#tavlen-pages > .tavlen-page')).map((p) => p.getBoundingClientRect());
    const f = d.getElementById('flow').getBoundingClientRect(); const nav = d.querySelector('nav.s-contents').getBoundingClientRect();
    const blocks = window.Paginate.tops(d.getElementById('flow')).filter((e) => e.tagName === 'P'); const last = blocks[blocks.length - 1].getBoundingClientRect();
    return { pages: pages.map((r) => [r.top, r.bottom]), mid: f.left + f.width / 2, nav: [nav.left + 5, nav.top + nav.height / 2], lastBottom: last.bottom };`);
  assert.ok(geo.pages.length >= 2);
  const gapY = (geo.pages[0][1] + geo.pages[1][0]) / 2;
  const inGap = await pressAt(geo.mid, gapY);
  assert.equal(inGap.prevented, true);
  assert.equal(inGap.inText, true);
  assert.ok(Math.abs(inGap.page - gapY) < 140, `the caret at ${inGap.page}, near the gap at ${gapY}`);
  const below = await pressAt(geo.mid, geo.lastBottom + 30);
  assert.equal(below.prevented, true);
  assert.match(below.block, /^Paragraph 40/);
  assert.equal(below.end, true);
  const onContents = await pressAt(geo.nav[0], geo.nav[1]);
  assert.equal(onContents.prevented, true);
  const where = await driver.execute(`${FRAME} const s = d.getSelection(); const n = s.anchorNode; const el = n.nodeType === 1 ? n : n.parentElement;
    return { inNav: !!el.closest('nav'), before: !!(window.Paginate.topOf(f, el) && window.Paginate.nextTop(window.Paginate.topOf(f, el)) && window.Paginate.nextTop(window.Paginate.topOf(f, el)).matches('nav')) };`);
  assert.deepEqual(where, { inNav: false, before: true });
});

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

test('a picture behind the text: a press on a letter places the caret, with Ctrl it picks the picture, and where no letter is drawn it picks it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, `<p class="s-body" style="position:relative">Words over the picture<img data-wrap="behind" style="position:absolute;left:0;top:0;width:400px;height:120px;z-index:-1" src="${PNG}"></p>`);
  const at = await driver.execute(`${FRAME} const t = f.querySelector('p').firstChild; const r = d.createRange(); r.setStart(t, 2); r.setEnd(t, 3);
    const g = r.getBoundingClientRect(); const img = f.querySelector('img').getBoundingClientRect();
    return { glyph: [g.left + g.width / 2, g.top + g.height / 2], empty: [img.left + 300, img.top + 100] };`);
  const pressAt = (x, y, ctrl) => driver.execute(`${FRAME}
    const target = d.elementFromPoint(arguments[0], arguments[1]) || d.body;
    d.getSelection().removeAllRanges();
    const ok = target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, clientX: arguments[0], clientY: arguments[1], button: 0, detail: 1, ctrlKey: arguments[2] }));
    return new Promise((done) => setTimeout(() => done({ prevented: !ok, picked: !!f.querySelector('img[data-tavlen-picked]') }), 40));`, [x, y, ctrl]);
  assert.deepEqual(await pressAt(at.glyph[0], at.glyph[1], false), { prevented: false, picked: false });
  assert.deepEqual(await pressAt(at.glyph[0], at.glyph[1], true), { prevented: true, picked: true });
  assert.deepEqual(await pressAt(at.empty[0], at.empty[1], false), { prevented: true, picked: true });
});

test('one picture at a time carries the picked outline: picking another or moving into the text takes it off', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, `<p class="s-body">One <img id="i1" src="${PNG}" width="20" height="20"> and <img id="i2" src="${PNG}" width="20" height="20"></p><p class="s-body">Two</p>`);
  const steps = [
    { select: 'r.selectNode(f.querySelector("#i1"));', marked: ['i1'] },
    { select: 'r.selectNode(f.querySelector("#i2"));', marked: ['i2'] },
    { select: 'r.setStart(f.querySelectorAll("p")[1].firstChild, 1); r.collapse(true);', marked: [] },
    { select: 'r.selectNode(f.querySelector("#i1"));', marked: ['i1'] },
  ];
  for (const step of steps) {
    const marked = await driver.execute(`${FRAME} const r = d.createRange(); ${step.select}
      d.getSelection().removeAllRanges(); d.getSelection().addRange(r); f.focus();
      return new Promise((done) => setTimeout(() => done(Array.from(f.querySelectorAll('[data-tavlen-picked]')).map((x) => x.id)), 120));`);
    assert.deepEqual(marked, step.marked, step.select);
  }
  assert.doesNotMatch(await markup(driver), /data-tavlen-picked/, 'the mark is not written');
});

test('with a picture picked, Tab moves to the next picture or floating text box in document order and stops at the last', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, `<p class="s-body">One <img id="i1" src="${PNG}" width="20" height="20"></p><div class="s-textbox" data-wrap="front"><p>Box line</p></div><p class="s-body">Two <img id="i2" src="${PNG}" width="20" height="20"></p>`);
  await driver.execute(`${FRAME} const img = f.querySelector('#i1'); const r = d.createRange(); r.selectNode(img);
    d.getSelection().removeAllRanges(); d.getSelection().addRange(r); document.getElementById('doc-frame').focus(); f.focus();
    img.setAttribute('data-tavlen-picked', '1'); return true;`);
  const where = () => driver.execute(`${FRAME} const s = d.getSelection(); const r = s.getRangeAt(0);
    const node = r.startContainer.nodeType === 1 && r.endOffset === r.startOffset + 1 ? r.startContainer.childNodes[r.startOffset] : null;
    if (node && node.tagName === 'IMG') return node.id;
    const el = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
    return el.closest('.s-textbox') ? 'box' : 'text';`);
  await press(driver, 'Tab');
  assert.equal(await where(), 'box');
  // From the box, Ctrl+Tab goes on to the next object.
  await press(driver, 'Control+Tab');
  assert.equal(await where(), 'i2');
  await press(driver, 'Tab');
  assert.equal(await where(), 'i2', 'the last object stays picked');
  const html = await markup(driver);
  assert.doesNotMatch(html, /\t/, 'no tab was typed');
});

test('a drop from another program is rebuilt in the editor\'s own vocabulary; a drop of nothing readable says so', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="D1">Target</p>');
  await caret(driver, 'p', -1);
  const drop = (data) => driver.execute(`${FRAME} const dt = new DataTransfer();
    for (const [k, v] of Object.entries(arguments[0])) dt.setData(k, v);
    const r = f.querySelector('p').getBoundingClientRect();
    f.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true, clientX: r.right - 2, clientY: r.top + 5 })); return true;`, [data]);
  await drop({ 'text/html': '<h3 style="color:red" onmouseover="x()">Dropped</h3><script>bad()</script>', 'text/plain': 'Dropped' });
  const html = await markup(driver);
  assert.match(html, /Dropped/);
  assert.doesNotMatch(html, /onmouseover|<script|bad\(\)/);
  await driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
  await drop({});
  assert.deepEqual(await toasts(driver), ['Nothing was dropped that could be read.']);
});
