// The About page: the build facts a problem report needs, a button that copies them, and
// the update check with its outcome in words.
(function (root) {
  'use strict';

  const FRAMEWORK = 'WebKitGTK';  // the web-view framework this build runs on
  const FRAMEWORK_KEY = 'webkitgtk';

  const WORDING = {
    managed: (detail) => detail,
    unsupported: () => 'This build cannot update itself',
    unreachable: () => 'Could not reach the update server',
    latest: () => 'You have the latest version',
    available: (detail) => 'Version ' + detail + ' is available',
  };

  function updateWording(kind, detail) {
    return Object.prototype.hasOwnProperty.call(WORDING, kind) ? WORDING[kind](detail) : '';
  }

  const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

  function commitText(facts, withChanges) {
    const git = text(facts.gitState);
    if (git.startsWith('git failed')) return 'unknown (' + git + ')';
    return text(facts.commit) + (facts.modified === true ? withChanges : '');
  }

  function when(value) {
    const t = text(value);
    if (!t) return '';
    const d = new Date(t);
    if (isNaN(d.getTime())) return t;
    try { return d.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' }); } catch (e) { return t; }
  }

  function userAgent() { return root.navigator && typeof root.navigator.userAgent === 'string' ? root.navigator.userAgent : ''; }

  // The problem-report lines, in order.
  function lines(facts) {
    const f = facts || {};
    const release = text(f.release);
    return [
      text(f.app) + ' ' + text(f.version),
      'Morsund ' + text(f.suiteVersion) + (release ? ' (' + release + ')' : ', development build'),
      'Build ' + (text(f.build) || 'not recorded') + ', commit ' + commitText(f, ' with uncommitted changes'),
      'Built ' + text(f.built) + ' for ' + text(f.target) + ' (' + text(f.profile) + ')',
      FRAMEWORK + ' ' + text(f[FRAMEWORK_KEY]),
      userAgent(),
    ];
  }

  function facts(doc, rows) {
    const dl = doc.createElement('dl');
    dl.className = 'about-facts';
    for (const [label, value] of rows) {
      if (!value) continue;
      const dt = doc.createElement('dt');
      dt.textContent = label;
      const dd = doc.createElement('dd');
      dd.textContent = value;
      dl.append(dt, dd);
    }
    return dl;
  }

  function engine() {
    const m = /AppleWebKit\/[^\s)]+/.exec(userAgent());
    return m ? m[0].replace('/', ' ') : '';
  }

  function invoker() {
    const bridge = root.QueltBridge;
    return bridge && typeof bridge.invoke === 'function' ? (name, args) => Promise.resolve(bridge.invoke(name, args || {})) : null;
  }

  async function fill(element) {
    if (!element) return;
    const doc = element.ownerDocument;
    element.textContent = '';
    const say = (t) => { const p = doc.createElement('p'); p.textContent = t; element.appendChild(p); };
    const invoke = invoker();
    if (!invoke) { say('Build details are available in the desktop app.'); return; }
    let f;
    try {
      f = await invoke('about_info', {});
    } catch (e) {
      say('The build details could not be read: ' + (e && e.message ? e.message : String(e)));
      return;
    }
    f = f || {};
    element.textContent = '';  // a second fill may have raced this one

    const app = doc.createElement('p');
    app.className = 'about-app';
    app.textContent = text(f.app) + ' ' + text(f.version);
    element.appendChild(app);
    element.appendChild(facts(doc, [
      ['Suite', 'Morsund ' + text(f.suiteVersion)],
      ['Release', text(f.release) || 'Development build'],
    ]));

    const build = doc.createElement('details');
    build.className = 'about-build';
    const summary = doc.createElement('summary');
    summary.textContent = 'Build details';
    const profile = text(f.profile);
    build.append(summary, facts(doc, [
      ['Build', text(f.build) || 'not recorded'],
      ['Commit', commitText(f, ' (with uncommitted changes)')],
      ['Committed', when(f.commitDate)],
      ['Built', when(f.built)],
      ['Platform', text(f.target) + (profile && profile !== 'release' ? ', ' + profile + ' build' : '')],
      [FRAMEWORK, text(f[FRAMEWORK_KEY])],
      ['Engine', engine()],
    ]));
    element.appendChild(build);

    const copy = doc.createElement('button');
    copy.className = 'about-copy btn-secondary';
    copy.textContent = 'Copy details';
    copy.addEventListener('click', async () => {
      let done = false;
      try {
        await root.navigator.clipboard.writeText(lines(f).join('\n'));
        done = true;
      } catch (e) { done = false; }
      copy.textContent = done ? 'Copied' : 'Could not reach the clipboard';
      setTimeout(() => { copy.textContent = 'Copy details'; }, 2000);
    });
    element.appendChild(copy);

    const android = /android/i.test(text(f.target)) || /android/i.test(userAgent());
    if (typeof root.checkForUpdates === 'function' && !android) {
      const check = doc.createElement('button');
      check.className = 'about-update btn-secondary';
      check.textContent = 'Check for updates';
      const status = doc.createElement('p');
      status.className = 'about-update-status';
      status.setAttribute('role', 'status');
      check.addEventListener('click', async () => {
        if (check.disabled) return;
        check.disabled = true;
        status.textContent = 'Checking for updates...';
        let offered = null;
        try {
          offered = await root.checkForUpdates({ interactive: true, report: (kind, detail) => { status.textContent = updateWording(kind, detail); } });
        } catch (e) {
          status.textContent = 'The check for updates failed';
        }
        check.disabled = false;
        if (offered) {
          // Leave the About page so that the update bar can be seen.
          for (const id of ['backstage-back', 'bs-back']) {
            const back = doc.getElementById(id);
            if (back && back.getClientRects().length) { back.click(); break; }
          }
        }
      });
      element.append(check, status);
    }
  }

  // A folding About section fills its body each time it is opened.
  function watchFolds(doc) {
    doc.addEventListener('toggle', (e) => {
      const fold = e.target;
      if (!fold || !fold.classList || !fold.classList.contains('about-fold') || !fold.open) return;
      fill(fold.querySelector('#about-body, .about-body'));
    }, true);
  }

  root.QueltAbout = Object.freeze({ fill, lines, updateWording });
  if (typeof module !== 'undefined' && module.exports) module.exports = root.QueltAbout;
  else if (typeof document !== 'undefined') watchFolds(document);
})(typeof window !== 'undefined' ? window : globalThis);
