/* QueltCloseGuard: asks before a window with unsaved work closes (Save, Don't save, Cancel), and
   asks the same question before a page replaces its open document. Its question dialog and
   buttons are the shell's: the format-loss question and the loss notice are built with them. */
(function (root) {
  'use strict';

  // The current window through the bridge object, or null in a plain browser.
  function currentWindow() {
    const b = root.QueltBridge;
    if (!b) return null;
    const w = typeof b.currentWindow === 'function' ? b.currentWindow() : b.window;
    return w || null;
  }

  // Notes where the focus is, down into a frame of the same origin (an editor's document), and
  // answers a function that puts it back: a question takes the focus from the document, and
  // the engine gives it back only to the frame element, not to the text inside it, so keys
  // typed after the answer would reach no handler.
  function holdFocus(doc) {
    let el = doc.activeElement;
    try {
      while (el && el.contentDocument && el.contentDocument.activeElement) el = el.contentDocument.activeElement;
    } catch (e) { /* another origin: the frame element itself */ }
    return () => {
      if (!el || !el.isConnected || typeof el.focus !== 'function') return;
      try { el.focus({ preventScroll: true }); } catch (e) { /* not focusable any more */ }
    };
  }

  // A button of the shell's dialogs and bars.
  function button(doc, text, className, onClick) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = className;
    b.textContent = text;
    b.addEventListener('click', onClick);
    return b;
  }

  // A modal question: `title` over `parts` (elements), then one button per [text, class,
  // answer]; the first has the focus. Answers the answer of the button clicked, or 'cancel'
  // for Escape. The dialog is gone before `after` runs and the answer arrives.
  function question(doc, { className, titleId, title, parts, buttons, after }) {
    return new Promise((resolve) => {
      const dialog = doc.createElement('dialog');
      dialog.className = className;
      dialog.setAttribute('aria-labelledby', titleId);
      const h = doc.createElement('h2');
      h.id = titleId;
      h.textContent = title;
      const row = doc.createElement('div');
      row.className = 'mq-close-guard-actions';
      let done = false;
      const finish = (answer) => {
        if (done) return;
        done = true;
        try { dialog.close(); } catch (e) { /* already closed */ }
        dialog.remove();
        if (after) after();
        resolve(answer);
      };
      for (const [text, cls, answer] of buttons) row.appendChild(button(doc, text, cls, () => finish(answer)));
      dialog.append(h, ...parts, row);
      dialog.addEventListener('cancel', (e) => { e.preventDefault(); finish('cancel'); });
      doc.body.appendChild(dialog);
      if (typeof dialog.showModal === 'function') dialog.showModal(); else dialog.setAttribute('open', '');
      row.firstChild.focus();
    });
  }

  function ask(what, action) {
    const doc = root.document;
    const focusBack = holdFocus(doc);
    const p = doc.createElement('p');
    p.textContent = 'This ' + (what || 'document') + ' has changes that are not saved. Save them before ' + (action || 'closing') + '?';
    return question(doc, {
      className: 'mq-close-guard', titleId: 'mq-close-guard-title', title: 'Unsaved changes', parts: [p], after: focusBack,
      buttons: [['Save', 'mq-close-guard-save', 'save'], ["Don't save", 'mq-close-guard-discard', 'discard'], ['Cancel', 'mq-close-guard-cancel', 'cancel']],
    });
  }

  // The close-request logic, apart from any window, so it can be driven by tests.
  function guard(options, win) {
    let leaving = false;
    const question = options.ask || ask;
    const dirty = () => { try { return !!options.isDirty(); } catch (e) { return false; } };
    const close = async () => { if (win && typeof win.destroy === 'function') await win.destroy(); };
    return async function onCloseRequested(event) {
      // A host that only asks the page (no preventDefault on the event) needs the page to end
      // the window itself, also when nothing is unsaved.
      const asked = !(event && typeof event.preventDefault === 'function');
      if (leaving || !dirty()) { if (asked) await close(); return; }
      if (!asked) event.preventDefault();
      const answer = await question(options.what || 'document');
      if (answer === 'cancel') return;
      if (answer === 'save') {
        let ok = false;
        try { ok = (await options.save()) === true; } catch (e) { ok = false; }
        if (!ok) return;
      } else if (answer === 'discard' && options.discard) {
        try { await options.discard(); } catch (e) { /* the window closes all the same */ }
      }
      leaving = true;
      await close();
    };
  }

  function install(options) {
    const win = currentWindow();
    if (!win || typeof win.onCloseRequested !== 'function') return null;
    const handler = guard(options, win);
    win.onCloseRequested(handler);
    return handler;
  }

  const QueltCloseGuard = { install, ask, guard, holdFocus, question, button };
  root.QueltCloseGuard = QueltCloseGuard;
  if (typeof module === 'object' && module.exports) module.exports = QueltCloseGuard;
})(typeof window !== 'undefined' ? window : globalThis);
