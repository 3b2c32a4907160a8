/* RibbonMobile: the phone ribbon. Below 600 dp the desktop ribbon gives way to a bottom bar of
   five slots and More, a sheet of the commands by tab, and a top bar with undo, redo and save
   (or a report of those three to a host that draws its own title bar). It does no editing:
   every button clicks the desktop ribbon's own control. */
(function (root) {
  'use strict';

  function install(options) {
    const o = options || {};
    const S = root.RibbonSlots;
    const doc = o.root || root.document;
    const win = doc.defaultView || root;
    const html = doc.documentElement;
    const registry = Array.isArray(o.registry) ? o.registry : [];
    const tabs = Array.isArray(o.tabs) ? o.tabs : [];
    const width = typeof o.width === 'function' ? o.width : () => win.innerWidth;
    const hostBar = typeof o.hostBar === 'function' ? o.hostBar : null;
    const byId = new Map(registry.map((c) => [c.id, c]));
    const barCommands = registry.filter((c) => c && c.phone === true && c.bar);

    const st = {
      recents: readRecents(),
      context: 'text',
      tab: tabs.length ? tabs[0].id : '',
      tabChosen: false,       // the person picked a tab since the context last changed
      built: false,
      els: null,              // { top, sheet, tabs, grid, bar, slots, more }
      lastSent: null,         // the last state reported to the host's bar, as JSON
      pending: 0,
      slots: [],
    };

    function readRecents() {
      let text = null;
      try { text = o.storageKey ? win.localStorage.getItem(o.storageKey) : null; } catch (e) { text = null; }
      if (!text) return [];
      try {
        const list = JSON.parse(text);
        return Array.isArray(list) ? list.filter((x) => typeof x === 'string').slice(0, S.RECENT) : [];
      } catch (e) {
        return [];
      }
    }

    function storeRecents() {
      if (!o.storageKey) return;
      // A storage that refuses keeps the list for this run.
      try { win.localStorage.setItem(o.storageKey, JSON.stringify(st.recents)); } catch (e) { /* kept in memory */ }
    }

    const controlOf = (c) => (c && c.control ? doc.getElementById(c.control) : null);
    const readOnly = () => html.classList.contains('phone-readonly');

    // ---- buttons -------------------------------------------------------------------------------

    function iconFor(c) {
      const control = controlOf(c);
      const svg = control && control.querySelector('svg');
      if (svg) return svg.cloneNode(true);
      const I = root.Icons;
      if (c.icon && I && I.ICONS && I.ICONS[c.icon]) {
        const holder = doc.createElement('span');
        holder.innerHTML = I.ICONS[c.icon];
        const drawn = holder.querySelector('svg');
        if (drawn) return drawn;
      }
      return null;
    }

    function keepFocus(el) {
      // A press never moves focus, so the document keeps its selection.
      el.addEventListener('pointerdown', (e) => e.preventDefault());
      el.addEventListener('mousedown', (e) => e.preventDefault());
    }

    // `press` is the click's action; a command's button runs its command.
    function button(c, classes, press) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = classes;
      b.dataset.cmd = c.id;
      b.setAttribute('aria-label', c.label);
      b.title = c.label;
      const icon = iconFor(c);
      if (icon) {
        icon.setAttribute('aria-hidden', 'true');
        b.appendChild(icon);
      }
      if (!(c.bar && icon)) {
        const word = doc.createElement('span');
        word.className = 'phone-label';
        word.textContent = c.short || c.label;
        b.appendChild(word);
      }
      keepFocus(b);
      b.addEventListener('click', press || (() => run(c.id)));
      return b;
    }

    function mirror(b, c) {
      const control = controlOf(c);
      const off = !control || !!control.disabled;
      const on = !!control && (control.getAttribute('aria-pressed') === 'true' || control.classList.contains('active'));
      b.disabled = off;
      b.classList.toggle('on', on);
      if (on) b.setAttribute('aria-pressed', 'true'); else b.removeAttribute('aria-pressed');
    }

    // ---- running ---------------------------------------------------------------------------------

    function run(id) {
      const c = byId.get(id);
      const control = controlOf(c);
      if (!control || control.disabled) return false;
      control.click();
      if (!c.bar) {
        st.recents = S.recordUse(st.recents, id, S.RECENT);
        storeRecents();
      }
      draw();
      return true;
    }

    // ---- the bars ----------------------------------------------------------------------------------

    function build() {
      const body = doc.body;
      const els = {};
      if (!hostBar) {
        els.top = doc.createElement('div');
        els.top.className = 'phone-top';
        els.top.setAttribute('role', 'toolbar');
        els.top.setAttribute('aria-label', 'Document');
        for (const c of barCommands) els.top.appendChild(button(c, 'phone-btn phone-top-btn'));
        body.appendChild(els.top);
      }
      els.sheet = doc.createElement('div');
      els.sheet.className = 'phone-sheet';
      els.sheet.hidden = true;
      els.tabs = doc.createElement('div');
      els.tabs.className = 'phone-tabs';
      els.tabs.setAttribute('role', 'tablist');
      els.grid = doc.createElement('div');
      els.grid.className = 'phone-grid';
      els.sheet.append(els.tabs, els.grid);
      body.appendChild(els.sheet);

      els.bar = doc.createElement('div');
      els.bar.className = 'phone-bar';
      els.bar.setAttribute('role', 'toolbar');
      els.bar.setAttribute('aria-label', 'Formatting');
      els.slots = doc.createElement('div');
      els.slots.className = 'phone-slots';
      els.more = button({ id: 'more', label: 'More commands', short: 'More', icon: 'more' }, 'phone-btn phone-more', () => (isOpen() ? closeSheet() : openSheet()));
      els.more.setAttribute('aria-expanded', 'false');
      els.bar.append(els.slots, els.more);
      body.appendChild(els.bar);
      st.els = els;
      st.built = true;
    }

    function unbuild() {
      if (st.els) for (const k of ['top', 'sheet', 'bar']) if (st.els[k]) st.els[k].remove();
      st.els = null;
      st.built = false;
      html.classList.remove('phone-ribbon', 'phone-hostbar', 'phone-sheet-open');
    }

    function layout() {
      if (S.layoutFor(Number(width()) || 0) === 'phone') {
        html.classList.add('phone-ribbon');
        if (hostBar) html.classList.add('phone-hostbar');
        if (!st.built) { build(); measure(); }
      } else if (st.built || html.classList.contains('phone-ribbon')) {
        unbuild();
      }
    }

    function reportToHost() {
      const state = {};
      for (const c of barCommands) {
        const control = controlOf(c);
        state[c.id] = !readOnly() && !!control && !control.disabled;
      }
      const text = JSON.stringify(state);
      if (text === st.lastSent) return;
      st.lastSent = text;
      // A host that does not answer the report is ignored.
      try { Promise.resolve(hostBar(state)).catch(() => {}); } catch (e) { /* ignored, as above */ }
    }

    function draw() {
      if (!st.built) return;
      const els = st.els;
      st.slots = S.chooseSlots(registry, { context: st.context, recents: st.recents });
      els.slots.textContent = '';
      for (const id of st.slots) {
        const c = byId.get(id);
        const b = button(c, 'phone-btn');
        mirror(b, c);
        els.slots.appendChild(b);
      }
      if (els.top) for (const b of els.top.querySelectorAll('.phone-btn')) mirror(b, byId.get(b.dataset.cmd));
      if (hostBar) reportToHost();
      els.bar.dataset.context = st.context;
      if (isOpen()) drawSheet();
    }

    // ---- the sheet ---------------------------------------------------------------------------------

    const isOpen = () => !!(st.els && !st.els.sheet.hidden);

    function drawSheet() {
      const els = st.els;
      const groups = S.sheetTabs(registry, tabs);
      if (!groups.some((g) => g.id === st.tab) && groups.length) st.tab = groups[0].id;
      els.tabs.textContent = '';
      for (const g of groups) {
        const t = doc.createElement('button');
        t.type = 'button';
        t.className = 'phone-tab';
        t.setAttribute('role', 'tab');
        t.dataset.tab = g.id;
        t.setAttribute('aria-selected', g.id === st.tab ? 'true' : 'false');
        t.textContent = g.label || g.id;
        keepFocus(t);
        t.addEventListener('click', () => { st.tab = g.id; st.tabChosen = true; draw(); });
        els.tabs.appendChild(t);
      }
      els.grid.textContent = '';
      const current = groups.find((g) => g.id === st.tab);
      for (const c of current ? current.commands : []) {
        const b = button(c, 'phone-btn phone-cell');
        mirror(b, c);
        if (!S.serves(c, st.context)) b.classList.add('off-context');
        els.grid.appendChild(b);
      }
    }

    function openSheet() {
      if (!st.built) return;
      st.els.sheet.hidden = false;
      st.els.more.setAttribute('aria-expanded', 'true');
      html.classList.add('phone-sheet-open');
      if (!st.tabChosen) {
        const want = st.context === 'table' ? 'table' : st.context === 'image' ? 'picture' : '';
        if (want && tabs.some((t) => t.id === want)) st.tab = want;
      }
      draw();
    }

    function closeSheet() {
      if (!st.built) return;
      st.els.sheet.hidden = true;
      st.els.more.setAttribute('aria-expanded', 'false');
      html.classList.remove('phone-sheet-open');
    }

    // ---- measuring -----------------------------------------------------------------------------------

    function measure() {
      let ctx = 'text';
      try { ctx = S.contextOf(typeof o.facts === 'function' ? o.facts() : {}); } catch (e) { ctx = 'text'; }
      if (ctx !== st.context) { st.context = ctx; st.tabChosen = false; }
      draw();
    }

    function schedule() {
      if (st.pending) return;
      const go = () => { st.pending = 0; measure(); };
      st.pending = typeof win.requestAnimationFrame === 'function' ? win.requestAnimationFrame(go) : win.setTimeout(go, 16);
    }

    function keyboardInset() {
      const vv = win.visualViewport;
      const covered = vv ? Math.max(0, win.innerHeight - vv.height - (vv.offsetTop || 0)) : 0;
      html.style.setProperty('--phone-kb', Math.round(covered) + 'px');
    }

    layout();
    win.addEventListener('resize', () => { layout(); keyboardInset(); schedule(); });
    if (win.visualViewport) win.visualViewport.addEventListener('resize', keyboardInset);
    doc.addEventListener('selectionchange', schedule);
    if (typeof o.watch === 'function') o.watch(schedule);
    keyboardInset();

    return {
      refresh: schedule,
      press: (id) => { const c = byId.get(id); return !!(c && c.bar && c.phone === true) && run(id); },
      context: () => st.context,
      slots: () => st.slots.slice(),
      recents: () => st.recents.slice(),
      openSheet,
      closeSheet,
    };
  }

  const RibbonMobile = Object.freeze({ install });
  root.RibbonMobile = RibbonMobile;
  if (typeof module === 'object' && module.exports) module.exports = RibbonMobile;
})(typeof window !== 'undefined' ? window : globalThis);
