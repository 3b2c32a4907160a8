/* QueltFileWatch: turns the host's "file-changed" event into a bar under the ribbon that says what
   another program did to the open file and offers the answers; asks before a save would write over
   a change that has not been answered. */
(function (root) {
  'use strict';

  function quoted(name) { return '\u201C' + name + '\u201D'; }

  function describe(change, doc) {
    const name = quoted(doc && doc.name ? doc.name : '');
    if (change === 'removed') {
      return {
        text: name + (doc && doc.cannotSave
          ? ' was deleted or moved. This window shows what it has already read.'
          : ' was deleted or moved. Your version is still open; Save writes it back.'),
        actions: [{ action: 'dismiss', label: 'OK' }],
      };
    }
    let dirty = false;
    try { dirty = !!(doc && doc.dirty && doc.dirty()); } catch (e) { dirty = false; }
    const actions = [{ action: 'reload', label: 'Reload' }, { action: 'keep', label: 'Keep this version' }];
    if (dirty && doc && typeof doc.saveCopy === 'function') actions.push({ action: 'copy', label: 'Save a copy\u2026' });
    return { text: name + ' was changed by another program.' + (dirty ? ' Reload discards your unsaved changes.' : ''), actions };
  }

  function defaultConfirm(name) {
    const d = root.document;
    return new Promise((resolve) => {
      const dialog = d.createElement('dialog');
      dialog.className = 'mq-close-guard mq-file-confirm';
      const h = d.createElement('h2');
      h.textContent = 'Changed by another program';
      const p = d.createElement('p');
      p.textContent = quoted(name) + ' was changed by another program after you opened it. Saving replaces that version with yours.';
      const row = d.createElement('div');
      row.className = 'mq-close-guard-actions';
      let done = false;
      const G = root.QueltCloseGuard;
      const focusBack = G && G.holdFocus ? G.holdFocus(d) : () => {};
      const finish = (v) => { if (done) return; done = true; try { dialog.close(); } catch (e) { /* closed */ } dialog.remove(); focusBack(); resolve(v); };
      const save = d.createElement('button');
      save.type = 'button'; save.dataset.value = 'save'; save.textContent = 'Save over it';
      save.addEventListener('click', () => finish(true));
      const cancel = d.createElement('button');
      cancel.type = 'button'; cancel.dataset.value = 'cancel'; cancel.textContent = 'Cancel';
      cancel.addEventListener('click', () => finish(false));
      row.append(save, cancel);
      dialog.append(h, p, row);
      dialog.addEventListener('cancel', (e) => { e.preventDefault(); finish(false); });
      d.body.appendChild(dialog);
      if (typeof dialog.showModal === 'function') dialog.showModal(); else dialog.setAttribute('open', '');
      cancel.focus();
    });
  }

  function controller(options) {
    const invoke = options.invoke;
    const docOf = (id) => { try { return options.doc(id) || null; } catch (e) { return null; } };
    const show = options.show || function () {};
    const confirm = options.confirm || defaultConfirm;
    const send = (name, id) => { try { Promise.resolve(invoke(name, { id })).catch(() => {}); } catch (e) { /* ignored */ } };

    const pending = new Map();
    const self = { pending, current: null, tracked: null };
    const ids = options.ids || (() => (self.tracked ? [self.tracked] : []));

    function next() {
      for (const [id, change] of Array.from(pending)) {
        const doc = docOf(id);
        if (!doc) { pending.delete(id); continue; }
        self.current = { id, change };
        const d = describe(change, doc);
        show({ id, change, text: d.text, actions: d.actions });
        return;
      }
      self.current = null;
      show(null);
    }

    self.changed = function (id, change) {
      const doc = docOf(id);
      if (!doc || (change !== 'changed' && change !== 'removed')) return;
      if (change === 'removed') { try { doc.markDirty(); } catch (e) { /* the bar still shows */ } }
      pending.set(id, change);
      if (options.changed) options.changed(id, change);
      if (!self.current || self.current.id === id) next();
    };

    self.answer = async function (action) {
      const cur = self.current;
      if (!cur) return;
      pending.delete(cur.id);
      self.current = null;
      show(null);
      const doc = docOf(cur.id);
      if (doc) {
        if (action === 'reload') {
          send('file_keep', cur.id);
          let ok;
          try { ok = await doc.reload(); } catch (e) { ok = false; }
          if (ok === false && docOf(cur.id) && !pending.has(cur.id)) pending.set(cur.id, cur.change);
        } else if (action === 'keep') {
          send('file_keep', cur.id);
          try { doc.markDirty(); } catch (e) { /* ignored */ }
        } else if (action === 'copy') {
          if (typeof doc.saveCopy === 'function') { try { await doc.saveCopy(); } catch (e) { /* the page reports it */ } }
        }
      }
      if (!self.current) next();
    };

    self.checkAll = function () { for (const id of ids()) send('file_check', id); };

    self.beforeSave = async function (id) {
      if (pending.get(id) !== 'changed') return true;
      const doc = docOf(id);
      const ok = await confirm(doc && doc.name ? doc.name : '');
      if (!ok) return false;
      send('file_keep', id);
      pending.delete(id);
      if (self.current && self.current.id === id) next();
      return true;
    };

    self.forget = function (id) {
      pending.delete(id);
      if (self.current && self.current.id === id) next();
    };

    self.track = function (id) {
      const nextId = id || null;
      if (nextId === self.tracked) return;
      const prev = self.tracked;
      if (prev) { self.forget(prev); send('file_unwatch', prev); }
      self.tracked = nextId;
      if (nextId) send('file_watch', nextId);
    };

    return self;
  }

  function install(options) {
    const bridge = root.QueltBridge;
    const invoke = options.invoke || (bridge && typeof bridge.invoke === 'function' ? bridge.invoke.bind(bridge) : null);
    if (!invoke) return null;
    const d = root.document;
    const bar = d.createElement('div');
    bar.className = 'mq-file-bar';
    bar.setAttribute('role', 'status');
    bar.hidden = true;
    const text = d.createElement('span');
    text.className = 'mq-file-bar-text';
    const actions = d.createElement('span');
    actions.className = 'mq-file-bar-actions';
    bar.append(text, actions);
    if (options.after && options.after.isConnected) options.after.after(bar);
    else d.body.insertBefore(bar, d.body.firstChild);

    let ctl = null;
    const draw = (state) => {
      actions.textContent = '';
      if (!state) { bar.hidden = true; delete bar.dataset.id; text.textContent = ''; return; }
      text.textContent = state.text;
      bar.dataset.id = state.id;
      bar.dataset.change = state.change;
      for (const a of state.actions) {
        const b = d.createElement('button');
        b.type = 'button';
        b.dataset.action = a.action;
        b.textContent = a.label;
        b.addEventListener('mousedown', (e) => e.preventDefault());
        b.addEventListener('click', () => ctl.answer(a.action));
        actions.appendChild(b);
      }
      bar.hidden = false;
    };
    ctl = controller({ invoke, ids: options.ids, doc: options.doc, changed: options.changed, confirm: options.confirm, show: draw });
    ctl.element = bar;
    bar.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && ctl.current) ctl.answer(ctl.current.change === 'removed' ? 'dismiss' : 'keep');
    });
    const listen = options.listen || ((handler) => {
      if (bridge && bridge.event && typeof bridge.event.listen === 'function') {
        bridge.event.listen('file-changed', (e) => handler(e && e.payload !== undefined ? e.payload : e));
      }
    });
    listen((payload) => { if (payload) ctl.changed(payload.id, payload.change); });
    root.addEventListener('focus', () => ctl.checkAll());
    d.addEventListener('visibilitychange', () => { if (d.visibilityState === 'visible') ctl.checkAll(); });
    return ctl;
  }

  const QueltFileWatch = { install, controller, describe };
  root.QueltFileWatch = QueltFileWatch;
  if (typeof module === 'object' && module.exports) module.exports = QueltFileWatch;
})(typeof window !== 'undefined' ? window : globalThis);
