// The caret through a layout in the real engine: every edit lays the pages out again 90 ms later,
// and the caret must be where it was when the layout is done.
import test from 'node:test';
import assert from 'node:assert/strict';
import { missing, startEditor, endEditor, press, typeText, caretInBody, sleep } from './session.mjs';

// A layout pass now, as the one an edit schedules, then a moment for the scheduled one too.
const layout = async (driver) => { await driver.execute('window.Tavlen.repaginate(); return true;'); await sleep(150); };

const blocks = (driver) => driver.execute(`const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
  return window.Paginate.tops(flow).filter((e) => !e.hasAttribute('data-tavlen-generated')).map((e) => e.textContent);`);

// Puts the caret at a character of the n-th block, collapsed.
const caretAt = (driver, n, offset) => driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  const block = window.Paginate.tops(flow).filter((e) => !e.hasAttribute('data-tavlen-generated'))[arguments[0]];
  const text = block.firstChild; const r = d.createRange(); r.setStart(text, arguments[1]); r.collapse(true);
  const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); flow.focus(); return true;`, [n, offset]);

test('the caret stays where it was through the layout that follows an edit', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await caretInBody(driver);
    await typeText(driver, 'Hello');
    // Enter twice leaves a blank line; after the layout the caret is in the second empty paragraph.
    await press(driver, 'Enter');
    await press(driver, 'Enter');
    await layout(driver);
    await typeText(driver, 'X');
    await layout(driver);
    assert.deepEqual(await blocks(driver), ['Untitled document', 'Hello', '', 'X']);

    // At the start of a paragraph that follows another: typing after the layout goes there.
    await caretAt(driver, 3, 0);
    await typeText(driver, 'A');
    await layout(driver);
    await typeText(driver, 'B');
    assert.deepEqual(await blocks(driver), ['Untitled document', 'Hello', '', 'ABX']);

    // At the end of a paragraph: it stays at that end.
    await caretAt(driver, 1, 5);
    await typeText(driver, '!');
    await layout(driver);
    await typeText(driver, '?');
    assert.deepEqual(await blocks(driver), ['Untitled document', 'Hello!?', '', 'ABX']);
  } finally {
    await endEditor(session);
  }
});

test('a triple click selects the whole paragraph, across its line break, and nothing of the next', { skip: missing, timeout: 60000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    const at = await driver.execute(`const frame = document.getElementById('doc-frame'); const d = frame.contentDocument;
      const p = d.querySelector('#flow .s-body'); p.innerHTML = 'Hello there<br>World'; 
      const next = d.createElement('p'); next.className = 's-body'; next.textContent = 'Next paragraph'; p.after(next);
      window.Tavlen.repaginate();
      const f = frame.getBoundingClientRect(); const r = d.createRange(); r.selectNodeContents(p.firstChild); const b = r.getBoundingClientRect();
      const z = f.width / frame.offsetWidth;
      return { x: Math.round(f.left + (b.left + 10) * z), y: Math.round(f.top + (b.top + b.height / 2) * z) };`);
    const click = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 0 }, ...click, ...click, ...click] }] });
    await driver.request('DELETE', driver.s('/actions'));
    const selected = await driver.waitFor(`const s = document.getElementById('doc-frame').contentDocument.getSelection();
      return s.rangeCount && !s.isCollapsed && s.toString();`, 5000);
    assert.equal(selected.replace(/\r?\n/g, '|'), 'Hello there|World');
  } finally {
    await endEditor(session);
  }
});
