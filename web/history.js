/* History: undo and redo over snapshots of the flow's markup, the caret and the page setup.
   Pictures are pooled so that one pasted photograph is held once, not once per step. */
(function (root) {
  'use strict';

  const LIMIT = 120;
  const TYPING_PAUSE = 600;

  function doc() {
    const D = root.TavlenDoc;
    if (!D) throw new Error('the history needs the document part module');
    return D;
  }

  function randomTag() {
    const chars = '0123456789abcdefghijklmnopqrstuvwxyz';
    let out = '';
    const c = root.crypto;
    const bytes = c && c.getRandomValues ? c.getRandomValues(new Uint8Array(8)) : null;
    for (let i = 0; i < 8; i++) out += chars[(bytes ? bytes[i] : Math.floor(Math.random() * 256)) % 36];
    return out;
  }

  function create(options) {
    const read = options.read;
    const write = options.write;
    const onChange = options.onChange || function () {};
    // Where the caret stands now, as a snapshot holds it (optional).
    const caretNow = options.caret || null;
    const timers = options.timers || { set: (fn, ms) => setTimeout(fn, ms), clear: (t) => clearTimeout(t) };
    // Runs `fn` once the edit just made is on screen (by default at the next turn).
    const later = options.later || { set: (fn) => timers.set(fn, 0), clear: (t) => timers.clear(t) };

    const token = 'tavlen-history-' + randomTag() + ':';
    const byKey = new Map();
    const byUrl = new Map();
    let nextKey = 1;

    let past = [];
    let future = [];
    let pending = null;
    let settled = null;
    let suspended = false;
    // A settle asked for and not read yet: the document is read once the edit is painted, or
    // before anything changes it again (`before`), whichever comes first.
    let due = null;

    function takeDue() {
      if (due === null) return;
      later.clear(due);
      due = null;
      settled = snap() || settled;
    }

    // The last markup packed: reading a document that has not changed gives the same markup,
    // packed once.
    let lastPacked = null;

    function pack(snapshot, label) {
      let p = lastPacked;
      if (!p || p.raw !== snapshot.html || !Array.from(p.refs).every((k) => byKey.has(k))) {
        const D = doc();
        const refs = new Set();
        const html = D.replaceImgSrc(snapshot.html, D.IMG_VALUE.data, true, (head, value) => {
          let key = byUrl.get(value);
          if (key === undefined) {
            key = nextKey++;
            byUrl.set(value, key);
            byKey.set(key, value);
          }
          refs.add(key);
          return head + token + key + '"';
        });
        p = lastPacked = { raw: snapshot.html, html, refs };
      }
      return { html: p.html, refs: p.refs, caret: snapshot.caret, page: snapshot.page, label: label || '' };
    }

    // Packed markup is equal exactly when the markup is: a picture keeps its key while any step
    // holds it.
    function isTop(entry) { return past.length > 0 && past[past.length - 1].html === entry.html; }

    // The last entry unpacked: an undo compares the step with the document, then writes it.
    let unpacked = { entry: null, text: '' };
    function unpack(entry) {
      if (unpacked.entry === entry) return unpacked.text;
      const text = unpackText(entry);
      unpacked = { entry, text };
      return text;
    }

    function unpackText(entry) {
      const D = doc();
      const tokenTest = (text, at) => {
        if (!text.startsWith(token, at)) return -1;
        let q = at + token.length;
        const s = q;
        while (q < text.length && text[q] >= '0' && text[q] <= '9') q++;
        return q > s && text[q] === '"' ? q : -1;
      };
      return D.replaceImgSrc(entry.html, tokenTest, true, (head, value, whole) => {
        const url = byKey.get(Number(value.slice(token.length)));
        return url === undefined ? whole : head + url + '"';
      });
    }

    function sweep() {
      const live = new Set();
      for (const e of past) for (const k of e.refs) live.add(k);
      for (const e of future) for (const k of e.refs) live.add(k);
      for (const [k, url] of Array.from(byKey)) {
        if (!live.has(k)) { byKey.delete(k); byUrl.delete(url); }
      }
    }

    function snap() {
      const s = read();
      return s && typeof s.html === 'string' ? s : null;
    }

    function report() { onChange(state()); }

    function capPush(entry) {
      past.push(entry);
      while (past.length > LIMIT) past.shift();
    }

    // The settled state packed in a turn of its own while nothing waits: the next edit or undo
    // finds it packed, and neither the read nor the packing holds the window as long as both.
    function packLater() {
      const s = settled;
      if (s) later.set(() => { if (settled === s) pack(s); });
    }

    // Ends a burst of typing without reading the document.
    function endBurst() {
      if (pending === null) return;
      timers.clear(pending);
      pending = null;
    }
    function commit(label) {
      if (suspended) return;
      takeDue();
      // A command ends a burst of typing: what is typed after it is a step of its own, not
      // part of the burst from before it, which one undo would take away with the command.
      endBurst();
      const now = snap();
      if (!now) return;
      const entry = pack(now, label);
      if (isTop(entry)) return;
      capPush(entry);
      future = [];
      sweep();
      settled = now;
      report();
    }

    function typed() {
      if (suspended) return;
      takeDue();
      const entry = pending === null && settled ? pack(settled, 'typing') : null;
      if (entry && !isTop(entry)) {
        capPush(entry);
        future = [];
        sweep();
        report();
      }
      if (pending !== null) timers.clear(pending);
      pending = timers.set(() => {
        pending = null;
        settled = snap() || settled;
        report();
        packLater();
      }, TYPING_PAUSE);
    }

    function flush() {
      takeDue();
      if (pending === null) return;
      timers.clear(pending);
      pending = null;
      settled = snap() || settled;
    }

    // After an edit made through commit(): the document as it is now is where the next burst of
    // typing starts from. Without it the burst would be recorded from before the edit, and one
    // undo would take the edit away together with the typing.
    function settle() {
      if (suspended || due !== null) return;
      // Input raised while the command ran (the engine's formatting fires input events) is the
      // command's, not a burst of typing: the next keys start one of their own.
      endBurst();
      // Read once the edit is painted, then packed in a turn after that.
      due = later.set(() => {
        due = null;
        settled = snap() || settled;
        packLater();
      });
    }

    // Before a change that does not pass through commit() (typing): a settle still waiting is
    // read now, while the document is as the last edit left it.
    function before() {
      if (suspended) return;
      takeDue();
      // A burst is undone to where it began: the caret the settled state was read with may stand
      // pages away, as a click moves it without an edit, and undo would take the view there.
      if (pending === null && settled && caretNow) settled = Object.assign({}, settled, { caret: caretNow() });
    }

    function restore(entry) {
      suspended = true;
      try {
        write({ html: unpack(entry), caret: entry.caret, page: entry.page });
      } finally {
        suspended = false;
        unpacked = { entry: null, text: '' };
      }
    }

    // A step that would leave the document as it is shows nothing: every undo and redo
    // changes what the person sees, so such steps are passed over.
    function same(entry, now) {
      return !!now && unpack(entry) === now.html && JSON.stringify(entry.page) === JSON.stringify(now.page);
    }

    function undo() {
      flush();
      const now = snap();
      while (past.length && same(past[past.length - 1], now)) past.pop();
      if (!past.length) { sweep(); report(); return false; }
      const entry = past.pop();
      if (now) future.push(pack(now, ''));
      restore(entry);
      sweep();
      settled = snap() || settled;
      report();
      return true;
    }

    function redo() {
      flush();
      const now = snap();
      while (future.length && same(future[future.length - 1], now)) future.pop();
      if (!future.length) { sweep(); report(); return false; }
      const entry = future.pop();
      if (now) capPush(pack(now, entry.label));
      restore(entry);
      sweep();
      settled = snap() || settled;
      report();
      return true;
    }

    function reset() {
      endBurst();
      if (due !== null) { later.clear(due); due = null; }
      past = [];
      future = [];
      sweep();
      settled = snap();
      report();
    }

    function state() {
      return { canUndo: past.length > 0, canRedo: future.length > 0, depth: past.length };
    }

    function stats() {
      let bytes = 0;
      for (const url of byKey.values()) bytes += url.length;
      return { depth: past.length, redoDepth: future.length, pictures: byKey.size, pictureBytes: bytes };
    }

    return { commit, typed, flush, settle, before, undo, redo, reset, state, stats };
  }

  const History = { create, LIMIT, TYPING_PAUSE };
  root.History = History;
  if (typeof module === 'object' && module.exports) module.exports = History;
})(typeof window !== 'undefined' ? window : globalThis);
