/* QueltPhoneClipboard: Paste inside a phone host, whose web view gives a page no way to read the
   clipboard. The host reads and writes the system clipboard as plain text on request; the
   markup of the editor's own last copy is remembered, so pasting that copy keeps its looks. */
(function (root) {
  'use strict';

  const INLINE = new Set(['A', 'B', 'CODE', 'EM', 'FONT', 'I', 'MARK', 'S', 'SPAN', 'STRIKE', 'STRONG', 'SUB', 'SUP', 'U']);

  let memory = null;              // { text, html }: the last copy made inside the editor
  const watched = new WeakSet();  // the documents whose copies are heard

  const bridge = () => root.QueltBridge;

  function active() {
    const M = root.QueltMobile;
    const B = bridge();
    return !!(M && M.phone === true && B && typeof B.invoke === 'function');
  }

  // The host may change line ends.
  const lines = (t) => String(t == null ? '' : t).replace(/\r\n?/g, '\n');
  const same = (a, b) => lines(a) === lines(b);

  function flavours(text) {
    return { text: String(text), html: memory && same(memory.text, text) ? memory.html : '' };
  }

  // The range's markup with the inline elements around it put back, so a word inside a bold
  // run keeps its bold.
  function rangeHtml(range, doc) {
    const holder = doc.createElement('div');
    holder.appendChild(range.cloneContents());
    let html = holder.innerHTML;
    let el = range.commonAncestorContainer;
    if (el && el.nodeType !== 1) el = el.parentNode;
    while (el && el.nodeType === 1 && INLINE.has(el.tagName.toUpperCase())) {
      const shell = el.cloneNode(false);
      shell.innerHTML = html;
      html = shell.outerHTML;
      el = el.parentNode;
    }
    return html;
  }

  // Runs after the application's own copy and cut handlers.
  function onCopy(event, doc) {
    const data = event && event.clipboardData;
    let text = data ? data.getData('text/plain') : '';
    let html = data ? data.getData('text/html') : '';
    if (!text) {
      const sel = doc.getSelection ? doc.getSelection() : null;
      text = sel ? String(sel) : '';
      html = sel && sel.rangeCount && !sel.isCollapsed ? rangeHtml(sel.getRangeAt(0), doc) : '';
    }
    if (!text) return false;
    memory = { text, html: html || '' };
    // The web view's own copy still stands when the host fails.
    try { Promise.resolve(bridge().invoke('clipboard_write', { text })).catch(() => {}); } catch (e) { /* as above */ }
    return true;
  }

  function watch(doc) {
    if (!active() || !doc || watched.has(doc)) return false;
    watched.add(doc);
    const win = doc.defaultView;
    if (!win) return false;
    // Bubbling on the window: the application's handlers on the document have run by then.
    const hear = (e) => onCopy(e, doc);
    win.addEventListener('copy', hear);
    win.addEventListener('cut', hear);
    return true;
  }

  function paste(target) {
    if (!active()) return false;
    return Promise.resolve().then(() => bridge().invoke('clipboard_read', {})).then((value) => {
      const text = typeof value === 'string' ? value : (value && typeof value.text === 'string' ? value.text : '');
      if (!text) return false;
      const f = flavours(text);
      const doc = (target && target.ownerDocument) || root.document;
      const win = doc.defaultView || root;
      const data = new win.DataTransfer();
      data.setData('text/plain', f.text);
      if (f.html) data.setData('text/html', f.html);
      const event = new win.ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      (target || doc.activeElement || doc.body).dispatchEvent(event);
      return true;
    }, () => false);
  }

  const QueltPhoneClipboard = Object.freeze({ active, watch, paste, flavours, same, onCopy, rangeHtml, INLINE });
  root.QueltPhoneClipboard = QueltPhoneClipboard;
  if (typeof module === 'object' && module.exports) module.exports = QueltPhoneClipboard;
})(typeof window !== 'undefined' ? window : globalThis);
