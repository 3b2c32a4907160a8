// The account, from the page's side: the sign-in through the system browser (proof key,
// state, the authorise address, the checks on what comes back) and thin wrappers over the
// host's account commands. The page never holds the token: the host keeps it and sends it.
(function (root) {
  'use strict';

  // The maker's account site when the `accountSite` setting names none (the host's
  // built-in site is the same build setting).
  const BUILT_IN_SITE = 'https://www.morsund.org';
  const NOT_RECOGNISED = 'The site no longer recognises this device.';
  const NO_STREAMING = 'This site does not serve streaming.';

  // What the account site may send back as `error`, said in the program's own words: the
  // page never shows text that arrived in the browser's request.
  const SITE_ERRORS = {
    access_denied: 'The sign-in was declined in the browser.',
    invalid_request: 'The account site refused this sign-in request.',
    unauthorized_client: 'The account site refused this sign-in request.',
    unsupported_response_type: 'The account site refused this sign-in request.',
    invalid_scope: 'The account site refused this sign-in request.',
    server_error: 'The account site could not finish the sign-in. Try again later.',
    temporarily_unavailable: 'The account site could not finish the sign-in. Try again later.',
  };
  const OTHER_SITE_ERROR = 'The account site stopped the sign-in.';

  // ---- pure helpers ----------------------------------------------------------------------------

  function base64url(bytes) {
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The proof key and the state of one attempt: 32 and 16 random bytes, the challenge the
  // SHA-256 of the verifier's text.
  async function makeProof(crypto) {
    const verifier = base64url(crypto.getRandomValues(new Uint8Array(32)));
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
    const challenge = base64url(new Uint8Array(digest));
    const state = base64url(crypto.getRandomValues(new Uint8Array(16)));
    return { verifier, challenge, state };
  }

  function platformName(nav) {
    const reported = nav && nav.userAgentData && nav.userAgentData.platform;
    if (reported) return reported;
    const first = nav && typeof nav.platform === 'string' ? nav.platform.trim().split(/\s+/)[0] : '';
    return first || 'a computer';
  }

  function deviceName(appName, nav) {
    const platform = platformName(nav);
    return appName ? appName + ' on ' + platform : platform;
  }

  function authoriseAddress(site, o) {
    const q = [
      ['redirect', 'http://127.0.0.1:' + o.port + '/callback'],
      ['device', o.device],
      ['app', o.app || 'tavlen'],
      ['challenge', o.challenge],
      ['state', o.state],
    ];
    return site + '/account/authorize/?' + q.map(([k, v]) => k + '=' + encodeURIComponent(v)).join('&');
  }

  function displayName(account) {
    if (!account) return '';
    const name = typeof account.name === 'string' ? account.name.trim() : '';
    if (name) return name;
    const user = typeof account.username === 'string' ? account.username.trim() : '';
    const at = user.indexOf('@');
    return at >= 0 ? user.slice(0, at) : user;
  }

  function siteErrorSentence(code) {
    return Object.prototype.hasOwnProperty.call(SITE_ERRORS, code) ? SITE_ERRORS[code] : OTHER_SITE_ERROR;
  }

  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const sentence = (e, fallback) => (typeof e === 'string' && e ? e : e && e.message ? e.message : fallback);

  // ---- one account module ----------------------------------------------------------------------

  function create(env) {
    env = env || {};
    const invoke = env.invoke || ((name, args) => {
      const bridge = root.QueltBridge;
      if (!bridge || typeof bridge.invoke !== 'function') return Promise.reject(new Error('The desktop app is needed to sign in.'));
      return Promise.resolve(bridge.invoke(name, args || {}));
    });
    const now = env.now || (() => Date.now());
    const crypto = () => env.crypto || root.crypto;
    const nav = () => env.navigator || root.navigator;

    let ended = null;        // {reason, at}: the site signed this device out
    let noStreaming = null;  // {reason, at}: the site serves no destinations
    let store = '';          // where the host keeps the sign-in, as it last said

    async function site() {
      let value = null;
      try { value = await invoke('get_setting', { key: 'accountSite' }); } catch (e) { value = null; }
      if (typeof value === 'string' && value.trim()) return value.replace(/\/+$/, '');
      return BUILT_IN_SITE;
    }

    async function remembered() {
      for (const key of ['accountState', 'accountCache']) {
        let v = null;
        try { v = await invoke('get_setting', { key }); } catch (e) { return null; }
        if (isObject(v)) return v;
      }
      return null;
    }

    async function refresh() {
      let reply;
      try { reply = await invoke('account_whoami', {}); } catch (e) { return remembered(); }
      if (reply && typeof reply.store === 'string') store = reply.store;
      const status = reply ? reply.status : 0;
      if (status === 0) {
        // No token for this site: a remembered name would claim a sign-in that is not there.
        try { await invoke('set_setting', { key: 'accountState', value: null }); } catch (e) { /* read as signed out anyway */ }
        return null;
      }
      if (status === 401) { ended = { reason: NOT_RECOGNISED, at: now() }; return null; }
      if (status < 200 || status > 299) return remembered();
      ended = null;
      const body = isObject(reply.body) ? reply.body : {};
      const record = {
        username: typeof body.username === 'string' ? body.username : '',
        name: typeof body.name === 'string' ? body.name : '',
        at: now(),
      };
      try { await invoke('set_setting', { key: 'accountState', value: record }); } catch (e) { /* shown now, remembered next time */ }
      return reply.body;
    }

    async function signIn(app, appName, options) {
      const onStep = options && typeof options.onStep === 'function' ? options.onStep : () => {};
      const at = await site();
      const port = await invoke('begin_sign_in', {});
      const proof = await makeProof(crypto());
      const address = authoriseAddress(at, { port, device: deviceName(appName, nav()), app, challenge: proof.challenge, state: proof.state });
      try {
        await invoke('open_in_browser', { url: address });
      } catch (e) {
        invoke('cancel_sign_in', {}).catch(() => {});
        throw new Error(sentence(e, 'The browser could not be opened.'));
      }
      onStep('Waiting for your browser...');
      let callback;
      try {
        // The host waits past callbacks for other attempts.
        callback = await invoke('await_sign_in', { expect: proof.state });
      } catch (e) {
        invoke('cancel_sign_in', {}).catch(() => {});
        throw new Error('The sign-in was not completed.');
      }
      onStep('Finishing...');
      callback = callback || {};
      // The state first: nothing from an answer to another attempt is shown.
      if (typeof callback.state !== 'string' || !callback.state || callback.state !== proof.state) {
        throw new Error('That sign-in did not match the one this app started.');
      }
      if (typeof callback.error === 'string') throw new Error(siteErrorSentence(callback.error));
      if (typeof callback.code !== 'string' || !callback.code) throw new Error('The browser came back without a code.');
      try {
        await invoke('account_exchange', { code: callback.code, verifier: proof.verifier });
      } catch (e) {
        throw new Error(sentence(e, 'The site would not issue a token.'));
      }
      return refresh();
    }

    async function whoAmI() {
      const name = displayName(await refresh());
      return name || null;
    }

    async function signOut() {
      try { await invoke('account_sign_out', {}); } catch (e) { /* the host forgot before it could fail */ }
      ended = null;
    }

    async function destinations() {
      let reply;
      try { reply = await invoke('account_destinations', {}); } catch (e) { return []; }
      const status = reply ? reply.status : 0;
      if (status === 0) return [];
      if (status === 404) { noStreaming = { reason: NO_STREAMING, at: now() }; return []; }
      if (status < 200 || status > 299) return [];
      noStreaming = null;
      const list = reply.body && Array.isArray(reply.body.destinations) ? reply.body.destinations : [];
      return list;
    }

    // The remembered sign-in, without the network; throws when the settings cannot be read.
    async function signInState() {
      let state = null;
      for (const key of ['accountState', 'accountCache']) {
        const v = await invoke('get_setting', { key });
        if (isObject(v)) { state = v; break; }
      }
      if (!state || ended) return { signedIn: false };
      return {
        signedIn: true,
        name: typeof state.name === 'string' ? state.name : '',
        username: typeof state.username === 'string' ? state.username : '',
      };
    }

    return Object.freeze({
      site, signIn, refresh, whoAmI, displayName, signOut, destinations, signInState,
      sessionEnded: () => (ended ? { reason: ended.reason, at: ended.at } : null),
      streamingUnavailable: () => (noStreaming ? { reason: noStreaming.reason, at: noStreaming.at } : null),
      // Where the host keeps the sign-in on this machine ("" until the host has said).
      storedWhere: () => store,
    });
  }

  const Account = Object.assign({}, create(), {
    create, base64url, makeProof, deviceName, authoriseAddress, siteErrorSentence, BUILT_IN_SITE,
  });
  root.Account = Object.freeze(Account);
  if (typeof module !== 'undefined' && module.exports) module.exports = root.Account;
})(typeof window !== 'undefined' ? window : globalThis);
