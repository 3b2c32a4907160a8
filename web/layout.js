/* Layout: the order of one layout of the open document. The paginator's pass over the flow, then
   what follows it (the pages' numbers, the live parts' page numbers, the running heads, the page
   boxes and what stands on them, the frame and the outline); after a pass over an edit that went
   on in slices, the slices and then those parts a turn each; and the whole of it again, at most
   twice, when a header or footer came out taller than the room the pass gave it. The editor page
   gives the steps (`create(host)`, see `HOST` below); this module holds their order, the passes
   still going and the figures of the last layout. */
(function (root) {
  'use strict';

  // What a part of the work after a pass answers when it has more for another turn.
  const AGAIN = Object.freeze({ again: true });
  // A layout is laid out again at most this often for headers and footers that did not fit.
  const RETRIES = 2;
  // A slice's length after the first (ms).
  const SLICE_MS = 3;
  // How long a turn's message may take to arrive with the window free.
  const TURN_WAY_MS = 1;
  // What the editor page gives, each a function unless said:
  const HOST = Object.freeze([
    'GAP',            // the gap between pages on screen (a number)
    'canLayOut',      // a flow, its document, a geometry and the paginator are there
    'prepare',        // (options, gap) → {pages, reserve, edits}: everything the pass reads set up, the edits taken
    'pass',           // (options, gap, that, changed) → the paginator's answer
    'afterKeyPass',   // after each layout asked for, in its own turn
    'flow',           // the flow now
    'layingOut',      // (fn): runs the layout's own changes of the flow
    'dropChanges',    // the flow's changes so far are the layout's own, not edits
    'pending',        // a layout is asked for already
    'turns',          // {at(fn), drop(handle), lastEnded()}: a turn of its own
    'frames',         // {when(fn)}: clear of the engine's next frame
    'sections',       // the sections' own pages, as `prepare` answers them
    'markRows',       // the parts after a pass, in their order (see `partsAfter`)
    'takePages',
    'livePages',
    'headings',
    'trackHeadings',
    'paintPages',
    'placeOnPages',
    'shortfalls',
    'sizeFrame',
    'finished',       // (answer): the status and what waits for a layout
    'settled',        // after the parts of a pass, the first layout's own check
  ]);

  function now() {
    const p = root.performance;
    return p && typeof p.now === 'function' ? p.now() : Date.now();
  }

  function create(host) {
    for (const k of HOST) if (!(k in host)) throw new Error('The layout needs ' + k);
    // The layout's own state.
    const s = {
      slices: null,           // a pass over an edit still going in slices: {r, timer}
      sliceEnd: null,         // a pass laid out in slices whose parts wait for their turns
      longestSlice: 0,        // the longest turn of layout work since the last layout asked for, and what it was
      longestSliceWhat: '',
      lastLayoutMs: 0,        // the paginator's time in the last pass
      layouts: 0,             // layouts done
      lastPassEnd: 0,         // when the last one ended
      lastPassMs: 0,          // how long it took, from when it was asked for
      lastSpan: null,         // the pages it laid out again: [first, last] (from 0)
    };
    const touched = (fn) => root.Paginate.wakeTouched(host.flow(), fn);

    // One layout: the pass, then what follows it now, or the slices.
    function run(options) {
      const o = options || {};
      if (!host.canLayOut()) return null;
      finishSlices();
      if (!o.attempt) { s.longestSlice = 0; s.longestSliceWhat = ''; }
      const gap = typeof o.gap === 'number' ? o.gap : host.GAP;
      const attempt = o.attempt || 0;
      const t0 = o.t0 || now();
      const plan = host.prepare(o, gap);
      dropSlices();
      const changed = o.full || attempt || gap !== host.GAP ? null : plan.edits;
      const r = host.pass(o, gap, plan, changed);
      let out = r;
      if (r.unchanged) {
        // Nothing moved: the pages, their numbers and their furniture stand as painted.
        finish(r, t0);
      } else if (r.partial) sliceOn(r, t0);
      else out = runParts(partsAfter(r, o, { gap, pages: plan.pages, attempt, t0 }));
      host.afterKeyPass();
      return out;
    }

    // Runs parts in order until one answers: the last always does. A part that answers AGAIN has
    // more to do.
    function runParts(parts) {
      for (const part of parts) {
        let x = part();
        while (x === AGAIN) x = part();
        if (x) return x.out;
      }
      return null;
    }

    // The parts of what follows a pass, in order: the table rows marked; the pages' numbers; the
    // live parts' page numbers; the running heads; the page boxes and what stands on them (or the
    // layout again, when a header or footer did not fit: its answer ends the list); the frame,
    // the outline and the status. After a pass in slices they run a turn each, and the page
    // boxes a few at a time.
    function partsAfter(r, o, ctx) {
      const { gap, pages, attempt, t0 } = ctx;
      let heads = null;
      const painting = {};
      return [() => {
        host.markRows();
        return null;
      }, () => {
        host.takePages(r);
        return null;
      }, () => {
        host.livePages();
        return null;
      }, () => {
        // One reading of the headings serves the running heads and the outline.
        heads = host.headings();
        return null;
      }, () => {
        touched(() => host.trackHeadings(gap, heads));
        return null;
      }, () => {
        return touched(() => host.paintPages(gap, ctx.sliced ? painting : null)) ? AGAIN : null;
      }, () => {
        touched(() => host.placeOnPages(gap));
        const extra = attempt < RETRIES ? host.shortfalls(o.extra, pages) : null;
        if (extra) return { out: run(Object.assign({}, o, { extra, attempt: attempt + 1, t0 })) };
        return null;
      }, () => {
        host.sizeFrame(gap, heads);
        finish(r, t0);
        host.settled();
        return { out: r };
      }];
    }

    function finish(r, t0) {
      host.finished(r);
      s.lastLayoutMs = r.ms;
      s.layouts++;
      s.lastPassEnd = now();
      s.lastPassMs = s.lastPassEnd - t0;
      s.lastSpan = r.unchanged ? null : (r.span || [0, Math.max(0, (r.pages || 1) - 1)]);
    }

    function noteSlice(r, t0) {
      s.lastLayoutMs = r.ms;
      s.layouts++;
      s.lastPassEnd = now();
      s.lastPassMs = s.lastPassEnd - t0;
      s.lastSpan = r.span || null;
      host.dropChanges();
    }

    // The job's next slice, clear of the engine's next frame.
    function sliceAt(job, fn) {
      job.timer = 0;
      host.frames.when(() => { if (s.slices === job && !job.timer) job.timer = host.turns.at(fn); });
    }

    // The pages after the one in view, a slice at a time while nothing else waits; an edit in
    // between leaves the rest to the pass it asks for.
    function sliceOn(r, t0) {
      noteSlice(r, t0);
      const job = { r, timer: 0 };
      s.slices = job;
      const next = () => {
        job.timer = 0;
        if (s.slices !== job) return;
        if (host.pending()) return;
        const t = now();
        // The engine's own work since the last turn (laying out what that turn changed, painting)
        // holds a key as long as a slice would: past the message's way here, it counts as the slice's.
        const busy = t - host.turns.lastEnded() - TURN_WAY_MS;
        const x = host.layingOut(() => job.r.more(SLICE_MS, busy));
        if (!x) { if (s.slices === job) s.slices = null; return; }
        if (x.partial) { job.r = x; noteSlice(x, t); sliceAt(job, next); sliceTurn(t, 'slice'); return; }
        s.slices = null;
        host.dropChanges();
        // The pages' numbers, furniture and outline follow in turns of their own, so that neither
        // those turns nor the last slice holds the window long.
        const fin = { flow: host.flow(), parts: partsAfter(x, {}, { gap: host.GAP, pages: host.sections(), attempt: 0, t0: t, sliced: true }), timer: 0 };
        fin.count = fin.parts.length;
        s.sliceEnd = fin;
        const part = () => {
          fin.timer = 0;
          if (s.sliceEnd !== fin) return;
          const t1 = now();
          // A part that lays out again finds no finish waiting.
          s.sliceEnd = null;
          const k = fin.count - fin.parts.length + 1;
          if (fin.flow === host.flow()) {
            const y = fin.parts[0]();
            if (y !== AGAIN) fin.parts.shift();
            if ((!y || y === AGAIN) && fin.parts.length) { s.sliceEnd = fin; fin.timer = host.turns.at(part); }
          }
          // What the part changed in the flow (numbers, pictures put in place) is the layout's,
          // not an edit: the next pass would otherwise begin there.
          host.dropChanges();
          sliceTurn(t1, 'finish ' + k);
        };
        fin.timer = host.turns.at(part);
        sliceTurn(t, 'last slice');
      };
      sliceAt(job, next);
    }

    // The longest turn of layout work after a pass that began in slices and what it was, for the
    // measures.
    function sliceTurn(t, what) {
      const ms = now() - t;
      if (ms > s.longestSlice) { s.longestSlice = ms; s.longestSliceWhat = what; }
    }

    // What follows a pass laid out in slices, now if it is still waiting: a layout that begins
    // meanwhile finds the pages painted as the pass left them.
    function finishSlices() {
      const fin = s.sliceEnd;
      if (!fin) return;
      s.sliceEnd = null;
      host.turns.drop(fin.timer);
      // A document opened since has a layout of its own coming.
      if (fin.flow === host.flow()) runParts(fin.parts);
    }

    function dropSlices() {
      const job = s.slices;
      if (!job) return;
      if (job.timer) host.turns.drop(job.timer);
      s.slices = null;
    }

    return Object.freeze({
      run,
      // Slices or their parts are still to come.
      busy: () => !!(s.slices || s.sliceEnd),
      lastLayoutMs: () => s.lastLayoutMs,
      stats: () => ({ layouts: s.layouts, passMs: s.lastPassMs, paginateMs: s.lastLayoutMs, passEnd: s.lastPassEnd, span: s.lastSpan,
        longestSlice: s.longestSlice, longestSliceWhat: s.longestSliceWhat }),
    });
  }

  const Layout = Object.freeze({ create, AGAIN, RETRIES, HOST, SLICE_MS });
  root.TavlenLayout = Layout;
  if (typeof module === 'object' && module.exports) module.exports = Layout;
})(typeof window !== 'undefined' ? window : globalThis);
