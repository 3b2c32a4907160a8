// A Word file of many comments: the pane draws a batch of threads around the one looked at,
// not every thread before it, and draws more as its list is scrolled either way; Previous and
// Next step round the whole list.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { missing, startEditor, endEditor, sleep, shot, until } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const COMMENTS = 600;

const opened = `const f = document.getElementById('doc-frame');
  const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
  return !!(window.Tavlen && flow && flow.isContentEditable && flow.querySelectorAll('[data-comment]').length === ${COMMENTS});`;

// The pane as drawn: how many cards, the first and last drawn, the active one and whether it
// stands inside the list's view.
const pane = (driver) => driver.execute(`const list = document.getElementById('comments-list');
  const cards = Array.from(list.querySelectorAll('.comment-thread'));
  const said = (c) => (c ? c.querySelector('.comment-text').textContent : null);
  const active = list.querySelector('.comment-thread.is-active');
  const l = list.getBoundingClientRect(), a = active ? active.getBoundingClientRect() : null;
  return { cards: cards.length, first: said(cards[0]), last: said(cards[cards.length - 1]), active: said(active),
    activeInView: !!a && a.bottom > l.top && a.top < l.bottom,
    count: document.getElementById('comments-count').textContent, scrollTop: list.scrollTop };`);

const click = (driver, id) => driver.execute(`const b = document.getElementById(arguments[0]); if (!b || b.disabled) return false; b.click(); return true;`, [id]);

test('the comments pane draws the threads near the one looked at and the rest as they are scrolled to', { skip: missing, timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-comments-pane-'));
  const file = execFileSync('python3', [path.join(here, '..', '..', 'bench', 'reliability_docs.py'), dir, `comments:${COMMENTS}`]).toString().trim();
  const session = await startEditor({}, { args: [file], ready: opened, readyTimeout: 60000 });
  try {
    const { driver } = session;
    await driver.execute(`document.querySelector('.ribbon-tab[data-tab="review"]').click(); return true;`);
    assert.ok(await click(driver, 'btn-comments-pane'), 'the pane opens');
    await sleep(300);
    let p = await pane(driver);
    assert.equal(p.count, `${COMMENTS} comments`);
    assert.ok(p.cards > 0 && p.cards < COMMENTS, `a first batch, not all: ${p.cards}`);
    assert.equal(p.first, 'Comment 0: is this so?');

    // From no comment, Previous goes to the last: its card is drawn, active and in view, and
    // the threads far before it are not.
    assert.ok(await click(driver, 'btn-comment-prev'));
    await until(async () => (await pane(driver)).active !== null, 10000, 'the last thread active');
    p = await pane(driver);
    assert.equal(p.active, `Comment ${COMMENTS - 1}: is this so?`);
    assert.equal(p.last, p.active);
    assert.ok(p.activeInView, JSON.stringify(p));
    assert.ok(p.cards < COMMENTS, `a batch around the last, not every thread: ${p.cards}`);
    const last = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      return d.getSelection().toString();`);
    assert.equal(last, 'a few words');
    const drawnAtEnd = p.cards;
    await shot(driver, 'comments-pane-last.png');

    // Scrolled to its top, the list draws the threads above, and keeps its place over them.
    await driver.execute(`const list = document.getElementById('comments-list'); list.scrollTop = 0; list.dispatchEvent(new Event('scroll')); return true;`);
    await sleep(300);
    p = await pane(driver);
    assert.ok(p.cards > drawnAtEnd, `more drawn above: ${p.cards} after ${drawnAtEnd}`);
    assert.ok(p.scrollTop > 0, 'the view kept its place over the cards drawn above it');

    // Next from the last wraps round to the first thread, drawn and in view.
    assert.ok(await click(driver, 'btn-comment-next'));
    await sleep(300);
    p = await pane(driver);
    assert.equal(p.active, 'Comment 0: is this so?');
    assert.ok(p.activeInView, JSON.stringify(p));
    const firstActive = await driver.execute(`const list = document.getElementById('comments-list');
      return list.querySelector('.comment-thread') === list.querySelector('.comment-thread.is-active');`);
    assert.ok(firstActive, 'the first thread is the active one');
    await shot(driver, 'comments-pane-first.png');
  } finally {
    await endEditor(session);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
