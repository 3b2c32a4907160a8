// The update check and the update bar. A copy that the system's package manager installed
// asks nothing of the update feed; a copy that cannot replace itself (no update key, or no
// write access to its own file) offers the download page; nothing is installed over
// unsaved work. The host's updater checks every package's signature before it is written.
(function (root) {
  'use strict';

  const MAKER_SITE = 'https://www.morsund.org';
  const START_DELAY = 45000;  // the one automatic check, a little after start-up
  const BUSY_RETRY = 60000;   // an offer waits while a dialog is open

  const env = {
    invoke: (name, args) => {
      const bridge = root.QueltBridge;
      if (!bridge || typeof bridge.invoke !== 'function') return Promise.reject(new Error('no bridge'));
      return Promise.resolve(bridge.invoke(name, args || {}));
    },
    // The host's updater, or null without a bridge to the host.
    updater: async () => {
      const bridge = root.QueltBridge;
      if (!bridge || typeof bridge.invoke !== 'function') return null;
      await canUpdate();
      return bridgeUpdater;
    },
    relaunch: () => env.invoke('plugin:process|restart', {}),
    toast: (text, tone) => { if (root.Tavlen && typeof root.Tavlen.toast === 'function') root.Tavlen.toast(text, tone); },
    saveBeforeUpdate: () => (root.Tavlen && typeof root.Tavlen.saveBeforeUpdate === 'function' ? root.Tavlen.saveBeforeUpdate() : Promise.resolve()),
    later: (fn, ms) => setTimeout(fn, ms),
    doc: () => (typeof document !== 'undefined' ? document : null),
    gate: () => root.QueltUpdateGate,
  };

  const log = (...parts) => console.log('[updates]', ...parts);
  const host = () => MAKER_SITE.replace(/^https?:\/\//, '').replace(/[/:].*$/, '');

  // ---- whether this build replaces itself ----------------------------------------------------

  let inPlace = true;      // until the host has answered
  let inPlaceAsked = null;
  function canUpdate() {
    if (!inPlaceAsked) {
      inPlaceAsked = Promise.resolve()
        .then(() => env.invoke('can_update_in_place', {}))
        .then((v) => v === true, () => false)
        .then((v) => { inPlace = v; return v; });
    }
    return inPlaceAsked;
  }

  const bridgeUpdater = {
    async check() {
      const found = await env.invoke('plugin:updater|check', {});
      if (!found || typeof found.version !== 'string') return null;
      return {
        version: found.version,
        // The host tells how the download goes with "update-progress" events.
        downloadAndInstall: async (onEvent) => {
          let started = false;
          const start = (total) => { if (!started) { started = true; onEvent({ event: 'Started', data: total ? { contentLength: total } : {} }); } };
          const bridge = root.QueltBridge;
          let off = null;
          if (bridge && bridge.event && typeof bridge.event.listen === 'function') {
            try {
              off = await bridge.event.listen('update-progress', (e) => {
                const p = e && e.payload !== undefined ? e.payload : e;
                if (!p) return;
                start(p.contentLength || 0);
                if (p.chunkLength) onEvent({ event: 'Progress', data: { chunkLength: p.chunkLength } });
              });
            } catch (e) { off = null; }
          }
          try {
            await env.invoke('plugin:updater|download_and_install', {});
          } finally {
            if (typeof off === 'function') off();
          }
          start(0);
          onEvent({ event: 'Finished', data: {} });
        },
      };
    },
  };

  // ---- the check -------------------------------------------------------------------------------

  async function checkForUpdates(options) {
    const interactive = !!(options && options.interactive);
    const report = options && typeof options.report === 'function' ? options.report : null;
    const tell = (kind, detail, tone) => {
      if (!interactive) return;
      if (report) report(kind, detail);
      else env.toast(detail, tone);
    };
    const gate = env.gate();
    if (gate && (await gate.managed(env.invoke))) { tell('managed', gate.MESSAGE, 'info'); return null; }
    const updater = await env.updater();
    if (!updater) { tell('unsupported', 'This build cannot update itself.', 'info'); return null; }
    let update;
    try {
      update = await updater.check();
    } catch (e) {
      log('check failed:', e && e.message ? e.message : String(e));
      tell('unreachable', 'Could not reach ' + host() + ' to check for updates.', 'error');
      return null;
    }
    if (!update) { tell('latest', 'Tavlen is up to date.', 'success'); return null; }
    log('update available:', update.version);
    offer(update);
    if (interactive && report) report('available', update.version);
    return update;
  }

  // ---- the bar ---------------------------------------------------------------------------------

  function busy(doc) {
    if (doc.querySelector('dialog[open]')) return true;
    for (const m of doc.querySelectorAll('.modal')) if (!m.classList.contains('hidden') && !m.hasAttribute('hidden')) return true;
    return false;
  }

  function place(doc, bar) {
    const tabs = doc.querySelector('.ribbon-tabs');
    if (tabs && tabs.getClientRects().length) { tabs.after(bar); return; }
    if (bar.parentNode !== doc.body) doc.body.prepend(bar);
  }

  function offer(update) {
    const doc = env.doc();
    if (!doc) return;
    if (busy(doc)) { env.later(() => offer(update), BUSY_RETRY); return; }
    const bar = doc.getElementById('update-bar');
    const text = doc.getElementById('update-text');
    if (!bar || !text) return;
    text.textContent = 'Tavlen ' + update.version + ' is available.';
    place(doc, bar);
    bar.classList.remove('hidden');
    const install = doc.getElementById('update-install');
    const site = doc.getElementById('update-site');
    if (install) install.classList.toggle('hidden', !inPlace);
    if (site) site.classList.toggle('hidden', inPlace);
    const later = doc.getElementById('update-later');
    if (later) later.onclick = () => bar.classList.add('hidden');
    if (site) {
      site.onclick = () => {
        env.invoke('open_in_browser', { url: MAKER_SITE + '/download/' }).catch((e) => log('could not open the download page:', e && e.message ? e.message : String(e)));
        bar.classList.add('hidden');
      };
    }
    if (install) install.onclick = () => apply(update, { bar, text, install });
  }

  async function apply(update, el) {
    el.install.disabled = true;
    try {
      await env.saveBeforeUpdate();
    } catch (e) {
      el.install.disabled = false;
      el.text.textContent = 'Could not save your work, so the update was not applied';
      return;
    }
    try {
      let total = 0;
      let got = 0;
      await update.downloadAndInstall((ev) => {
        if (ev.event === 'Started') { total = (ev.data && ev.data.contentLength) || 0; el.text.textContent = 'Downloading...'; }
        else if (ev.event === 'Progress') {
          got += (ev.data && ev.data.chunkLength) || 0;
          el.text.textContent = total ? 'Downloading... ' + Math.round((got / total) * 100) + '%' : 'Downloading...';
        } else if (ev.event === 'Finished') el.text.textContent = 'Installing...';
      });
      try {
        await env.saveBeforeUpdate();
      } catch (e) {
        el.text.textContent = 'The update is installed and applies when the app next starts. Your changes are still open here.';
        el.install.classList.add('hidden');
        return;
      }
      el.text.textContent = 'Restarting into the new version...';
      await env.relaunch();
    } catch (e) {
      el.install.disabled = false;
      el.text.textContent = 'That update could not be installed.';
      env.toast('Could not install the update: ' + (e && e.message ? e.message : String(e)), 'error');
    }
  }

  // The one automatic check, a while after start-up; a window that runs a conversion job asks
  // no server at all (nobody is there, and a hidden job must not be seen on the network).
  async function startAutomatic() {
    let job = null;
    try { job = await env.invoke('convert_job', {}); } catch (e) { job = null; /* no host answer: not a conversion run */ }
    if (job) return false;
    env.later(async () => { await canUpdate(); await checkForUpdates({ interactive: false }); }, START_DELAY);
    return true;
  }

  // For tests: replace parts of the environment and forget what was asked.
  checkForUpdates.configure = (parts) => { Object.assign(env, parts); inPlace = true; inPlaceAsked = null; };
  checkForUpdates.offer = offer;
  checkForUpdates.canUpdate = canUpdate;
  checkForUpdates.hostUpdater = env.updater;
  checkForUpdates.startAutomatic = startAutomatic;

  root.checkForUpdates = checkForUpdates;
  if (typeof module !== 'undefined' && module.exports) module.exports = checkForUpdates;
  else if (typeof document !== 'undefined') startAutomatic();
})(typeof window !== 'undefined' ? window : globalThis);
