/* QueltTitlebar: the window caption drawn inside the page when the caption mode is integrated:
   the window controls at the right end of the ribbon's tab strip, the empty end of the strip
   carrying the document's name and dragging the window, and strips along the top edge resizing
   it. In system mode nothing is added. */
(function (root) {
  'use strict';

  const MODES = ['system', 'integrated'];
  const FALLBACK_LOOK = { platform: 'windows', style: 'system', layout: ':minimize,maximize,close', icons: {} };
  const NO_DRAG = 'button, a[href], input, select, textarea, label, summary, details, [role="button"], [role="textbox"], [role="tab"], [role="checkbox"], [role="menuitem"], [contenteditable="true"], [data-mo-no-drag], .mo-caption-buttons';
  const GLYPHS = {
    minimize: '<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><path d="M0 5.5h10" stroke="currentColor" fill="none"/></svg>',
    maximize: '<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><rect x="0.5" y="0.5" width="9" height="9" stroke="currentColor" fill="none"/></svg>',
    restore: '<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><rect x="0.5" y="2.5" width="7" height="7" stroke="currentColor" fill="none"/><path d="M2.5 2.5v-2h7v7h-2" stroke="currentColor" fill="none"/></svg>',
    close: '<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><path d="M0.5 0.5l9 9M9.5 0.5l-9 9" stroke="currentColor" fill="none"/></svg>',
  };

  const doc = root.document;
  const html = doc.documentElement;
  let mode = 'system';
  let look = FALLBACK_LOOK;
  let started = false;
  let hover = null;
  let suppressed = false;
  let lastColour = null;

  const bridge = () => root.QueltBridge || null;

  async function call(name, args, fallback) {
    try {
      const b = bridge();
      if (!b) throw new Error('no bridge');
      return await b.invoke(name, args || {});
    } catch (e) {
      root.console.warn('[titlebar] ' + name + ' failed:', e);
      return fallback;
    }
  }

  function win() {
    const b = bridge();
    return b && b.window ? b.window : (b || {});
  }
  function winOp(name, ...args) {
    const w = win();
    try { return typeof w[name] === 'function' ? w[name](...args) : undefined; } catch (e) { return undefined; }
  }

  function setMode(next) {
    if (MODES.indexOf(next) < 0) return;
    mode = next;
    call('set_setting', { key: 'titlebar', value: next }, null);
  }

  async function available() { return (await call('titlebar_default', {}, false)) === true; }

  // The system's caption (and the task switcher) show the same name as the page's own bar.
  let shownTitle = null;
  function setTitle(text) {
    const el = doc.querySelector('.mo-titlebar-title');
    // Called after every key: the same text is not written again.
    if (el && el.textContent !== (text || '')) el.textContent = text || '';
    const t = text || '';
    if (t && t !== shownTitle) {
      shownTitle = t;
      const r = winOp('setTitle', t);
      if (r && typeof r.catch === 'function') r.catch(() => { shownTitle = null; /* tried again with the next name */ });
    }
  }

  function suppress(hide) {
    suppressed = !!hide;
    html.setAttribute('data-caption-suppressed', suppressed ? 'true' : 'false');
    root.dispatchEvent(new root.Event('mo-titlebar-layout'));
  }

  function paint(button, name) {
    const icon = look.icons && look.icons[name];
    if (typeof icon === 'string' && /^data:image\/png;base64,[A-Za-z0-9+/=]+$/.test(icon)) {
      button.innerHTML = '<span class="mo-caption-icon" style="-webkit-mask:url(' + icon + ') center/16px no-repeat;mask:url(' + icon + ') center/16px no-repeat;background:currentColor;display:inline-block;width:16px;height:16px"></span>';
      return;
    }
    button.innerHTML = GLYPHS[name];
  }

  function build() {
    let bar = doc.querySelector('[data-mo-caption-host]');
    const host = !!bar;
    if (!bar) bar = doc.querySelector('.mo-titlebar');
    if (!bar) {
      bar = doc.createElement('div');
      bar.className = 'mo-titlebar';
      const t = doc.createElement('span');
      t.className = 'mo-titlebar-title';
      t.textContent = doc.title;
      bar.appendChild(t);
      doc.body.insertBefore(bar, doc.body.firstChild);
    }
    html.setAttribute('data-titlebar-mount', host ? 'host' : 'standalone');
    if (!host && !bar.querySelector('.mo-titlebar-drag')) { const d = doc.createElement('div'); d.className = 'mo-titlebar-drag'; bar.appendChild(d); }
    let group = bar.querySelector('.mo-caption-buttons');
    if (!group) {
      group = doc.createElement('div');
      group.className = 'mo-caption-buttons';
      for (const [cls, label, name] of [['mo-caption-min', 'Minimise', 'minimize'], ['mo-caption-max', 'Maximise', 'maximize'], ['mo-caption-close', 'Close', 'close']]) {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = 'mo-caption-btn ' + cls;
        b.setAttribute('aria-label', label);
        if (look.platform === 'windows') b.tabIndex = -1;
        paint(b, name);
        group.appendChild(b);
      }
      bar.appendChild(group);
    }
    return bar;
  }

  async function readMaximised(bar) {
    let max = false;
    try { max = !!(await winOp('isMaximized')); } catch (e) { max = false; }
    const b = bar.querySelector('.mo-caption-max');
    if (b) { paint(b, max ? 'restore' : 'maximize'); b.setAttribute('aria-label', max ? 'Restore' : 'Maximise'); }
    html.setAttribute('data-window-maximized', max ? 'true' : 'false');
    const dpr = root.devicePixelRatio || 1;
    html.style.setProperty('--mo-caption-inset', max && look.platform === 'windows' ? Math.round(8 * dpr) / dpr + 'px' : '0px');
  }

  function reportMax(bar) {
    const h = bar.getBoundingClientRect().height;
    if (h > 0) html.style.setProperty('--mo-caption-height', h + 'px');
    const b = bar.querySelector('.mo-caption-max');
    if (look.platform !== 'windows' || !b) return;
    const r = b.getBoundingClientRect();
    const zero = suppressed || mode !== 'integrated';
    call('titlebar_set_max_button', zero ? { x: 0, y: 0, width: 0, height: 0 } : { x: r.left, y: r.top, width: r.width, height: r.height }, null);
  }

  function wire(bar) {
    const press = (e) => {
      if (e.button !== 0) return;
      const t = e.target && e.target.closest ? e.target : null;
      if (t && t.closest(NO_DRAG)) return;
      if (e.detail >= 2) winOp('toggleMaximize'); else winOp('startDragging');
    };
    bar.addEventListener('mousedown', press);
    for (const el of doc.querySelectorAll('[data-mo-caption-drag]')) el.addEventListener('mousedown', press);
    for (const [cls, dir] of [['mo-resize-n', 'North'], ['mo-resize-nw', 'NorthWest'], ['mo-resize-ne', 'NorthEast']]) {
      let strip = doc.querySelector('.' + cls);
      if (!strip) { strip = doc.createElement('div'); strip.className = 'mo-resize-edge ' + cls; doc.body.appendChild(strip); }
      strip.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.stopPropagation();
        const s = root.getSelection && root.getSelection();
        if (s) s.removeAllRanges();
        if (look.platform === 'windows') winOp('startResizeDragging', dir);
      });
    }
    bar.querySelector('.mo-caption-min').addEventListener('click', () => winOp('minimize'));
    bar.querySelector('.mo-caption-max').addEventListener('click', () => winOp('toggleMaximize'));
    bar.querySelector('.mo-caption-close').addEventListener('click', () => winOp('close'));
    const onResize = () => { readMaximised(bar); reportMax(bar); };
    root.addEventListener('resize', onResize);
    if (typeof win().onResized === 'function') { try { win().onResized(onResize); } catch (e) { /* the window's own resize is enough */ } }
    const focus = (on) => html.setAttribute('data-window-active', on ? 'true' : 'false');
    root.addEventListener('focus', () => focus(true));
    root.addEventListener('blur', () => { focus(false); stopHover(bar); });
    readMaximised(bar);
    reportMax(bar);
    if (look.platform === 'windows') {
      bar.addEventListener('mouseenter', () => {
        if (hover) return;
        hover = setInterval(async () => {
          const on = (await call('titlebar_max_hovered', {}, false)) === true;
          const b = bar.querySelector('.mo-caption-max');
          if (b) b.classList.toggle('is-hovered', on);
        }, 32);
      });
      bar.addEventListener('mouseleave', () => stopHover(bar));
    }
  }

  function stopHover(bar) {
    if (hover) { clearInterval(hover); hover = null; }
    const b = bar.querySelector('.mo-caption-max');
    if (b) b.classList.remove('is-hovered');
  }

  function keepBackground() {
    const paintBg = () => {
      const c = root.getComputedStyle(doc.body).backgroundColor;
      const m = /^rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(c || '');
      if (!m) return;
      const key = m[1] + ',' + m[2] + ',' + m[3];
      if (key === lastColour) return;
      lastColour = key;
      try { const p = winOp('setBackgroundColor', [Number(m[1]), Number(m[2]), Number(m[3]), 255]); if (p && p.catch) p.catch(() => {}); } catch (e) { /* refused */ }
    };
    paintBg();
    if (root.MutationObserver) new root.MutationObserver(paintBg).observe(html, { attributes: true, attributeFilter: ['class', 'data-theme', 'style'] });
    if (root.matchMedia) { const q = root.matchMedia('(prefers-color-scheme: dark)'); if (q.addEventListener) q.addEventListener('change', paintBg); }
  }

  // The stored mode is asked for as soon as the module runs: the bridge is there before the
  // page's first script, and the answer comes back while the rest of the page loads.
  const storedMode = call('get_setting', { key: 'titlebar' }, null);

  async function start() {
    if (started) return;
    started = true;
    const stored = await storedMode;
    if (MODES.indexOf(stored) >= 0) mode = stored;
    else mode = (await call('titlebar_default', {}, false)) === true ? 'integrated' : 'system';
    if (!bridge()) mode = 'system';
    html.setAttribute('data-titlebar', mode);
    const select = doc.getElementById('titlebar-mode');
    if (select) {
      if (!(await available())) select.hidden = true;
      else { select.hidden = false; select.value = mode; select.addEventListener('change', () => setMode(select.value)); }
    }
    if (mode !== 'integrated') return;
    const got = await call('titlebar_appearance', {}, null);
    if (got && typeof got === 'object') look = Object.assign({}, FALLBACK_LOOK, got);
    html.setAttribute('data-caption-platform', look.platform);
    html.setAttribute('data-caption-style', look.style);
    if (look.platform === 'linux') {
      const r = Number(look.cornerRadius);
      html.style.setProperty('--mo-window-radius', (isFinite(r) ? Math.max(0, Math.min(16, r)) : look.style === 'adwaita' ? 12 : 8) + 'px');
    }
    const bar = build();
    try {
      wire(bar);
      await bridge().invoke('titlebar_install', {});
    } catch (e) {
      mode = 'system';
      html.setAttribute('data-titlebar', 'system');
      for (const g of doc.querySelectorAll('.mo-caption-buttons')) g.remove();
      root.console.warn('Could not install integrated window controls', e);
      return;
    }
    root.addEventListener('mo-titlebar-layout', () => root.dispatchEvent(new root.Event('resize')));
    if (look.platform === 'windows') keepBackground();
  }

  root.QueltTitlebar = { mode: () => mode, setTitle, suppress, setMode, available };
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start); else start();
})(typeof window !== 'undefined' ? window : globalThis);
