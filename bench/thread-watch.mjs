// What bench/pagination.mjs and bench/editing_slices.mjs put in a page just before an edit, as
// script source: ticks that time the gaps in the page's main thread into the watch object `w`
// (`widest`: the widest gap since the start; `after`: the widest that began once the edit was
// painted; `gaps`: those over 2 ms that began then, as [begin, end]), until `w.on` is false. A
// page's paint rule sets `w.frameAt` in the frame that paints the edit; the engine paints in that
// frame's task, after its callbacks, so the edit counts as painted (`w.painted`) at the first
// tick after it, when the thread is free again.
export const TICKS = `let last = performance.now();
  const seen = () => { const t = performance.now(); w.widest = Math.max(w.widest, t - last);
    if (w.frameAt && !w.painted) w.painted = t;
    else if (w.painted && last >= w.painted) { w.after = Math.max(w.after, t - last); if (t - last > 2) (w.gaps || (w.gaps = [])).push([last, t]); }
    last = t; };
  // Ticks of three kinds: a timer set from a timer five deep waits 4 ms or more even when the
  // thread is free, and messages can wait behind timers that are due; any one running shows the
  // thread was free. A message on a channel goes by way of the engine's network process and
  // back, so it can come late while the thread is free; one posted to the window stays in the
  // page.
  const tick = () => { seen(); if (w.on) setTimeout(tick, 0); };
  setTimeout(tick, 0);
  const ch = new MessageChannel();
  ch.port1.onmessage = () => { seen(); if (w.on) ch.port2.postMessage(0); };
  ch.port2.postMessage(0);
  const own = 'thread-watch-' + Math.random();
  const posted = (e) => { if (e.source !== window || e.data !== own) return; seen(); if (w.on) window.postMessage(own, '*'); else window.removeEventListener('message', posted); };
  window.addEventListener('message', posted);
  window.postMessage(own, '*');`;

// When the program paints the edit: the first frame after a pass that ended after the last key
// (typed words lay out after each key, so the page counts as painted for the last key).
export const PASS_PAINTED = `w.key = window.Tavlen.layoutStats().keyAt; w.before = window.Tavlen.layoutStats().layouts;
  const frame = () => { const s = window.Tavlen.layoutStats(); if (s.keyAt !== w.key) { w.key = s.keyAt; w.painted = 0; w.frameAt = 0; }
    if (!w.frameAt && s.layouts > w.before && s.passEnd >= s.keyAt) w.frameAt = performance.now(); if (w.on) requestAnimationFrame(frame); };
  requestAnimationFrame(frame);`;
