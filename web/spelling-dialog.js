/* SpellingDialog: the "Spelling dictionaries" dialog. It lists what is built in, what is installed
   and what can be downloaded, each row with its licence and size, because a dictionary is somebody's
   work under a licence and the person should see that before downloading it. */
(function (root) {
  'use strict';

  const STATE = { bundled: 'Built in', installed: 'Installed', available: 'Not installed' };
  const ACTION = { available: 'Download', installed: 'Remove' };
  const SITE_HOST = 'www.morsund.org';

  function megabytes(bytes) {
    const n = Number(bytes);
    if (!n || !Number.isFinite(n) || n <= 0) return '';
    if (n < 1048576) return Math.max(1, Math.round(n / 1024)) + ' KB';
    return (n / 1048576).toFixed(1) + ' MB';
  }

  function rows(languages) {
    return (Array.isArray(languages) ? languages : []).map((l) => ({
      code: String(l.code || ''),
      name: String(l.name || ''),
      licence: String(l.licence || ''),
      state: String(l.state || ''),
      size: megabytes(l.size),
      status: Object.prototype.hasOwnProperty.call(STATE, l.state) ? STATE[l.state] : String(l.state || ''),
      action: ACTION[l.state] || '',
    }));
  }

  function open(options) {
    const invoke = options.invoke;
    const changed = typeof options.changed === 'function' ? options.changed : () => {};
    const doc = options.document || root.document;
    const $ = (id) => doc.getElementById(id);
    const dialog = $('modal-dictionaries');
    const note = $('dict-note');
    const list = $('dict-list');
    if (!dialog || !note || !list) return;
    let working = '';
    let last = [];

    function draw(items) {
      list.textContent = '';
      for (const r of items) {
        const li = doc.createElement('li');
        li.className = 'dict-row';
        li.dataset.code = r.code;
        const name = doc.createElement('span');
        name.className = 'dict-name';
        name.textContent = r.name;
        const detail = doc.createElement('span');
        detail.className = 'dict-detail';
        detail.textContent = [r.status, r.licence, r.size].filter((x) => x).join(' \u00b7 ');
        li.append(name, detail);
        if (r.action) {
          const b = doc.createElement('button');
          b.type = 'button';
          b.className = 'btn-secondary dict-action';
          b.textContent = working === r.code ? 'Working\u2026' : r.action;
          b.disabled = !!working;
          b.addEventListener('click', () => press(r));
          li.appendChild(b);
        }
        list.appendChild(li);
      }
    }

    async function refresh(again) {
      note.textContent = 'Looking at the dictionaries\u2026';
      let reply;
      try {
        reply = await invoke('spell_languages', { refresh: !!again });
      } catch (e) {
        note.textContent = 'The dictionaries could not be listed: ' + (e && e.message ? e.message : String(e));
        return;
      }
      if (reply && reply.online) note.textContent = 'A dictionary you download works offline from then on.';
      else note.textContent = ((reply && reply.message) || 'Could not reach ' + SITE_HOST + '.') + ' Built-in and installed dictionaries still work.';
      last = rows(reply && reply.languages);
      draw(last);
    }

    async function press(r) {
      working = r.code;
      await refresh(false);
      try {
        await invoke(r.action === 'Download' ? 'spell_download' : 'spell_remove', { code: r.code });
      } catch (e) {
        working = '';
        await refresh(false);
        note.textContent = e && e.message ? e.message : String(e);
        return;
      }
      changed();
      working = '';
      await refresh(false);
    }

    const close = $('dict-close');
    if (close) close.onclick = () => dialog.classList.add('hidden');
    dialog.classList.remove('hidden');
    return refresh(true);
  }

  const SpellingDialog = { open, rows, megabytes, STATE };
  root.SpellingDialog = SpellingDialog;
  if (typeof module === 'object' && module.exports) module.exports = SpellingDialog;
})(typeof window !== 'undefined' ? window : globalThis);
