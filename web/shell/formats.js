/* QueltFormats: the registry of document formats per application, the format a document carries,
   the controls a format puts out of reach (with their reasons), the scan of a document for what a
   format would lose, the notice before something is lost, the format picker and the status label.
   What a format can carry is data: each application registers a table of features per format. */
(function (root) {
  'use strict';

  const STATES = Object.freeze(['carried', 'writer-gap', 'format-limit', 'unverified']);
  const COMING_REASON = 'Working in this format comes after Word.';
  const NATIVE = new Set(['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'OPTION', 'FIELDSET']);

  const registry = new Map(); // app -> { formats, known, accounted }
  let defaultBlocked = null;
  let directChange = false;
  let prompt = null;
  // The loss question is the shell's question dialog (loaded before this, or by require under node).
  const closeGuard = () => root.QueltCloseGuard || (typeof require === 'function' ? require('./close-guard.js') : null);

  function blank(v) { return typeof v !== 'string' || v.trim() === ''; }

  // ---- registering ------------------------------------------------------------------------------

  function validateTable(table) {
    const problems = [];
    if (!table || !Array.isArray(table.features)) return ['no features list'];
    const seen = new Set();
    for (const row of table.features) {
      if (!row || !row.id || !row.label) { problems.push('a feature has no id or label'); continue; }
      if (seen.has(row.id)) problems.push(row.id + ' appears twice');
      seen.add(row.id);
      if (STATES.indexOf(row.state) < 0) { problems.push(row.id + ' has state ' + JSON.stringify(row.state)); continue; }
      if (row.state === 'carried') continue;
      const found = !!row.detect || !blank(row.undetectable);
      if (row.state === 'unverified') {
        if (blank(row.note)) problems.push(row.id + ' is unverified and says what is not known (note)');
        if (!found) problems.push(row.id + ' is unverified and says neither how a document using it is found (detect) nor why it cannot be (undetectable)');
        continue;
      }
      if (blank(row.reason)) problems.push(row.id + ' is not carried and gives no reason');
      if (!found) problems.push(row.id + ' is not carried and says neither how a document using it is found (detect) nor why it cannot be (undetectable)');
      if (row.state === 'writer-gap' && /\b(cannot|can't|does not support|unsupported|not supported)\b/i.test(row.reason || '')) {
        problems.push(row.id + ' is a writer gap and its reason says the format cannot hold it');
      }
      if (row.state === 'format-limit') {
        if (blank(row.spec)) problems.push(row.id + ' is a format limit with no spec citation');
        if (blank(row.negativeControl)) problems.push(row.id + ' is a format limit with no negative control');
      }
    }
    return problems;
  }

  function register(app, spec) {
    if (!app || !spec || !Array.isArray(spec.formats) || !spec.formats.length) {
      throw new Error('register(app, { formats: [...] }) needs at least the suite\'s own format');
    }
    if (!spec.formats[0].own) throw new Error('the first format of ' + app + ' must be the suite\'s own');
    const ids = new Set();
    for (const f of spec.formats) {
      if (!f || !f.id || !f.label || !f.ext) throw new Error('a format needs id, label and ext');
      if (ids.has(f.id)) throw new Error('format ' + f.id + ' is registered twice for ' + app);
      ids.add(f.id);
      if (f.capabilities) {
        const problems = validateTable(f.capabilities);
        if (problems.length) throw new Error('capabilities of ' + app + '/' + f.id + ': ' + problems.join('; '));
      }
    }
    const formats = spec.formats.map((f) => Object.assign({ short: f.label, description: '' }, f));
    let known = null;
    if (spec.known) {
      const k = spec.known;
      known = {
        tags: new Set((k.tags || []).map((t) => String(t).toLowerCase())),
        classes: new Set(k.classes || []),
        attrs: new Set((k.attrs || []).map((t) => String(t).toLowerCase())),
        attrPrefixes: (k.attrPrefixes || []).map((t) => String(t).toLowerCase()),
        styleProps: new Set((k.styleProps || []).map((t) => String(t).toLowerCase())),
        ignoreInside: Array.isArray(k.ignoreInside) ? k.ignoreInside.join(', ') : (k.ignoreInside || ''),
      };
    }
    registry.set(app, { formats, known, accounted: null });
  }

  function entry(app) { return registry.get(app) || null; }
  function formatsFor(app) { const e = entry(app); return e ? e.formats.map((f) => Object.assign({}, f)) : []; }
  function formatInfo(app, id) { const e = entry(app); const f = e && e.formats.find((x) => x.id === id); return f ? Object.assign({}, f) : null; }
  function ownFormat(app) { const e = entry(app); return e ? Object.assign({}, e.formats[0]) : null; }
  function usable(f) { return !f.status || f.status === 'ready'; }

  function fromPath(app, path) {
    const m = /\.([A-Za-z0-9]+)$/.exec(String(path || ''));
    if (!m) return null;
    const ext = m[1].toLowerCase();
    const e = entry(app);
    const f = e && e.formats.find((x) => String(x.ext).toLowerCase() === ext);
    return f ? f.id : null;
  }

  function label(app, id) {
    const f = formatInfo(app, id);
    return f ? f.label + ' (.' + f.ext + ')' : String(id);
  }

  // ---- features ---------------------------------------------------------------------------------

  function rowOf(app, formatId, feature) {
    const f = entry(app) && entry(app).formats.find((x) => x.id === formatId);
    if (!f || f.own || !f.capabilities) return { state: 'carried' };
    const row = f.capabilities.features.find((r) => r.id === feature);
    return row || { state: 'unknown' };
  }

  function state(app, formatId, feature) { return rowOf(app, formatId, feature).state; }

  function blockedReason(app, formatId, feature) {
    const row = rowOf(app, formatId, feature);
    if (row.state === 'carried' || row.state === 'unverified') return false;
    if (row.state === 'unknown') return 'This control is not in the ' + label(app, formatId) + ' feature list yet.';
    return row.reason;
  }

  function unknownFeatures(app, formatId, features) {
    return (features || []).filter((id) => state(app, formatId, id) === 'unknown');
  }

  function onBlocked(handler) { defaultBlocked = handler; }

  function allow(app, formatId, feature, handler) {
    const reason = blockedReason(app, formatId, feature);
    if (!reason) return true;
    const h = handler || defaultBlocked;
    if (h) h(reason, feature);
    return false;
  }

  // ---- putting controls out of reach ------------------------------------------------------------

  const guarded = new WeakMap(); // scope -> { reasons: Map(sentence -> id), handler }
  let reasonCounter = 0;

  function scopeDoc(scope) { return scope.ownerDocument || scope; }
  function scopeBody(scope) { return scope.body || scope; }

  function restore(el) {
    if (el.dataset.mqBlocked !== '1') return;
    if (el.dataset.mqHadTitle === '1') el.setAttribute('title', el.dataset.mqTitle || ''); else el.removeAttribute('title');
    if (el.dataset.mqHadDescribed === '1') el.setAttribute('aria-describedby', el.dataset.mqDescribed || ''); else el.removeAttribute('aria-describedby');
    el.removeAttribute('aria-disabled');
    el.classList.remove('mq-format-blocked');
    if (NATIVE.has(el.tagName)) el.disabled = el.dataset.mqWasDisabled === '1';
    for (const k of ['mqBlocked', 'mqReason', 'mqFeature', 'mqTitle', 'mqHadTitle', 'mqDescribed', 'mqHadDescribed', 'mqWasDisabled']) delete el.dataset[k];
  }

  function reasonId(scope, sentence) {
    const g = guarded.get(scope);
    if (g.reasons.has(sentence)) return g.reasons.get(sentence);
    const doc = scopeDoc(scope);
    const span = doc.createElement('span');
    span.id = 'mq-format-reason-' + reasonCounter++;
    span.className = 'mq-visually-hidden';
    span.textContent = sentence;
    scopeBody(scope).appendChild(span);
    g.reasons.set(sentence, span.id);
    return span.id;
  }

  function block(scope, el, reason, feature) {
    el.dataset.mqBlocked = '1';
    el.dataset.mqReason = reason;
    el.dataset.mqFeature = feature;
    el.dataset.mqHadTitle = el.hasAttribute('title') ? '1' : '0';
    el.dataset.mqTitle = el.getAttribute('title') || '';
    el.setAttribute('title', reason);
    el.setAttribute('aria-disabled', 'true');
    el.dataset.mqHadDescribed = el.hasAttribute('aria-describedby') ? '1' : '0';
    el.dataset.mqDescribed = el.getAttribute('aria-describedby') || '';
    el.setAttribute('aria-describedby', reasonId(scope, reason));
    el.classList.add('mq-format-blocked');
    if (NATIVE.has(el.tagName)) {
      el.dataset.mqWasDisabled = el.disabled ? '1' : '0';
      el.disabled = true;
    }
  }

  function installGuard(scope, handler) {
    if (guarded.has(scope)) { guarded.get(scope).handler = handler; return; }
    const g = { reasons: new Map(), handler };
    guarded.set(scope, g);
    const win = scopeDoc(scope).defaultView;
    if (win && win.MutationObserver) {
      new win.MutationObserver((records) => {
        for (const r of records) {
          const el = r.target;
          if (el.dataset && el.dataset.mqBlocked === '1' && NATIVE.has(el.tagName) && !el.disabled) {
            el.dataset.mqWasDisabled = '0';
            el.disabled = true;
          }
        }
      }).observe(scope, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
    }
    const stop = (event) => {
      if (event.type === 'keydown' && event.key !== 'Enter' && event.key !== ' ') return;
      for (let el = event.target; el && el !== scope; el = el.parentNode) {
        if (el.dataset && el.dataset.mqBlocked === '1') {
          event.preventDefault();
          event.stopPropagation();
          event.stopImmediatePropagation();
          if (event.type === 'click') {
            const h = g.handler || defaultBlocked;
            if (h) h(el.dataset.mqReason, el.dataset.mqFeature);
          }
          return;
        }
      }
    };
    scope.addEventListener('click', stop, true);
    scope.addEventListener('keydown', stop, true);
  }

  function applyTo(scope, elements, app, formatId, options) {
    const result = { blocked: 0, unknown: [] };
    const features = [];
    for (const el of elements) {
      restore(el);
      const feature = el.getAttribute('data-feature');
      if (features.indexOf(feature) < 0) features.push(feature);
      const reason = blockedReason(app, formatId, feature);
      if (reason) { block(scope, el, reason, feature); result.blocked++; }
    }
    result.unknown = unknownFeatures(app, formatId, features);
    return result;
  }

  function apply(scope, app, formatId, options) {
    installGuard(scope, options && options.onBlocked);
    return applyTo(scope, Array.from(scope.querySelectorAll('[data-feature]')), app, formatId, options);
  }

  function watch(scope, app, formatOf, options) {
    installGuard(scope, options && options.onBlocked);
    const win = scopeDoc(scope).defaultView;
    if (!win || !win.MutationObserver) return function () {};
    const obs = new win.MutationObserver((records) => {
      const added = [];
      for (const r of records) {
        for (const n of Array.from(r.addedNodes)) {
          if (n.nodeType !== 1) continue;
          if (n.hasAttribute('data-feature')) added.push(n);
          for (const el of Array.from(n.querySelectorAll('[data-feature]'))) added.push(el);
        }
      }
      if (added.length) applyTo(scope, added, app, formatOf(), options);
    });
    obs.observe(scope, { childList: true, subtree: true });
    return function () { obs.disconnect(); };
  }

  // ---- scanning a document ------------------------------------------------------------------------

  function scopesOf(scopes) { return Array.isArray(scopes) ? scopes : [scopes]; }

  function countMatches(scopes, selector) {
    let n = 0;
    for (const s of scopesOf(scopes)) {
      if (!s) continue;
      try { n += s.querySelectorAll(selector).length; } catch (e) { /* a bad selector finds nothing */ }
    }
    return n;
  }

  function scan(scopes, app, formatId, facts, wanted) {
    const f = entry(app) && entry(app).formats.find((x) => x.id === formatId);
    if (!f || f.own || !f.capabilities) return [];
    const out = [];
    for (const row of f.capabilities.features) {
      if (wanted.indexOf(row.state) < 0 || !row.detect) continue;
      const count = row.detect.startsWith('fact:')
        ? Number((facts || {})[row.detect.slice(5)] || 0)
        : countMatches(scopes, row.detect);
      if (count > 0) out.push({ id: row.id, label: row.label, state: row.state, reason: row.reason || row.note || '', count });
    }
    return out;
  }

  function findInDocument(scopes, app, formatId, facts) { return scan(scopes, app, formatId, facts, ['writer-gap', 'format-limit']); }
  function notChecked(scopes, app, formatId, facts) { return scan(scopes, app, formatId, facts, ['unverified']); }

  function vocabulary(app) {
    const e = entry(app);
    if (!e || !e.known) return null;
    if (!e.accounted) {
      const k = e.known;
      const acc = {
        tags: new Set(k.tags), classes: new Set(k.classes), attrs: new Set(k.attrs),
        attrPrefixes: k.attrPrefixes.slice(), styleProps: new Set(k.styleProps), stylePrefixes: [],
        ignoreInside: k.ignoreInside,
      };
      for (const f of e.formats) {
        for (const row of (f.capabilities && f.capabilities.features) || []) {
          if (row.state === 'carried' || !row.detect || row.detect.startsWith('fact:')) continue;
          const sel = row.detect;
          let m;
          const styleRe = /\[style\*?=["']([a-z-]+)(:?)["']\]/gi;
          while ((m = styleRe.exec(sel))) { if (m[2]) acc.styleProps.add(m[1].toLowerCase()); else acc.stylePrefixes.push(m[1].toLowerCase()); }
          const classRe = /\.([A-Za-z_][A-Za-z0-9_-]*)/g;
          while ((m = classRe.exec(sel.replace(/\[[^\]]*\]/g, '')))) acc.classes.add(m[1]);
          const dataRe = /\[(data-[a-z0-9-]+)/gi;
          while ((m = dataRe.exec(sel))) acc.attrs.add(m[1].toLowerCase());
        }
      }
      e.accounted = acc;
    }
    const a = e.accounted;
    return {
      tags: new Set(a.tags), classes: new Set(a.classes), attrs: new Set(a.attrs), attrPrefixes: a.attrPrefixes.slice(),
      styleProps: new Set(a.styleProps), stylePrefixes: a.stylePrefixes.slice(), ignoreInside: a.ignoreInside,
    };
  }

  function otherContent(scopes, app) {
    const v = vocabulary(app);
    if (!v) return [];
    const counts = new Map();
    const note = (item) => counts.set(item, (counts.get(item) || 0) + 1);
    for (const s of scopesOf(scopes)) {
      if (!s) continue;
      for (const el of Array.from(s.querySelectorAll('*'))) {
        if (v.ignoreInside) { try { if (el.closest(v.ignoreInside)) continue; } catch (e) { /* keep going */ } }
        const tag = el.localName.toLowerCase();
        if (!v.tags.has(tag)) { note('<' + tag + '>'); continue; }
        for (const attr of Array.from(el.attributes)) {
          const name = attr.name.toLowerCase();
          if (name === 'class') {
            for (const c of attr.value.split(/\s+/).filter(Boolean)) if (!v.classes.has(c)) note('<' + tag + '> class ' + c);
          } else if (name === 'style') {
            for (const d of attr.value.split(';')) {
              const colon = d.indexOf(':');
              if (colon < 0) continue;
              const prop = d.slice(0, colon).trim().toLowerCase();
              if (!prop || prop.startsWith('--') || v.styleProps.has(prop) || v.styleProps.has(prop + '@' + tag) || v.stylePrefixes.some((p) => prop.startsWith(p))) continue;
              note('style ' + prop);
            }
          } else if (!v.attrs.has(name) && !v.attrPrefixes.some((p) => name.startsWith(p))) {
            note('attribute ' + attr.name);
          }
        }
      }
    }
    return Array.from(counts, ([item, count]) => ({ item, count }))
      .sort((a, b) => (b.count - a.count) || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
  }

  // ---- sentences ----------------------------------------------------------------------------------

  function withCount(text, count) { return text + (count > 1 ? ' (' + count + ')' : ''); }

  function otherSentence(items) {
    if (!items || !items.length) return '';
    let text = items.slice(0, 8).map((i) => withCount(i.item, i.count)).join(', ');
    if (items.length > 8) text += ', and ' + (items.length - 8) + ' more';
    return 'This document has formatting Tavlen does not make, from a paste, an import or a template: ' + text + '. Word may show those parts differently, so look them over in Word after saving.';
  }

  function notCheckedSentence(rows) {
    if (!rows || !rows.length) return '';
    return 'Tavlen has not checked what Word keeps of: ' + rows.map((r) => withCount(String(r.label).toLowerCase(), r.count)).join(', ') + '.';
  }

  function leftOutSentences(pictures) {
    const out = [];
    for (const p of (pictures || []).slice(0, 5)) {
      out.push('Picture ' + p.n + (p.alt ? ' (' + p.alt + ')' : '') + ' will not be in the Word file: ' + p.left + (p.detail ? ' (' + p.detail + ')' : '') + '. It is ' + p.where + '.');
    }
    if (pictures && pictures.length > 5) out.push((pictures.length - 5) + ' more pictures will not be in the Word file either.');
    return out;
  }

  function lossSentences(losses) {
    return (losses || []).map((l) => withCount(l.label, l.count) + ': ' + String(l.reason || '').replace(/\.\s*$/, '') + ', so it would be left out.');
  }

  // ---- the notice before a loss -------------------------------------------------------------------

  function lossTitle(request) {
    if (request.intent === 'save') return 'Before this replaces the ' + (request.fileLabel || 'file');
    if (request.intent === 'new') return 'Before this is saved as ' + (request.targetLabel || 'a new file');
    return 'Before the format changes';
  }

  function setPrompt(fn) { prompt = fn; }

  function confirmLoss(request) {
    const req = Object.assign({ intent: 'change', losses: [], offerCopy: false }, request || {});
    const sentences = req.sentences && req.sentences.length ? req.sentences : lossSentences(req.losses);
    if (!sentences.length && !(req.losses && req.losses.length)) return Promise.resolve('go');
    if (prompt) return Promise.resolve(prompt(req));
    const doc = root.document;
    const p = doc.createElement('p');
    p.textContent = req.intent === 'save'
      ? 'Saving writes this document over the file, and the file as it is now is replaced. About what goes in:'
      : 'Saved as ' + (req.targetLabel || 'the new format') + ', about what goes in:';
    const ul = doc.createElement('ul');
    for (const s of sentences) { const li = doc.createElement('li'); li.textContent = s; ul.appendChild(li); }
    const buttons = [];
    if (req.offerCopy) buttons.push(['Save as another file', 'mq-close-guard-save', 'copy']);
    buttons.push([req.intent === 'save' ? 'Save over it' : 'Continue', 'mq-close-guard-discard', 'go'], ['Cancel', 'mq-close-guard-cancel', 'cancel']);
    return closeGuard().question(doc, { className: 'mq-close-guard mq-format-loss', titleId: 'mq-format-loss-title', title: lossTitle(req), parts: [p, ul], buttons });
  }

  // ---- the document's format ------------------------------------------------------------------------

  function track(app, formatId, options) {
    const known = (id) => !!formatInfo(app, id);
    const refuse = (id) => new Error('unknown format ' + id + ' for ' + app);
    if (!known(formatId)) throw refuse(formatId);
    let current = formatId;
    let edited = false;
    const listeners = [];
    if (options && options.onChange) listeners.push(options.onChange);
    const notify = (next, prev, via) => { for (const l of listeners.slice()) l(next, prev, via); };
    return {
      get: () => current,
      edited: () => edited,
      markEdited: () => { edited = true; },
      subscribe(fn) { listeners.push(fn); return () => { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); }; },
      reset(id) {
        if (!known(id)) throw refuse(id);
        const prev = current;
        current = id;
        edited = false;
        if (prev !== id) notify(id, prev, 'reset');
      },
      set(id) {
        if (!known(id)) throw refuse(id);
        if (edited) throw new Error('the format is set before the first edit; use convert() after it');
        const prev = current;
        current = id;
        notify(id, prev, 'set');
      },
      convert(id, via) {
        if (!known(id)) throw refuse(id);
        if (via !== 'save-as' && !directChange) throw new Error('a format change on a document with content goes through Save as');
        const prev = current;
        current = id;
        notify(id, prev, via || 'direct');
      },
    };
  }

  function allowDirectChange(on) { directChange = !!on; }

  function routeSave(request) {
    const { app, format, path, saveAs } = request;
    const all = formatsFor(app);
    const current = all.find((f) => f.id === format);
    const extensions = [];
    if (current) extensions.push(current.ext);
    for (const f of all) if (f.id !== format && usable(f) && extensions.indexOf(f.ext) < 0) extensions.push(f.ext);
    if (saveAs || !path) return { action: 'pick', format, extensions };
    return { action: 'write', path, format };
  }

  // ---- picker and label -----------------------------------------------------------------------------

  function mountPicker(container, options) {
    const doc = container.ownerDocument;
    const app = options.app;
    container.textContent = '';
    container.classList.add('mq-format-picker');
    container.setAttribute('role', 'radiogroup');
    container.setAttribute('aria-label', 'Document format');
    let selected = options.selected || (ownFormat(app) || {}).id;
    const cards = [];
    const draw = () => {
      for (const c of cards) {
        const on = c.dataset.format === selected;
        c.classList.toggle('selected', on);
        c.setAttribute('aria-checked', on ? 'true' : 'false');
      }
    };
    for (const f of formatsFor(app)) {
      const card = doc.createElement('button');
      card.type = 'button';
      card.className = 'mq-format-card';
      card.dataset.format = f.id;
      card.setAttribute('role', 'radio');
      const strong = doc.createElement('strong');
      strong.textContent = f.label;
      const small = doc.createElement('small');
      small.textContent = '.' + f.ext;
      const desc = doc.createElement('span');
      if (usable(f)) desc.textContent = f.description || '';
      else {
        desc.textContent = f.reason || COMING_REASON;
        card.disabled = true;
        card.title = f.reason || COMING_REASON;
      }
      card.append(strong, small, desc);
      card.addEventListener('click', () => {
        if (!usable(f)) return;
        selected = f.id;
        draw();
        if (options.onChoose) options.onChoose(f.id);
      });
      cards.push(card);
      container.appendChild(card);
    }
    draw();
    return { select(id) { selected = id; draw(); }, selected: () => selected };
  }

  function bindLabel(element, app, formatState) {
    const show = () => {
      const f = formatInfo(app, formatState.get());
      element.textContent = f ? f.label : '';
    };
    show();
    return formatState.subscribe(show);
  }

  const QueltFormats = {
    STATES, COMING_REASON,
    register, formatsFor, formatInfo, ownFormat, fromPath, label, validateTable, state, blockedReason,
    unknownFeatures, allow, onBlocked, apply, watch, vocabulary, findInDocument, notChecked, otherContent,
    otherSentence, notCheckedSentence, leftOutSentences, lossSentences, confirmLoss, lossTitle, setPrompt,
    track, allowDirectChange, routeSave, mountPicker, bindLabel,
  };
  root.QueltFormats = QueltFormats;
  if (typeof module === 'object' && module.exports) module.exports = QueltFormats;
})(typeof window !== 'undefined' ? window : globalThis);
