// What a new user found wrong with the window: pages wider than the view hanging off its right
// edge, the page counter, the zoom box, the Find field, comments of a Word file, tooltips.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, sleep, FRAME, until, shot, caretAt, caretInBody, typeText, press, writeDocx } from './session.mjs';
import { longFlow } from './longdoc.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// Each page's left and right edges and the view's, in the window's pixels, with the sideways scroll.
const view = (driver) => driver.execute(`${FRAME}
  const fr = document.getElementById('doc-frame').getBoundingClientRect();
  const z = fr.width / document.getElementById('doc-frame').offsetWidth;
  const sc = document.getElementById('doc-scroll');
  const vr = sc.getBoundingClientRect();
  const pages = Array.from(d.querySelectorAll('#tavlen-pages .tavlen-page')).map((p) => {
    const r = p.getBoundingClientRect(); return { left: fr.left + r.left * z, right: fr.left + r.right * z, top: fr.top + r.top * z, bottom: fr.top + r.bottom * z };
  });
  return { pages, left: vr.left, right: vr.left + sc.clientWidth, top: vr.top, bottom: vr.top + sc.clientHeight,
    scrollLeft: sc.scrollLeft, scrollWidth: sc.scrollWidth, clientWidth: sc.clientWidth,
    zoom: document.getElementById('zoom-label').textContent, list: document.getElementById('zoom-select').value };`);

const centreOff = (v, page) => (page.left + page.right) / 2 - (v.left + v.right) / 2;

const choose = (driver, id, value) => driver.execute(`const s = document.getElementById(arguments[0]); s.value = arguments[1];
  s.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [id, value]);

// The editor opened on a Word file that `make` writes into a folder of its own, ready once the
// editable flow shows `text`; `close` ends the session and removes the folder.
async function openWordFile(name, make, text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-newuser-'));
  const close = async (session) => { if (session) await endEditor(session); fs.rmSync(dir, { recursive: true, force: true }); };
  try {
    const file = path.join(dir, name);
    make(file);
    const session = await startEditor({}, { args: [file], ready: `const f = document.getElementById('doc-frame');
      const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
      return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(text)}));` });
    return { session, close: () => close(session) };
  } catch (e) {
    await close(null);
    throw e;
  }
}

// A flow of three pages, laid out.
async function threePages(driver) {
  await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [longFlow(3)]);
  await until(() => driver.execute(`return /of 3$/.test(document.getElementById('status-page').textContent);`), 10000, 'three pages');
}

test('pages wider than the view stay centred on it and can be scrolled to, edge to edge', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await choose(driver, 'page-orientation', 'landscape');
    await until(async () => { const v = await view(driver); return v.pages.length && v.pages[0].right - v.pages[0].left > 1000; }, 10000, 'a landscape page');
    for (const [zoom, label] of [['1.5', '150%'], ['1.25', '125%'], ['1', '100%']]) {
      await choose(driver, 'zoom-select', zoom);
      await until(async () => (await view(driver)).zoom === label, 5000, label);
      await sleep(300);
      const v = await view(driver);
      assert.ok(v.scrollWidth > v.clientWidth, label + ': the page is wider than the view and scrolls sideways: ' + JSON.stringify(v));
      assert.ok(Math.abs(centreOff(v, v.pages[0])) <= 2, label + ': the page is centred on the view: ' + JSON.stringify(v));
      if (zoom === '1.5') await shot(driver, 'landscape-150.png');
    }
    // Both edges of the page can be reached.
    await driver.execute(`const sc = document.getElementById('doc-scroll'); sc.scrollLeft = sc.scrollWidth; return true;`);
    await sleep(100);
    let v = await view(driver);
    assert.ok(Math.abs(v.pages[0].right - v.right) < 40, 'the right edge in view: ' + JSON.stringify(v));
    await driver.execute(`document.getElementById('doc-scroll').scrollLeft = 0; return true;`);
    await sleep(100);
    v = await view(driver);
    assert.ok(Math.abs(v.pages[0].left - v.left) < 40, 'the left edge in view: ' + JSON.stringify(v));
    // At 150% a side pane opening shows the page smaller beside it; closing it brings back 150%,
    // centred again; the caret typed at a line's start out of view to the left is brought into it.
    await choose(driver, 'zoom-select', '1.5');
    await until(async () => (await view(driver)).zoom === '150%', 5000, '150%');
    await driver.execute(`document.getElementById('btn-comments-pane').click(); return true;`);
    await until(async () => (await view(driver)).zoom !== '150%', 5000, 'the page fitted beside the pane');
    await driver.execute(`document.getElementById('btn-comments-pane').click(); return true;`);
    await until(async () => (await view(driver)).zoom === '150%', 5000, '150% again');
    await sleep(300);
    v = await view(driver);
    assert.ok(Math.abs(centreOff(v, v.pages[0])) <= 2, 'centred again after the pane: ' + JSON.stringify(v));
    await caretAt(driver, '.s-body', 0);
    await typeText(driver, 'A');
    await sleep(400);
    const caretX = await driver.execute(`${FRAME} const r = d.getSelection().getRangeAt(0).getClientRects()[0] || d.getSelection().getRangeAt(0).getBoundingClientRect();
      const fr = document.getElementById('doc-frame').getBoundingClientRect(); return fr.left + r.left * fr.width / document.getElementById('doc-frame').offsetWidth;`);
    v = await view(driver);
    assert.ok(caretX > v.left && caretX < v.right, 'the caret in view sideways: ' + caretX + ' in ' + JSON.stringify(v));
  } finally {
    await endEditor(session);
  }
});

test('a Word file with a landscape section: its upright pages are centred on the view', { skip: missing, timeout: 180000 }, async () => {
  const { session, close } = await openWordFile('Sections.docx', (file) => execFileSync('python3', [path.join(here, 'word_sections_fixture.py'), file]), 'Introduction');
  const { driver } = session;
  try {
    await until(async () => { const v = await view(driver); return v.pages.some((p) => p.right - p.left > p.bottom - p.top); }, 20000, 'the landscape page');
    await sleep(500);
    const v = await view(driver);
    const upright = v.pages.filter((p) => p.right - p.left < p.bottom - p.top);
    const wide = v.pages.find((p) => p.right - p.left > p.bottom - p.top);
    assert.ok(wide.right - wide.left > v.clientWidth, 'the landscape page is wider than this view: ' + JSON.stringify(v));
    for (const p of upright) {
      assert.ok(Math.abs(centreOff(v, p)) <= 2, 'an upright page centred: ' + JSON.stringify(p) + ' in ' + JSON.stringify(v));
      assert.ok(p.left >= v.left && p.right <= v.right, 'an upright page wholly in view: ' + JSON.stringify(p) + ' in ' + JSON.stringify(v));
    }
    await shot(driver, 'sections-centred.png');
  } finally {
    await close();
  }
});

test('the outline indents each heading by its level, whatever levels the document skips', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await driver.execute(`${FRAME} f.innerHTML = '<h1 class="s-h1">One</h1><h4 class="s-h4">Four</h4><h2 class="s-h2">Two</h2><h6 class="s-h6">Six</h6><h5 class="s-h5">Five</h5><h3 class="s-h3">Three</h3><p class="s-body">Text.</p>';
      window.Tavlen.repaginate(); return true;`);
    await until(() => driver.execute(`return document.querySelectorAll('#outline-list .outline-item').length === 6;`), 5000, 'the outline');
    const seen = await driver.execute(`return Array.from(document.querySelectorAll('#outline-list .outline-item')).map((b) => {
      const r = document.createRange(); r.selectNodeContents(b); return [b.textContent, Math.round(r.getClientRects()[0].left)]; });`);
    const at = Object.fromEntries(seen);
    const order = ['One', 'Two', 'Three', 'Four', 'Five', 'Six'];
    for (let i = 1; i < order.length; i++) assert.ok(at[order[i]] > at[order[i - 1]], order[i] + ' stands further in than ' + order[i - 1] + ': ' + JSON.stringify(seen));
    await shot(driver, 'outline-levels.png');
  } finally {
    await endEditor(session);
  }
});

test('the page counter names the page in view while the caret stays behind; the caret\'s page again once it is in view', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const counter = () => driver.execute(`return document.getElementById('status-page').textContent;`);
  try {
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [longFlow(3)]);
    await until(async () => /^Page \d+ of 3$/.test(await counter()), 10000, 'three pages');
    await caretAt(driver, 'h1', 0);
    await sleep(300);
    assert.equal(await counter(), 'Page 1 of 3');
    // The view's middle on each page in turn, by the pages' own tops.
    for (const page of [2, 3, 1]) {
      await driver.execute(`${FRAME} const p = d.querySelectorAll('#tavlen-pages .tavlen-page')[arguments[0] - 1];
        const sc = document.getElementById('doc-scroll'); const fr = document.getElementById('doc-frame');
        const z = fr.getBoundingClientRect().width / fr.offsetWidth;
        sc.scrollTop += fr.getBoundingClientRect().top + (p.getBoundingClientRect().top + p.offsetHeight / 2) * z - (sc.getBoundingClientRect().top + sc.clientHeight / 2);
        return true;`, [page]);
      await until(async () => (await counter()) === `Page ${page} of 3`, 3000, 'page ' + page).catch(async (e) => { throw new Error(e.message + ': ' + await counter()); });
    }
    // Typing on page 3 makes it the caret's page.
    await caretAt(driver, '#flow > :last-child', -1);
    await typeText(driver, ' end');
    await until(async () => (await counter()) === 'Page 3 of 3', 3000, 'the caret\'s page').catch(async (e) => { throw new Error(e.message + ': ' + await counter()); });
  } finally {
    await endEditor(session);
  }
});

test('Find opens with the last search selected, so what is typed replaces it', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const field = () => driver.execute(`const f = document.getElementById('find-what'); return { value: f.value, focused: document.activeElement === f };`);
  try {
    await caretInBody(driver);
    for (const [words, want] of [['first', 'first'], ['second', 'second']]) {
      await press(driver, 'Control+f');
      await until(async () => (await field()).focused, 3000, 'the Find field focused');
      await typeText(driver, words);
      assert.deepEqual(await field(), { value: want, focused: true });
      await press(driver, 'Escape');
      await sleep(200);
      await caretInBody(driver);
    }
  } finally {
    await endEditor(session);
  }
});

// A Word file of two paragraphs, each with one comment; with `many`, that many more after them.
function commentedDocx(file, many = 0) {
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  const para = (before, said, after, id) => `<w:p><w:r><w:t xml:space="preserve">${before}</w:t></w:r><w:commentRangeStart w:id="${id}"/><w:r><w:t>${said}</w:t></w:r><w:commentRangeEnd w:id="${id}"/><w:r><w:commentReference w:id="${id}"/></w:r><w:r><w:t xml:space="preserve">${after}</w:t></w:r></w:p>`;
  const comment = (id, who, text) => `<w:comment w:id="${id}" w:author="${who}" w:date="2026-12-01T10:00:00Z" w:initials="X"><w:p><w:r><w:t>${text}</w:t></w:r></w:p></w:comment>`;
  writeDocx(file, {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/></Relationships>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>${para('The first ', 'reviewed words', ' of the letter.', 0)}${para('A second ', 'questioned phrase', ' further on.', 1)}${Array.from({ length: many }, (_, i) => para(`Paragraph ${i} says `, 'a few words', ' about it.', i + 2)).join('')}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>`,
    'word/comments.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments ${W}>${comment(0, 'Ada Reviewer', 'Check this figure.')}${comment(1, 'Ben Editor', 'Say it plainer.')}${Array.from({ length: many }, (_, i) => comment(i + 2, 'Cy Checker', `Note ${i}.`)).join('')}</w:comments>`,
  });
}

test('a Word file with comments shows a mark in the margin beside each; a click opens the pane at it', { skip: missing, timeout: 120000 }, async () => {
  const { session, close } = await openWordFile('Commented.docx', commentedDocx, 'questioned phrase');
  const { driver } = session;
  const marks = () => driver.execute(`${FRAME}
    const fr = document.getElementById('doc-frame').getBoundingClientRect(); const z = fr.width / document.getElementById('doc-frame').offsetWidth;
    const page = d.querySelector('#tavlen-pages .tavlen-page').getBoundingClientRect();
    return Array.from(document.querySelectorAll('#comment-marks .comment-mark')).map((m) => {
      const r = m.getBoundingClientRect(); const id = m.getAttribute('data-comment-id');
      const anchor = f.querySelector('[data-comment~="' + id + '"]').getBoundingClientRect();
      return { title: m.title, visible: !!(r.width && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest('.comment-mark') === m),
        inMargin: r.left > fr.left + (page.right - 96) * z && r.right < fr.left + page.right * z, besideAnchor: Math.abs(r.top - (fr.top + anchor.top * z)) < 30 };
    });`);
  try {
    await until(async () => (await marks()).length === 2, 10000, 'two marks').catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify(await marks())); });
    const seen = await marks();
    assert.deepEqual(seen.map((m) => m.title), ['Ada Reviewer: Check this figure.', 'Ben Editor: Say it plainer.']);
    for (const m of seen) assert.deepEqual([m.visible, m.inMargin, m.besideAnchor], [true, true, true], JSON.stringify(m));
    assert.equal(await driver.execute(`return document.getElementById('comments-pane').classList.contains('hidden');`), true, 'the pane waits to be asked for');
    await shot(driver, 'comment-marks.png');
    // A click on the second mark opens the pane with that comment active.
    const at = await driver.execute(`const r = document.querySelectorAll('#comment-marks .comment-mark')[1].getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
    await driver.request('DELETE', driver.s('/actions'));
    await until(() => driver.execute(`const a = document.querySelector('#comments-list .comment-thread.is-active'); return !document.getElementById('comments-pane').classList.contains('hidden') && a && a.textContent.includes('Say it plainer.');`), 5000, 'the pane at the second comment');
    await until(async () => (await marks()).length === 2 && (await marks()).every((m) => m.visible && m.inMargin && m.besideAnchor), 5000, 'the marks follow the page beside the pane').catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify(await marks())); });
    await shot(driver, 'comment-marks-pane.png');
    // In the views of one page and of two the marks stand beside their lines as well.
    await driver.execute(`document.getElementById('comments-close').click(); return true;`);
    for (const id of ['btn-view-pages', 'btn-view-two']) {
      await driver.execute(`document.getElementById(arguments[0]).click(); return true;`, [id]);
      await until(async () => (await marks()).length === 2 && (await marks()).every((m) => m.visible && m.inMargin && m.besideAnchor), 5000, 'the marks in ' + id).catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify(await marks())); });
    }
    await shot(driver, 'comment-marks-two-pages.png');
  } finally {
    await close();
  }
});

test('a Word file of thousands of comments: marks are made near the view only, the pane draws its threads as it is scrolled', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-newuser-'));
  const file = path.join(dir, 'Many.docx');
  const many = 3000;
  commentedDocx(file, many);
  const session = await startEditor({}, { args: [file], ready: `const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes('Paragraph ${many - 1} says'));` });
  const { driver } = session;
  const marks = () => driver.execute(`return Array.from(document.querySelectorAll('#comment-marks .comment-mark')).map((m) => m.title);`);
  try {
    await until(async () => (await marks()).includes('Ada Reviewer: Check this figure.'), 20000, 'the first marks');
    const near = await marks();
    assert.ok(near.length > 10 && near.length < 600, 'marks near the view only: ' + near.length);
    await driver.execute(`const s = document.getElementById('doc-scroll'); s.scrollTop = s.scrollHeight; return true;`);
    await until(async () => (await marks()).includes(`Cy Checker: Note ${many - 1}.`), 20000, 'the last mark once scrolled to the end');
    const far = await marks();
    assert.ok(!far.includes('Ada Reviewer: Check this figure.') && far.length < 600, 'the marks follow the view: ' + far.length);
    // A screen up from the end, marks stand in the view.
    await driver.execute(`const s = document.getElementById('doc-scroll'); s.scrollTop = s.scrollHeight - 2 * s.clientHeight; return true;`);
    await until(() => driver.execute(`const v = document.getElementById('doc-scroll').getBoundingClientRect();
      return Array.from(document.querySelectorAll('#comment-marks .comment-mark')).some((m) => { const r = m.getBoundingClientRect();
        const at = r.width && r.top > v.top && r.bottom < v.bottom && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !!(at && at.closest('.comment-mark') === m); });`), 20000, 'a mark in the view');
    await shot(driver, 'comment-marks-many.png');
    await driver.execute(`document.getElementById('btn-comments-pane').click(); return true;`);
    const drawn = () => driver.execute(`return document.querySelectorAll('#comments-list .comment-thread').length;`);
    await until(async () => (await drawn()) > 0, 10000, 'the pane');
    const first = await drawn();
    assert.ok(first < many, 'the pane draws a batch first: ' + first);
    assert.equal(await driver.execute(`return document.getElementById('comments-count').textContent;`), `${many + 2} comments`);
    for (let i = 0; i < 40 && (await drawn()) < many + 2; i++) {
      await driver.execute(`const l = document.getElementById('comments-list'); l.scrollTop = l.scrollHeight; l.dispatchEvent(new Event('scroll')); return true;`);
      await sleep(50);
    }
    assert.equal(await drawn(), many + 2, 'scrolled to its end, the pane holds every thread');
    assert.ok((await driver.execute(`return document.querySelector('#comments-list .comment-thread:last-child').textContent;`)).includes(`Note ${many - 1}.`));
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a tooltip stands below the control it describes, clear of its words; the control keeps its title', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const hover = async (x, y) => {
    await driver.request('POST', driver.s('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', x: x - 5, y, duration: 0 }, { type: 'pointerMove', origin: 'viewport', x, y, duration: 50 }] }] });
  };
  try {
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="review"]').click(); return true;`);
    await sleep(300);
    // A button with its drawing above its words, hovered on the drawing; a disabled one; one on the window's foot.
    for (const [id, want] of [['btn-comments-pane', 'Show comments'], ['btn-redo', 'Redo (Ctrl+Y)'], ['btn-find', 'Find (Ctrl+F)']]) {
      if (id === 'btn-redo') { await driver.execute(`document.querySelector('.ribbon-tab[data-tab="home"]').click(); return true;`); await sleep(300); }
      const r = await driver.execute(`const r = document.getElementById(arguments[0]).getBoundingClientRect(); return r.toJSON();`, [id]);
      await hover(Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 4));
      await until(() => driver.execute(`const t = document.getElementById('tavlen-tip'); return !!t && !t.hidden && t.textContent === arguments[0];`, [want]), 3000, 'the tooltip of ' + id);
      const seen = await driver.execute(`const b = document.getElementById(arguments[0]); const t = document.getElementById('tavlen-tip').getBoundingClientRect();
        return { tip: t.toJSON(), title: b.title, attr: b.getAttribute('title'), inWindow: t.left >= 0 && t.right <= innerWidth && t.top >= 0 && t.bottom <= innerHeight };`, [id]);
      assert.equal(seen.title, want, id + ': the title reads as before');
      assert.equal(seen.attr, want, id + ': the attribute reads as before');
      assert.ok(seen.inWindow, id + ': the tooltip is inside the window: ' + JSON.stringify(seen));
      assert.ok(seen.tip.top >= r.bottom || seen.tip.bottom <= r.top, id + ': the tooltip clear of the control: ' + JSON.stringify([seen.tip, r]));
      if (id === 'btn-comments-pane') await shot(driver, 'tooltip-below.png');
      // Away from it: no tooltip, and the title is back where the engine and selectors find it.
      await hover(700, 500);
      await until(() => driver.execute(`const t = document.getElementById('tavlen-tip'); return t.hidden && document.querySelector('#' + arguments[0] + '[title]') !== null;`, [id]), 3000, 'the tooltip gone');
    }
  } finally {
    await endEditor(session);
  }
});

test('Replace all after typing at the end of a long document is one undo step of its own', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  const seen = () => driver.execute(`${FRAME} const t = f.textContent; return { words: t.split(' the ').length - 1, replaced: t.split(' THX ').length - 1, typed: t.includes('Typed at the end.') };`);
  try {
    await driver.execute(`${FRAME} f.innerHTML = arguments[0]; window.Tavlen.repaginate(); return true;`, [longFlow(30)]);
    await sleep(1500);
    await caretAt(driver, '#flow > :last-child', -1);
    await press(driver, 'Control+End');
    await typeText(driver, ' Typed at the end.');
    await sleep(900);
    const before = await seen();
    await press(driver, 'Control+f');
    await until(() => driver.execute(`return document.activeElement === document.getElementById('find-what');`), 3000, 'the Find field');
    await typeText(driver, 'the');
    await press(driver, 'Tab');
    await typeText(driver, 'THX');
    await driver.execute(`document.getElementById('find-replace-all').click(); return true;`);
    await until(async () => (await seen()).words === 0, 10000, 'every match replaced');
    await shot(driver, 'replace-all-done.png');
    await press(driver, 'Escape');
    await press(driver, 'Control+z');
    await until(async () => (await seen()).words === before.words, 5000, 'the replacements taken back').catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify([before, await seen()])); });
    assert.deepEqual(await seen(), before, 'the first undo takes back the replacements and keeps the typing');
    await shot(driver, 'replace-all-undone.png');
    await press(driver, 'Control+z');
    await until(async () => !(await seen()).typed, 5000, 'the typing taken back');
  } finally {
    await endEditor(session);
  }
});

test('the view of two pages is centred on the spread, and shows the last page whole when it stands alone', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await threePages(driver);
    await driver.execute(`document.getElementById('btn-view-two').click(); return true;`);
    // Zoomed in past the spread's width by hand.
    await driver.execute(`const z = document.getElementById('zoom-select'); z.value = '1.25'; z.dispatchEvent(new Event('change')); return true;`);
    const spread = () => driver.execute(`const sc = document.getElementById('doc-scroll'); const st = document.getElementById('doc-stage').getBoundingClientRect();
      const fr = document.getElementById('doc-frame'); const z = fr.getBoundingClientRect().width / fr.offsetWidth; const w = fr.offsetWidth * z;
      const facing = document.getElementById('doc-facing'); const view = sc.getBoundingClientRect();
      return { mid: view.left + sc.clientWidth / 2, gutter: st.left + w + 12, first: st.left + w / 2, left: view.left, right: view.left + sc.clientWidth,
        page: [st.left, st.left + w], alone: !facing || facing.hidden, wider: sc.scrollWidth > sc.clientWidth };`);
    await until(async () => { const s = await spread(); return s.wider && !s.alone && Math.abs(s.mid - s.gutter) <= 2; }, 5000, 'the spread centred').catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify(await spread())); });
    await driver.execute(`document.getElementById('page-view-next').click(); return true;`);
    // Centred on the page when the view can scroll that far, else scrolled to the spread's start.
    await until(async () => { const s = await spread(); return s.alone && (Math.abs(s.mid - s.first) <= 2 || (s.page[0] >= s.left - 1 && s.page[1] <= s.right + 1)); }, 5000, 'the last page in view').catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify(await spread())); });
    // The counter names the page turned to, the caret left on the first.
    await until(() => driver.execute(`return document.getElementById('status-page').textContent === 'Page 3 of 3';`), 3000, 'the counter on the page shown');
    await shot(driver, 'two-pages-last-alone.png');
  } finally {
    await endEditor(session);
  }
});

test('Two pages opens at a zoom that shows the whole spread, and keeps a zoom at which it fits', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await threePages(driver);
    const seen = () => driver.execute(`const sc = document.getElementById('doc-scroll').getBoundingClientRect();
      const boxes = ['doc-frame', 'doc-facing'].map((id) => document.getElementById(id)).filter((f) => f && !f.hidden).map((f) => f.getBoundingClientRect());
      const st = document.getElementById('doc-stage').getBoundingClientRect();
      return { zoom: document.getElementById('zoom-label').textContent, pages: boxes.length,
        whole: st.left >= sc.left - 1 && st.right <= sc.right + 1 && st.top >= sc.top - 1 && st.bottom <= sc.bottom + 1 };`);
    const cases = [
      // [zoom before, view, zoom wanted, whole]: 100% cuts the spread off at this window's size.
      ['1', 'btn-view-two', (z) => z < 100 && z >= 40, true],
      // Back in the scroll view the zoom Two pages came down from comes back.
      [null, 'btn-view-scroll', (z) => z === 100, null],
      // A zoom at which the spread fits is the person's and stays.
      ['0.5', 'btn-view-two', (z) => z === 50, true],
    ];
    let was = null;
    for (const [zoom, button, wanted, whole] of cases) {
      if (zoom) await driver.execute(`document.getElementById('btn-view-scroll').click(); const z = document.getElementById('zoom-select'); z.value = arguments[0]; z.dispatchEvent(new Event('change')); return true;`, [zoom]);
      await driver.execute(`document.getElementById(arguments[0]).click(); return true;`, [button]);
      let s = null;
      await until(async () => { s = await seen(); return whole === null || (s.pages === 2 && s.whole); }, 5000, 'the spread').catch((e) => { throw new Error(e.message + ': ' + JSON.stringify(s)); });
      const z = parseInt(s.zoom, 10);
      assert.ok(wanted(z, was), JSON.stringify([zoom, button, s, was]));
      if (button === 'btn-view-two' && zoom === '1') await shot(driver, 'two-pages-opens-whole.png');
      was = z;
    }
  } finally {
    await endEditor(session);
  }
});

test('the facing page in Two pages sets its text where the live page sets it', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await threePages(driver);
    await driver.execute(`document.getElementById('btn-view-two').click(); return true;`);
    // Each paragraph's top in the live frame and in the copy, in the document's own pixels.
    const tops = () => driver.execute(`const out = {};
      for (const id of ['doc-frame', 'doc-facing']) { const fr = document.getElementById(id); const d = fr && !fr.hidden && fr.contentDocument;
        const f = d && d.getElementById('flow');
        out[id] = f ? Array.from(f.querySelectorAll('p')).map((p) => Math.round(p.getBoundingClientRect().top)) : [];
        if (id === 'doc-facing') out.wired = !!f && f.getAttribute('contenteditable') === 'false'; }
      return out;`);
    let seen = null;
    await until(async () => { seen = await tops(); return seen.wired && seen['doc-facing'].length > 10; }, 10000, 'the facing copy');
    await until(async () => { seen = await tops(); return JSON.stringify(seen['doc-facing']) === JSON.stringify(seen['doc-frame']); }, 3000, 'the same tops')
      .catch(() => { throw new Error('the copy sets its paragraphs elsewhere: ' + JSON.stringify(seen)); });
    await shot(driver, 'two-pages-facing.png');
  } finally {
    await endEditor(session);
  }
});
