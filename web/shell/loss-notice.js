/* LossNotice: how the page shows what a file that came in will not keep. On a phone the full
   list would take a quarter of the screen: one line and Details, with the list in a sheet from
   the bottom. Its markup is hidden by the stylesheet outside the phone layout. */
(function (root) {
  'use strict';

  const TITLE = 'Not kept when saved';
  let sheet = null;   // the page's one sheet, made at first use
  let shown = null;   // the bar that `show` made

  const doc = () => root.document;
  // The shell's buttons (loaded after this, used only once the page runs; by require under node).
  const button = (...args) => (root.QueltCloseGuard || (typeof require === 'function' ? require('./close-guard.js') : null)).button(...args);

  function openSheet(title, texts) {
    const d = doc();
    if (!sheet) {
      sheet = d.createElement('dialog');
      sheet.className = 'loss-sheet';
      sheet.setAttribute('aria-labelledby', 'loss-sheet-title');
      // A click on the dialog itself (its backdrop, outside the content) closes it.
      sheet.addEventListener('click', (e) => { if (e.target === sheet) close(); });
      d.body.appendChild(sheet);
    }
    sheet.textContent = '';
    const h = d.createElement('h3');
    h.className = 'loss-sheet-title';
    h.id = 'loss-sheet-title';
    h.textContent = title;
    sheet.appendChild(h);
    for (const t of texts) {
      const p = d.createElement('p');
      p.className = 'loss-sheet-text';
      p.textContent = t;
      sheet.appendChild(p);
    }
    sheet.appendChild(button(d, 'Close', 'loss-sheet-close btn-primary', close));
    if (sheet.open) return sheet;
    if (typeof sheet.showModal === 'function') {
      try { sheet.showModal(); return sheet; } catch (e) { /* not connected or not supported: open it plainly */ }
    }
    sheet.setAttribute('open', '');
    return sheet;
  }

  function close() {
    if (!sheet) return;
    if (typeof sheet.close === 'function' && sheet.open) sheet.close(); else sheet.removeAttribute('open');
  }

  // The one-line summary and Details, before `before` (at the bar's end without one).
  function summarise(bar, summary, before, title, texts) {
    const d = doc();
    for (const old of bar.querySelectorAll(':scope > .loss-summary, :scope > .loss-details')) old.remove();
    const span = d.createElement('span');
    span.className = 'loss-summary';
    span.textContent = summary || '';
    const details = button(d, 'Details', 'loss-details btn-secondary', () => openSheet(title, texts()));
    const at = before && before.parentNode === bar ? before : null;
    bar.insertBefore(span, at);
    bar.insertBefore(details, at);
  }

  function enhance(options) {
    const o = options || {};
    if (!o.bar) return;
    if (o.text) o.text.classList.add('loss-full');
    const first = o.bar.querySelector(':scope > button:not(.loss-details)');
    summarise(o.bar, o.summary, first, o.title || TITLE, () => [o.text ? o.text.textContent : '']);
  }

  function hide() {
    if (shown) { shown.remove(); shown = null; }
  }

  function show(options) {
    const o = options || {};
    hide();
    const d = doc();
    const bar = d.createElement('div');
    bar.className = 'loss-bar loss-notice';
    bar.setAttribute('role', 'status');
    const dismiss = button(d, 'Dismiss', 'loss-dismiss btn-secondary', hide);
    bar.appendChild(dismiss);
    const sentences = Array.isArray(o.sentences) ? o.sentences.slice() : [];
    summarise(bar, o.summary, dismiss, o.title || TITLE, () => sentences);
    d.body.insertBefore(bar, d.body.firstChild);
    shown = bar;
    // The page lays itself out again around the bar.
    const win = d.defaultView || root;
    win.dispatchEvent(new win.Event('resize'));
    return bar;
  }

  const LossNotice = Object.freeze({ enhance, show, hide, close });
  root.LossNotice = LossNotice;
  if (typeof module === 'object' && module.exports) module.exports = LossNotice;
})(typeof window !== 'undefined' ? window : globalThis);
