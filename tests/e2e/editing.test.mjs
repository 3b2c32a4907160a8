// Editing in the document frame through the real binary: Enter, Backspace, Tab and the page keys
// by real key presses, pastes of outside markup, the ribbon following the caret, and every ribbon
// control acting as one step of undo.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, press, typeText, toasts, sharedEditor, FRAME, flatMarkup, caretAt } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const editor = sharedEditor(test);


// Replaces the flow and lays it out; the undo history starts from here.
function setFlow(driver, html) {
  return driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [html]);
}

const caret = caretAt;

const markup = flatMarkup;

test('Enter splits a title into the title and a body paragraph; at the start of a heading the text stays a heading under an empty one, and the identity goes with it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<h1 class="s-title" data-block-id="T1">Annual report</h1><h2 class="s-h1" data-block-id="H1">Findings</h2>');
  await caret(driver, 'h1', 6);
  await press(driver, 'Enter');
  let html = await markup(driver);
  assert.match(html, /^<h1 class="s-title" data-block-id="T1">Annual<\/h1><p class="s-body" data-block-id="[0-9A-Z]{26}">&nbsp;report<\/p>/);
  await caret(driver, 'h2', 0);
  await press(driver, 'Enter');
  html = await markup(driver);
  assert.match(html, /<h2 class="s-h1" data-block-id="[0-9A-Z]{26}"><br><\/h2><h2 class="s-h1" data-block-id="H1">Findings<\/h2>$/);
  // Typing goes into the heading; Enter again at its start adds a second empty line above it.
  await press(driver, 'Enter');
  await typeText(driver, 'Key ');
  html = await markup(driver);
  assert.match(html, /<h2 class="s-h1" data-block-id="[0-9A-Z]{26}"><br><\/h2><h2 class="s-h1" data-block-id="[0-9A-Z]{26}"><br><\/h2><h2 class="s-h1" data-block-id="H1">Key(&nbsp;| )Findings<\/h2>$/);
  // At the end of a heading the next line is body text, as before.
  await caret(driver, 'h2[data-block-id="H1"]', -1);
  await press(driver, 'Enter');
  assert.match(await markup(driver), /<h2 class="s-h1" data-block-id="H1">Key(&nbsp;| )Findings<\/h2><p class="s-body" data-block-id="[0-9A-Z]{26}"><br><\/p>$/);
});

test('Enter carries a paragraph\'s own formatting on to the next one, as in Word, but not its identity, a break before it or its frame twice', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const P = '<p class="s-body" style="margin-left: 30px; text-align: center; break-before: page;" dir="ltr" data-tavlen-tabs="L:100" data-tavlen-kept="framePr=w:wrap:around;snapToGrid=0" data-block-id="P1">Centred and indented</p>';
  // [where the caret goes, the two blocks after Enter and a typed X]
  const cases = [
    [-1, '<p class="s-body" style="margin-left: 30px; text-align: center; break-before: page;" dir="ltr" data-tavlen-tabs="L:100" data-tavlen-kept="framePr=w:wrap:around;snapToGrid=0" data-block-id="P1">Centred and indented</p>'
      + '<p class="s-body" style="margin-left: 30px; text-align: center;" dir="ltr" data-tavlen-tabs="L:100" data-tavlen-kept="snapToGrid=0" data-block-id="ID">X</p>'],
    // At the very start the frame goes with the text, to the second block.
    [0, '<p class="s-body" style="margin-left: 30px; text-align: center; break-before: page;" dir="ltr" data-tavlen-tabs="L:100" data-tavlen-kept="snapToGrid=0" data-block-id="ID"><br></p>'
      + '<p class="s-body" style="margin-left: 30px; text-align: center;" dir="ltr" data-tavlen-tabs="L:100" data-tavlen-kept="framePr=w:wrap:around;snapToGrid=0" data-block-id="P1">XCentred and indented</p>'],
  ];
  for (const [at, want] of cases) {
    await setFlow(driver, P);
    await caret(driver, 'p', at);
    await press(driver, 'Enter');
    await typeText(driver, 'X');
    assert.equal((await markup(driver)).replace(/data-block-id="[0-9A-Z]{26}"/, 'data-block-id="ID"'), want, 'caret at ' + at);
  }
  // A title's look stays with the title: the body paragraph after it has none of it.
  await setFlow(driver, '<h1 class="s-title" style="text-align: center;" data-block-id="T1">Report</h1>');
  await caret(driver, 'h1', -1);
  await press(driver, 'Enter');
  assert.match(await markup(driver), /^<h1 class="s-title" style="text-align: center;" data-block-id="T1">Report<\/h1><p class="s-body" data-block-id="[0-9A-Z]{26}"><br><\/p>$/);
});

test('Enter right before a picture takes the picture on to the new paragraph', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const DOT = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  await setFlow(driver, `<p class="s-body" data-block-id="P1">Text <img src="${DOT}" alt="dot"></p>`);
  await caret(driver, 'p', -1);
  await press(driver, 'Enter');
  assert.match(await markup(driver), /^<p class="s-body" data-block-id="P1">Text&nbsp;<\/p><p class="s-body" data-block-id="[0-9A-Z]{26}"><img src="data:image\/png;base64,[^"]+" alt="dot"><\/p>$/);
});

test('a table from the Insert table dialog spans the text in columns of one width, whatever is typed in them', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="P1">Before the table</p>');
  await caret(driver, 'p', -1);
  await driver.execute(`document.querySelector('.ribbon-tab[data-tab="insert"]').click(); document.getElementById('btn-insert-table').click();
    document.getElementById('table-rows').value = '2'; document.getElementById('table-cols').value = '3'; document.getElementById('table-header').checked = false;
    document.getElementById('table-ok').click(); return true;`);
  await typeText(driver, 'A much longer text in the first cell than in the others');
  const seen = await driver.execute(`${FRAME} const t = f.querySelector('table'); const p = f.querySelector('p');
    return { cells: Array.from(t.rows[0].cells).map((c) => c.offsetWidth), table: t.offsetWidth, text: p.offsetWidth, typed: t.rows[0].cells[0].textContent };`);
  assert.equal(seen.typed, 'A much longer text in the first cell than in the others');
  assert.ok(Math.max(...seen.cells) - Math.min(...seen.cells) <= 1, JSON.stringify(seen));
  assert.ok(Math.abs(seen.table - seen.text) <= 1, JSON.stringify(seen));
  await driver.execute(`document.querySelector('.ribbon-tab[data-tab="home"]').click(); return true;`);
});

test('Enter on an empty paragraph makes a second one with a visible line; Backspace at the start joins a paragraph to the heading before it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="E1"><br></p>');
  await caret(driver, 'p', 0);
  await press(driver, 'Enter');
  let html = await markup(driver);
  assert.match(html, /^<p class="s-body" data-block-id="[0-9A-Z]{26}"><br><\/p><p class="s-body" data-block-id="E1"><br><\/p>$/);
  await setFlow(driver, '<h2 class="s-h1" data-block-id="H1">Intro</h2><p class="s-body" data-block-id="P1">Body text</p>');
  await caret(driver, 'p', 0);
  await press(driver, 'Backspace');
  html = await markup(driver);
  assert.equal(html, '<h2 class="s-h1" data-block-id="H1" data-merged-ids="P1">IntroBody text</h2>');
  await typeText(driver, 'X');
  html = await markup(driver);
  assert.match(html, />IntroXBody text</, 'the caret stays where the two met');
});

test('Backspace at the start of a paragraph after a table goes into the table\'s last cell; it joins nothing to it, and takes an empty paragraph away unless the document ends with it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const T = '<table><tbody><tr><td>c1</td><td>c2</td></tr><tr><td>c3</td><td>c4</td></tr></tbody></table>';
  const cells = '<table><tbody><tr><td>c1</td><td>c2</td></tr><tr><td>c3</td><td>c4X</td></tr></tbody></table>';
  // [the flow after the table, the flow after Backspace and a typed X]
  const cases = [
    ['<p class="s-body" data-block-id="P1">After</p>', cells + '<p class="s-body" data-block-id="P1">After</p>'],
    ['<p class="s-body" data-block-id="E1"><br></p><p class="s-body" data-block-id="P1">After</p>', cells + '<p class="s-body" data-block-id="P1">After</p>'],
    ['<p class="s-body" data-block-id="E1"><br></p>', cells + '<p class="s-body" data-block-id="E1"><br></p>'],
  ];
  for (const [after, want] of cases) {
    await setFlow(driver, T + after);
    await caret(driver, 'p', 0);
    await press(driver, 'Backspace');
    await typeText(driver, 'X');
    assert.equal(await markup(driver), want, after);
  }
});

test('Tab types a tab, moves between cells and adds a row at the last cell; Shift+Tab in the first cell does nothing', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">ab</p><table><tbody><tr><td>1</td><td>2</td></tr></tbody></table><p class="s-body">after</p>');
  await caret(driver, 'p', 1);
  await press(driver, 'Tab');
  await typeText(driver, 'X');
  let html = await markup(driver);
  // What is typed after the tab stands after it: the engine would add it to the tab's own text.
  assert.match(html, /<p class="s-body">a<span class="doc-tab" contenteditable="false">\t<\/span>Xb<\/p>/);
  await caret(driver, 'td', 0);
  await press(driver, 'Shift+Tab');
  assert.equal((await markup(driver)).match(/<tr>/g).length, 1);
  await caret(driver, 'tr > td:last-child', 1);
  await press(driver, 'Tab');
  html = await markup(driver);
  assert.equal(html.match(/<tr>/g).length, 2);
  const where = await driver.execute(`${FRAME} const s = d.getSelection(); const c = s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement; return c.closest('tr') === f.querySelectorAll('tr')[1];`);
  assert.equal(where, true);
  assert.equal(await driver.execute(`${FRAME} return d.activeElement === f;`), true, 'Tab keeps the focus in the document');
});

test('Page Down moves the caret one screen of the view, not most of a long document', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  await setFlow(driver, longFlow(17, 21));
  await caret(driver, 'p', 0);
  const caretY = () => driver.execute(`${FRAME} const s = d.getSelection(); const r = d.createRange(); r.setStart(s.focusNode, s.focusOffset);
    const b = r.getClientRects()[0] || (s.focusNode.nodeType === 1 ? s.focusNode : s.focusNode.parentElement).getBoundingClientRect();
    return b.top - f.getBoundingClientRect().top;`);
  const screen = await driver.execute(`return document.getElementById('doc-scroll').clientHeight * 0.875;`);
  const pageHeight = await driver.execute(`return window.Paginate.geometry({}).height + 24;`);
  const y0 = await caretY();
  await press(driver, 'PageDown');
  const y1 = await caretY();
  // One screen, give or take a line and the margins and gutter the caret skips.
  assert.ok(y1 - y0 > screen - 80 && y1 - y0 < screen + 260, `moved ${y1 - y0} for a screen of ${screen}`);
  assert.ok(y1 < 2 * pageHeight, 'not most of the document away');
  await press(driver, 'PageDown');
  const y2 = await caretY();
  assert.ok(y2 > y1);
  await press(driver, 'PageUp');
  const y3 = await caretY();
  assert.ok(y3 < y2 && Math.abs(y3 - y1) < 120, `back up from ${y2} to ${y3}, near ${y1}`);
});

test('Page Up and Page Down never stand still over empty page space: a short page before a break, an empty page between two breaks', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const where = () => driver.execute(`${FRAME} const s = d.getSelection(); const c = s.focusNode.nodeType === 1 ? s.focusNode : s.focusNode.parentElement;
    return (c.closest('p') || c).textContent.slice(0, 12) + '@' + s.focusOffset;`);
  // Below a short page's line, and over a page that holds only a break, no point holds text.
  for (const [name, flow, last] of [
    ['a short page and a break', '<p class="s-body">Alpha on page one.</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body">Bravo on page two.</p>', 'Bravo'],
    ['two breaks in a row', '<p class="s-body">Alpha on page one.</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body">Bravo on page three.</p>', 'Bravo'],
  ]) {
    await setFlow(driver, flow);
    await caret(driver, 'p:last-of-type', 0);
    await press(driver, 'PageUp');
    assert.match(await where(), /^Alpha/, `${name}: Page Up from the page after the break reaches the text above it`);
    await press(driver, 'PageDown');
    assert.match(await where(), new RegExp('^' + last), `${name}: Page Down goes back over the empty space`);
  }
});

test('a paste of outside markup is rebuilt in the editor\'s own vocabulary and what was left out is counted', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="P1">Start</p>');
  await caret(driver, 'p', -1);
  await driver.execute(`${FRAME}
    document.getElementById('toast-container').textContent = '';
    const dt = new DataTransfer();
    dt.setData('text/html', '<h2 onclick="alert(1)">Pasted</h2><p>One <img src="https://example.com/a.png"> two <img src="http://example.com/b.png"></p>' +
      '<p><a href="javascript:alert(1)">bad</a> <a href="file:///etc/passwd">local</a> <a href="https://example.com/">good</a> <a href="#top">here</a></p><script>alert(2)</script>');
    dt.setData('text/plain', 'Pasted One two');
    f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    return true;`);
  const html = await markup(driver);
  assert.doesNotMatch(html, /onclick|<script|<img|javascript:|file:/);
  assert.match(html, /<a href="https:\/\/example.com\/">good<\/a>/);
  assert.match(html, /<a href="#top">here<\/a>/);
  // A link that goes nowhere a document may point keeps its words, without the link.
  assert.match(html, />bad local <a href="https:\/\/example.com\/">good<\/a>/);
  const said = await toasts(driver);
  assert.ok(said.includes('2 pictures were left out: they live on somebody else\'s server, and a document has to stand on its own.'), JSON.stringify(said));
  assert.ok(said.includes('2 link addresses were left out: only web, mail and in-document addresses are kept.'), JSON.stringify(said));
  // The pasted blocks are new blocks, with identities of their own.
  const ids = await driver.execute(`${FRAME} return window.Paginate.tops(f).map((e) => e.getAttribute('data-block-id'));`);
  assert.equal(new Set(ids).size, ids.length);
});

test('the ribbon follows the caret: style, keep with next, bold, and the contextual Table tab', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<h1 class="s-h1">Head</h1><p class="s-body">plain <b>bold</b> text</p><table><tbody><tr><td>cell</td></tr></tbody></table><p class="s-body">after</p>');
  const ribbon = () => driver.execute(`return {
    h1: document.getElementById('btn-style-h1').classList.contains('active'),
    body: document.getElementById('btn-style-body').classList.contains('active'),
    kwn: [document.getElementById('chk-keep-with-next').checked, document.getElementById('chk-keep-with-next').disabled],
    bold: document.getElementById('btn-bold').classList.contains('active'),
    table: !document.querySelector('.ribbon-tab[data-context="table"]').classList.contains('hidden'),
    style: document.getElementById('status-style').textContent };`);
  const settle = () => new Promise((r) => setTimeout(r, 150));
  await caret(driver, 'h1', 2); await settle();
  let r = await ribbon();
  assert.deepEqual([r.h1, r.body, r.kwn, r.style], [true, false, [true, true], 'Heading 1']);
  await caret(driver, 'p b', 2); await settle();
  r = await ribbon();
  assert.deepEqual([r.h1, r.body, r.kwn, r.bold, r.table], [false, true, [false, false], true, false]);
  await caret(driver, 'td', 2); await settle();
  assert.equal((await ribbon()).table, true);
  await caret(driver, 'p:last-child', 1); await settle();
  r = await ribbon();
  assert.deepEqual([r.table, r.bold], [false, false]);
});

// Each write costs the window a layout and paint of what it touches, and a title written goes on
// to the system's title bar: after every key only what changed is written.
test('keys typed into an unsaved document write the saved mark, the titles and the ribbon\'s controls only when they change', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<h1 class="s-title">Report</h1><p class="s-body">Some words here.</p>');
  await caret(driver, 'p', 4);
  await typeText(driver, 'a');
  await new Promise((r) => setTimeout(r, 300));
  await driver.execute(`window.__writes = [];
    const watch = (el, what) => new MutationObserver((rs) => { for (const r of rs) window.__writes.push(what + (r.attributeName ? '@' + r.attributeName : '')); })
      .observe(el, { subtree: true, childList: true, characterData: true, attributes: true });
    watch(document.getElementById('status-saved'), 'saved mark');
    watch(document.querySelector('title'), 'window title');
    watch(document.querySelector('.mo-titlebar-title'), 'caption');
    watch(document.getElementById('font-family'), 'font list');
    watch(document.getElementById('chk-keep-with-next'), 'keep with next');
    watch(document.getElementById('meta-title'), 'title box');
    return true;`);
  await typeText(driver, 'bcd');
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await driver.execute('return window.__writes;'), []);
  assert.match(await driver.execute(`${FRAME} return f.textContent;`), /Someabcd words/);
  // What does change is still written: the title follows the heading typed into.
  await caret(driver, 'h1', 6);
  await typeText(driver, 's');
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await driver.execute(`return [document.title.includes('Reports'), document.querySelector('.mo-titlebar-title').textContent.includes('Reports')];`), [true, true]);
});

test('every ribbon control acts as one step of undo', { skip: missing, timeout: 120000 }, async () => {
  const driver = await editor();
  const cases = [
    ['btn-bold', 'select'], ['btn-italic', 'select'], ['btn-underline', 'select'], ['btn-align-center', 'caret'], ['btn-bullets', 'caret'],
    ['btn-numbering', 'caret'], ['btn-indent-more', 'caret'], ['btn-style-h2', 'caret'], ['btn-style-quote', 'caret'], ['btn-strike', 'select'],
    ['btn-text-colour', 'select'], ['btn-highlight', 'select'], ['btn-insert-rule', 'caret'], ['btn-page-break', 'caret'], ['btn-insert-card', 'caret'],
    ['btn-columns-two', 'caret'], ['btn-insert-code', 'caret'],
  ];
  for (const [id, how] of cases) {
    await setFlow(driver, '<p class="s-body" data-block-id="P1">Some words here</p><p class="s-body" data-block-id="P2">More</p>');
    const before = await markup(driver);
    await driver.execute(`${FRAME}
      const t = f.querySelector('p').firstChild; const r = d.createRange();
      if (arguments[0] === 'select') { r.setStart(t, 5); r.setEnd(t, 10); } else { r.setStart(t, 3); r.collapse(true); }
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
      window.__steps = []; return true;`, [how]);
    const steps = await driver.execute(`const el = document.getElementById(arguments[0]); el.click(); return true;`, [id]);
    void steps;
    const changed = await markup(driver);
    assert.notEqual(changed, before, id + ' changed the document');
    await press(driver, 'Control+z');
    await driver.waitFor(`return window.Tavlen && true;`);
    assert.equal(await markup(driver), before, id + ': one undo takes it back');
  }
});

test('a right-click in the document opens the program\'s menu for the place: text, a table, a picture', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Some <a href="https://example.com">linked</a> words</p><table><tbody><tr><td>one</td><td>two</td></tr></tbody></table>' +
    '<p class="s-figure"><img alt="dot" style="width:40px;height:40px" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></p>');
  const menuAt = (selector) => driver.execute(`${FRAME}
    const el = f.querySelector(arguments[0]); const r = el.getBoundingClientRect();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 2, clientY: r.top + 2, button: 2 }));
    const m = document.querySelector('.context-menu');
    if (!m) return null;
    const items = Array.from(m.querySelectorAll('.context-menu-item, .context-menu-separator')).map((b) => b.classList.contains('context-menu-separator') ? '-' :
      b.querySelector('.context-menu-label').textContent + (b.getAttribute('aria-disabled') === 'true' ? ' [' + (b.title || 'off') + ']' : ''));
    window.ContextMenu.close(false);
    return items;`, [selector]);
  const text = await menuAt('p a');
  assert.deepEqual(text.slice(0, 5), ['Cut [Select some text to cut it.]', 'Copy [Select some text to copy it.]', 'Paste', 'Paste as plain text', '-']);
  assert.ok(text.includes('Edit link\u2026') && text.includes('Remove link') && !text.includes('Link\u2026'), JSON.stringify(text));
  // The citation pane is built into the window: its item is offered.
  assert.ok(text.includes('Insert citation\u2026'), JSON.stringify(text));
  const table = await menuAt('td + td');
  assert.ok(table.includes('Insert') && table.includes('Delete') && table.includes('Select'), JSON.stringify(table));
  const caretCell = await driver.execute(`${FRAME} const s = d.getSelection(); return (s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement).closest('td').textContent;`);
  assert.equal(caretCell, 'two', 'the caret went to the cell clicked');
  const picture = await menuAt('img');
  assert.deepEqual(picture.slice(0, 3), ['Cut', 'Copy', 'Paste']);
  assert.ok(picture.includes('Alt text\u2026') && !picture.includes('Font') && !picture.includes('Paste as plain text'), JSON.stringify(picture));
});

test('Select row from the menu of a table selects the row and leaves the undo history as it was', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">Above</p><table><tbody><tr><td>one</td><td>two</td></tr><tr><td>three</td><td>four</td></tr></tbody></table><p class="s-body">Below</p>');
  await driver.execute(`${FRAME} const t = f.querySelector('td').firstChild; const r = d.createRange(); r.setStart(t, 0); r.setEnd(t, 3);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); return true;`);
  await press(driver, 'Control+b');
  const chosen = await driver.execute(`${FRAME}
    const el = f.querySelector('td'); const r = el.getBoundingClientRect();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 2, clientY: r.top + 2, button: 2 }));
    const item = (label) => Array.from(document.querySelectorAll('.context-menu .context-menu-item')).find((b) => b.querySelector('.context-menu-label').textContent === label);
    item('Select').click();
    const row = item('Row');
    if (!row) return 'no Row item';
    row.click();
    return d.getSelection().toString();`);
  assert.match(chosen, /^one\s*two\s*$/);
  await press(driver, 'Control+z');
  assert.match(await markup(driver), /<td>one<\/td>/, 'the bold is undone');
});

test('the menu\'s Paragraph items are ticked for the paragraph just selected, not the one the ribbon last showed', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  // Words the dictionary knows: on a misspelling the menu waits for its corrections first.
  await setFlow(driver, '<p class="s-body" id="plain" style="text-align: left">Left words here</p><p class="s-body" id="mid" style="text-align: center">Centered words here</p>');
  await caret(driver, '#plain', 2);
  await driver.waitFor(`return document.getElementById('btn-align-left').classList.contains('active');`);
  // Select in the centred paragraph and right-click at once, before the ribbon's timer runs.
  const ticked = await driver.execute(`${FRAME}
    const p = f.querySelector('#mid'); const r = d.createRange(); r.setStart(p.firstChild, 0); r.setEnd(p.firstChild, 7);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
    const b = r.getBoundingClientRect();
    p.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: b.left + 3, clientY: b.top + 3, button: 2 }));
    const top = document.querySelector('.context-menu');
    const para = Array.from(top.querySelectorAll('.context-menu-item')).find((b) => b.querySelector('.context-menu-label').textContent === 'Paragraph');
    para.dispatchEvent(new MouseEvent('mouseenter'));
    const sub = document.querySelectorAll('.context-menu')[1];
    const out = Array.from(sub.querySelectorAll('.context-menu-item')).filter((b) => b.getAttribute('aria-checked') === 'true').map((b) => b.querySelector('.context-menu-label').textContent);
    window.ContextMenu.close(false);
    return out;`);
  assert.deepEqual(ticked, ['Centre']);
});

test('on a citation the menu offers to add a work and to take each one out, named by its shown part or else its key; Paste from the menu says to use the keys', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const menuOn = (choose) => driver.execute(`${FRAME}
    const el = f.querySelector('[data-field="cite"]'); const r = el.getBoundingClientRect();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 2, clientY: r.top + 2, button: 2 }));
    const items = Array.from(document.querySelectorAll('.context-menu .context-menu-item'));
    const labels = items.map((b) => b.querySelector('.context-menu-label').textContent + (b.getAttribute('aria-disabled') === 'true' ? ' [' + b.title + ']' : ''));
    const pick = items.find((b) => b.querySelector('.context-menu-label').textContent === arguments[0]);
    if (pick) pick.click(); else window.ContextMenu.close(false);
    return labels.filter((l) => /citation|Paste$/.test(l));`, [choose || '']);
  await setFlow(driver, '<p class="s-body">As shown <span class="doc-field" data-field="cite" data-cite="jones2019 smith2020">(Jones 2019; Smith 2020)</span> here.</p>');
  let labels = await menuOn('Remove Jones 2019 from this citation');
  assert.deepEqual(labels, ['Paste', 'Insert citation\u2026',
    'Add a reference to this citation', 'Remove Jones 2019 from this citation', 'Remove Smith 2020 from this citation']);
  assert.equal(await markup(driver), '<p class="s-body">As shown <span class="doc-field" data-field="cite" data-cite="smith2020">(Smith 2020)</span> here.</p>');
  await press(driver, 'Control+z');
  assert.match(await markup(driver), /data-cite="jones2019 smith2020">\(Jones 2019; Smith 2020\)/, 'taking a work out is one step of undo');
  // Three shown parts for two works: the items name the works by their keys.
  await setFlow(driver, '<p class="s-body">See <span class="doc-field" data-field="cite" data-cite="jones2019 smith2020">(Jones 2019; Smith 2020; ibid.)</span>.</p>');
  labels = await menuOn('');
  assert.deepEqual(labels.slice(-2), ['Remove jones2019 from this citation', 'Remove smith2020 from this citation']);
  await caret(driver, 'p', 1);
  await menuOn('Paste');
  await driver.waitFor(`return Array.from(document.querySelectorAll('#toast-container .toast')).some((t) => t.textContent.includes('Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.'));`);
});

test('Replace all replaces every match Find counts, across formatting inside a paragraph, and says what it could not', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const run = async (html, what, by, matchCase) => {
    await setFlow(driver, html);
    return driver.execute(`document.getElementById('find-what').value = arguments[0]; document.getElementById('find-with').value = arguments[1];
      document.getElementById('find-case').checked = arguments[2];
      document.getElementById('find-next').click(); const found = document.getElementById('find-status').textContent;
      document.getElementById('find-replace-all').click();
      return [found, document.getElementById('find-status').textContent];`, [what, by, !!matchCase]);
  };
  let r = await run('<p class="s-body">The th<b>e</b>me of <i>t</i>he day</p>', 'the', 'a');
  assert.deepEqual(r, ['Match 1 of 3.', '3 replaced.']);
  assert.equal(await markup(driver), '<p class="s-body">a ame of <i>a</i> day</p>', 'the emptied bold goes with its text');
  // A dotted capital I lower-cases to two characters; the match must stay on its word.
  r = await run('<p class="s-body">\u0130stanbul and the sea</p>', 'THE', 'a');
  assert.deepEqual(r, ['Match 1 of 1.', '1 replaced.']);
  assert.equal(await markup(driver), '<p class="s-body">\u0130stanbul and a sea</p>');
  r = await run('<p class="s-body">The theme</p>', 'the', 'X', true);
  assert.deepEqual(r, ['Match 1 of 1.', '1 replaced.']);
  r = await run('<p class="s-body">aaa</p><p class="s-body">a</p><p class="s-body">a</p>', 'aa', 'b');
  assert.equal(r[0], 'Match 1 of 4.');
  assert.equal(r[1], '1 replaced. 3 matches were not replaced: they overlap one that was, or run across two paragraphs.');
  await press(driver, 'Control+z');
  assert.equal(await markup(driver), '<p class="s-body">aaa</p><p class="s-body">a</p><p class="s-body">a</p>', 'Replace all is one step of undo');
});

test('Replace changes the match Find next has shown, then the next one on each press', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body">one cat, two cat, three cat</p>');
  const click = (id) => driver.execute(`document.getElementById('find-what').value = 'cat'; document.getElementById('find-with').value = 'dog';
    document.getElementById('find-case').checked = false; document.getElementById(arguments[0]).click();
    return document.getElementById('find-status').textContent;`, [id]);
  assert.equal(await click('find-next'), 'Match 1 of 3.');
  await click('find-replace');
  assert.equal(await markup(driver), '<p class="s-body">one dog, two cat, three cat</p>', 'the shown match is the one replaced');
  await click('find-replace');
  assert.equal(await markup(driver), '<p class="s-body">one dog, two dog, three cat</p>');
  // Without a match shown, Replace finds the next one and replaces it.
  await setFlow(driver, '<p class="s-body">cat and cat</p>');
  await click('find-replace');
  assert.equal(await markup(driver), '<p class="s-body">dog and cat</p>');
});

test('tab stops: text after a left stop starts at it, after a right stop ends at it, with the leader drawn', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-tavlen-tabs="left:720 right:9000:dot">a<span class="doc-tab">\t</span>b<span class="doc-tab">\t</span><span id="end">12</span></p>' +
    '<p class="s-body" data-tavlen-tabs="decimal:2880"><span class="doc-tab">\t</span><span id="d1">3.75</span></p><p class="s-body" data-tavlen-tabs="decimal:2880"><span class="doc-tab">\t</span><span id="d2">120.5</span></p>');
  const r = await driver.execute(`${FRAME}
    const left = f.getBoundingClientRect().left;
    const tabs = f.querySelectorAll('.doc-tab');
    const pointX = (id) => { const t = d.getElementById(id).firstChild; const r = d.createRange(); const i = t.data.indexOf('.'); r.setStart(t, i); r.setEnd(t, i + 1); return r.getBoundingClientRect().left - left; };
    return { b: tabs[0].getBoundingClientRect().right - left, end: d.getElementById('end').getBoundingClientRect().right - left,
      leader: tabs[1].getAttribute('data-tavlen-leader'), editable: tabs[0].getAttribute('contenteditable'), d1: pointX('d1'), d2: pointX('d2') };`);
  assert.ok(Math.abs(r.b - 48) < 1, 'text after the left stop starts at 48 px: ' + r.b);
  assert.ok(Math.abs(r.end - 600) < 1.5, 'text before the right stop ends at 600 px: ' + r.end);
  assert.equal(r.leader, 'dot');
  assert.equal(r.editable, 'false');
  assert.ok(Math.abs(r.d1 - 192) < 1.5 && Math.abs(r.d2 - 192) < 1.5, `decimal points line up at 192 px: ${r.d1}, ${r.d2}`);
});

test('a right stop past the right indent: the text after it ends at the indent, on the line of its leader', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  // A contents line of a Word file: its stop stands 60 px past where the paragraph's lines end.
  await setFlow(driver, '<p class="s-body" style="margin-right: 65px; text-align: justify" data-tavlen-tabs="left:720 right:9000:dot">I.<span class="doc-tab">\t</span>Introduction<span class="doc-tab">\t</span><span id="n">12</span></p>');
  await new Promise((r) => setTimeout(r, 300));
  const r = await driver.execute(`${FRAME} const p = f.querySelector('p'); const n = d.getElementById('n'); const tab = p.querySelectorAll('.doc-tab')[1];
    return { end: n.getBoundingClientRect().right - f.getBoundingClientRect().left, lineEnd: p.getBoundingClientRect().right - f.getBoundingClientRect().left,
      sameLine: Math.abs(n.getBoundingClientRect().top - tab.getBoundingClientRect().top) < 4, lines: Math.round(p.getBoundingClientRect().height / n.getBoundingClientRect().height) };`);
  assert.ok(r.sameLine && r.lines === 1, 'one line: ' + JSON.stringify(r));
  assert.ok(Math.abs(r.end - r.lineEnd) < 1.5, 'the number ends at the right indent: ' + JSON.stringify(r));
});

test('a hanging indent is a stop for its first line: the text after the number starts at the indent, the next stop takes the tab after it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" style="margin-left: 48px; text-indent: -48px" data-tavlen-tabs="right:9000:dot">A.<span class="doc-tab">\t</span><span id="t">Text</span><span class="doc-tab">\t</span><span id="n">12</span></p>');
  await new Promise((r) => setTimeout(r, 300));
  const r = await driver.execute(`${FRAME} const left = f.getBoundingClientRect().left; const tabs = f.querySelectorAll('.doc-tab');
    return { text: d.getElementById('t').getBoundingClientRect().left - left, end: d.getElementById('n').getBoundingClientRect().right - left,
      leaders: Array.from(tabs).map((t) => t.getAttribute('data-tavlen-leader') || '') };`);
  assert.ok(Math.abs(r.text - 48) < 1, 'the text starts at the indent, 48 px: ' + r.text);
  assert.ok(Math.abs(r.end - 600) < 1.5, 'the number ends at the right stop, 600 px: ' + r.end);
  assert.deepEqual(r.leaders, ['', 'dot']);
});

test('text typed after a tab to a right stop keeps ending at the stop as it grows, after undo and after redo', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-tavlen-tabs="right:9000">x</p>');
  const layouts = () => driver.execute('return window.Tavlen.layoutStats().layouts;');
  await caret(driver, 'p', -1);
  let n = await layouts();
  await typeText(driver, 'Name');
  await press(driver, 'Tab');
  await typeText(driver, 'Value');
  // Where the paragraph's text ends, from the flow's left, once the layout after the keys is done.
  const end = async (before) => {
    await driver.waitFor(`return window.Tavlen.layoutStats().layouts > ${before};`, 10000);
    await new Promise((r) => setTimeout(r, 600));
    return driver.execute(`${FRAME} const p = f.querySelector('p'); const r = d.createRange(); r.selectNodeContents(p);
      const boxes = Array.from(r.getClientRects()).filter((b) => b.width > 0); const tab = p.querySelector('.doc-tab');
      return { end: Math.max(...boxes.map((b) => b.right)) - f.getBoundingClientRect().left, text: p.textContent, inTab: tab ? tab.textContent : null };`);
  };
  const steps = [['typed', null, 'xName\tValue'], ['more', ' and more', 'xName\tValue and more'], ['undo', 'Control+z', 'xName\tValue'], ['redo', 'Control+y', 'xName\tValue and more']];
  for (const [name, key, text] of steps) {
    if (key) n = await layouts();
    if (key && key.startsWith('Control')) await press(driver, key); else if (key) await typeText(driver, key);
    const r = await end(n);
    assert.equal(r.text, text, name);
    assert.equal(r.inTab, '\t', name + ': the tab holds only itself');
    assert.ok(Math.abs(r.end - 600) < 1.5, name + ': the text ends at the stop, 600 px: ' + r.end);
  }
});

test('a contents line whose page number gains a digit after an edit still ends at its right stop', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const brk = '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
  await setFlow(driver, '<p class="s-body" data-tavlen-tabs="right:9000:dot">The heading<span class="doc-tab">\t</span><span class="doc-field" data-field="xref" data-xref="b-target" data-xref-show="page" contenteditable="false"></span></p>' +
    '<p class="s-body" id="before">Text</p>' + (brk + '<p class="s-body">Text</p>').repeat(8) + '<h2 class="s-h1" data-block-id="b-target">The heading</h2>');
  const read = () => driver.execute(`${FRAME} const ref = f.querySelector('[data-field="xref"]');
    return { page: ref.textContent, end: ref.getBoundingClientRect().right - f.getBoundingClientRect().left };`);
  await driver.waitFor(`${FRAME} return f.querySelector('[data-field="xref"]').textContent === '9';`, 10000);
  const nine = await read();
  assert.ok(Math.abs(nine.end - 600) < 1.5, 'page 9 ends at the stop, 600 px: ' + nine.end);
  // A page break before the heading's page moves it to page 10.
  await caret(driver, '#before', 0);
  const n = await driver.execute('return window.Tavlen.layoutStats().layouts;');
  await press(driver, 'Control+Enter');
  await driver.waitFor(`return window.Tavlen.layoutStats().layouts > ${n};`, 10000);
  await driver.waitFor(`${FRAME} return f.querySelector('[data-field="xref"]').textContent === '10';`, 10000);
  await new Promise((r) => setTimeout(r, 600));
  const ten = await read();
  assert.ok(Math.abs(ten.end - 600) < 1.5, 'page 10 ends at the stop, 600 px: ' + ten.end);
});

test('a cross-reference put in from its dialog shows its target at once: the text, the page, above or below', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  for (const [show, want] of [['text', 'Results'], ['page', '1'], ['position', 'above']]) {
    await setFlow(driver, '<h2 class="s-h1">Results</h2><p class="s-body">Text.</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body" id="here">See </p>');
    await caret(driver, '#here', -1);
    await driver.execute(`document.getElementById('btn-cross-reference').click(); return true;`);
    await driver.waitFor(`return !document.getElementById('modal-xref').classList.contains('hidden');`, 5000);
    assert.ok(await driver.execute(`const s = document.getElementById('xref-target'); const o = Array.from(s.options).find((x) => x.textContent === 'Results');
      if (o) s.value = o.value; document.getElementById('xref-show').value = arguments[0]; document.getElementById('xref-ok').click(); return !!o;`, [show]), 'the heading is offered');
    const text = await driver.execute(`${FRAME} const r = f.querySelector('#here [data-field="xref"]'); return r ? r.textContent : null;`);
    assert.equal(text, want, show);
  }
});

test('a click in the left margin beside a line selects that line; beside a table row the row', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" style="text-align:left">' + 'word '.repeat(60) + '</p><table><tbody><tr><td>one</td><td>two</td></tr></tbody></table>');
  const click = (selector, lineIndex) => driver.execute(`${FRAME}
    const el = f.querySelector(arguments[0]);
    const lines = Array.from(el.getClientRects ? (() => { const r = d.createRange(); r.selectNodeContents(el); return r.getClientRects(); })() : []);
    const tops = Array.from(new Set(lines.map((b) => Math.round(b.top))));
    const page = d.querySelector('.tavlen-page').getBoundingClientRect();
    const y = tops[arguments[1]] + 5;
    el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'mouse', clientX: page.left + 20, clientY: y }));
    const ev = new MouseEvent('mousedown', { bubbles: true, cancelable: true, clientX: page.left + 20, clientY: y, button: 0, detail: 1 });
    d.elementFromPoint(page.left + 20, y).dispatchEvent(ev);
    return d.getSelection().toString();`, [selector, lineIndex]);
  const line = await click('p', 1);
  assert.match(line.trim(), /^(word )+word$/);
  assert.ok(line.length < 200, 'one line, not the paragraph');
  const row = await click('table', 0);
  assert.match(row, /one\s*two/);
});

test('a space typed where a run of formatting ends, or before a word in a tracked insertion, is saved as a plain space', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const NB = '\u00a0';
  await setFlow(driver, '<p class="s-body" data-block-id="S1">Start</p><p class="s-body" data-block-id="S2">The quick brown fox.</p>');
  await caret(driver, 'p', 5);
  await typeText(driver, ' hello ');
  await press(driver, 'Control+b');
  await typeText(driver, 'world');
  await press(driver, 'Control+b');
  await typeText(driver, ' again');
  const text = (i) => driver.execute(`${FRAME} return f.querySelectorAll('p')[arguments[0]].textContent;`, [i]);
  assert.equal(await text(0), 'Start hello world again');
  // Typed as the last thing in a block, the space stays a no-break one: a plain one would not show.
  await typeText(driver, ' ');
  assert.equal(await text(0), 'Start hello world again' + NB);
  await caret(driver, 'p + p', 10);
  // A name known, so that tracking asks nothing before the typing.
  await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Ann'); document.getElementById('btn-track').click(); return true;`);
  await typeText(driver, 'very ');
  assert.equal(await text(1), 'The quick very brown fox.');
  assert.match(await markup(driver), /<ins [^>]*>very <\/ins>brown/);
  await driver.execute(`document.getElementById('btn-track').click(); return true;`);
});

test('a space at the seam of an edit is kept as the space it was: after Enter, a join, a deleted word or a replaced selection', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  const NB = '\u00a0';
  const two = '<p class="s-body" data-block-id="S1">Hello world</p><p class="s-body" data-block-id="S2">Second line here</p>';
  const bold = '<p class="s-body" data-block-id="S1">Hello <span style="font-weight: bold;">big</span> world</p>';
  // [markup, where the caret or selection goes, keys (a string is typed, else pressed), the paragraphs' text]
  const cases = [
    [two, ['p', 5], [['Enter'], 'ab'], ['Hello', 'ab world', 'Second line here']],
    [two, ['p', 5], [['Enter'], ['Backspace']], ['Hello world', 'Second line here']],
    [two, ['p', 5], [['Enter'], ['ArrowLeft'], ['Delete']], ['Hello world', 'Second line here']],
    [two, ['p', 6, ['p + p', 6]], ['X'], ['Hello X line here']],
    [two, ['p', 6, ['p + p', 6]], [['Delete'], 'or'], ['Hello or line here']],
    [bold, ['span', 0, ['span', 3]], [['Delete'], 'x'], ['Hello x world']],
    // A no-break space the document had stays one.
    ['<p class="s-body" data-block-id="S1">A 10' + NB + 'kg bag</p>', ['p', 5, ['p', 7]], ['lb'], ['A 10' + NB + 'lb bag']],
  ];
  for (const [html, [sel, at, to], keys, want] of cases) {
    await setFlow(driver, html);
    await caret(driver, sel, at, to);
    for (const k of keys) { if (typeof k === 'string') await typeText(driver, k); else await press(driver, k[0]); }
    const got = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('p')).map((p) => p.textContent);`);
    assert.deepEqual(got, want, html + ' ' + JSON.stringify(keys));
  }
});

test('a footnote\'s dialog takes the keys typed after it opens, and the note holds them', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<p class="s-body" data-block-id="N1">A claim that needs a source.</p>');
  await caret(driver, 'p', 27);
  await driver.execute(`document.getElementById('btn-reference-footnote').click(); return true;`);
  await new Promise((r) => setTimeout(r, 300));
  await typeText(driver, 'Smith, 2001.');
  await driver.execute(`document.getElementById('note-ok').click(); return true;`);
  const notes = () => driver.execute(`${FRAME} return [f.querySelector('p').textContent, Array.from(f.querySelectorAll('ol.s-footnotes li')).map((li) => li.textContent),
    Array.from(f.querySelectorAll('.page-notes .page-note')).map((n) => n.textContent)];`);
  let got = await notes();
  assert.equal(got[0].replace(/\d+/g, ''), 'A claim that needs a source.', 'nothing typed went into the text');
  assert.deepEqual(got[1], ['Smith, 2001.']);
  assert.deepEqual(got[2], ['1Smith, 2001.'], 'the foot of the page shows the note as saved');
  // Closed, the dialog gives the keys back to the text: by its button, and by Escape.
  await new Promise((r) => setTimeout(r, 100));
  await typeText(driver, ' See');
  await driver.execute(`document.getElementById('btn-reference-footnote').click(); return true;`);
  await new Promise((r) => setTimeout(r, 300));
  await press(driver, 'Escape');
  await new Promise((r) => setTimeout(r, 100));
  await typeText(driver, ' it');
  got = await notes();
  assert.equal(got[0], 'A claim that needs a source1 See it.');
  assert.deepEqual(got[1], ['Smith, 2001.'], 'the note given up with Escape is taken back');
});

test('Enter in an empty last list item ends the list with a body paragraph, and typing goes into it', { skip: missing, timeout: 60000 }, async () => {
  const driver = await editor();
  await setFlow(driver, '<ul data-block-id="L1"><li>Milk</li><li>Bread</li></ul>');
  await caret(driver, 'li + li', 5);
  await press(driver, 'Enter');
  await press(driver, 'Enter');
  await typeText(driver, 'After the list.');
  assert.match(await markup(driver), /<\/ul><p class="s-body"[^>]*>After the list\.<\/p>$/);
});
