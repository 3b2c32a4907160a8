// Review in the real window: comments across paragraphs with replies, resolving and deleting;
// tracked typing and deleting with the reviewer's name asked once; accepting; the form lock of
// a Word file, the older hash that cannot be checked, and a lock made here that opens only with
// its password; a Word file's threads and changes through a save and a reopen.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, press, typeText, toasts, question, until, sleep, caretAt, FRAME, saveAsWord } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SHARED = process.env.TAVLEN_SHARED || path.join(here, '..', '..', '..', 'shared');
const CORPUS = path.join(SHARED, 'corpus', 'docx');
const FORMS = path.join(CORPUS, 'poi', 'document', 'documentProtection_forms_no_password.docx');
const OLD_HASH = path.join(CORPUS, 'poi', 'document', 'protected_sample.docx');
const REVIEWED = path.join(CORPUS, 'pandoc', 'track_changes_scrubbed_metadata.docx');
const noCorpus = missing || (fs.existsSync(FORMS) ? false : 'the shared corpus is not beside the project');
const SHOTS = process.env.TAVLEN_SHOT_DIR || '';

async function shot(driver, name) {
  if (SHOTS) fs.writeFileSync(path.join(SHOTS, name), Buffer.from(await driver.screenshot(), 'base64'));
}
const clickId = (driver, id) => driver.execute(`const b = document.getElementById(arguments[0]); if (!b || b.disabled || b.closest('[inert]')) return false; b.click(); return true;`, [id]);
const tab = (driver, name) => driver.execute(`document.querySelector('.ribbon-tab[data-tab="${name}"]').click(); return true;`);
const clearToasts = (driver) => driver.execute(`document.getElementById('toast-container').textContent = ''; return true;`);
const waitToast = (driver, text) => until(async () => (await toasts(driver)).includes(text), 10000, 'the toast ' + text);

const wordShown = (words) => `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.textContent.includes(${JSON.stringify(words)}));`;

// Two paragraphs of text to review, the caret in the flow.
async function twoParagraphs(driver) {
  await driver.execute(`${FRAME} f.innerHTML = '<p class="s-body">The quick brown fox</p><p class="s-body">jumps over the dog</p>';
    f.dispatchEvent(new Event('input')); return true;`);
  await caretAt(driver, 'p', 3);
}

// Two paragraphs with the changes tracked, the reviewer named Ann.
async function trackingAsAnn(driver) {
  await driver.execute(`localStorage.setItem('tavlen.reviewer-name', 'Ann'); return true;`);
  await twoParagraphs(driver);
  await tab(driver, 'review');
  await clickId(driver, 'btn-track');
}

const threads = (driver) => driver.execute(`return Array.from(document.querySelectorAll('#comments-list .comment-thread')).map((t) => ({
  quote: t.querySelector('.comment-quote').textContent,
  entries: Array.from(t.querySelectorAll('.comment-entry')).map((e) => e.querySelector('.comment-meta').textContent.split(' \u00b7 ')[0] + ': ' + e.querySelector('.comment-text').textContent),
  buttons: Array.from(t.querySelectorAll('.comment-actions button')).map((b) => b.textContent), resolved: t.classList.contains('is-resolved') }));`);

const clickThreadButton = (driver, index, label) => driver.execute(`const t = document.querySelectorAll('#comments-list .comment-thread')[arguments[0]];
  const b = Array.from(t.querySelectorAll('.comment-actions button')).find((x) => x.textContent === arguments[1]); b.click(); return true;`, [index, label]);

async function typeInThread(driver, index, text) {
  await driver.execute(`document.querySelectorAll('#comments-list .comment-thread textarea')[arguments[0]].focus(); return true;`, [index]);
  await typeText(driver, text);
}

test('comments: the name asked once, a comment across two paragraphs, reply, resolve, delete, a detached thread last', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await twoParagraphs(driver);
    await tab(driver, 'review');
    // Select "brown fox" to "jumps".
    await driver.execute(`${FRAME} const ps = f.querySelectorAll('p'); const r = d.createRange();
      r.setStart(ps[0].firstChild, 10); r.setEnd(ps[1].firstChild, 5); const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); return true;`);
    assert.ok(await clickId(driver, 'btn-comment-new'));
    // Signed out, no name on this device: the bar asks, with the keyboard in its field.
    await driver.waitFor(`return !document.getElementById('reviewer-bar').classList.contains('hidden')
      && document.activeElement === document.getElementById('reviewer-name-input');`, 10000);
    await typeText(driver, 'Ann Reviewer');
    await clickId(driver, 'reviewer-name-ok');
    await driver.waitFor(`return document.getElementById('reviewer-bar').classList.contains('hidden');`, 5000);
    const anchors = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('[data-comment]')).map((e) => e.textContent);`);
    assert.deepEqual(anchors, ['brown fox', 'jumps']);
    // Once named, the keyboard is in the new comment's box.
    await driver.waitFor(`return document.activeElement === document.querySelector('#comments-list .comment-thread textarea');`, 5000);
    await typeText(driver, 'Is this <b>right</b>?');
    await clickThreadButton(driver, 0, 'Comment');
    await until(async () => (await threads(driver))[0].entries.length === 1, 5000, 'the posted comment');
    await typeInThread(driver, 0, 'Yes');
    await clickThreadButton(driver, 0, 'Reply');
    await until(async () => (await threads(driver))[0].entries.length === 2, 5000, 'the reply');
    let t = await threads(driver);
    assert.equal(t[0].quote, 'brown fox jumps');
    assert.deepEqual(t[0].entries, ['Ann Reviewer: Is this <b>right</b>?', 'Ann Reviewer: Yes'], 'texts are shown as text');
    assert.deepEqual(t[0].buttons, ['Reply', 'Resolve', 'Delete']);
    assert.equal(await driver.execute(`return document.getElementById('comments-count').textContent;`), '1 comment');

    // A second comment on "dog", whose text is then deleted: listed last, as detached.
    await driver.execute(`${FRAME} const p = f.querySelectorAll('p')[1]; const r = d.createRange(); r.setStart(p.lastChild, p.lastChild.data.length - 1); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); return true;`);
    assert.ok(await clickId(driver, 'btn-comment-new'));
    await until(async () => (await threads(driver)).length === 2, 5000, 'the second draft');
    await typeInThread(driver, 1, 'Which dog?');
    await clickThreadButton(driver, 1, 'Comment');
    await driver.execute(`${FRAME} const el = f.querySelectorAll('[data-comment]'); el[el.length - 1].remove(); return true;`);
    await clickId(driver, 'btn-comment-next');
    t = await threads(driver);
    assert.deepEqual(t.map((x) => x.quote), ['brown fox jumps', 'The text this was about has been deleted.']);
    await shot(driver, 'review-comments.png');

    // Resolve hides the first; "Show resolved" brings it back; Delete takes it and its anchor.
    await clickThreadButton(driver, 0, 'Resolve');
    assert.equal((await threads(driver)).length, 1);
    await driver.execute(`document.getElementById('comments-show-resolved').click(); return true;`);
    t = await threads(driver);
    assert.equal(t[0].resolved, true);
    assert.deepEqual(t[0].buttons, ['Reply', 'Reopen', 'Delete']);
    await clickThreadButton(driver, 0, 'Delete');
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('[data-comment]').length;`), 0);
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('p')[0].textContent;`), 'The quick brown fox');
    t = await threads(driver);
    assert.equal(t.length, 1, 'the detached thread stays');
    await clearToasts(driver);
    await clickId(driver, 'btn-comment-next');
    await waitToast(driver, 'There are no comments to go to.');
  } finally {
    await endEditor(session);
  }
});

test('a comment typed before the name is asked for stays in its box; posting it asks for the name', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await twoParagraphs(driver);
    await tab(driver, 'review');
    await driver.execute(`${FRAME} const p = f.querySelector('p'); const r = d.createRange(); r.setStart(p.firstChild, 4); r.setEnd(p.firstChild, 9);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
      // An account that answers late, so the question comes while the person is typing.
      const A = window.Account;
      window.Account = Object.assign({}, A, { signInState: (...a) => new Promise((res) => setTimeout(() => res(A.signInState(...a)), 1500)) });
      return true;`);
    assert.ok(await clickId(driver, 'btn-comment-new'));
    await driver.waitFor(`return document.activeElement === document.querySelector('#comments-list .comment-thread textarea');`, 5000);
    await typeText(driver, 'Too informal');
    await driver.waitFor(`return !document.getElementById('reviewer-bar').classList.contains('hidden');`, 10000);
    await typeText(driver, '?');
    const seen = await driver.execute(`const box = document.querySelector('#comments-list .comment-thread textarea');
      return { box: box.value, name: document.getElementById('reviewer-name-input').value, focused: document.activeElement === box };`);
    assert.deepEqual(seen, { box: 'Too informal?', name: '', focused: true });
    await clickThreadButton(driver, 0, 'Comment');
    await driver.waitFor(`return document.activeElement === document.getElementById('reviewer-name-input');`, 5000);
    await typeText(driver, 'Ann');
    await clickId(driver, 'reviewer-name-ok');
    await until(async () => (await threads(driver))[0].entries.length === 1, 5000, 'the posted comment');
    assert.deepEqual((await threads(driver))[0].entries, ['Ann: Too informal?']);
  } finally {
    await endEditor(session);
  }
});

test('tracked changes: one ins for a typed word, own insertion taken back, another\'s marked, accept all, Final view', { skip: missing, timeout: 180000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await trackingAsAnn(driver);
    await waitToast(driver, 'Tracking changes. Typing and deletions are marked for review; formatting and paragraph breaks are not tracked yet.');
    await caretAt(driver, 'p', -1);
    await typeText(driver, 'abc');
    await until(async () => (await driver.execute(`${FRAME} const i = f.querySelector('ins'); return i && i.textContent;`)) === 'abc', 5000, 'the insertion');
    const one = await driver.execute(`${FRAME} const i = f.querySelectorAll('ins[data-change]');
      return { count: i.length, nodes: i[0].childNodes.length, author: i[0].getAttribute('data-author') };`);
    assert.deepEqual([one.count, one.nodes, one.author], [1, 1, 'Ann']);
    // Backspace over one's own insertion takes the letter away.
    await press(driver, 'Backspace');
    await until(async () => (await driver.execute(`${FRAME} return f.querySelector('ins').textContent;`)) === 'ab', 5000, 'the letter gone');
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('del').length;`), 0);
    // Over another author's text, Backspace marks it deleted.
    await caretAt(driver, 'p:nth-of-type(2)', 5);
    await press(driver, 'Backspace');
    await press(driver, 'Backspace');
    const del = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('del[data-change]')).map((e) => e.textContent + '/' + e.getAttribute('data-author'));`);
    assert.deepEqual(del, ['ps/Ann']);
    // Backspace at the start of a paragraph joins nothing.
    await clearToasts(driver);
    await caretAt(driver, 'p:nth-of-type(2)', 0);
    await press(driver, 'Backspace');
    await waitToast(driver, 'Joining paragraphs is not tracked yet, so it is not marked for review.');
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('p').length;`), 2);
    // A third change, of another author, comes from a script as a Word file would bring it.
    await driver.execute(`${FRAME} const p = f.querySelectorAll('p')[0]; const i = d.createElement('ins'); i.setAttribute('data-change', 'wt9');
      i.setAttribute('data-author', 'Bo'); i.textContent = 'very '; p.insertBefore(i, p.firstChild); return true;`);
    await driver.execute(`document.getElementById('changes-final').click(); return true;`);
    await sleep(400);
    await driver.execute(`document.getElementById('changes-final').click(); return true;`);
    await sleep(300);
    await shot(driver, 'review-changes.png');
    await driver.execute(`document.getElementById('changes-final').click(); return true;`);
    await sleep(300);
    await shot(driver, 'review-changes-final.png');
    await driver.execute(`document.getElementById('changes-final').click(); return true;`);
    await clearToasts(driver);
    await clickId(driver, 'btn-change-accept-all');
    await waitToast(driver, 'Accepted 3 changes.');
    const text = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('p')).map((p) => p.textContent);`);
    assert.deepEqual(text, ['very The quick brown foxab', 'jum over the dog']);
    assert.equal(await driver.execute(`${FRAME} return f.querySelectorAll('ins, del').length;`), 0);
  } finally {
    await endEditor(session);
  }
});

test('tracked: paragraphs pasted over a selection mark it deleted and themselves inserted, between the two halves of the paragraph', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await trackingAsAnn(driver);
    await driver.execute(`${FRAME} const t = f.querySelector('p').firstChild; const r = d.createRange(); r.setStart(t, 4); r.setEnd(t, 10);
      d.getSelection().removeAllRanges(); d.getSelection().addRange(r); f.focus(); return true;`);
    await driver.execute(`${FRAME} const dt = new DataTransfer(); dt.setData('text/plain', 'One\\n\\nTwo');
      f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true })); return true;`);
    const seen = await driver.execute(`${FRAME} return Array.from(f.querySelectorAll('p')).map((p) => Array.from(p.childNodes).map((n) => n.nodeType === 3 ? n.data : n.tagName.toLowerCase() + ':' + n.textContent + ':' + n.getAttribute('data-author')).join('|'));`);
    assert.deepEqual(seen, ['The |del:quick :Ann', 'ins:One:Ann', 'ins:Two:Ann', 'brown fox', 'jumps over the dog']);
  } finally {
    await endEditor(session);
  }
});

test('typing before a name is given is Unknown, and takes the name once it is given', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await twoParagraphs(driver);
    await tab(driver, 'review');
    await clickId(driver, 'btn-track');
    // Tracking asks for the name as it starts; the person goes back to the text instead.
    await driver.waitFor(`return !document.getElementById('reviewer-bar').classList.contains('hidden');`, 10000);
    await caretAt(driver, 'p', -1);
    await typeText(driver, 'xy');
    await until(async () => (await driver.execute(`${FRAME} const i = f.querySelector('ins'); return i && i.textContent;`)) === 'xy', 5000, 'the typing');
    // The bar stays without holding the keyboard: the keys went to the document.
    const seen = await driver.execute(`${FRAME} return { bar: !document.getElementById('reviewer-bar').classList.contains('hidden'),
      field: document.getElementById('reviewer-name-input').value, author: f.querySelector('ins').getAttribute('data-author') };`);
    assert.deepEqual(seen, { bar: true, field: '', author: 'Unknown' });
    await driver.execute(`document.getElementById('reviewer-name-input').focus(); return true;`);
    await typeText(driver, 'Cy');
    await clickId(driver, 'reviewer-name-ok');
    await until(async () => (await driver.execute(`${FRAME} return f.querySelector('ins').getAttribute('data-author');`)) === 'Cy', 5000, 'the rename');
    // A change from a file marked Unknown keeps its author.
    assert.equal(await driver.execute(`return localStorage.getItem('tavlen.reviewer-name');`), 'Cy');
  } finally {
    await endEditor(session);
  }
});

test('"Not now" writes comments as Unknown and the bar does not come back', { skip: missing, timeout: 120000 }, async () => {
  const session = await startEditor();
  const { driver } = session;
  try {
    await twoParagraphs(driver);
    await tab(driver, 'review');
    await caretAt(driver, 'p', 6);
    await clickId(driver, 'btn-comment-new');
    await driver.waitFor(`return !document.getElementById('reviewer-bar').classList.contains('hidden');`, 10000);
    await clickId(driver, 'reviewer-name-later');
    await typeInThread(driver, 0, 'hm');
    await clickThreadButton(driver, 0, 'Comment');
    await until(async () => ((await threads(driver))[0] || { entries: [] }).entries[0] === 'Unknown: hm', 5000, 'the Unknown comment');
    await caretAt(driver, 'p:nth-of-type(2)', 2);
    await clickId(driver, 'btn-comment-new');
    await sleep(500);
    assert.equal(await driver.execute(`return document.getElementById('reviewer-bar').classList.contains('hidden');`), true);
  } finally {
    await endEditor(session);
  }
});

test('form lock: a Word form opens locked, an older hash cannot be checked, a lock made here opens only with its password', { skip: noCorpus, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-lock-'));
  const forms = path.join(dir, 'forms.docx');
  fs.copyFileSync(FORMS, forms);
  const locked = path.join(dir, 'locked.docx');
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: locked }, { args: [forms], ready: `return !!(window.Tavlen && !document.getElementById('form-lock').classList.contains('hidden'));` });
  try {
    const { driver } = session;
    await driver.waitFor(`return !document.getElementById('form-lock').classList.contains('hidden');`, 15000);
    const panels = await driver.execute(`return Array.from(document.querySelectorAll('.ribbon-panel')).map((p) => p.getAttribute('data-tab') + ':' + p.hasAttribute('inert'));`);
    assert.ok(panels.includes('view:false') && panels.includes('home:true') && panels.includes('review:true'), panels.join(' '));
    await shot(driver, 'form-lock.png');
    // No password: it unlocks without a question.
    await clearToasts(driver);
    await clickId(driver, 'form-unlock');
    await waitToast(driver, 'Unlocked for this session. The file keeps its protection when it is saved.');
    assert.equal(await driver.execute(`return document.getElementById('form-lock').classList.contains('hidden');`), true);
    // Protect it again with a password, twice; two different entries first.
    await tab(driver, 'review');
    await clickId(driver, 'btn-protect-form');
    await driver.waitFor(`return !document.getElementById('modal-password').classList.contains('hidden');`, 5000);
    await driver.execute(`document.getElementById('password-input').focus(); return true;`);
    await typeText(driver, 'S\u00e9same1');
    await driver.execute(`document.getElementById('password-again').focus(); return true;`);
    await typeText(driver, 'other');
    await clickId(driver, 'password-ok');
    assert.equal(await driver.execute(`return document.getElementById('password-error').textContent;`), 'The two passwords are different.');
    await driver.execute(`const a = document.getElementById('password-again'); a.value = ''; a.focus(); return true;`);
    await typeText(driver, 'S\u00e9same1');
    await clearToasts(driver);
    await clickId(driver, 'password-ok');
    await waitToast(driver, 'The form is protected with a password.');
    assert.deepEqual(await driver.execute(`return [document.getElementById('password-input').value, document.getElementById('password-again').value];`), ['', ''], 'no password left in a field');
    await saveAsWord(driver, locked);
  } finally {
    await endEditor(session);
  }
  // Reopened: locked, the wrong password refused, the right one opens it.
  session = await startEditor({}, { args: [locked], ready: `return !!(window.Tavlen && document.getElementById('doc-frame').contentDocument.getElementById('flow') && !document.getElementById('form-lock').classList.contains('hidden'));` });
  try {
    const { driver } = session;
    await clickId(driver, 'form-unlock');
    await driver.waitFor(`return !document.getElementById('modal-password').classList.contains('hidden');`, 5000);
    assert.equal(await driver.execute(`return document.getElementById('password-message').textContent;`), 'This form is protected with a password. Enter it to unlock the form.');
    await driver.execute(`document.getElementById('password-input').focus(); return true;`);
    await typeText(driver, 'sésame1');
    await clickId(driver, 'password-ok');
    await driver.waitFor(`return document.getElementById('password-error').textContent === 'That password is not right.';`, 20000);
    await driver.execute(`const i = document.getElementById('password-input'); i.value = ''; i.focus(); return true;`);
    await typeText(driver, 'S\u00e9same1');
    await clearToasts(driver);
    await clickId(driver, 'password-ok');
    await waitToast(driver, 'Unlocked for this session. The file keeps its protection when it is saved.');
    assert.equal(await driver.execute(`return document.getElementById('modal-password').classList.contains('hidden');`), true);
    // The page's hash of Word's default lock, timed in this window.
    const ms = await driver.executeAsync(`const done = arguments[arguments.length - 1]; const t0 = performance.now();
      window.DocProtect.hash('Secret', new Uint8Array(16), 'SHA-512', 100000).then(() => done(performance.now() - t0), () => done(-1));`);
    console.log('lock check in the page: SHA-512, 100000 spins: ' + Math.round(ms) + ' ms');
  } finally {
    await endEditor(session);
  }
  // The older hash cannot be checked, and the lock stays.
  const old = path.join(dir, 'old.docx');
  fs.copyFileSync(OLD_HASH, old);
  session = await startEditor({}, { args: [old], ready: wordShown('') });
  try {
    const { driver } = session;
    // A read-only lock of Word 2007: it does not lock the editor, and its password cannot be checked.
    assert.equal(await driver.execute(`return document.getElementById('form-lock').classList.contains('hidden');`), true);
    await tab(driver, 'review');
    await clearToasts(driver);
    await clickId(driver, 'btn-unprotect-form');
    await waitToast(driver, "This file's password was made in a way Tavlen cannot check. Open it in Word to remove the protection.");
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

const counts = (driver) => driver.execute(`${FRAME} return {
  ins: f.querySelectorAll('ins[data-change]').length, del: f.querySelectorAll('del[data-change]').length,
  comments: new Set(Array.from(f.querySelectorAll('[data-comment]')).flatMap((e) => e.getAttribute('data-comment').split(/\s+/))).size,
  deleted: Array.from(f.querySelectorAll('del[data-change]')).map((e) => e.textContent).join('|') };`);

test('a Word file with comments and tracked changes keeps them through a Word save and a reopen', { skip: noCorpus || (fs.existsSync(REVIEWED) ? false : 'no reviewed file'), timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-reviewed-'));
  const copy = path.join(dir, 'reviewed.docx');
  const saved = path.join(dir, 'reviewed again.docx');
  fs.copyFileSync(REVIEWED, copy);
  const ready = `return !!(window.Tavlen && document.getElementById('doc-frame').contentDocument.getElementById('flow') && document.getElementById('doc-frame').contentDocument.querySelector('#flow ins, #flow del'));`;
  let session = await startEditor({ TAVLEN_TEST_SAVE_AS: saved }, { args: [copy], ready });
  let before;
  try {
    const { driver } = session;
    before = await counts(driver);
    assert.ok(before.del > 0 && before.ins > 0 && before.comments > 0, JSON.stringify(before));
    await driver.execute(`${FRAME} f.appendChild(Object.assign(d.createElement('p'), { className: 's-body', textContent: 'Edited here.' })); f.dispatchEvent(new Event('input')); return true;`);
    await saveAsWord(driver, saved);
  } finally {
    await endEditor(session);
  }
  session = await startEditor({}, { args: [saved], ready });
  try {
    const after = await counts(session.driver);
    assert.deepEqual(after, before);
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
