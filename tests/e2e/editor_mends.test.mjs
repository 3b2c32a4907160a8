// What a new user tripped on in the editor: an undo step that showed nothing, a caret moved by
// key out of view, the window's caption, a refused file leaving a dead window.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { missing, startEditor, endEditor, press, typeText, caretAt, caretInBody, sleep, FRAME, until, flatMarkup, docxPart, saveAsWord } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const text = (driver) => driver.execute(`${FRAME} return f.querySelector('.s-body').outerHTML;`);

test('typing, bold on a word, then undo: every step changes what is seen', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretInBody(driver);
    await typeText(driver, 'Start');
    await sleep(900);
    await typeText(driver, ' one two');
    await sleep(900); // a pause before selecting, as a person makes
    await driver.execute(`${FRAME} const t = f.querySelector('.s-body').firstChild; const r = d.createRange();
      r.setStart(t, t.data.length - 3); r.setEnd(t, t.data.length); const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); return true;`);
    await press(driver, 'Control+b');
    await until(async () => />two</.test((await text(driver)).replace(/<span style="font-weight: bold;">/, "<b>")) && /bold|<b>|<strong>/.test(await text(driver)), 5000, 'the bold').catch(async (e) => { throw new Error(e.message + ': ' + await text(driver)); });
    await sleep(900);
    const seen = [await text(driver)];
    for (let i = 0; i < 3; i++) {
      await press(driver, 'Control+z');
      await sleep(300);
      seen.push(await text(driver));
    }
    const plain = seen.map((h) => h.replace(/<[^>]+>/g, ''));
    assert.ok(!/<(b|strong)>|bold/.test(seen[1]), 'the first undo removes the bold: ' + seen[1]);
    assert.equal(plain[1], 'Start one two');
    assert.equal(plain[2], 'Start', 'the second undo removes the typing');
  } finally {
    await endEditor(session);
  }
});

test('bold given in the middle of typing, by key or by the button, is a step of its own between the typing before and after it', { skip: missing, timeout: 120000 }, async () => {
  const clickBold = async (driver) => {
    const at = await driver.execute(`const r = document.getElementById('btn-bold').getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
    await driver.request('DELETE', driver.s('/actions'));
  };
  for (const [how, bold] of [['Ctrl+B', (driver) => press(driver, 'Control+b')], ['the button', clickBold]]) {
    const session = await startEditor();
    const { driver } = session;
    try {
      // No pause anywhere: the keys come faster than the typing pause that ends a burst.
      await typeText(driver, 'Hello world');
      await press(driver, 'Shift+Home');
      await bold(driver);
      await typeText(driver, 'X');
      const seen = [];
      for (let i = 0; i < 3; i++) {
        await press(driver, 'Control+z');
        await sleep(300);
        seen.push((await text(driver)).replace(/<span style="font-weight: bold;">|<b>|<strong>/, '[').replace(/<\/span>|<\/b>|<\/strong>/, ']').replace(/<[^>]+>/g, ''));
      }
      assert.deepEqual(seen, ['[Hello world]', 'Hello world', 'Start writing.'], how);
    } finally {
      await endEditor(session);
    }
  }
});

test('deleting a selection, by Delete, Backspace or a cut, is a step of its own before the typing after it', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const plain = () => driver.execute(`${FRAME} return f.querySelector('.s-body').textContent.replace(/\u00a0/g, ' ');`);
  try {
    for (const key of ['Delete', 'Backspace', 'Control+x']) {
      await driver.execute(`${FRAME} f.querySelector('.s-body').textContent = 'Hello world'; window.Tavlen.repaginate(); return true;`);
      await caretAt(driver, '.s-body', 6, ['.s-body', 11]);
      await sleep(700);
      // A step from here: the text as set, before the deletion.
      await press(driver, 'Home');
      await typeText(driver, '>');
      await sleep(900);
      await caretAt(driver, '.s-body', 7, ['.s-body', 12]);
      // No pause: the keys come faster than the typing pause that ends a burst.
      await press(driver, key);
      await typeText(driver, 'there');
      assert.equal(await plain(), '>Hello there', key);
      const seen = [];
      for (let i = 0; i < 2; i++) {
        await press(driver, 'Control+z');
        await sleep(300);
        seen.push(await plain());
      }
      assert.deepEqual(seen, ['>Hello ', '>Hello world'], key);
    }
  } finally {
    await endEditor(session);
  }
});

// Where the caret stands against the view: `inside` when the whole of it is shown.
const CARET_SHOWN = `(() => { ${FRAME}
  const s = d.getSelection(); const r = s.getRangeAt(0).cloneRange(); r.collapse(false);
  let box = r.getClientRects()[0] || r.getBoundingClientRect();
  if (!box || (!box.height && !box.width)) box = (s.focusNode.nodeType === 1 ? s.focusNode : s.focusNode.parentElement).getBoundingClientRect();
  const fr = document.getElementById('doc-frame').getBoundingClientRect();
  const z = fr.width / d.documentElement.getBoundingClientRect().width || 1;
  const y = fr.top + box.top * z;
  const view = document.getElementById('doc-scroll').getBoundingClientRect();
  return { y, top: view.top, bottom: view.bottom, inside: y >= view.top && y + box.height * z <= view.bottom }; })()`;

test('Ctrl+End in a long document brings the caret into view at once', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [longFlow(100)]);
    await caretAt(driver, 'h1', 0);
    await driver.execute(`document.getElementById('doc-scroll').scrollTop = 0; return true;`);
    await sleep(300);
    const visible = `return ${CARET_SHOWN};`;
    for (const [chord, what] of [['Control+End', 'the end'], ['Control+Home', 'the start']]) {
      await press(driver, chord);
      // No further key: the view follows the caret by itself (a loaded machine takes a moment).
      let v = null;
      for (let i = 0; i < 50 && !(v && v.inside); i++) { await sleep(100); v = await driver.execute(visible); }
      assert.ok(v.inside, what + ': ' + JSON.stringify(v));
    }
  } finally {
    await endEditor(session);
  }
});

// A long document of plain paragraphs: wherever a click lands, the piece after the caret begins
// with text.
async function plainParagraphs(driver) {
  const line = 'Words of a plain paragraph that runs on for a few lines of the page, with nothing in it but its text. ';
  await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [Array.from({ length: 240 }, () => '<p class="s-body">' + line.repeat(3) + '</p>').join('')]);
  await sleep(1500);
}
const viewOf = (driver) => driver.execute(`const sc = document.getElementById('doc-scroll'); return { top: sc.scrollTop, height: sc.clientHeight };`);
// The view scrolled to `at` of the document, and the caret placed in its middle by a click, as a person does.
async function clickInView(driver, at) {
  await driver.execute(`const sc = document.getElementById('doc-scroll'); sc.scrollTop = sc.scrollHeight * ${at}; return true;`);
  await sleep(600);
  const [x, y] = await driver.execute(`const r = document.getElementById('doc-scroll').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
  await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', x, y }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  await driver.request('DELETE', driver.s('/actions'));
}

// A key whose caret stays on screen leaves the view where it is. A caret at a block's edge has no
// box of its own, and taken for one at the document's top it sent the view to page 1.
test('a key that keeps the caret on screen keeps the view where it is', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await plainParagraphs(driver);
    const view = () => viewOf(driver);
    for (const [what, before, key, at] of [
      ['Enter inside a paragraph', [], 'Enter', 0.3],
      ['Enter at the end of a line', ['End'], 'Enter', 0.5],
      ['Backspace at the start of a line', ['Home'], 'Backspace', 0.7],
    ]) {
      await clickInView(driver, at);
      for (const k of before) await press(driver, k);
      await sleep(600);
      const was = await view();
      await press(driver, key);
      await sleep(800);
      const now = await view();
      assert.ok(Math.abs(now.top - was.top) < was.height / 2, what + ': the view moved from ' + was.top + ' to ' + now.top);
    }
  } finally {
    await endEditor(session);
  }
});

// A key whose edit leaves the caret at the edge of the view has it brought in by the frame that
// first paints the edit. Brought in a frame later, the view was painted twice, the second time scrolled.
test('deleting a page break with the caret at the top of the view: the first frame after the edit shows the view where it stays', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await plainParagraphs(driver);
    // The caret at the start of a paragraph on a later page, and a page break put before it.
    await driver.execute(`${FRAME} const p = window.Paginate.tops(f).filter((el) => el.tagName === 'P')[40];
      const r = d.createRange(); r.setStart(p.firstChild, 0); r.collapse(true);
      d.getSelection().removeAllRanges(); d.getSelection().addRange(r); document.getElementById('doc-frame').focus(); f.focus({ preventScroll: true }); return true;`);
    await press(driver, 'Control+Enter');
    await sleep(1500);
    // The caret, at the start of the paragraph after the break, at the very top of the view:
    // inside the margin the view keeps round it.
    await driver.execute(`const c = ${CARET_SHOWN}; document.getElementById('doc-scroll').scrollTop += c.y - c.top - 10; return true;`);
    await sleep(600);
    assert.ok((await driver.execute(`return ${CARET_SHOWN};`)).inside, 'the caret is in view before the key');
    // Each frame from the key on: where the caret stands once a pass over the key has ended.
    await driver.execute(`const w = window.__firstFrame = { before: window.Tavlen.layoutStats().layouts, seen: null, on: true };
      const frame = () => { const s = window.Tavlen.layoutStats();
        if (!w.seen && s.layouts > w.before && s.passEnd >= s.keyAt) w.seen = ${CARET_SHOWN};
        if (!w.seen) requestAnimationFrame(frame); };
      requestAnimationFrame(frame); return true;`);
    await press(driver, 'Backspace');
    const seen = await until(() => driver.execute(`return window.__firstFrame.seen;`), 10000, 'a frame after the pass');
    await sleep(800);
    const settled = await driver.execute(`return ${CARET_SHOWN};`);
    assert.ok(settled.inside, 'the caret is in view: ' + JSON.stringify(settled));
    assert.ok(Math.abs(seen.y - settled.y) < 1, 'the first frame after the edit shows the caret where it stays: ' + seen.y + ', then ' + settled.y);
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('.s-pagebreak:not(.s-sectionbreak)').length;`), 0, 'the page break is gone');
  } finally {
    await endEditor(session);
  }
});

// Undo of typing goes back to where the typing began. The state it restores was read after the
// last edit, with the caret there: a click far away and then typing took the view to that edit.
test('undoing words typed after a click far from the last edit keeps the view where they were typed', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await plainParagraphs(driver);
    const view = () => viewOf(driver);
    const click = async (at) => { await clickInView(driver, at); await sleep(600); };
    await click(0.8);
    await typeText(driver, 'x');
    await sleep(1200); // a pause: the document is read with the caret here
    await click(0.1);
    const was = await view();
    await typeText(driver, 'Typed far from the last edit. ');
    await sleep(1200);
    await press(driver, 'Control+z');
    await sleep(1000);
    const flowText = await driver.execute(`${FRAME} return f.textContent;`);
    assert.ok(!flowText.includes('Typed far from the last edit.'), 'the undo takes the typing away');
    const now = await view();
    assert.ok(Math.abs(now.top - was.top) < was.height / 2, 'the view moved from ' + was.top + ' to ' + now.top);
  } finally {
    await endEditor(session);
  }
});

test('the system caption shows the document\'s name, not the program\'s', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-title-'));
  const target = path.join(dir, 'Quarterly report.qtvn');
  const session = await startEditor({ TAVLEN_TEST_SAVE_AS: target });
  const { driver } = session;
  const caption = () => driver.executeAsync(`const done = arguments[arguments.length - 1];
    window.QueltBridge.invoke('plugin:window|title', {}).then(done, (e) => done('error: ' + e));`);
  try {
    await until(async () => (await caption()) === await driver.execute(`return document.querySelector('.mo-titlebar-title').textContent;`), 10000, 'the first caption');
    await caretInBody(driver);
    await typeText(driver, 'Figures');
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 30000);
    await until(async () => /Quarterly report/.test(await caption()), 10000, 'the saved name in the caption');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a Word file refused at opening leaves an editable document and says why', { skip: missing, timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-refused-'));
  const bad = path.join(dir, 'Broken.docx');
  fs.writeFileSync(bad, 'PK\u0003\u0004 this is not a Word file at all');
  const session = await startEditor({}, { args: [bad], ready: `return !!window.Tavlen && !!document.getElementById('doc-frame');` });
  const { driver } = session;
  try {
    const seen = await driver.waitFor(`const f = document.getElementById('doc-frame');
      const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
      const errors = Array.from(document.querySelectorAll('#toast-container .toast')).map((t) => t.textContent);
      return flow && flow.isContentEditable && errors.length && !document.getElementById('opening')
        ? { errors, status: document.getElementById('status-saved').textContent } : null;`, 30000);
    assert.ok(seen.errors.some((t) => t.startsWith('Broken.docx could not be opened: ')), JSON.stringify(seen.errors));
    assert.notEqual(seen.status, 'Saved', 'nothing was saved');
    // The refusal also stands in a dialog, since the file came from the command line; OK closes it.
    const said = await driver.waitFor(`const m = document.getElementById('modal-not-opened');
      return m && !m.classList.contains('hidden') ? document.getElementById('not-opened-text').textContent : null;`, 10000);
    assert.ok(said.startsWith('Broken.docx could not be opened: '), said);
    await driver.execute(`document.getElementById('not-opened-ok').click(); return true;`);
    await caretInBody(driver);
    await typeText(driver, 'Still works');
    assert.match(await driver.execute(`${FRAME} return f.textContent;`), /Still works/);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the word count says one word, character or page as one, not as many', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const counted = async () => {
      await driver.execute(`document.querySelectorAll('#toast-container .toast').forEach((t) => t.remove()); document.getElementById('btn-word-count').click(); return true;`);
      return driver.waitFor(`const t = document.querySelector('#toast-container .toast'); return t ? t.textContent : null;`, 5000);
    };
    const cases = [
      ['the new document', null, /^\d+ words, \d+ characters, 1 page$/],
      ['one letter', 'A', /^1 word, 1 character, 1 page$/],
    ];
    for (const [what, typed, want] of cases) {
      if (typed !== null) {
        await caretInBody(driver);
        await press(driver, 'Control+a');
        await typeText(driver, typed);
        await sleep(300);
      }
      assert.match(await counted(), want, what);
    }
  } finally {
    await endEditor(session);
  }
});

// Each cell of the flow's first table as the texts of its paragraphs (its text when it has none).
const cellTexts = (driver) => driver.execute(`${FRAME} const t = f.querySelector('table');
  return t ? Array.from(t.querySelectorAll('td, th')).map((c) => {
    const ps = Array.from(c.children).filter((k) => /^(P|H[1-6])$/.test(k.tagName));
    return ps.length ? ps.map((p) => p.textContent) : [c.textContent];
  }) : null;`);
const tableShown = `const f = document.getElementById('doc-frame'); const d = f && f.contentDocument;
  return !!(window.Tavlen && d && d.getElementById('flow') && d.getElementById('flow').querySelector('table td'));`;

test('paragraphs pasted in a table cell go into that cell, and stay there through a save as Tavlen and as Word', { skip: missing, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-cellpaste-'));
  const own = path.join(dir, 'Cells.qtvn');
  const word = path.join(dir, 'Cells.docx');
  const want = [['a', 'one', 'two', 'b'], ['three', 'four']];
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: own });
  try {
    const { driver } = session;
    await caretInBody(driver);
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="insert"]').click(); document.getElementById('btn-insert-table').click();
      document.getElementById('table-rows').value = '1'; document.getElementById('table-cols').value = '2'; document.getElementById('table-header').checked = false;
      document.getElementById('table-ok').click(); document.querySelector('.ribbon-tab[data-tab="home"]').click(); return true;`);
    const tops = () => driver.execute(`${FRAME} return window.Paginate.tops(f).filter((e) => !e.hasAttribute('data-tavlen-generated')).map((e) => e.tagName);`);
    const around = await tops();
    // [what is typed first, keys after it, what is pasted]: markup between two typed letters, then
    // plain paragraphs into the next cell, empty and selected whole by Tab.
    const cases = [
      ['ab', ['ArrowLeft'], { 'text/html': '<p>one</p><p>two</p>', 'text/plain': 'one\n\ntwo' }],
      ['', ['Tab'], { 'text/plain': 'three\n\nfour' }],
    ];
    for (const [typed, keys, data] of cases) {
      if (typed) await typeText(driver, typed);
      for (const k of keys) await press(driver, k);
      await driver.execute(`${FRAME} const dt = new DataTransfer();
        for (const [k, v] of Object.entries(arguments[0])) dt.setData(k, v);
        f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true })); return true;`, [data]);
    }
    assert.deepEqual(await cellTexts(driver), want, await flatMarkup(driver));
    assert.deepEqual(await tops(), around, 'nothing went in after the table');
    await press(driver, 'Control+s');
    await driver.waitFor(`return document.getElementById('status-saved').textContent === 'Saved';`, 30000);
  } finally {
    await endEditor(session);
  }
  session = await startEditor({ TAVLEN_TEST_SAVE_AS: word }, { args: [own], ready: tableShown, readyTimeout: 30000 });
  try {
    assert.deepEqual(await cellTexts(session.driver), want, 'the Tavlen file opened again');
    await saveAsWord(session.driver, word, 60000);
  } finally {
    await endEditor(session);
  }
  const xml = docxPart(word, 'word/document.xml');
  const written = Array.from(xml.matchAll(/<w:tc>(.*?)<\/w:tc>/gs)).map((tc) => Array.from(tc[1].matchAll(/<w:p[ >].*?<\/w:p>|<w:p\/>/gs))
    .map((p) => Array.from(p[0].matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)).map((t) => t[1]).join('')).filter((t) => t));
  assert.deepEqual(written, want, 'the Word cells hold one paragraph each');
  session = await startEditor({}, { args: [word], ready: tableShown, readyTimeout: 30000 });
  try {
    assert.deepEqual(await cellTexts(session.driver), want, 'the Word file opened again');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('Backspace at the start of a list item after the first takes its bullet or number away, as one step of undo; the next Backspace joins it to the item before', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const ids = (h) => h.replace(/ data-block-id="[0-9A-Z]{26}"/g, ' ID');
  try {
    const around = (list) => '<p class="s-body" data-block-id="A1">Before</p>' + list + '<p class="s-body" data-block-id="B2">After</p>';
    // [the list, the item the caret starts, the flow after one Backspace, the item the next one joins it to]
    const cases = [
      ['<ul><li>one</li><li>two</li><li>three</li></ul>', 'li + li',
        '<ul><li>one</li></ul><p class="s-body" ID>two</p><ul ID><li>three</li></ul>', ['ul > li', 'onetwo']],
      // The items after it go on counting from where they were.
      ['<ol><li>one</li><li>two</li><li>three</li><li>four</li></ol>', 'li + li + li',
        '<ol><li>one</li><li>two</li></ol><p class="s-body" ID>three</p><ol start="3" ID><li>four</li></ol>', ['ol > li + li', 'twothree']],
      ['<ol start="5"><li>one</li><li>two</li><li>three</li></ol>', 'li + li',
        '<ol start="5"><li>one</li></ol><p class="s-body" ID>two</p><ol start="6" ID><li>three</li></ol>', ['ol > li', 'onetwo']],
      ['<ul><li>one</li><li>two</li></ul>', 'li + li',
        '<ul><li>one</li></ul><p class="s-body" ID>two</p>', ['ul > li', 'onetwo']],
      ['<ul><li>one</li><li><br></li><li>three</li></ul>', 'li + li',
        '<ul><li>one</li></ul><p class="s-body" ID><br></p><ul ID><li>three</li></ul>', ['ul > li', 'one']],
    ];
    for (const [list, item, once, [into, joined]] of cases) {
      const flow = around(list);
      await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [flow]);
      await caretAt(driver, item, 0);
      await press(driver, 'Backspace');
      assert.equal(ids(await flatMarkup(driver)), around(once), list);
      const caret = await driver.execute(`${FRAME} const s = d.getSelection(); const n = s.focusNode; const el = n.nodeType === 1 ? n : n.parentElement;
        return [el.closest('li, p').tagName, s.focusOffset];`);
      assert.deepEqual(caret, ['P', 0], 'the caret stays at the start of the paragraph: ' + list);
      await press(driver, 'Control+z');
      await until(async () => (await flatMarkup(driver)) === flow, 5000, 'the undo').catch(async (e) => { throw new Error(e.message + ': ' + await flatMarkup(driver)); });
      await caretAt(driver, item, 0);
      await press(driver, 'Backspace');
      await press(driver, 'Backspace');
      assert.equal(await driver.execute(`${FRAME} return f.querySelector(arguments[0]).textContent;`, [into]), joined, list + ': ' + await flatMarkup(driver));
    }
  } finally {
    await endEditor(session);
  }
});
