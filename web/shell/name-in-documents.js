/* QueltNameInDocuments: the switch "Put my name in documents I save", with a line saying which
   name the next save would record. One preference for the suite on this computer; the host
   keeps it and works out the name. */
(function (root) {
  'use strict';

  const LABEL = 'Put my name in documents I save';
  const OFF = 'Documents you save record no name. The author you set in a document stays.';
  const NONE = 'There is no name to record on this computer, so documents you save record none.';
  const records = (name) => 'Documents you save record ' + name + ' as the last person to save them.';
  const notSaved = (e) => 'The setting was not saved: ' + (e && e.message ? e.message : String(e));

  async function mount(options) {
    const o = options || {};
    const into = o.into;
    const invoke = o.invoke;
    if (!into || typeof invoke !== 'function') return null;
    let on;
    try { on = await invoke('name_in_documents_get', {}); } catch (e) { return null; /* no such command here: no switch */ }
    const doc = into.ownerDocument;
    const label = doc.createElement('label');
    label.className = 'name-in-documents';
    const input = doc.createElement('input');
    input.type = 'checkbox';
    input.checked = on === true;
    label.appendChild(input);
    label.appendChild(doc.createTextNode(' ' + LABEL));
    const line = doc.createElement('p');
    line.className = 'backstage-note';
    into.appendChild(label);
    into.appendChild(line);
    if (o.scope) {
      const scope = doc.createElement('p');
      scope.className = 'backstage-note';
      scope.textContent = o.scope;
      into.appendChild(scope);
    }

    let asked = 0;
    async function refresh() {
      const n = ++asked;
      if (!input.checked) { line.textContent = OFF; return; }
      let text = '';
      try {
        const name = await invoke('name_in_documents_preview', {});
        text = typeof name === 'string' && name ? records(name) : NONE;
      } catch (e) { text = ''; /* the line stays empty */ }
      if (n === asked) line.textContent = text;
    }

    input.addEventListener('change', async () => {
      const want = input.checked;
      try {
        await invoke('name_in_documents_set', { on: want });
      } catch (e) {
        input.checked = !want;
        asked++;
        line.textContent = notSaved(e);
        return;
      }
      refresh();
    });

    refresh();
    return { input, refresh };
  }

  // A page without its own account page names its place with data-name-in-documents.
  function autoMount() {
    const doc = root.document;
    const bridge = root.QueltBridge;
    if (!doc || !bridge || typeof bridge.invoke !== 'function') return;
    const el = doc.querySelector('[data-name-in-documents]');
    if (!el || el.hasAttribute('data-mounted')) return;
    el.setAttribute('data-mounted', '1');
    const scope = el.getAttribute('data-name-in-documents') || undefined;
    mount({ into: el, scope, invoke: (name, args) => bridge.invoke(name, args || {}) }).then((m) => {
      if (!m || typeof root.IntersectionObserver !== 'function') return;
      new root.IntersectionObserver((entries) => { if (entries.some((e) => e.isIntersecting)) m.refresh(); }).observe(el);
    });
  }

  const QueltNameInDocuments = { mount, LABEL };
  root.QueltNameInDocuments = QueltNameInDocuments;
  if (root.document) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', autoMount);
    else autoMount();
  }
  if (typeof module === 'object' && module.exports) module.exports = QueltNameInDocuments;
})(typeof window !== 'undefined' ? window : globalThis);
