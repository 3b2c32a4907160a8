// What one change of the document's scroll extent costs the window, in the real program under
// Xvfb, on the generated 300-page document with the middle page in view: the widest gap between
// ticks of a timer and of messages (bench/thread-watch.mjs) after a 1 px change of
//  - the stage (the scroll extent and the frame's clip), the frame, and both together;
//  - a spacer at the end of the scroller, which changes the scroll extent alone;
//  - a paragraph's colour in view (a small repaint), and nothing at all (the ticks' own floor).
// The frame and the stage change height only while the document's end is near the view; this
// shows what each change it saves costs. RUNS=n in the environment (default 10).
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/extent_changes.mjs
import { startEditor, endEditor, sleep } from '../tests/e2e/session.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';
import { TICKS } from './thread-watch.mjs';

const RUNS = Number(process.env.RUNS) || 10;
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const grow = (id) => `const el = document.getElementById('${id}'); el.style.height = (parseFloat(el.style.height) + dir) + 'px';`;
const CASES = [
  ['the stage', grow('doc-stage')],
  ['the frame', grow('doc-frame')],
  ['the stage and the frame', grow('doc-stage') + ' { ' + grow('doc-frame') + ' }'],
  ['a spacer at the end of the scroller', `let el = document.getElementById('bench-spacer');
    if (!el) { el = document.createElement('div'); el.id = 'bench-spacer'; el.style.height = '10px'; document.getElementById('doc-scroll').appendChild(el); }
    el.style.height = (parseFloat(el.style.height) + dir) + 'px';`],
  ['a paragraph\'s colour in view', `const d = document.getElementById('doc-frame').contentDocument; const s = document.getElementById('doc-scroll').getBoundingClientRect();
    const f = document.getElementById('doc-frame').getBoundingClientRect(); const p = d.elementFromPoint(120, (s.top + s.bottom) / 2 - f.top);
    if (p) p.style.color = p.style.color ? '' : 'rgb(1, 1, 1)';`],
  ['nothing', ''],
];

const session = await startEditor();
const { driver } = session;
try {
  const pages = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
    d.getElementById('flow').innerHTML = arguments[0]; window.Tavlen.repaginate(); return window.Tavlen.pages();`, [longFlow(335)]);
  await sleep(1500);
  await driver.execute(`const s = document.getElementById('doc-scroll'); s.scrollTop = s.scrollHeight / 2; return true;`);
  await sleep(800);
  console.log(`document: ${pages} pages, middle page in view; ${RUNS} changes each, alternately up and down`);
  for (const [name, code] of CASES) {
    const gaps = [];
    for (let i = 0; i < RUNS; i++) {
      await driver.execute(`const w = window.__extentWatch = { widest: 0, on: true }; ${TICKS}
        setTimeout(() => { const dir = ${i % 2 ? -1 : 1}; w.widest = 0; ${code} }, 30);
        setTimeout(() => { w.on = false; }, 330); return true;`);
      await sleep(420);
      gaps.push(await driver.execute('return window.__extentWatch.widest;'));
    }
    console.log(`${name}: widest gap median ${median(gaps).toFixed(1)} ms, min ${Math.min(...gaps).toFixed(1)}, max ${Math.max(...gaps).toFixed(1)}`);
  }
} finally {
  await endEditor(session);
}
