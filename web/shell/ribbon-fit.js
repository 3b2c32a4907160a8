/* RibbonFit: every ribbon panel fits the window's width. Controls move, one at a time and spread
   evenly over the groups, into each group's own More, and come back as room returns; a group that
   gave up everything becomes one button with its name. The rules are the markup's: `data-shed`
   (order of leaving), `data-floor` (what a group keeps while any other way remains),
   `data-more-menu` (where shed controls go) and `data-permanent` (a More shown even when empty). */
(function (root) {
  'use strict';

  // ---- plans (pure) -------------------------------------------------------------------------------

  // The order in which controls leave: stage one keeps every group's floor, stage two does not; in
  // each round every group that may still shed gives up its next control, in document order.
  // `groups` lists {queue (count of sheddable controls), floor, more (has a More)}; the answer lists
  // [group, item] pairs, the item being the group's own count of controls shed so far.
  function shedOrder(groups) {
    const shed = groups.map(() => 0);
    const out = [];
    const cap = groups.reduce((n, g) => n + g.queue, 0) + 1;
    for (const keepFloor of [true, false]) {
      for (let round = 0; round < cap; round++) {
        let any = false;
        groups.forEach((g, i) => {
          if (!g.more) return;
          const limit = keepFloor ? g.queue - Math.max(1, g.floor) : g.queue;
          if (shed[i] >= limit) return;
          out.push([i, shed[i]]);
          shed[i]++;
          any = true;
        });
        if (!any) break;
      }
    }
    return out;
  }

  // Controls in order of leaving: the lowest `data-shed` first, ties in document order.
  function leavingOrder(items) {
    return items.map((it, i) => ({ it, i })).sort((a, b) => (a.it.order - b.it.order) || (a.i - b.i)).map((x) => x.it);
  }

  function shedValue(text) {
    const n = parseFloat(text);
    return isFinite(n) ? n : 0;
  }

  // Where an open More's menu goes, as a left offset from the More: inside the window with an
  // 8-pixel margin, right-aligned with the More where it can be.
  function menuOffset(anchorLeft, anchorRight, width, windowWidth) {
    const left = Math.min(Math.max(anchorRight - width, 8), Math.max(8, windowWidth - width - 8));
    return left - anchorLeft;
  }

  if (typeof module === 'object' && module.exports && typeof root.document === 'undefined') {
    module.exports = { shedOrder, leavingOrder, shedValue, menuOffset };
    return;
  }

  // ---- the page ---------------------------------------------------------------------------------------

  const document = root.document;
  const records = new WeakMap();
  let running = false;
  let asked = false;

  function recordOf(group) {
    const count = group.querySelectorAll('[data-shed]').length;
    let rec = records.get(group);
    if (rec && rec.total === count) return rec;
    if (rec) putBack(rec);
    const menu = group.querySelector('[data-more-menu]');
    const more = menu ? menu.closest('details') : null;
    const items = [];
    for (const el of Array.from(group.querySelectorAll('[data-shed]'))) {
      if (menu && menu.contains(el)) continue;
      items.push({ el, order: shedValue(el.getAttribute('data-shed')), parent: el.parentNode, next: el.nextSibling,
        index: Array.prototype.indexOf.call(el.parentNode.childNodes, el) });
    }
    if (more && !more.hasAttribute('data-fit-placed')) {
      more.setAttribute('data-fit-placed', '');
      more.addEventListener('toggle', () => { if (more.open) placeMore(more); });
    }
    rec = { group, menu, more, items: leavingOrder(items), floor: Math.max(1, shedValue(group.getAttribute('data-floor')) || 1), total: count, shed: [], queue: [] };
    records.set(group, rec);
    return rec;
  }

  function putBack(rec) {
    const back = rec.shed.slice().sort((a, b) => b.index - a.index);
    for (const it of back) {
      if (it.next && it.next.parentNode === it.parent) it.parent.insertBefore(it.el, it.next);
      else it.parent.appendChild(it.el);
    }
    rec.shed = [];
  }

  function hideEmptyRows(rec) {
    for (const row of Array.from(rec.group.querySelectorAll('.ribbon-row'))) {
      if (rec.menu && rec.menu.contains(row)) continue;
      const empty = !row.firstElementChild;
      if (empty) row.setAttribute('hidden', ''); else row.removeAttribute('hidden');
    }
  }

  function shedBox(rec) {
    let box = rec.menu.querySelector(':scope > .more-shed');
    if (!box) {
      box = document.createElement('div');
      box.className = 'more-shed';
      rec.menu.insertBefore(box, rec.menu.firstChild);
    }
    return box;
  }

  function updateMore(rec) {
    const more = rec.more;
    if (!more) return;
    if (!more.hasAttribute('data-permanent')) {
      if (!rec.shed.length) { more.hidden = true; more.open = false; } else more.hidden = false;
    }
    const label = rec.group.querySelector(':scope > .ribbon-group-label');
    const summary = more.querySelector(':scope > summary');
    const collapsed = rec.queue.length > 0 && rec.shed.length >= rec.queue.length;
    more.classList.toggle('collapsed', collapsed);
    if (label) label.hidden = collapsed;
    if (!summary) return;
    let name = summary.querySelector(':scope > .more-name');
    const text = label ? label.textContent.trim() : 'More';
    if (collapsed) {
      if (!name) { name = document.createElement('span'); name.className = 'more-name'; summary.appendChild(name); }
      name.textContent = text;
      summary.title = text;
    } else {
      if (name && !more.classList.contains('style-more')) name.remove();
      if (summary.title === text) summary.removeAttribute('title');
    }
  }

  const fits = (panel) => panel.scrollWidth <= panel.clientWidth;

  function placeMore(more) {
    const menu = more.querySelector('[data-more-menu]');
    if (!menu || !more.open) return;
    const box = more.getBoundingClientRect();
    const w = menu.offsetWidth;
    menu.style.right = 'auto';
    menu.style.left = menuOffset(box.left, box.right, w, root.innerWidth) + 'px';
  }

  function layoutPanel(panel) {
    panel.classList.remove('ribbon-overflowing');
    const recs = Array.from(panel.querySelectorAll('.ribbon-group')).map(recordOf);
    const open = recs.filter((r) => r.more && r.more.open).map((r) => r.more);
    for (const rec of recs) {
      putBack(rec);
      hideEmptyRows(rec);
      rec.queue = rec.items.filter((it) => it.el.getClientRects().length > 0);
      updateMore(rec);
    }
    if (!fits(panel)) {
      const plan = shedOrder(recs.map((r) => ({ queue: r.queue.length, floor: r.floor, more: !!r.more })));
      for (const [g, k] of plan) {
        const rec = recs[g];
        const it = rec.queue[k];
        shedBox(rec).appendChild(it.el);
        rec.shed.push(it);
        updateMore(rec);
        hideEmptyRows(rec);
        if (fits(panel)) break;
      }
    }
    for (const more of open) {
      if (more.hidden) continue;
      more.open = true;
      placeMore(more);
    }
    if (!fits(panel)) panel.classList.add('ribbon-overflowing');
  }

  let passes = 0;
  function layout() {
    if (running) return;
    running = true;
    passes++;
    try { for (const panel of Array.from(document.querySelectorAll('.ribbon-panel'))) layoutPanel(panel); } finally { running = false; }
  }

  function relayout() {
    if (asked || running) return;
    asked = true;
    // An animation frame, and a timer for a window the compositor is not drawing.
    const go = () => { if (!asked) return; asked = false; layout(); };
    if (root.requestAnimationFrame) root.requestAnimationFrame(go);
    setTimeout(go, 50);
  }

  // ---- Mores as a set ---------------------------------------------------------------------------------

  // Every group's More, whatever the application calls it: the ones the records have met.
  const MORES = 'details[data-fit-placed]';
  let escapeTarget = null;

  function wireMores() {
    document.addEventListener('toggle', (e) => {
      const d = e.target;
      if (!(d instanceof root.HTMLDetailsElement) || !d.open || !d.matches(MORES)) return;
      for (const other of document.querySelectorAll(MORES + '[open]')) if (other !== d && !other.contains(d)) other.open = false;
    }, true);
    document.addEventListener('click', (e) => {
      for (const d of document.querySelectorAll(MORES + '[open]')) if (!d.contains(e.target)) d.open = false;
    });
    root.addEventListener('blur', () => {
      setTimeout(() => {
        if (document.activeElement && document.activeElement.tagName === 'IFRAME') for (const d of document.querySelectorAll(MORES + '[open]')) d.open = false;
      }, 0);
    });
    document.addEventListener('keydown', (e) => {
      escapeTarget = null;
      if (e.key !== 'Escape' || e.isComposing) return;
      const open = [];
      for (const more of document.querySelectorAll(MORES + '[open]')) {
        open.push(more);
        for (const d of more.querySelectorAll('details[open]')) open.push(d);
      }
      escapeTarget = open.find((d) => !open.some((o) => o !== d && d.contains(o))) || null;
    }, true);
    document.addEventListener('keydown', (e) => {
      const t = escapeTarget;
      escapeTarget = null;
      if (e.key !== 'Escape' || !t || !t.open || e.defaultPrevented) return;
      t.open = false;
      const s = t.querySelector(':scope > summary');
      if (s) s.focus();
      e.preventDefault();
    });
  }

  function start() {
    const content = document.querySelector('.ribbon-content');
    if (!content) return;
    wireMores();
    // The observer also hears a side pane opening; a window that draws no frames hears it late,
    // so a window resize asks as well (one pass either way).
    if (root.ResizeObserver) new root.ResizeObserver(() => relayout()).observe(content);
    root.addEventListener('resize', relayout);
    document.addEventListener('click', (e) => { if (e.target && e.target.closest && e.target.closest('.ribbon-tab')) relayout(); });
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(relayout, () => {});
    layout();
  }

  root.RibbonFit = { layout, relayout, shedOrder, leavingOrder, menuOffset, passes: () => passes };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
})(typeof window !== 'undefined' ? window : globalThis);
