/* QueltRibbonCollapse: the ribbon folds to its tab strip. Collapsed, a tab's panel drops over the
   document as an overlay instead of pushing it down, and the choice is remembered. */
(function (root) {
  'use strict';

  const FOCUSABLE = 'button, a[href], input, select, textarea, summary, [tabindex]:not([tabindex="-1"])';
  let controller = null;

  function pick(v, base, fallback) {
    if (v && typeof v === 'object') return v;
    return (base || document).querySelector(typeof v === 'string' ? v : fallback);
  }

  function readStored(key, fallback) {
    if (!key) return fallback;
    let v = null;
    try { v = root.localStorage.getItem(key); } catch (e) { v = null; }
    return v === '1' ? true : v === '0' ? false : fallback;
  }

  function init(options) {
    if (controller) return controller;
    const o = options || {};
    const ribbon = pick(o.ribbon, document, '.ribbon');
    if (!ribbon) return null;
    const tabs = pick(o.tabs, ribbon, '.ribbon-tabs');
    const content = pick(o.content, ribbon, '.ribbon-content');
    if (!tabs || !content) return null;
    const destination = o.destination || '[data-destination], [data-tab="file"]';
    let collapsed = readStored(o.storageKey, !!o.collapsed);
    let open = false;
    let returnTo = null;

    if (!content.id) content.id = 'ribbon-content';
    const toggleBtn = document.createElement('button');
    toggleBtn.type = 'button';
    toggleBtn.className = 'ribbon-collapse-btn';
    toggleBtn.setAttribute('aria-controls', content.id);
    toggleBtn.innerHTML = '<svg class="rc-up" viewBox="0 0 12 8" width="12" height="8" aria-hidden="true"><path d="M1 7l5-5 5 5" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>' +
      '<svg class="rc-pin" viewBox="0 0 12 12" width="12" height="12" aria-hidden="true"><path d="M4 1h4l-1 4 2 2H3l2-2zM6 7v4" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linejoin="round"/></svg>';
    content.appendChild(toggleBtn);

    const activeTab = () => tabs.querySelector('.ribbon-tab.active') || tabs.querySelector('.ribbon-tab');

    function paint() {
      ribbon.classList.toggle('is-collapsed', collapsed);
      ribbon.classList.toggle('is-open', collapsed && open);
      toggleBtn.setAttribute('aria-expanded', collapsed ? 'false' : 'true');
      toggleBtn.setAttribute('aria-label', collapsed ? 'Expand the ribbon' : 'Collapse the ribbon');
      toggleBtn.title = collapsed ? 'Keep the ribbon open (Ctrl+F1)' : 'Collapse the ribbon (Ctrl+F1)';
      const away = collapsed && !open;
      content.setAttribute('aria-hidden', away ? 'true' : 'false');
      if (away) content.setAttribute('inert', ''); else content.removeAttribute('inert');
      if (typeof o.onChange === 'function') o.onChange({ collapsed, open });
      const F = root.RibbonFit;
      if (F && typeof F.relayout === 'function') F.relayout();
    }

    function store() {
      if (!o.storageKey) return;
      try { root.localStorage.setItem(o.storageKey, collapsed ? '1' : '0'); } catch (e) { /* applies for this run */ }
    }

    function closeOverlay(giveBack) {
      if (!open) return;
      for (const d of content.querySelectorAll('details[open]')) d.open = false;
      const inside = ribbon.contains(document.activeElement) && document.activeElement !== toggleBtn;
      open = false;
      paint();
      if (giveBack && inside) {
        if (returnTo && document.contains(returnTo)) returnTo.focus();
        else { const t = activeTab(); if (t) t.focus(); }
      }
      returnTo = null;
    }

    function openOverlay(fromKeyboard) {
      if (!collapsed) return;
      if (!open) {
        const a = document.activeElement;
        if (a && a !== document.body && !ribbon.contains(a)) returnTo = a;
      }
      open = true;
      paint();
      if (fromKeyboard) {
        const panel = content.querySelector('.ribbon-panel.active') || content;
        const first = Array.from(panel.querySelectorAll(FOCUSABLE)).find((el) => !el.disabled && el.tabIndex >= 0 && el.getClientRects().length && getComputedStyle(el).visibility !== 'hidden');
        if (first) first.focus();
      }
    }

    function setCollapsed(v) {
      if (v === collapsed) return;
      const hadFocus = document.activeElement === toggleBtn;
      if (open) closeOverlay(true);
      collapsed = v;
      open = false;
      store();
      paint();
      if (collapsed && hadFocus) { const t = activeTab(); if (t) t.focus(); }
    }

    const api = {
      toggle: () => setCollapsed(!collapsed),
      collapse: () => setCollapsed(true),
      expand: () => setCollapsed(false),
      open: () => openOverlay(false),
      close: () => closeOverlay(true),
      isCollapsed: () => collapsed,
      isOpen: () => open,
      handleKey,
    };

    function handleKey(e) {
      if (e.key === 'F1' && e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey) { e.preventDefault(); api.toggle(); return true; }
      if (e.key === 'Escape' && open) {
        const opened = Array.from(content.querySelectorAll('details[open]'));
        const inner = opened.find((d) => !opened.some((x) => x !== d && d.contains(x)));
        if (inner) { inner.open = false; const s = inner.querySelector(':scope > summary'); if (s) s.focus(); } else closeOverlay(true);
        e.preventDefault();
        e.stopImmediatePropagation();
        return true;
      }
      return false;
    }

    toggleBtn.addEventListener('click', () => api.toggle());

    let closing = false;
    tabs.addEventListener('click', (e) => {
      const tab = e.target.closest && e.target.closest('.ribbon-tab');
      closing = !!tab && collapsed && open && tab.classList.contains('active') && !tab.matches(destination);
    }, true);
    tabs.addEventListener('click', (e) => {
      const tab = e.target.closest && e.target.closest('.ribbon-tab');
      if (!tab || !collapsed) return;
      if (tab.matches(destination)) { closeOverlay(false); return; }
      if (closing) { closeOverlay(true); return; }
      openOverlay(e.detail === 0);
    });
    tabs.addEventListener('dblclick', (e) => {
      const tab = e.target.closest && e.target.closest('.ribbon-tab');
      if (tab && !tab.matches(destination)) api.toggle();
    });

    const opensChoice = (el) => el.matches('summary, select, textarea, [data-keep-ribbon]') ||
      (el.tagName === 'INPUT' && !/^(checkbox|radio|button|submit)$/.test(el.type)) ||
      (el.hasAttribute('aria-haspopup') && el.getAttribute('aria-haspopup') !== 'false');
    content.addEventListener('click', (e) => {
      if (!open) return;
      const el = e.target.closest && e.target.closest('button, [role="button"], label, input, a, .ribbon-btn, summary, select, textarea, [data-keep-ribbon], [aria-haspopup]');
      if (!el || el === toggleBtn || toggleBtn.contains(el) || opensChoice(el)) return;
      setTimeout(() => {
        if (!open) return;
        const more = el.closest('details');
        if (more) more.open = false;
        const popup = content.querySelector('details[open], .ribbon-gallery:not(.hidden), [aria-haspopup][aria-expanded="true"]');
        if (!popup) closeOverlay(true);
      }, 0);
    }, true);
    content.addEventListener('change', (e) => {
      if (!open) return;
      const t = e.target;
      if (t.tagName === 'SELECT' || (t.tagName === 'INPUT' && t.type === 'color')) setTimeout(() => closeOverlay(true), 0);
    });
    document.addEventListener('pointerdown', (e) => {
      if (!open || ribbon.contains(e.target)) return;
      if (o.keep && e.target.closest && e.target.closest(o.keep)) return;
      closeOverlay(false);
    }, true);
    root.addEventListener('blur', () => {
      setTimeout(() => { if (open && document.activeElement && document.activeElement.tagName === 'IFRAME') closeOverlay(false); }, 0);
    });
    document.addEventListener('keydown', (e) => { handleKey(e); }, true);

    paint();
    controller = api;
    return api;
  }

  root.QueltRibbonCollapse = { init };
})(typeof window !== 'undefined' ? window : globalThis);
