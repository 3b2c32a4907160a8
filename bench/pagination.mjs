// Benchmark of pagination in the product's own engine, through the real binary:
//  - a full layout pass of a generated 300-page document (paginator alone, and the whole pass
//    with painting), over 10 runs, beside the engine laying the same document out once on its
//    own (the flow made a pixel narrower), the machine's pace in the same run;
//  - a key typed in the middle of it, over 10 runs: the re-layout pass that follows, and the
//    time from the key to the finished re-layout (which includes the editor's pause);
//  - Enter in the middle of a paragraph, over 10 runs: a new block, so the pages after it move;
//  - line-moving edits (Enter, a word that wraps a line, a pasted paragraph, a deleted page break)
//    at the start, middle and end, 10 runs each: key to the page in view painted, key to the
//    whole document settled, the longest the main thread was held from the key on (the key's
//    own turn included) and after the page in view was painted for the last key (the slices: the widest gap
//    between ticks of a timer and of messages, so the engine's frames in between and
//    any other task count too), the longest turn of layout work itself in the slices (as the
//    editor times it), and after every edit the pages and cut points compared with a whole pass
//    from scratch;
//  - the same at the start, middle and end for Ctrl+Z after words that wrapped a line, on a line
//    of its own and left out of the figures over all edits.
// The slices after the paint are also given up to the end of the editor's last turn once the
// edit is settled: the watch goes on a while after that, and what the engine does then (its
// collector, above all) is not the settling. With --collector the engine logs its garbage
// collections (JSC_logGC): the collections and their pauses per edit, by the engine's own
// count, and the slices after the paint in the edits it ran none in.
// Then the engine's own floor for slices of that length, in the same document: the widest gap
// over a stream of turns of the editor's slice length back to back, each waking wrappers at rest
// and putting them back (the engine's layout, nothing moved), and each of script alone; and the
// widest slices after the paint as a ratio to it. How often slices go over the aim of 8 ms is
// counted in both: per edit and per second of settling, and per second of each stream. Each gap
// over the aim while settling is also told by what was in it: a turn of the editor's own longer
// than the aim, a turn of the editor's with the engine's frame after it (its layout and paint of
// what the turn changed), a turn with other work of the engine's after it, or the engine alone
// (its frames, its collector, its own tasks), with the editor's turns as it records them.
// With --whole every pass over an edit is a whole pass (the product begins near the edit).
// With --in-a-row the edits at each place follow one another as a person's would, compared with
// a whole pass after the last of them only: a whole pass between edits leaves every page fresh,
// which hides what passes over edits leave to the next one.
// --only=<edit> runs the edits whose names hold it; --only=<a>|<b> those holding either, in the
// usual order (an undo after the page breaks, say, as it follows them in a full run).
// The document is grown until this engine lays out at least 300 pages. With --open=<file> the
// program opens that file instead (a Word file of sections with pages of their own, say) and
// the same is measured in it.
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/pagination.mjs [--whole] [--in-a-row] [--collector] [--only=<edit>] [--open=<file>]
import { startEditor, press, typeText } from '../tests/e2e/session.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';
import { TICKS, PASS_PAINTED } from './thread-watch.mjs';

// RUNS=n in the environment for a quicker look; the figures are taken with 10.
const RUNS = Number(process.env.RUNS) || 10;
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}`;
const collectorText = (counts, pauses, quiet) => `the engine's collector: ${median(counts)} collections per edit (median), pauses ${pauses.length ? fmt(pauses) : 'none'}; ` +
  `longest slice after the paint in the ${quiet.length} edits with none: ${quiet.length ? fmt(quiet) : '-'}`;

// The aim for a slice while the document settles, and how often slices go over it: a count per
// edit and a rate over the time the edits took to settle, read against the same rate in the
// engine's floor below (a slice over the aim now and then is the engine's, not the editor's).
const OVER_MS = 8;
const rate = (count, ms) => (ms > 0 ? (count / (ms / 1000)).toFixed(1) + ' per second' : '-');
const overText = (over) => `slices over ${OVER_MS} ms while settling: median ${median(over.map(([n]) => n))} per edit, ` +
  `${rate(over.reduce((a, [n]) => a + n, 0), over.reduce((a, [, ms]) => a + ms, 0))} of settling`;

// What was in a gap over the aim, from the editor's turns ([begin, end, what]) and the engine's
// frames (when their callbacks ran).
const ENGINE_ALONE = 'the engine alone';
const gapKinds = () => ({ [ENGINE_ALONE]: 0 });
// Gaps with turns in them are named by the longest of those turns.
const gapKind = (a, b, turns, frames) => {
  const inside = turns.filter(([s, e]) => e > a && s < b);
  if (!inside.length) return ENGINE_ALONE;
  const [s, e, what] = inside.reduce((x, y) => (y[1] - y[0] > x[1] - x[0] ? y : x));
  const name = turnName(what);
  if (e - s > OVER_MS) return `${name} over the aim`;
  return frames.some((f) => f > a && f < b) ? `${name} and the engine's frame` : `${name} and other work of the engine's`;
};
const countKind = (kinds, k, n) => { kinds[k] = (kinds[k] || 0) + n; };
const kindsText = (kinds) => 'of them ' + Object.entries(kinds).sort((x, y) => y[1] - x[1]).map(([k, n]) => `${k} ${n}`).join(', ');
// The editor names its turns by the work they run: a slice of the pass, a part of what follows it,
// wrappers put to rest.
const TURN_NAMES = { next: 'a slice', part: 'a finishing part', restFar: 'a rest turn' };
const turnName = (what) => TURN_NAMES[what] || 'other';
const ownOverText = (over) => Object.entries(over).map(([k, n]) => `${k} ×${n}`).join(', ') || 'none';
const ownText = (counts, longest, over) => `the editor's turns while settling: median ${median(counts)} per edit, their lengths ${longest.length ? fmt(longest) : '-'}, over ${OVER_MS} ms: ${ownOverText(over)}`;

const opened = (process.argv.find((a) => a.startsWith('--open=')) || '').slice(7);
const collector = process.argv.includes('--collector');
const engineEnv = collector ? { JSC_logGC: 'true' } : {};
const { driver } = opened
  ? await startEditor(engineEnv, { args: [opened], readyTimeout: 120000, ready: `const f = document.getElementById('doc-frame');
      const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
      return !!(window.Tavlen && flow && flow.isContentEditable && window.Tavlen.layoutStats().layouts > 0);` })
  : await startEditor(engineEnv);
// The collections the engine logged in the page's own heap since `from` in the program's output:
// their pauses in ms. The page's heap is the largest (it holds the document's nodes); workers and
// the engine's other contexts have small heaps of their own, and may collect more often. A
// collection is logged over several lines, each naming its heap, and the heaps' lines mix.
const GC_LINE = /^\[GC<(0x[0-9a-f]+)>: (.*)$/gm;
const collections = (from) => {
  const size = new Map(), ends = [];
  for (const m of driver.output().matchAll(GC_LINE)) {
    const start = /START M (\d+)kb/.exec(m[2]);
    if (start) size.set(m[1], Math.max(size.get(m[1]) || 0, Number(start[1])));
    const end = /, p=([\d.]+)ms \(max [\d.]+\), cycle [\d.]+ms END/.exec(m[2]);
    if (end && m.index >= from) ends.push([m[1], Number(end[1])]);
  }
  const page = [...size].sort((a, b) => b[1] - a[1])[0];
  return page ? ends.filter(([heap]) => heap === page[0]).map(([, p]) => p) : [];
};
try {
  // The generator's page estimate is rough: grow the document until this engine lays out at
  // least 300 pages.
  let size = 300, pages = 0;
  if (opened) {
    // Its faces load and it is laid out again; a notice of what the file lost is closed.
    await new Promise((r) => setTimeout(r, 3000));
    await driver.execute(`const b = Array.from(document.querySelectorAll('button')).find((x) => x.textContent.trim() === 'OK' && x.offsetParent); if (b) b.click(); return true;`);
    pages = await driver.execute(`window.Tavlen.repaginate(); return window.Tavlen.pages();`);
    console.log(`document: ${opened}, ${pages} pages`);
  }
  for (let tries = 0; tries < 4 && !opened; tries++) {
    pages = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.getElementById('flow').innerHTML = arguments[0];
      window.Tavlen.repaginate();
      return window.Tavlen.pages();`, [longFlow(size)]);
    if (pages >= 300) break;
    size = Math.ceil(size * 302 / pages);
  }
  if (!opened) console.log(`document: ${pages} pages (generated for ${size})`);

  const full = [], fullPaginator = [];
  for (let i = 0; i < RUNS; i++) {
    const s = await driver.execute(`window.Tavlen.repaginate(); return window.Tavlen.layoutStats();`);
    full.push(s.passMs); fullPaginator.push(s.paginateMs);
  }
  const engine = [];
  for (let i = 0; i < RUNS; i++) {
    engine.push(await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
      const P = window.Paginate; P.wakeAll(f);
      // The last block shown: one not shown (a document's list of notes) asks the engine for no layout.
      let last = P.lastTop(f); while (last && !last.getClientRects().length) last = P.prevTop(last);
      last.getBoundingClientRect();
      f.style.setProperty('width', (f.getBoundingClientRect().width - 1) + 'px', 'important');
      const t = performance.now(); last.getBoundingClientRect(); const ms = performance.now() - t;
      f.style.removeProperty('width'); last.getBoundingClientRect();
      return ms;`));
  }
  // The layout the edits begin from, as after a whole pass.
  await driver.execute(`window.Tavlen.repaginate(); return true;`);
  await new Promise((r) => setTimeout(r, 1000));
  console.log(`full pagination, paginator:        ${fmt(fullPaginator)}`);
  console.log(`full pagination, whole pass:       ${fmt(full)}`);
  console.log(`the engine laying it out once:     ${fmt(engine)} (whole pass ÷ engine: ${(median(full) / median(engine)).toFixed(2)})`);

  const relayout = [], endToEnd = [], changed = [];
  for (let i = 0; i < RUNS; i++) {
    // The caret at the end of a paragraph in the middle that no page end cut.
    await driver.execute(`const f = document.getElementById('doc-frame'); const d = f.contentDocument; const flow = d.getElementById('flow');
      const ps = window.Paginate.tops(flow).filter((p) => p.tagName === 'P' && !p.hasAttribute('data-tavlen-cut') && !p.hasAttribute('data-tavlen-cont'));
      const p = ps[Math.floor(ps.length / 2) + ${i} * 3];
      const r = d.createRange(); r.selectNodeContents(p); r.collapse(false);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); f.focus(); flow.focus({ preventScroll: true }); return true;`);
    // Past the undo history's typing pause, so its snapshot of the last key is not in this one's way.
    await new Promise((r) => setTimeout(r, 1500));
    const before = await driver.execute(`return [window.Tavlen.layoutStats().layouts, performance.now()];`);
    await press(driver, 'x');
    const after = await driver.waitFor(`const s = window.Tavlen.layoutStats(); return s.layouts > ${before[0]} ? [s.passMs, s.passEnd - s.keyAt, window.Tavlen.pages()] : null;`, 20000);
    relayout.push(after[0]);
    endToEnd.push(after[1]);
    changed.push(after[2]);
  }
  console.log(`keystroke re-layout pass:          ${fmt(relayout)}`);
  console.log(`keystroke to finished re-layout:   ${fmt(endToEnd)} (key down in the page to the end of the pass, including the 90 ms pause)`);
  console.log(`page counts after the keys: ${Array.from(new Set(changed)).join(', ')}`);

  // Enter in the middle of a paragraph: a new block, so the pages after it move.
  const split = [], splitEnd = [];
  for (let i = 0; i < RUNS; i++) {
    await driver.execute(`const f = document.getElementById('doc-frame'); const d = f.contentDocument; const flow = d.getElementById('flow');
      const ps = window.Paginate.tops(flow).filter((p) => p.tagName === 'P' && !p.hasAttribute('data-tavlen-cut') && !p.hasAttribute('data-tavlen-cont') && p.textContent.length > 40);
      const p = ps[Math.floor(ps.length / 2) + ${i} * 3];
      const t = p.firstChild && p.firstChild.nodeType === 3 ? p.firstChild : null;
      const r = d.createRange(); if (t) r.setStart(t, Math.min(12, t.data.length)); else r.setStart(p, 0); r.collapse(true);
      const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); f.focus(); flow.focus({ preventScroll: true }); return true;`);
    await new Promise((r) => setTimeout(r, 1500));
    const before = await driver.execute(`return window.Tavlen.layoutStats().layouts;`);
    await press(driver, 'Enter');
    const after = await driver.waitFor(`const s = window.Tavlen.layoutStats(); return s.layouts > ${before} ? [s.passMs, s.passEnd - s.keyAt] : null;`, 20000);
    split.push(after[0]);
    splitEnd.push(after[1]);
  }
  console.log(`Enter re-layout pass:              ${fmt(split)}`);
  console.log(`Enter to finished re-layout:       ${fmt(splitEnd)} (including the pause before a layout)`);

  // Line-moving edits at the start, middle and end, 10 runs each: the key to the first frame
  // painted after the pass that laid out the page in view; the key to the whole document
  // settled, and the longest the main thread was held in between (the widest gap between timer
  // ticks, so an upper bound); then the pages and cut points against a whole pass from scratch.
  const LAYOUT = `const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const P = window.Paginate;
    return [window.Tavlen.pages(), P.tops(f).filter((g) => g.matches('.page-gap[data-page-start]')).map((g) => {
      let n = P.nextTop(g); while (n && n.hasAttribute('data-tavlen-generated')) n = P.nextTop(n);
      return [n ? (n.hasAttribute('data-tavlen-cont') ? '+' : '') + n.tagName + ':' + n.textContent.slice(0, 24) : '', parseFloat(g.style.height)]; })];`;
  // The same page starts, and spacers that agree to a tenth of a pixel: the engine answers
  // positions in single precision, steps of a thirty-second of a pixel at the end of the
  // document, and a spacer is the difference of two of them.
  const same = (a, b) => a[0] === b[0] && a[1].length === b[1].length && a[1].every(([t, h], i) => t === b[1][i][0] && Math.abs(h - b[1][i][1]) < 0.1);
  // Watches the main thread from just before the edit: timer ticks (the widest gap between two is
  // the longest slice) and frames (the first one after a finished pass is when it is painted).
  // Each key typed begins the edit again, as bench/editing_slices.mjs counts it in both windows:
  // its own turn and its pass until the page in view is painted are the key's, not the settling.
  const WATCH = `const w = window.__layoutWatch = { from: performance.now(), widest: 0, after: 0, painted: 0, on: true };
    ${TICKS}
    document.getElementById('doc-frame').contentDocument.addEventListener('input', () => { if (w.on) { w.painted = 0; w.frameAt = 0; } }, true);
    ${PASS_PAINTED}
    w.turns = window.Tavlen.recordTurns(true); w.frames = [];
    const frames = () => { w.frames.push(performance.now()); if (w.on) requestAnimationFrame(frames); };
    requestAnimationFrame(frames);
    return true;`;
  const PARAGRAPH = 'A pasted paragraph long enough to take several lines of the page, so that every line after it moves down and the pages after it begin elsewhere than they did. It goes on for one more sentence to be sure of that.';
  const EDITS = [
    ['Enter', { keys: ['Enter'], at: 12 }],
    // Longer than a line, so that it always ends on a line of its own.
    ['a word that wraps a line', { text: ' and then the words run on past the end of the line they are typed on, so that the paragraph takes one line more', at: -1 }],
    ['pasting a paragraph', { paste: PARAGRAPH, at: -1 }],
    ['deleting a page break', { before: ['Control+Enter'], keys: ['Backspace'], at: 12 }],
    // Not one of the four edits the aims name: shown on its own line, left out of "all edits".
    ['undo of words that wrapped a line', { beforeText: ' and then the words run on past the end of the line they are typed on, so that the paragraph takes one line more', keys: ['Control+z'], at: -1, apart: true }],
  ];
  const CARET = (where, at, i) => `const fr = document.getElementById('doc-frame'); const d = fr.contentDocument; const flow = d.getElementById('flow');
    const ps = window.Paginate.tops(flow).filter((p) => p.tagName === 'P' && !p.hasAttribute('data-tavlen-cut') && !p.hasAttribute('data-tavlen-cont') && p.textContent.length > 40);
    const p = ps[Math.min(ps.length - 1, Math.floor(ps.length * ${where}) + ${i} * 2)];
    const w = d.createTreeWalker(p, 4); const t = w.nextNode();
    const r = d.createRange(); r.setStart(t, ${at} < 0 ? t.data.length : Math.min(${at}, t.data.length)); r.collapse(true);
    if (${at} < 0) r.setStart(p, p.childNodes.length);
    const s = d.getSelection(); s.removeAllRanges(); s.addRange(r); fr.focus(); flow.focus({ preventScroll: true });
    p.scrollIntoView({ block: 'center' }); return true;`;
  // Waits until no pass follows the last one for a while: typing reschedules the pass.
  // Null when no pass came at all.
  const settle = async (before) => {
    let after = await driver.waitFor(`const s = window.Tavlen.layoutStats(); return s.layouts > ${before} ? s : null;`, 30000).catch(() => null);
    if (!after) return null;
    for (;;) {
      await new Promise((r) => setTimeout(r, 700));
      const s = await driver.execute(`return window.Tavlen.layoutStats();`);
      if (s.layouts === after.layouts) return s;
      after = s;
    }
  };
  const incremental = !process.argv.includes('--whole');
  const inARow = process.argv.includes('--in-a-row');
  await driver.execute(`window.Paginate.incremental = ${incremental}; return true;`);
  console.log(`passes over an edit that begin near it: ${incremental ? 'on' : 'off'}`);
  let mismatches = 0;
  // The median widest slice after the paint at each place, for the floor below.
  const places = [];
  const painted = [], slices = [], slicesAfter = [], sliceTurns = [], slicesDone = [], quietAfter = [], gcCounts = [], gcPauses = [], overAll = [];
  const whatsOverAll = gapKinds(), ownOverAll = {}, ownLongestAll = [];
  const only = (process.argv.find((a) => a.startsWith('--only=')) || '').slice(7);
  for (const [name, e] of EDITS.filter(([n]) => only.split('|').some((o) => n.includes(o)))) {
    for (const [label, where] of [['start', 0.02], ['middle', 0.5], ['end', 0.97]]) {
      const paint = [], settled = [], widest = [], afterPaint = [], turns = [], spans = [], untilDone = [], quiet = [], gcs = [], pauses = [], over = [];
      const whats = {}, whatsOver = gapKinds(), ownOver = {}, ownTurns = [], ownLongest = [];
      for (let i = 0; i < RUNS; i++) {
        await driver.execute(CARET(where, e.at, i));
        if (e.before || e.beforeText) {
          const b = await driver.execute(`return window.Tavlen.layoutStats().layouts;`);
          for (const k of e.before || []) await press(driver, k);
          if (e.beforeText) await typeText(driver, e.beforeText);
          if (!await settle(b)) console.log(`  NO PASS before ${name} at the ${label}`);
        }
        // Past the undo history's typing pause, so its snapshot of the last key is not in this one's way.
        await new Promise((r) => setTimeout(r, 1500));
        const before = await driver.execute(`return window.Tavlen.layoutStats().layouts;`);
        const logFrom = collector ? driver.output().length : 0;
        await driver.execute(WATCH);
        for (const k of e.keys || []) await press(driver, k);
        if (e.text) await typeText(driver, e.text);
        if (e.paste) {
          await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
            const dt = new DataTransfer(); dt.setData('text/html', '<p>' + arguments[0] + '</p>'); dt.setData('text/plain', arguments[0]);
            window.__layoutWatch.pasteAt = performance.now();
            f.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true })); return true;`, [e.paste]);
        }
        const after = await settle(before);
        const w = await driver.execute(`const w = window.__layoutWatch; w.on = false; window.Tavlen.recordTurns(false); w.lastTurnEnd = window.Tavlen.layoutStats().lastTurnEnd; return w;`);
        if (!after) { mismatches++; console.log(`  NO PASS after ${name} at the ${label}: the edit changed nothing`); continue; }
        // A key is timed from its key down in the page, a paste from just before it was handed in
        // there (not from the watch set up a round trip to the driver before it).
        const from = e.paste ? w.pasteAt : after.keyAt;
        paint.push(w.painted - from);
        settled.push(after.passEnd - from);
        widest.push(w.widest);
        afterPaint.push(w.after);
        // Gaps that began by the end of the editor's last turn: the settling, not the quiet after it.
        const settling = (w.gaps || []).filter(([a]) => a < w.lastTurnEnd);
        untilDone.push(Math.max(0, ...settling.map(([a, b]) => b - a)));
        // How many of them went over the aim, and over how long a settling.
        over.push([settling.filter(([a, b]) => b - a > OVER_MS).length, Math.max(0, w.lastTurnEnd - w.painted)]);
        const own = w.turns.filter(([a]) => a >= w.painted);
        for (const [a, b] of settling.filter(([x, y]) => y - x > OVER_MS)) countKind(whatsOver, gapKind(a, b, own, w.frames), 1);
        ownTurns.push(own.length);
        for (const [a, b, what] of own) { ownLongest.push(b - a); if (b - a > OVER_MS) countKind(ownOver, turnName(what), 1); }
        if (collector) {
          const p = collections(logFrom);
          gcs.push(p.length);
          pauses.push(...p);
          if (!p.length) quiet.push(w.after);
        }
        turns.push(after.longestSlice || 0);
        if (after.longestSliceWhat) whats[after.longestSliceWhat] = (whats[after.longestSliceWhat] || 0) + 1;
        spans.push(after.span ? after.span[1] - after.span[0] + 1 : 0);
        if (inARow && i < RUNS - 1) continue;
        const live = await driver.execute(LAYOUT);
        const whole = await driver.execute(`window.Tavlen.repaginate(); ` + LAYOUT);
        if (!same(live, whole)) {
          mismatches++;
          const k = live[1].findIndex(([t, h], j) => !whole[1][j] || t !== whole[1][j][0] || Math.abs(h - whole[1][j][1]) >= 0.1);
          console.log(`  MISMATCH after ${name} at the ${label}: ${live[0]} pages, whole pass ${whole[0]}; page ${k + 2} begins ${JSON.stringify(live[1][k])}, whole pass ${JSON.stringify(whole[1][k])}`);
        }
      }
      if (!e.apart) {
        if (afterPaint.length) places.push([`${name} at the ${label}`, median(afterPaint)]);
        painted.push(...paint);
        slices.push(...widest);
        slicesAfter.push(...afterPaint);
        sliceTurns.push(...turns);
        slicesDone.push(...untilDone);
        overAll.push(...over);
        for (const [k, n] of Object.entries(whatsOver)) countKind(whatsOverAll, k, n);
        for (const [k, n] of Object.entries(ownOver)) countKind(ownOverAll, k, n);
        ownLongestAll.push(...ownLongest);
        quietAfter.push(...quiet);
        gcCounts.push(...gcs);
        gcPauses.push(...pauses);
      }
      console.log(`${name} at the ${label}: key to the page in view painted ${fmt(paint)}; to the document settled ${fmt(settled)}; ` +
        `longest hold ${fmt(widest)}; longest slice after the paint ${fmt(afterPaint)}; the same up to the editor's last turn ${fmt(untilDone)}; longest turn of layout work in slices ${fmt(turns)} (${Object.entries(whats).map(([k, n]) => k + ' ×' + n).join(', ') || 'none'}); pages laid out again: median ${median(spans)}; ${overText(over)}; ${kindsText(whatsOver)}; ` +
        `${ownText(ownTurns, ownLongest, ownOver)}` +
        (collector ? `; ${collectorText(gcs, pauses, quiet)}` : ''));
    }
  }
  if (painted.length) {
    console.log(`all edits: ${overText(overAll)}; ${kindsText(whatsOverAll)}; the editor's turns while settling: their lengths ${fmt(ownLongestAll)}, ` +
      `over ${OVER_MS} ms: ${ownOverText(ownOverAll)}`);
    console.log(`all edits: key to the page in view painted ${fmt(painted)}; longest hold ${fmt(slices)}; longest slice after the paint ${fmt(slicesAfter)}; the same up to the editor's last turn ${fmt(slicesDone)}; longest turn of layout work in slices ${fmt(sliceTurns)}` +
      (collector ? `; ${collectorText(gcCounts, gcPauses, quietAfter)}` : ''));
  }
  // The engine's own floor for such slices, in the same page and document once settled: a stream
  // of turns as long as the editor's slice, back to back, each waking wrappers far below the view
  // (the engine lays each out) and putting them back to rest as they were, so that nothing moves;
  // and the same stream with turns of script alone. The widest gap between ticks over a stream
  // as long as a long settling is what the engine and this machine give slices of that length,
  // however well they are cut: the editor's slices are read against it.
  const FLOOR_MS = 2000;
  const floorOf = (layout) => driver.executeAsync(`const done = arguments[arguments.length - 1];
    const d = document.getElementById('doc-frame').contentDocument; const f = d.getElementById('flow');
    const rest = Array.from(f.querySelectorAll('[data-tavlen-rest]'));
    const far = rest.slice(Math.floor(rest.length / 2));
    const budget = window.Tavlen.layoutStats().sliceMs;
    const w = { from: performance.now(), widest: 0, after: 0, painted: performance.now(), on: true };
    ${TICKS}
    let k = 0;
    const turn = () => {
      const t = performance.now();
      while (performance.now() - t < budget) {
        if (!${layout} || !far.length) continue;
        const g = far[k++ % far.length];
        const style = g.getAttribute('style');
        window.Paginate.wake(g);
        g.getBoundingClientRect();
        g.setAttribute('data-tavlen-rest', '');
        if (style === null) g.removeAttribute('style'); else g.setAttribute('style', style);
        f.lastElementChild.getBoundingClientRect();
      }
      if (performance.now() - w.from < ${FLOOR_MS}) ch2.port2.postMessage(0);
      else { w.on = false; setTimeout(() => done([w.after, far.length, (w.gaps || []).filter(([a, b]) => b - a > ${OVER_MS}).length]), 50); }
    };
    const ch2 = new MessageChannel();
    ch2.port1.onmessage = turn;
    ch2.port2.postMessage(0);`);
  if (painted.length) {
    const floorLayout = [], floorScript = [], floorOver = [0, 0];
    let wrappers = 0;
    const before = await driver.execute(LAYOUT);
    for (let i = 0; i < RUNS; i++) {
      const [a, n, o] = await floorOf(true);
      floorLayout.push(a); wrappers = n; floorOver[0] += o;
      const [b, , p] = await floorOf(false);
      floorScript.push(b); floorOver[1] += p;
    }
    console.log(`the engine's floor, turns of the slice's length back to back for ${FLOOR_MS / 1000} s, widest gap: waking wrappers at rest (${wrappers} far below the view) ${fmt(floorLayout)}; ` +
      `script alone ${fmt(floorScript)}; gaps over ${OVER_MS} ms: ${rate(floorOver[0], RUNS * FLOOR_MS)} with layout, ${rate(floorOver[1], RUNS * FLOOR_MS)} script alone`);
    const [where, most] = places.reduce((a, b) => (b[1] > a[1] ? b : a));
    console.log(`the widest slice after the paint ÷ the floor with layout: over all edits ${(median(slicesAfter) / median(floorLayout)).toFixed(2)}; ` +
      `at the place where it is widest (${where}, median ${most.toFixed(1)} ms) ${(most / median(floorLayout)).toFixed(2)}`);
    const after = await driver.execute(LAYOUT);
    if (!same(before, after)) { mismatches++; console.log('  MISMATCH: the floor moved the pages'); }
  }
  console.log(`pages and cut points after every edit equal a whole pass from scratch: ${mismatches === 0 ? 'yes' : 'no, ' + mismatches + ' differ or made no pass'}`);
} finally {
  await driver.quit();
}
