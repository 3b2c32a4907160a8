/* QueltReveal: "Open containing folder" at the top of the File page's list, dimmed (with a line
   saying why) until the document is a file on disk. */
(function (root) {
  'use strict';

  const LABEL = 'Open containing folder';
  const ON = 'Show this file in the file manager';
  const OFF = 'Save the document first. It is not a file on disk yet.';
  const WHY = 'Needs a saved file';
  const FAILED = 'The folder could not be opened.';

  function mount(options) {
    const o = options || {};
    const doc = o.document || root.document;
    const nav = o.nav;
    if (!nav) return null;
    const ua = (root.navigator && root.navigator.userAgent) || '';
    if (/android/i.test(ua)) return null;
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'reveal-item';
    button.textContent = LABEL;
    button.disabled = true;
    button.title = OFF;
    const why = doc.createElement('div');
    why.className = 'reveal-why';
    why.id = 'reveal-why';
    why.textContent = WHY;
    button.setAttribute('aria-describedby', 'reveal-why');
    const first = nav.querySelector('.backstage-item') || nav.firstChild;
    nav.insertBefore(button, first);
    button.after(why);
    let seq = 0;

    async function refresh() {
      const mine = ++seq;
      let on = false;
      try { on = !!(await (typeof o.enabled === 'function' ? o.enabled() : false)); } catch (e) { on = false; }
      if (mine !== seq) return on;
      button.disabled = !on;
      why.hidden = on;
      button.title = on ? ON : OFF;
      return on;
    }

    button.addEventListener('click', async () => {
      if (!(await refresh())) return;
      try { await o.reveal(); } catch (e) {
        const text = typeof e === 'string' ? e : (e && e.message) || FAILED;
        if (typeof o.say === 'function') o.say(text);
      }
    });
    if (o.panel && root.MutationObserver) new root.MutationObserver(() => refresh()).observe(o.panel, { attributes: true, attributeFilter: ['class'] });
    refresh();
    return { button, refresh };
  }

  // The button's own stylesheet comes with it.
  const d = root.document;
  if (d && d.head && !d.querySelector('link[href$="shell/reveal.css"]')) {
    const link = d.createElement('link');
    link.rel = 'stylesheet';
    link.href = 'shell/reveal.css';
    d.head.appendChild(link);
  }

  const QueltReveal = { mount, LABEL };
  root.QueltReveal = QueltReveal;
  if (typeof module === 'object' && module.exports) module.exports = QueltReveal;
})(typeof window !== 'undefined' ? window : globalThis);
