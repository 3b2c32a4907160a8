// How long the main thread is held after a line-moving edit in a long document, in the program
// and, side by side in the same run, in the editing anchor (bench/editing_anchor): a bare GTK
// window whose WebKitGTK view edits the same document as one editable element, with nothing of
// ours. The same WebDriver keys reach both; runs take turns between the two.
//
// For each edit (Enter, a word that wraps a line, a pasted paragraph, a deleted break before a
// paragraph) at the start, middle and end, RUNS runs each (10 unless RUNS is set):
//  - the program: the key (for typed words the last one) to the page in view painted, and the widest gap in the thread after
//    that, until the document has settled (no pass for 700 ms), as bench/pagination.mjs takes
//    them;
//  - the anchor: the key (the last one) to the first frame after its input event, and the widest gap after
//    that frame, watched for as long as the program's run took (1.5 s at least);
//  - both: the widest gap from the key on (the key's own turn included).
// A gap is the widest time between ticks of a timer and of messages, so the engine's
// frames, its collector and any other task count in it.
// Needs the anchor built (cmake -DTAVLEN_BENCH=ON, target editing_anchor; TAVLEN_BUILD names the build).
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/editing_slices.mjs [--only=<edit>]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEditor, endEditor, folders, press, typeText } from '../tests/e2e/session.mjs';
import { Driver } from '../tests/e2e/webdriver.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';
import { TICKS, PASS_PAINTED } from './thread-watch.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = process.env.TAVLEN_BUILD || path.join(here, '..', 'build', 'release');
const RUNS = Number(process.env.RUNS) || 10;
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The thread watch, the same in both windows. `doc` names the document edited, `painted` is
// filled in by the page's own rule for when the edit is on screen.
const WATCH = (doc, paintRule) => `const doc = ${doc}; const w = window.__watch = { from: performance.now(), widest: 0, after: 0, painted: 0, on: true, inputs: 0 };
  ${TICKS}
  doc.addEventListener('input', () => { w.inputs++; w.inputAt = performance.now(); w.painted = 0; w.frameAt = 0; }, true);
  ${paintRule}
  return true;`;
// The anchor lays out as it paints: the first frame after the last input event.
const ANCHOR_PAINT = `const frame = () => { if (!w.frameAt && w.inputAt) w.frameAt = performance.now(); if (w.on) requestAnimationFrame(frame); };
  requestAnimationFrame(frame);`;

const OURS_DOC = `document.getElementById('doc-frame').contentDocument`;
const ANCHOR_DOC = 'document';
// The caret `at` characters into (or at the end of, with -1) a paragraph near `where` of the
// document, in view. In the program the paragraph is one no page end cuts.
const CARET = (docExpr, where, at, i) => `const d = ${docExpr}; const flow = d.getElementById('flow');
  const all = window.Paginate ? window.Paginate.tops(flow) : Array.from(flow.children);
  const ps = all.filter((p) => p.tagName === 'P' && !p.hasAttribute('data-tavlen-cut') && !p.hasAttribute('data-tavlen-cont') && p.textContent.length > 40);
  const p = ps[Math.min(ps.length - 1, Math.floor(ps.length * ${where}) + ${i} * 2)];
  const t = d.createTreeWalker(p, 4).nextNode();
  const r = d.createRange(); r.setStart(t, ${at} < 0 ? t.data.length : Math.min(${at}, t.data.length)); r.collapse(true);
  if (${at} < 0) r.setStart(p, p.childNodes.length);
  const s = d.getSelection(); s.removeAllRanges(); s.addRange(r);
  const fr = document.getElementById('doc-frame'); if (fr) fr.focus(); flow.focus({ preventScroll: true });
  p.scrollIntoView({ block: 'center' }); return true;`;

const PARAGRAPH = 'A pasted paragraph long enough to take several lines of the page, so that every line after it moves down and the pages after it begin elsewhere than they did. It goes on for one more sentence to be sure of that.';
const WORDS = ' and then the words run on past the end of the line they are typed on, so that the paragraph takes one line more';
const EDITS = ['Enter', 'a word that wraps a line', 'pasting a paragraph', 'deleting a break before a paragraph'];
const AT = { Enter: 12, 'a word that wraps a line': -1, 'pasting a paragraph': -1, 'deleting a break before a paragraph': 12 };

// Waits until the program has laid out after `before` and no pass has followed for 700 ms.
async function settled(driver, before) {
  let after = await driver.waitFor(`const s = window.Tavlen.layoutStats(); return s.layouts > ${before} ? s.layouts : null;`, 30000).catch(() => null);
  if (after === null) return false;
  for (;;) {
    await sleep(700);
    const now = await driver.execute(`return window.Tavlen.layoutStats().layouts;`);
    if (now === after) return true;
    after = now;
  }
}

async function editOurs(driver, name, where, i) {
  await driver.execute(CARET(OURS_DOC, where, AT[name], i));
  if (name.startsWith('deleting')) {
    const b = await driver.execute(`return window.Tavlen.layoutStats().layouts;`);
    await press(driver, 'Control+Enter');
    await settled(driver, b);
  }
  // Past the undo history's typing pause, so its snapshot of the last key is not in this one's way.
  await sleep(1500);
  const before = await driver.execute(`return window.Tavlen.layoutStats().layouts;`);
  await driver.execute(WATCH(OURS_DOC, PASS_PAINTED));
  const t0 = Date.now();
  await act(driver, name, OURS_DOC, true);
  await settled(driver, before);
  const w = await driver.execute(`const w = window.__watch; w.on = false; return w;`);
  return { painted: w.painted - (name.startsWith('a word') ? w.inputAt : w.from), after: w.after, widest: w.widest, ms: Date.now() - t0 };
}

async function editAnchor(driver, name, where, i, ms) {
  await driver.execute(CARET(ANCHOR_DOC, where, AT[name], i));
  if (name.startsWith('deleting')) {
    // The break the program deletes is a block of its own before the paragraph's second half.
    await press(driver, 'Enter');
    await sleep(300);
    await driver.execute(`const s = document.getSelection(); let p = s.anchorNode; while (p && p.parentNode.id !== 'flow') p = p.parentNode;
      p.before(document.createElement('hr')); const r = document.createRange(); r.setStart(p, 0); r.collapse(true); s.removeAllRanges(); s.addRange(r); return true;`);
  }
  await sleep(1500);
  await driver.execute(WATCH(ANCHOR_DOC, ANCHOR_PAINT));
  await act(driver, name, ANCHOR_DOC, false);
  await sleep(Math.max(1500, ms));
  const w = await driver.execute(`const w = window.__watch; w.on = false; return w;`);
  return { painted: w.painted - (name.startsWith('a word') ? w.inputAt : w.from), after: w.after, widest: w.widest };
}

async function act(driver, name, docExpr, ours) {
  if (name === 'Enter') await press(driver, 'Enter');
  else if (name.startsWith('a word')) await typeText(driver, WORDS);
  else if (name.startsWith('deleting')) await press(driver, 'Backspace');
  else if (ours) {
    await driver.execute(`const f = ${docExpr}.getElementById('flow');
      const dt = new DataTransfer(); dt.setData('text/html', '<p>' + arguments[0] + '</p>'); dt.setData('text/plain', arguments[0]);
      f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true })); return true;`, [PARAGRAPH]);
  } else {
    // A bare editable element pastes through the engine's own command.
    await driver.execute(`document.execCommand('insertHTML', false, '<p>' + arguments[0] + '</p>'); return true;`, [PARAGRAPH]);
  }
}

const anchorBinary = path.join(build, 'bench', 'editing_anchor');
if (!fs.existsSync(anchorBinary)) { console.error(`no ${anchorBinary}: build with -DTAVLEN_BENCH=ON, target editing_anchor`); process.exit(2); }
const ours = await startEditor();
const anchorFolders = folders();
const anchor = await Driver.start({ binary: anchorBinary, env: anchorFolders.env });
try {
  await anchor.waitFor(`return !!document.getElementById('flow');`, 20000);
  let size = 300, pages = 0;
  for (let tries = 0; tries < 4; tries++) {
    pages = await ours.driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.getElementById('flow').innerHTML = arguments[0]; window.Tavlen.repaginate(); return window.Tavlen.pages();`, [longFlow(size)]);
    if (pages >= 300) break;
    size = Math.ceil(size * 302 / pages);
  }
  await anchor.execute(`document.getElementById('flow').innerHTML = arguments[0]; document.body.getBoundingClientRect(); return true;`, [longFlow(size)]);
  const anchorPages = await anchor.execute(`return Math.round(document.getElementById('flow').getBoundingClientRect().height / (297 * 96 / 25.4));`);
  console.log(`document: ${pages} pages in the program; about ${anchorPages} pages of height in the anchor (generated for ${size}); ${RUNS} runs each`);
  await sleep(2000);

  const only = (process.argv.find((a) => a.startsWith('--only=')) || '').slice(7);
  const all = { ours: { after: [], widest: [], painted: [] }, anchor: { after: [], widest: [], painted: [] } };
  for (const name of EDITS.filter((n) => n.includes(only))) {
    for (const [label, where] of [['start', 0.02], ['middle', 0.5], ['end', 0.97]]) {
      const o = { after: [], widest: [], painted: [] }, a = { after: [], widest: [], painted: [] };
      for (let i = 0; i < RUNS; i++) {
        const ro = await editOurs(ours.driver, name, where, i);
        const ra = await editAnchor(anchor, name, where, i, ro.ms);
        for (const [into, r] of [[o, ro], [a, ra]]) for (const k of ['after', 'widest', 'painted']) into[k].push(r[k]);
      }
      for (const k of ['after', 'widest', 'painted']) { all.ours[k].push(...o[k]); all.anchor[k].push(...a[k]); }
      console.log(`${name} at the ${label}:`);
      console.log(`  program: painted ${fmt(o.painted)}; widest gap after the paint ${fmt(o.after)}; from the key ${fmt(o.widest)}`);
      console.log(`  anchor:  painted ${fmt(a.painted)}; widest gap after the paint ${fmt(a.after)}; from the key ${fmt(a.widest)}`);
      console.log(`  program ÷ anchor, widest gap after the paint: ${(median(o.after) / median(a.after)).toFixed(2)}`);
    }
  }
  console.log('all edits:');
  console.log(`  program: widest gap after the paint ${fmt(all.ours.after)}; from the key ${fmt(all.ours.widest)}`);
  console.log(`  anchor:  widest gap after the paint ${fmt(all.anchor.after)}; from the key ${fmt(all.anchor.widest)}`);
  console.log(`  program ÷ anchor: after the paint ${(median(all.ours.after) / median(all.anchor.after)).toFixed(2)}, from the key ${(median(all.ours.widest) / median(all.anchor.widest)).toFixed(2)}`);
} finally {
  await endEditor(ours);
  await anchor.quit();
}
