// What the layout would cost with each page's content in a box of its own that the engine lays
// out alone (contain: strict, the page's content height), against the one flow the editor uses
// today, in the real program: the generated 300-page document is laid out by the editor, then
// its pages are moved into such boxes and
//  - a character typed in the middle, with the layout it needs, in the flow and in a box;
//  - a paragraph put into a page with room, placed and checked;
//  - a paragraph put into a page without room, the pages after it refitted by whole blocks
//    (blocks moved, pages laid out again).
// The editor is not told of the boxes (its own passes are stopped): a probe of the engine only.
// Run: xvfb-run -a -s "-screen 0 1600x1000x24" node bench/page_boxes.mjs
import { startEditor } from '../tests/e2e/session.mjs';
import { longFlow } from '../tests/e2e/longdoc.mjs';

const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const { driver } = await startEditor();
try {
  const pages = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument;
      d.getElementById('flow').innerHTML = arguments[0]; window.Tavlen.repaginate(); return window.Tavlen.pages();`, [longFlow(335)]);
  console.log(`document: ${pages} pages`);
  const flat = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const flow = d.getElementById('flow');
    const ps = window.Paginate.tops(flow).filter((x) => x.tagName === 'P' && x.firstChild && x.firstChild.nodeType === 3);
    const p = ps[ps.length >> 1];
    flow.offsetHeight;
    const t = performance.now(); for (let i = 0; i < 20; i++) { p.firstChild.appendData('x'); p.getBoundingClientRect(); } return (performance.now() - t) / 20;`);
  const boxed = await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const flow = d.getElementById('flow');
    window.Paginate.repaginate = () => ({ pages: ${pages}, startsWith: [], pageGeoms: [], pageSections: [], ms: 0, unchanged: true });
    const boxes = [];
    const newBox = () => { const b = d.createElement('div'); b.setAttribute('data-tavlen-generated', 'page'); b.className = 'page-box';
      b.style.cssText = 'contain: strict; display: flow-root; margin-bottom: 100px'; boxes.push(b); return b; };
    const style = d.createElement('style'); style.textContent = '.page-box > :first-child { margin-top: 0 !important; }'; d.head.appendChild(style);
    const frag = d.createDocumentFragment();
    let box = newBox(); frag.appendChild(box);
    for (const k of window.Paginate.tops(flow)) {
      if (k.matches('.page-gap[data-page-start]')) { box = newBox(); frag.appendChild(box); continue; }
      if (!k.hasAttribute('data-tavlen-generated')) box.appendChild(k);
    }
    let t = performance.now();
    flow.textContent = ''; flow.appendChild(frag); flow.offsetHeight;
    const wrapMs = performance.now() - t;
    // The boxes take the tallest page's content (the editor's own page size, without knowing it).
    const bottom = (b) => { const l = b.lastElementChild; return l ? l.getBoundingClientRect().bottom - b.getBoundingClientRect().top : 0; };
    const H = Math.max(...boxes.map(bottom));
    for (const b of boxes) b.style.height = Math.ceil(H + 1) + 'px';
    const over = (b) => bottom(b) > H + 0.5;
    window.__boxes = { boxes, newBox, over, H, flow };
    const mid = boxes[boxes.length >> 1];
    const p = Array.from(mid.children).find((x) => x.tagName === 'P' && x.firstChild && x.firstChild.nodeType === 3);
    flow.offsetHeight;
    t = performance.now(); for (let i = 0; i < 20; i++) { p.firstChild.appendData('x'); p.getBoundingClientRect(); }
    return { wrapMs, typeMs: (performance.now() - t) / 20, boxes: boxes.length, H };`);
  console.log(`a character typed in the middle, with its layout: one flow ${flat.toFixed(2)} ms, page boxes ${boxed.typeMs.toFixed(2)} ms`);
  console.log(`moving the ${boxed.boxes} pages into boxes once: ${boxed.wrapMs.toFixed(0)} ms (content height ${boxed.H.toFixed(1)} px)`);

  // A paragraph put in after the first paragraph of a page, then the pages refitted by whole
  // blocks: a page that spills gives its last blocks to the next, takes back what fits, and the
  // refit stops at the first page after the edit that neither gives nor takes.
  const runs = [];
  for (let i = 0; i < 10; i++) {
    runs.push(await driver.execute(`const d = document.getElementById('doc-frame').contentDocument; const { boxes, newBox, over, flow } = window.__boxes;
      const from = (boxes.length >> 1) + ${i} * 3;
      const q = Array.from(boxes[from].children).find((x) => x.tagName === 'P');
      const np = d.createElement('p'); np.className = 's-body';
      np.textContent = 'A new paragraph typed here, long enough to take a line or two of the page so that what follows moves down.';
      const t = performance.now();
      q.after(np);
      let moves = 0, pages = 0;
      for (let k = from; k < boxes.length && pages < 400; k++) {
        const b = boxes[k]; pages++;
        let moved = false;
        while (over(b) && b.children.length > 1) {
          const next = boxes[k + 1] || (() => { const nb = newBox(); flow.appendChild(nb); return nb; })();
          next.insertBefore(b.lastElementChild, next.firstChild); moves++; moved = true;
        }
        const next = boxes[k + 1];
        while (next && next.firstElementChild) {
          const n = next.firstElementChild; b.appendChild(n);
          if (over(b)) { next.insertBefore(n, next.firstChild); break; }
          moves++; moved = true;
        }
        if (!moved && k > from) break;
      }
      return { ms: performance.now() - t, moves, pages };`));
  }
  const roomy = runs.filter((r) => r.moves === 0);
  const spilled = runs.filter((r) => r.moves > 0);
  if (roomy.length) console.log(`a paragraph into a page with room (${roomy.length} of 10): median ${median(roomy.map((r) => r.ms)).toFixed(1)} ms`);
  for (const r of spilled) console.log(`a paragraph into a page without room: ${r.ms.toFixed(0)} ms, ${r.moves} blocks moved over ${r.pages} pages (${(r.ms / r.moves).toFixed(1)} ms a move)`);
} finally {
  await driver.quit();
}
