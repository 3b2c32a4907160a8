/* ContextMenu: the program's own right-click menus, everywhere; the engine's menu never shows.
   Menus have an icon column, the label, and a shortcut or a submenu arrow; text fields and
   editable areas get Cut, Copy, Paste and Select All when the caller offers nothing there; the
   keyboard works throughout; a disabled item always says why. */
(function (root) {
  'use strict';

  const EDGE = 4;
  const KEY_OFFSET = 24;
  const TEXT_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

  // ---- pure routines ------------------------------------------------------------------------------

  function isMac() {
    const nav = root.navigator || {};
    return /mac/i.test(nav.platform || nav.userAgent || '');
  }

  function shortcut(keys, mac) {
    if (!keys) return '';
    const m = mac === undefined ? isMac() : mac;
    if (m) {
      const map = { Mod: '\u2318', Shift: '\u21e7', Alt: '\u2325', Ctrl: '\u2303', Delete: '\u232b' };
      return String(keys).split('+').map((k) => map[k] || k).join('');
    }
    return String(keys).replace(/\bMod\b/g, 'Ctrl');
  }

  // Where a menu w by h goes in a window vw by vh: at the pointer, or beside its parent item.
  function place(w, h, vw, vh, at) {
    let left, top;
    if (at.item) {
      left = at.item.right - 2;
      if (left + w > vw - EDGE) left = at.item.left - w + 2;
      top = at.item.top - 4;
    } else {
      left = at.x; top = at.y;
      if (left + w > vw - EDGE) left = at.x - w;
      if (top + h > vh - EDGE) top = at.y - h;
    }
    left = Math.max(EDGE, Math.min(left, vw - w - EDGE));
    top = Math.max(EDGE, Math.min(top, vh - h - EDGE));
    return { left: Math.round(left), top: Math.round(top) };
  }

  function step(items, from, delta) {
    const n = items.length;
    if (!items.some((it) => !it.separator)) return -1;
    let i = from;
    for (let k = 0; k < n; k++) {
      i = ((i + delta) % n + n) % n;
      if (!items[i].separator) return i;
    }
    return -1;
  }

  function firstUsable(items) {
    const i = items.findIndex((it) => !it.separator && !it.disabled);
    return i >= 0 ? i : items.findIndex((it) => !it.separator);
  }

  // Separators at the start, after another separator and at the end are dropped.
  function tidy(items) {
    const out = [];
    for (const it of items || []) {
      if (!it) continue;
      if (it.separator && (!out.length || out[out.length - 1].separator)) continue;
      out.push(it);
    }
    while (out.length && out[out.length - 1].separator) out.pop();
    return out;
  }

  function textState(field, doc) {
    if (!field) return null;
    if (field.tagName === 'INPUT' || field.tagName === 'TEXTAREA') {
      let selected = false;
      try { selected = field.selectionStart !== field.selectionEnd; } catch (e) { selected = false; }
      return { writable: !field.disabled && !field.readOnly, selected, secret: (field.getAttribute('type') || '').toLowerCase() === 'password' };
    }
    const sel = (doc || field.ownerDocument).getSelection();
    const selected = !!sel && !sel.isCollapsed && sel.rangeCount > 0 && field.contains(sel.getRangeAt(0).startContainer);
    return { writable: !!field.isContentEditable, selected, secret: false };
  }

  function textItems(field, actions, stateNow) {
    const st = stateNow || textState(field);
    if (!st) return [];
    const noEdit = 'This field cannot be edited.';
    const secret = 'A password is not copied out of its field.';
    const a = actions || {};
    return [
      { label: 'Cut', icon: 'cut', shortcut: 'Mod+X', disabled: !st.writable ? noEdit : st.secret ? secret : !st.selected ? 'Select some text to cut it.' : false, action: a.cut },
      { label: 'Copy', icon: 'copy', shortcut: 'Mod+C', disabled: st.secret ? secret : !st.selected ? 'Select some text to copy it.' : false, action: a.copy },
      { label: 'Paste', icon: 'paste', shortcut: 'Mod+V', disabled: !st.writable ? noEdit : false, action: a.paste },
      { separator: true },
      { label: 'Select All', icon: 'selectAll', shortcut: 'Mod+A', disabled: false, action: a.selectAll },
    ];
  }

  function editableFrom(target) {
    let el = target && (target.nodeType === 3 ? target.parentElement : target);
    if (!el || !el.closest) return null;
    const input = el.closest('input, textarea');
    if (input) {
      if (input.tagName === 'TEXTAREA') return input;
      const type = (input.getAttribute('type') || 'text').toLowerCase();
      return TEXT_INPUTS.has(type) ? input : null;
    }
    const ed = el.closest('[contenteditable]');
    return ed && ed.isContentEditable ? ed : null;
  }

  if (typeof module === 'object' && module.exports && typeof root.document === 'undefined') {
    module.exports = { shortcut, place, step, firstUsable, tidy, textItems, textState, editableFrom };
    return;
  }

  // ---- drawing and keys ---------------------------------------------------------------------------

  const document = root.document;
  const open = { stack: [], returnFocus: null, touch: false, width: 0, listeners: null };
  let savedRange = null;
  let offerSeq = 0;

  function viewport() {
    const de = document.documentElement;
    return { w: de.clientWidth || root.innerWidth, h: de.clientHeight || root.innerHeight };
  }

  function iconSvg(name) {
    const I = root.Icons;
    return I && I.ICONS && I.ICONS[name] ? I.ICONS[name] : '';
  }

  function build(items, depth, label) {
    const menu = document.createElement('div');
    menu.className = 'context-menu';
    menu.setAttribute('role', 'menu');
    if (label) menu.setAttribute('aria-label', label);
    menu.dataset.depth = String(depth);
    const shown = tidy(items);
    menu._items = shown;
    shown.forEach((it, i) => {
      if (it.separator) {
        const s = document.createElement('div');
        s.className = 'context-menu-separator';
        s.setAttribute('role', 'separator');
        menu.appendChild(s);
        return;
      }
      const b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;
      b.className = 'context-menu-item' + (it.danger ? ' danger' : '');
      b.setAttribute('role', typeof it.checked === 'boolean' ? 'menuitemcheckbox' : 'menuitem');
      if (typeof it.checked === 'boolean') b.setAttribute('aria-checked', it.checked ? 'true' : 'false');
      if (it.submenu) { b.setAttribute('aria-haspopup', 'menu'); b.setAttribute('aria-expanded', 'false'); }
      if (it.disabled) {
        b.setAttribute('aria-disabled', 'true');
        if (typeof it.disabled === 'string') { b.title = it.disabled; b.setAttribute('aria-description', it.disabled); }
      }
      if (it.shortcut) b.setAttribute('aria-keyshortcuts', String(it.shortcut).replace(/\bMod\b/g, isMac() ? 'Meta' : 'Control'));
      const icon = document.createElement('span');
      icon.className = 'context-menu-icon';
      if (it.swatch) { const dot = document.createElement('span'); dot.className = 'context-menu-swatch'; dot.style.background = it.swatch; icon.appendChild(dot); }
      else if (it.checked === true) icon.innerHTML = iconSvg('check');
      else if (it.icon) icon.innerHTML = iconSvg(it.icon);
      const text = document.createElement('span');
      text.className = 'context-menu-label';
      text.textContent = it.label || '';
      const right = document.createElement('span');
      if (it.submenu) { right.className = 'context-menu-arrow'; right.textContent = '\u203a'; }
      else if (it.shortcut) { right.className = 'context-menu-shortcut'; right.textContent = shortcut(it.shortcut); }
      else if (it.swatch && it.checked) { right.className = 'context-menu-shortcut'; right.textContent = '\u2713'; }
      b.append(icon, text, right);
      b._index = i;
      b.addEventListener('click', (e) => { e.preventDefault(); choose(menu, i); });
      b.addEventListener('mouseenter', () => hover(menu, i));
      menu.appendChild(b);
    });
    menu.addEventListener('keydown', (e) => onKey(e, menu));
    menu.addEventListener('contextmenu', (e) => e.preventDefault());
    return menu;
  }

  function buttons(menu) { return Array.from(menu.children).filter((c) => c.classList.contains('context-menu-item')); }
  function buttonAt(menu, i) { return buttons(menu).find((b) => b._index === i) || null; }
  function focused(menu) { const b = buttons(menu).find((x) => x === document.activeElement); return b ? b._index : -1; }
  function focusItem(menu, i) { const b = buttonAt(menu, i); if (b) b.focus({ preventScroll: true }); }

  function depthOf(menu) { return open.stack.indexOf(menu); }

  function closeDeeper(depth) {
    while (open.stack.length > depth + 1) {
      const m = open.stack.pop();
      if (m._parentButton) m._parentButton.setAttribute('aria-expanded', 'false');
      m.remove();
    }
  }

  function openSubmenu(menu, i, focusFirst) {
    const it = menu._items[i];
    if (!it || !it.submenu || it.disabled) return;
    const d = depthOf(menu);
    const already = open.stack[d + 1];
    const btn = buttonAt(menu, i);
    if (already && already._parentButton === btn) { if (focusFirst) focusItem(already, firstUsable(already._items)); return; }
    closeDeeper(d);
    const sub = build(it.submenu, d + 1, it.label);
    sub._parentButton = btn;
    document.body.appendChild(sub);
    const vp = viewport();
    const r = btn.getBoundingClientRect();
    const pos = place(sub.offsetWidth, sub.offsetHeight, vp.w, vp.h, { item: r });
    sub.style.left = pos.left + 'px';
    sub.style.top = pos.top + 'px';
    btn.setAttribute('aria-expanded', 'true');
    open.stack.push(sub);
    if (focusFirst) focusItem(sub, firstUsable(sub._items));
  }

  function hover(menu, i) {
    const it = menu._items[i];
    if (it && it.submenu && !it.disabled) openSubmenu(menu, i, false);
    else closeDeeper(depthOf(menu));
  }

  function choose(menu, i) {
    const it = menu._items[i];
    if (!it || it.separator || it.disabled) return;
    if (it.submenu) { openSubmenu(menu, i, true); return; }
    close(true);
    if (typeof it.action === 'function') it.action();
  }

  function onKey(e, menu) {
    const items = menu._items;
    const at = focused(menu);
    const key = e.key;
    const take = () => { e.preventDefault(); e.stopPropagation(); };
    if (key === 'ArrowDown') { take(); focusItem(menu, at < 0 ? step(items, -1, 1) : step(items, at, 1)); return; }
    if (key === 'ArrowUp') { take(); focusItem(menu, at < 0 ? step(items, 0, -1) : step(items, at, -1)); return; }
    if (key === 'Home') { take(); focusItem(menu, step(items, -1, 1)); return; }
    if (key === 'End') { take(); focusItem(menu, step(items, 0, -1)); return; }
    if (key === 'Enter' || key === ' ') { take(); if (at >= 0) choose(menu, at); return; }
    if (key === 'ArrowRight') { take(); if (at >= 0) openSubmenu(menu, at, true); return; }
    if (key === 'ArrowLeft' || key === 'Escape') {
      take();
      const d = depthOf(menu);
      if (d > 0) { const parent = menu._parentButton; closeDeeper(d - 1); if (parent) parent.focus({ preventScroll: true }); }
      else if (key === 'Escape') close(true);
      return;
    }
    if (key === 'Tab' || e.keyCode === 9) { take(); close(true); return; }
    if (key.length === 1 && key !== ' ' && !e.ctrlKey && !e.metaKey && !e.altKey) {
      take();
      const c = key.toLowerCase();
      for (let k = 1; k <= items.length; k++) {
        const i = ((at < 0 ? -1 : at) + k + items.length) % items.length;
        const it = items[i];
        if (it && !it.separator && String(it.label || '').toLowerCase().startsWith(c)) { focusItem(menu, i); return; }
      }
    }
  }

  function inside(target) { return open.stack.some((m) => m.contains(target)); }

  function attachClosers() {
    const press = (e) => { if (!inside(e.target)) close(false); };
    const scroll = (e) => { if (!open.touch && !inside(e.target)) close(false); };
    const resize = () => { if (!open.touch || viewport().w !== open.width) close(false); };
    const blur = () => { if (!open.touch) close(false); };
    document.addEventListener('pointerdown', press, true);
    document.addEventListener('scroll', scroll, true);
    root.addEventListener('resize', resize);
    root.addEventListener('blur', blur);
    open.listeners = () => {
      document.removeEventListener('pointerdown', press, true);
      document.removeEventListener('scroll', scroll, true);
      root.removeEventListener('resize', resize);
      root.removeEventListener('blur', blur);
    };
  }

  function close(restore) {
    if (!open.stack.length) return;
    for (const m of open.stack) { if (m._parentButton) m._parentButton.setAttribute('aria-expanded', 'false'); m.remove(); }
    open.stack = [];
    if (open.listeners) open.listeners();
    open.listeners = null;
    const back = open.returnFocus;
    open.returnFocus = null;
    if (restore && back && back.isConnected) { try { back.focus({ preventScroll: true }); } catch (e) { /* stays */ } }
  }

  function openMenu(items, options) {
    const o = options || {};
    close(false);
    const shown = tidy(items);
    if (!shown.some((it) => !it.separator)) return null;
    const menu = build(shown, 0, o.label || '');
    document.body.appendChild(menu);
    const vp = viewport();
    const pos = place(menu.offsetWidth, menu.offsetHeight, vp.w, vp.h, { x: o.x || 0, y: o.y || 0 });
    menu.style.left = pos.left + 'px';
    menu.style.top = pos.top + 'px';
    open.stack = [menu];
    open.returnFocus = o.returnFocus || document.activeElement;
    open.touch = !!o.touch;
    open.width = vp.w;
    attachClosers();
    focusItem(menu, firstUsable(menu._items));
    return menu;
  }

  function announce(text) {
    let live = document.getElementById('context-menu-live');
    if (!live) {
      live = document.createElement('div');
      live.id = 'context-menu-live';
      live.className = 'context-menu-live';
      live.setAttribute('role', 'status');
      live.setAttribute('aria-live', 'polite');
      document.body.appendChild(live);
    }
    live.textContent = text;
  }

  // ---- text actions ---------------------------------------------------------------------------------

  function restoreField(field) {
    try { field.focus({ preventScroll: true }); } catch (e) { /* stays */ }
    if (field.isContentEditable && savedRange) {
      const sel = field.ownerDocument.getSelection();
      sel.removeAllRanges();
      sel.addRange(savedRange);
    }
  }

  function selectedText(field) {
    if (field.tagName === 'INPUT' || field.tagName === 'TEXTAREA') return field.value.slice(field.selectionStart, field.selectionEnd);
    return field.ownerDocument.getSelection().toString();
  }

  function insertText(field, text) {
    if (field.tagName === 'INPUT' || field.tagName === 'TEXTAREA') {
      const s = field.selectionStart, e = field.selectionEnd;
      field.value = field.value.slice(0, s) + text + field.value.slice(e);
      field.selectionStart = field.selectionEnd = s + text.length;
      field.dispatchEvent(new root.InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data: text }));
      return;
    }
    field.ownerDocument.execCommand('insertText', false, text);
  }

  function fieldActions(field) {
    const doc = field.ownerDocument;
    const clip = root.navigator && root.navigator.clipboard;
    const copyOut = async (cut) => {
      restoreField(field);
      let ok = false;
      try { ok = doc.execCommand(cut ? 'cut' : 'copy'); } catch (e) { ok = false; }
      if (ok) return;
      try { await clip.writeText(selectedText(field)); if (cut) { restoreField(field); insertText(field, ''); } } catch (e) { /* nothing copied */ }
    };
    return {
      cut: () => copyOut(true),
      copy: () => copyOut(false),
      paste: async () => {
        restoreField(field);
        let text = null;
        try { text = clip && clip.readText ? await clip.readText() : null; } catch (e) { text = null; }
        if (text !== null) { restoreField(field); insertText(field, text); return; }
        let ok = false;
        try { ok = doc.execCommand('paste'); } catch (e) { ok = false; }
        if (!ok) announce('This window cannot read the clipboard. Paste with ' + shortcut('Mod+V') + '.');
      },
      selectAll: () => {
        try { field.focus({ preventScroll: true }); } catch (e) { /* stays */ }
        if (field.select) field.select();
        else { const r = doc.createRange(); r.selectNodeContents(field); const s = doc.getSelection(); s.removeAllRanges(); s.addRange(r); }
      },
    };
  }

  // ---- installing in a document -----------------------------------------------------------------------

  function install(options) {
    const o = options || {};
    const doc = o.doc || document;
    const frame = o.frame || null;
    const toWindow = (x, y) => {
      if (!frame) return { x, y };
      const r = frame.getBoundingClientRect();
      const sx = frame.clientWidth ? r.width / frame.clientWidth : 1;
      const sy = frame.clientHeight ? r.height / frame.clientHeight : 1;
      return { x: r.left + x * sx, y: r.top + y * sy };
    };
    const offer = (event, target, x, y) => {
      const seq = ++offerSeq;
      const field = editableFrom(target);
      const sel = doc.getSelection();
      const range = sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null;
      const focusNow = doc.activeElement;
      const at = toWindow(x, y);
      const touch = event && event.pointerType === 'touch';
      const show = (items) => {
        if (seq !== offerSeq) return;
        let list = items && items.length ? items : null;
        if (!list && field) list = textItems(field, fieldActions(field), textState(field, doc));
        if (!list) return;
        savedRange = range;
        openMenu(list, { x: at.x, y: at.y, label: o.label, returnFocus: focusNow, touch });
      };
      let given = null;
      try { given = typeof o.provide === 'function' ? o.provide(event, target) : null; } catch (e) { given = null; }
      if (given && typeof given.then === 'function') given.then(show, () => show(null));
      else show(given);
    };
    const onContext = (e) => {
      if (e.defaultPrevented) return;
      e.preventDefault();
      offer(e, e.target, e.clientX, e.clientY);
    };
    const onKey = (e) => {
      if (!((e.key === 'F10' && e.shiftKey) || e.key === 'ContextMenu')) return;
      e.preventDefault();
      const el = doc.activeElement || doc.body;
      const r = el.getBoundingClientRect();
      offer(e, el, r.left + Math.min(KEY_OFFSET, r.width / 2), r.top + Math.min(r.height, KEY_OFFSET));
    };
    doc.addEventListener('contextmenu', onContext);
    doc.addEventListener('keydown', onKey);
    return () => { doc.removeEventListener('contextmenu', onContext); doc.removeEventListener('keydown', onKey); };
  }

  if (!document.querySelector('link[href$="shell/context-menu.css"]')) {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = 'shell/context-menu.css';
    document.head.appendChild(link);
  }

  root.ContextMenu = {
    open: openMenu, close, isOpen: () => open.stack.length > 0, install,
    textItems, textState, editableFrom, shortcut, place, step, firstUsable,
  };
})(typeof window !== 'undefined' ? window : globalThis);
