/* The editor page's wiring: joins the document part, pagination, editing commands, undo, file
   input and output, the format registry and the shell to the ribbon, and keeps the state of the
   one open document. Runs once per window as one closed scope; only a few entry points are
   published. Under node it exports its pure functions for tests instead of starting. */
(function (root) {
  'use strict';

  // ---- constants and state ----------------------------------------------------------------------

  const GAP = 24;
  const AUTOSAVE_PAUSE = 2000;
  const THEME_KEY = 'tavlen.theme';
  const RIBBON_KEY = 'tavlen.ribbonPosition';
  const RIBBON_COLLAPSED_KEY = 'tavlen.ribbonCollapsed';
  const REVIEWER_KEY = 'tavlen.reviewer-name';
  const UNKNOWN_AUTHOR = 'Unknown';
  const CITATIONS_PART = 'data/citations.json';
  const LAYOUT_PAUSE = 90;
  const SLOW_LAYOUT_MS = 150;
  const SLOW_LAYOUT_PAUSE = 600;
  const HEADER_CLEARANCE_PX = 6;
  const ZOOM_MIN = 0.25;
  const ZOOM_MAX = 2.5;

  const DOCUMENT_POLICY = [
    "default-src 'none'",
    'img-src data: blob:',
    "style-src 'unsafe-inline'",
    'font-src data:',
    "form-action 'none'",
    "base-uri 'none'",
  ].join('; ');

  const BUNDLED_FAMILY = 'Noto Sans';
  const BUNDLED_FACES = [
    { file: 'NotoSans-Regular.ttf', weight: 400, style: 'normal' },
    { file: 'NotoSans-Bold.ttf', weight: 700, style: 'normal' },
    { file: 'NotoSans-Italic.ttf', weight: 400, style: 'italic' },
    { file: 'NotoSans-BoldItalic.ttf', weight: 700, style: 'italic' },
  ];

  const state = {
    path: '',
    manifest: null,
    parsed: null,
    geom: null,
    doc: null,
    flow: null,
    pages: 1,
    furniture: {},
    headingByPage: [],
    zoom: 1,
    fitWidth: false,
    effectiveZoom: 1,
    documentHeight: 0,
    dirty: false,
    ready: false,
    pastePlain: false,
    internalDrag: false,
    allowRawInput: false,
  };
  let history = null;
  const fileNames = new Map();
  let layoutTimer = null;
  let autosaveTimer = null;
  let lastLayoutMs = 0;

  // ---- pure helpers (tested under node) -----------------------------------------------------------

  // The name of a file for a person to read, never an id.
  function labelFor(id, names, current) {
    if (!id) return 'the document';
    if (names.has(id)) return names.get(id);
    if (current.path === id && current.docName) return current.docName;
    const seg = String(id).split(/[\\/]/).pop();
    if (/^[0-9a-fA-F]{16,}$/.test(seg) || /^f[0-9a-f]{32}$/.test(seg)) return current.docName || 'the document';
    return seg;
  }

  function headingText(text) {
    return String(text || '').replace(/\s+/g, ' ').trim().slice(0, 120);
  }

  // Which title the document now has: a typed one wins; an automatic one follows the heading.
  function titleRule(typed, manifestTitle, autoTitle, heading) {
    const mt = manifestTitle || '';
    const typedTitle = typed.trim();
    if (typedTitle && typedTitle !== mt) return { title: typedTitle, manifestTitle: mt, autoTitle, box: typed, typed: true };
    const automatic = mt === '' || mt === 'Untitled document' || (autoTitle !== null && autoTitle !== undefined && mt === autoTitle);
    if (automatic && heading && heading !== 'Untitled document' && heading !== mt) {
      return { title: heading, manifestTitle: heading, autoTitle: heading, box: heading, typed: false };
    }
    return { title: mt, manifestTitle: mt, autoTitle, box: null, typed: false };
  }

  function windowTitle(dirty, title) {
    return (dirty ? '\u2022 ' : '') + (title || 'Tavlen') + ' \u2014 Tavlen';
  }

  function savedText(dirty, path) {
    if (dirty) return { text: 'Unsaved', cls: 'unsaved' };
    if (!path) return { text: 'Not saved yet', cls: 'unsaved' };
    return { text: 'Saved', cls: 'saved' };
  }

  function sidePaneBounds(width) {
    return {
      max: Math.max(300, Math.round(Math.min(600, width * 0.4))),
      initial: Math.round(Math.min(470, Math.max(320, width * 0.32))),
    };
  }

  function repairNotice(repaired, dropped) {
    const parts = [];
    if (repaired > 0) parts.push(repaired + (repaired === 1 ? ' block shared its' : ' blocks shared their') + ' identifier with another');
    if (dropped > 0) parts.push(dropped + ' stale merge reference' + (dropped === 1 ? ' was' : 's were') + ' dropped');
    return parts.length ? 'Repaired this document: ' + parts.join(', ') + '. Save to keep the repair.' : '';
  }

  function sentenceOf(note) {
    const t = String(note).trim();
    if (!t) return '';
    return t[0].toUpperCase() + t.slice(1) + (t.endsWith('.') ? '' : '.');
  }

  function copyTypeOf(name) {
    const m = /\.(pdf|md|html)$/i.exec(String(name || ''));
    return m ? m[1].toLowerCase() : null;
  }

  // ---- pages: numbers, positions and furniture (pure) ------------------------------------------

  // Lower-case Roman numerals, greedily, with no upper limit; 0 and below are written as 1.
  function roman(n) {
    let v = Math.max(1, Math.floor(Number(n) || 0));
    const pairs = [[1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'], [50, 'l'], [40, 'xl'], [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];
    let out = '';
    for (const [k, t] of pairs) while (v >= k) { out += t; v -= k; }
    return out;
  }

  function formatPageNumber(n, format) {
    if (format === 'lowerRoman') return roman(n);
    if (format === 'upperRoman') return roman(n).toUpperCase();
    return String(n);
  }

  // Page information from the page each section starts on: `starts` lists {id, page} after the
  // document's own start on page 1, in flow order; `settings(id)` is a section's entry.
  function pageNumbering(total, starts, furniture, settings) {
    total = Math.max(1, total | 0);
    const f = furniture || {};
    const all = [{ id: null, page: 1 }].concat((starts || []).map((s) => ({ id: s.id, page: Math.min(Math.max(1, s.page), total + 1) })));
    let number = (typeof f.numberFrom === 'number' && f.numberFrom ? f.numberFrom : 1) - 1;
    const info = [];
    for (let p = 1; p <= total; p++) {
      let current = all[0];
      for (const s of all) if (s.page <= p) current = s;
      const first = current.page === p;
      const own = current.id === null ? {} : (settings(current.id) || {});
      const restart = own.numbering && typeof own.numbering.restart === 'number' ? own.numbering.restart : null;
      if (first && current.id !== null && restart !== null) number = restart; else number += 1;
      const format = (own.numbering && own.numbering.format) || f.numberFormat || 'decimal';
      info.push({ index: p - 1, section: current.id, first, number, label: formatPageNumber(number, format) });
    }
    return info;
  }

  // The role whose part draws `kind` on a page, or null for none.
  function furnitureRoleOf(kind, page, furniture, sectionSettings, parts) {
    const f = furniture || {};
    const has = (role) => Object.prototype.hasOwnProperty.call(parts || {}, role);
    if (page.section !== null && page.section !== undefined) {
      const own = sectionSettings || {};
      const sf = own.furniture || {};
      if (sf.hidden === true) return null;
      if (sf.differentFirstPage === true && page.first && has(kind + 'First')) return kind + 'First';
    } else if (f.differentFirstPage === true && page.index === 0 && has(kind + 'First')) {
      return kind + 'First';
    }
    if (f.differentOddEven === true && page.number % 2 === 0 && has(kind + 'Even')) return kind + 'Even';
    return kind;
  }

  // How far from the paper's edge a header or footer `h` px tall needs the text to keep away.
  function furnitureNeed(g, kind, h) {
    if (!(h > 0)) return 0;
    const m = kind === 'header' ? g.marginTop : g.marginBottom;
    const preferred = Math.max(8, m / 2.4);
    const edge = Math.max(2, Math.min(preferred, m - HEADER_CLEARANCE_PX - h));
    return edge + h + HEADER_CLEARANCE_PX;
  }

  // Where a drawn header (from the top) or footer (from the bottom) goes, and whether the text
  // area left it too little room.
  function fitFurniture(g, kind, h) {
    const m = kind === 'header' ? g.marginTop : g.marginBottom;
    const edgeNow = kind === 'header' ? g.top : g.bottom;
    const preferred = Math.max(8, m / 2.4);
    const at = Math.max(2, Math.min(preferred, m - HEADER_CLEARANCE_PX - h));
    return {
      offset: at < preferred ? Math.round(at) : null,
      shortfall: h > 0 && at + h + HEADER_CLEARANCE_PX > edgeNow + 0.5 ? at + h + HEADER_CLEARANCE_PX : null,
    };
  }

  // Page tops: equal pages stack by one pitch; pages of their own sizes by their own heights.
  function pageTops(count, gap, heights) {
    const tops = [];
    let y = 0;
    for (let i = 0; i < count; i++) { tops.push(y); y += heights[Math.min(i, heights.length - 1)] + gap; }
    return tops;
  }

  function pageIndexAtY(y, gap, height, heights) {
    if (!heights) return Math.max(0, Math.floor(y / (height + gap)));
    let top = 0;
    for (let i = 0; i < heights.length; i++) {
      top += heights[i];
      if (top + gap > y) return i;
      top += gap;
    }
    return Math.max(0, heights.length - 1);
  }

  function pageName(id) { return 'tavlen-' + String(id).replace(/[^A-Za-z0-9_-]/g, '_'); }

  function wordsText(n) {
    let text;
    try { text = new Intl.NumberFormat('en-GB').format(n); } catch (e) { text = String(n); }
    return text + (n === 1 ? ' word' : ' words');
  }

  // The furniture reserve from measured needs: `needs` lists {target, variant, edge, value}.
  function reserveOf(needs, extra) {
    const out = {};
    const entry = (t) => (out[t] = out[t] || { rest: { top: 0, bottom: 0 }, first: null });
    const filled = {};
    for (const n of needs) {
      const e = entry(n.target);
      if (n.variant === 'first') {
        if (!e.first) e.first = { top: 0, bottom: 0 };
        e.first[n.edge] = Math.max(e.first[n.edge], n.value);
        filled[n.target + '|' + n.edge] = true;
      } else e.rest[n.edge] = Math.max(e.rest[n.edge], n.value);
    }
    for (const t of Object.keys(out)) {
      const e = out[t];
      if (e.first) for (const edge of ['top', 'bottom']) if (!filled[t + '|' + edge]) e.first[edge] = e.rest[edge];
    }
    for (const x of extra || []) {
      const e = entry(x.target);
      if (x.variant === 'first') {
        if (!e.first) e.first = { top: e.rest.top, bottom: e.rest.bottom };
        for (const edge of ['top', 'bottom']) if (typeof x[edge] === 'number') e.first[edge] = Math.max(e.first[edge], x[edge]);
      } else for (const edge of ['top', 'bottom']) if (typeof x[edge] === 'number') e.rest[edge] = Math.max(e.rest[edge], x[edge]);
    }
    return Object.keys(out).length ? out : null;
  }

  // The part as text with the document policy first in its real head. Parsed, never edited as
  // text: the first "<head" of the text can stand in a comment, a title or an attribute.
  function withoutSelfNavigation(doc) {
    for (const meta of Array.from(doc.querySelectorAll('meta[http-equiv]'))) {
      if (meta.getAttribute('http-equiv').trim().toLowerCase() === 'refresh') meta.remove();
    }
    for (const link of Array.from(doc.querySelectorAll('link[rel]'))) {
      const tokens = link.getAttribute('rel').toLowerCase().split(/\s+/);
      if (tokens.some((t) => t === 'preconnect' || t === 'dns-prefetch' || t === 'prefetch' || t === 'prerender')) link.remove();
    }
  }

  function underPolicy(html) {
    const doc = new root.DOMParser().parseFromString(String(html), 'text/html');
    withoutSelfNavigation(doc);
    const meta = doc.createElement('meta');
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', DOCUMENT_POLICY);
    doc.head.insertBefore(meta, doc.head.firstChild);
    return (doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + doc.documentElement.outerHTML;
  }

  // The pictures of recovery copies. Each picture element of the flow is named once (by the
  // digest of its data, the name a save would give it) and remembered for as long as the
  // element lives and keeps its source, so a copy never reads a named picture's data again:
  // with tens of megabytes of pictures, reading and copying them at every pause stalled the
  // window for seconds.
  function recoveryPictures(assetName) {
    let flow = null;
    let observer = null;
    let entries = new WeakMap(); // picture element -> { src, name }; both empty when not a data URL

    function forget(records) { for (const r of records) entries.delete(r.target); }

    // Applies the pending source changes, or forgets everything for another flow.
    function update(f) {
      if (f === flow) { if (observer) forget(observer.takeRecords()); return; }
      if (observer) observer.disconnect();
      flow = f;
      entries = new WeakMap();
      const view = f.ownerDocument && f.ownerDocument.defaultView;
      const Observer = (view && view.MutationObserver) || root.MutationObserver;
      observer = new Observer(forget);
      observer.observe(f, { subtree: true, attributes: true, attributeFilter: ['src'] });
    }

    // Names every picture of the flow that has no name yet; `known` maps data URLs to the
    // names of the last copy. Answers this pass's data URLs by name.
    async function name(f, known) {
      update(f);
      const byUrl = new Map();
      for (const img of Array.from(f.getElementsByTagName('img'))) {
        let entry = entries.get(img);
        if (!entry) {
          const src = img.getAttribute('src') || '';
          if (/^\s*data:/i.test(src)) {
            const n = byUrl.get(src) || (known && known.get(src)) || await assetName(src);
            entry = { src, name: n };
          } else {
            entry = { src: '', name: '' };
          }
          entries.set(img, entry);
        }
        if (entry.name) byUrl.set(entry.src, entry.name);
      }
      // A source that changed while names were worked out loses its name here.
      update(f);
      return byUrl;
    }

    // A copy of the flow in `into` (a document with no window, where nothing loads): a named
    // picture is made afresh with "../" and its name as its source, its data never read.
    // Answers the copy and the names it uses with their data URLs.
    function copy(f, into) {
      update(f);
      const used = new Map();
      const walk = (node) => {
        const entry = node.nodeType === 1 && node.localName === 'img' ? entries.get(node) : null;
        if (entry && entry.name) {
          const img = into.createElementNS(node.namespaceURI, node.localName);
          for (const a of Array.from(node.attributes)) {
            if (a.localName === 'src' && !a.namespaceURI) continue;
            img.setAttributeNS(a.namespaceURI, a.name, a.value);
          }
          img.setAttribute('src', '../' + entry.name);
          used.set(entry.name, entry.src);
          return img;
        }
        const c = into.importNode(node, false);
        for (let child = node.firstChild; child; child = child.nextSibling) c.appendChild(walk(child));
        return c;
      };
      return { flow: walk(f), used };
    }

    return { name, copy };
  }

  if (typeof module === 'object' && module.exports && typeof root.document === 'undefined') {
    module.exports = { underPolicy, labelFor, headingText, titleRule, windowTitle, savedText, sidePaneBounds, repairNotice, sentenceOf, copyTypeOf, recoveryPictures, DOCUMENT_POLICY,
      roman, formatPageNumber, pageNumbering, furnitureRoleOf, furnitureNeed, fitFurniture, pageTops, pageIndexAtY, pageName, wordsText, reserveOf };
    return;
  }

  // ---- page services: elements, toasts, the opening box, dialogs ----------------------------------

  const document = root.document;
  const $ = (id) => document.getElementById(id);
  const invoke = (name, args) => root.DocIO.invoke(name, args || {});
  const storage = {
    get(key) { try { return root.localStorage.getItem(key); } catch (e) { return null; } },
    set(key, value) { try { root.localStorage.setItem(key, value); } catch (e) { /* not kept */ } },
  };
  const message = (e) => (e && e.message ? e.message : String(e));

  function toast(text, kind) {
    const box = $('toast-container');
    if (!box) return;
    const el = document.createElement('div');
    el.className = 'toast' + (kind ? ' ' + kind : '');
    el.textContent = text;
    box.appendChild(el);
    setTimeout(() => el.remove(), 3600);
  }

  const opening = {
    name: '',
    show(name) {
      this.name = name;
      let box = $('opening');
      if (!box) {
        box = document.createElement('div');
        box.id = 'opening';
        box.setAttribute('role', 'status');
        box.setAttribute('aria-live', 'polite');
        box.innerHTML = '<div class="opening-card" id="opening-card"><div class="opening-text" id="opening-text"></div><div class="opening-bar" id="opening-bar"><span></span></div></div>';
        document.body.appendChild(box);
      }
      $('opening-text').textContent = 'Opening ' + name;
    },
    step(text) {
      const t = $('opening-text');
      if (!t) return Promise.resolve();
      t.textContent = text;
      return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    },
    hide() { const box = $('opening'); if (box) box.remove(); },
  };

  function openModal(id) {
    const m = $(id);
    if (!m) return;
    m.classList.remove('hidden');
    setTimeout(() => { const f = m.querySelector('input, select'); if (f) f.focus(); }, 30);
  }
  function closeModal(id) { const m = $(id); if (m) m.classList.add('hidden'); }
  function closeAllModals() {
    for (const m of document.querySelectorAll('.modal')) m.classList.add('hidden');
    hideBackstage();
  }

  function setButtonLabel(id, text) {
    const el = $(id);
    if (!el) return;
    const span = el.querySelector('span:not(.tile-icon)');
    if (span) span.textContent = text; else el.textContent = text;
  }

  // A modal question in the close guard's style; answers true only for the going button.
  function askLarge(title, text, goLabel) {
    return new Promise((resolve) => {
      const dialog = document.createElement('dialog');
      dialog.className = 'mq-close-guard';
      const h = document.createElement('h2');
      h.textContent = title;
      const p = document.createElement('p');
      p.textContent = text;
      const row = document.createElement('div');
      row.className = 'mq-close-guard-actions';
      let done = false;
      const finish = (v) => { if (done) return; done = true; try { dialog.close(); } catch (e) { /* closed */ } dialog.remove(); resolve(v); };
      const go = document.createElement('button');
      go.type = 'button'; go.className = 'mq-close-guard-save'; go.textContent = goLabel;
      go.addEventListener('click', () => finish(true));
      const cancel = document.createElement('button');
      cancel.type = 'button'; cancel.className = 'mq-close-guard-cancel'; cancel.textContent = 'Cancel';
      cancel.addEventListener('click', () => finish(false));
      row.append(go, cancel);
      dialog.append(h, p, row);
      dialog.addEventListener('cancel', (e) => { e.preventDefault(); finish(false); });
      document.body.appendChild(dialog);
      dialog.showModal();
      cancel.focus();
    });
  }

  // ---- labels, formats, the saved mark and the title ----------------------------------------------

  function fileLabel(id) { return labelFor(id, fileNames, state); }
  function formatId() { return state.fmt ? state.fmt.get() : 'qtvn'; }
  function featureAllowed(feature) {
    const F = root.QueltFormats;
    return !F || F.allow('tavlen', formatId(), feature, (reason) => toast(reason, 'error'));
  }
  function applyFormat() {
    const F = root.QueltFormats;
    if (F) F.apply(document, 'tavlen', formatId(), { onBlocked: (reason) => toast(reason, 'error') });
  }

  function headingTitle() {
    if (!state.flow) return '';
    const el = state.flow.querySelector('.s-title, .s-h1');
    return el ? headingText(el.textContent) : '';
  }

  function adoptTitle() {
    if (!state.manifest) return '';
    const box = $('meta-title');
    const r = titleRule(box ? box.value : '', state.manifest.title, state.autoTitle, headingTitle());
    if (!r.typed && r.box !== null) {
      state.manifest.title = r.manifestTitle;
      state.autoTitle = r.autoTitle;
      if (box) box.value = r.box;
    }
    return r.title || state.manifest.title || '';
  }

  function withTitle(html) {
    const title = adoptTitle();
    if (!title) return html;
    const T = root.TavlenDoc;
    const at = T.firstElement(html, '<title>', '</title>', true);
    if (!at) return html;
    const text = title.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    return html.slice(0, at[1]) + text + html.slice(at[2]);
  }

  function markDirty(dirty) {
    state.dirty = !!dirty;
    if (dirty) {
      state.revision = (state.revision || 0) + 1;
      scheduleAutosave();
      if (state.fmt) state.fmt.markEdited();
    }
    const s = savedText(state.dirty, state.path);
    const el = $('status-saved');
    if (el) { el.textContent = s.text; el.className = s.cls; }
    const title = state.manifest ? (adoptTitle() || state.manifest.title) : '';
    document.title = windowTitle(state.dirty, title);
    showCaption();
  }

  function showCaption() {
    const name = state.docName || (state.manifest && state.manifest.title) || 'Tavlen';
    const T = root.QueltTitlebar;
    if (T && typeof T.setTitle === 'function') T.setTitle(name);
    else { const el = document.querySelector('.mo-titlebar-title'); if (el) el.textContent = name; }
  }

  // ---- choosers -------------------------------------------------------------------------------------

  async function pickFile(name, extensions) {
    try {
      const r = await invoke('pick_file', { name, extensions });
      if (r && r.id && r.name) fileNames.set(r.id, r.name);
      return r && r.id ? r : null;
    } catch (e) {
      toast(message(e), 'error');
      return null;
    }
  }

  async function pickSave(name, extensions, defaultName, filters) {
    try {
      const args = { name, extensions, defaultName };
      if (filters) args.filters = filters;
      const r = await invoke('pick_save', args);
      if (r && r.id && r.name) fileNames.set(r.id, r.name);
      return r && r.id ? r : null;
    } catch (e) {
      toast(message(e), 'error');
      return null;
    }
  }

  // ---- the document frame ---------------------------------------------------------------------------

  function setDocument(frame, html) {
    frame.srcdoc = underPolicy(html);
  }

  let bundledCss = '';
  let bundledPromise = null;
  let bundledList = [];

  function bundledFonts() {
    if (bundledPromise) return bundledPromise;
    bundledPromise = (async () => {
      try {
        const faces = await Promise.all(BUNDLED_FACES.map(async (face) => {
          const res = await fetch('fonts/' + face.file);
          if (!res.ok) throw new Error('fonts/' + face.file + ': ' + res.status);
          const bytes = new Uint8Array(await res.arrayBuffer());
          let bin = '';
          for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          return Object.assign({ dataUrl: 'data:font/ttf;base64,' + btoa(bin) }, face);
        }));
        bundledCss = faces.map((f) => '@font-face{font-family:"' + BUNDLED_FAMILY + '";src:url(' + f.dataUrl + ') format("truetype");font-weight:' + f.weight + ';font-style:' + f.style + ';font-display:block}').join('\n');
        bundledList = faces;
        return faces;
      } catch (e) {
        bundledCss = '';
        bundledList = [];
        return [];
      }
    })();
    return bundledPromise;
  }

  function bundledFace(family, weight, italic) {
    if (String(family || '').toLowerCase() !== BUNDLED_FAMILY.toLowerCase()) return null;
    const bold = weight >= 600;
    const face = bundledList.find((f) => (f.weight >= 600) === bold && (f.style === 'italic') === !!italic);
    return face ? { family: BUNDLED_FAMILY, format: 'truetype', faceIndex: 0, sourceDataUrl: face.dataUrl } : null;
  }

  function liveCss() {
    return [
      '.flow ol.s-footnotes[data-note-kind="foot"] { display: none; }',
      '.flow .page-notes { font-size: 0.8em; line-height: 1.35; color: #333; margin: 0; padding: 0.3em 0 0; }',
      ".flow .page-notes::before { content: ''; display: block; width: 33%; border-top: 1px solid #9aa3b2; margin-bottom: 0.35em; }",
      '.flow .page-note { margin: 0 0 0.15em; text-align: left; text-indent: 0; cursor: pointer; }',
      '.flow .page-note-number { vertical-align: super; font-size: 0.75em; margin-right: 0.3em; }',
      '.flow .page-note-fill { pointer-events: none; }',
      '.flow .footnote-ref { cursor: pointer; }',
      '.flow img[data-tavlen-picked] { outline: 2px solid #2f6fb3; outline-offset: 2px; }',
      '.flow [data-field="cite"][data-cite-note] { vertical-align: super; font-size: 0.72em; line-height: 0; }',
      '.flow nav.s-contents { margin: 0.6em 0 1em; }',
      '.flow nav.s-contents ol { list-style: none; padding-left: 0; margin: 0; }',
      '.flow nav.s-contents li { display: flex; align-items: baseline; margin: 0 0 0.25em; }',
      ".flow nav.s-contents li::after { content: ''; order: 1; flex: 1 1 auto; border-bottom: 1px dotted #9aa3b2; margin: 0 0.4em; min-width: 1em; }",
      '.flow nav.s-contents .toc-page { order: 2; font-variant-numeric: tabular-nums; }',
      '.flow nav.s-contents .toc-h2 { padding-left: 1.2em; }',
      '.flow nav.s-contents .toc-h3 { padding-left: 2.4em; }',
      '.flow nav.s-contents .toc-h4, .flow nav.s-contents .toc-h5, .flow nav.s-contents .toc-h6 { padding-left: 3.6em; }',
      '.flow nav.s-contents .toc-empty { color: #8a93a3; font-style: italic; }',
      '.flow nav.s-contents .toc-empty::after { display: none; }',
      '.flow .s-caption [data-field="caption-label"] { font-weight: 600; }',
      '.flow .s-sectionbreak { position: relative; height: 12px; border-top: 1px dashed rgba(60, 90, 160, 0.6); cursor: pointer; pointer-events: auto; }',
      ".flow .s-sectionbreak::after { content: 'Section break'; position: absolute; right: 0; top: -0.75em; font: 10px/1.2 system-ui, sans-serif; color: rgba(60, 90, 160, 0.9); background: #fff; padding: 0 4px; }",
      '@media print { .flow .s-sectionbreak { height: 0; border: none; } .flow .s-sectionbreak::after { display: none; } }',
      '.flow [data-field="xref"][data-xref-broken] { color: #c23049; }',
      '.flow section[data-cite-bibliography] .cite-bibliography-entry { padding-left: 2em; text-indent: -2em; margin: 0 0 0.45em; text-align: left; }',
      '.flow section[data-cite-bibliography] .cite-bibliography-empty { color: #8a93a3; font-style: italic; }',
    ].join('\n');
  }

  // The editor's own rules in the frame: the page canvas, the flow placed on it, the page boxes.
  function chromeCss() {
    const g = state.geom;
    const ht = Math.max(8, g.marginTop / 2.4), fb = Math.max(8, g.marginBottom / 2.4);
    return [
      liveCss(),
      '.flow [data-comment] { background: rgba(255, 214, 90, 0.32); border-bottom: 2px solid rgba(214, 160, 0, 0.55); }',
      '.flow [data-comment].comment-active { background: rgba(255, 196, 0, 0.55); }',
      '.flow ins[data-change] { color: #1d5fa8; text-decoration: underline; text-decoration-color: rgba(29, 95, 168, 0.6); background: none; }',
      '.flow del[data-change] { color: #b42318; text-decoration: line-through; }',
      'body.changes-final .flow del[data-change] { display: none; }',
      'body.changes-final .flow ins[data-change] { color: inherit; text-decoration: none; }',
      '@media print { .flow [data-comment] { background: none; border: none; } }',
      'html, body { background: transparent !important; }',
      'html { overflow: hidden; }',
      '.flow.painting, .flow.painting * { cursor: cell; }',
      '.flow > .s-textbox { border: 1px solid #d5dbe6; padding: 6px 10px; box-sizing: border-box; background: #fff; }',
      '.flow .doc-field[data-cite-unresolved] { text-decoration: underline dotted rgba(178, 106, 0, 0.9); text-underline-offset: 2px; }',
      'body { position: relative; margin: 0 !important; min-height: ' + g.height + 'px; }',
      '#tavlen-pages { position: absolute; inset: 0; z-index: 0; pointer-events: none; }',
      '.tavlen-page { position: absolute; left: 0; width: ' + g.width + 'px; height: ' + g.height + 'px; background: #ffffff; box-shadow: 0 1px 5px rgba(20, 24, 33, 0.16), 0 6px 18px rgba(20, 24, 33, 0.06); }',
      ".tavlen-guides .tavlen-page::after { content: ''; position: absolute; pointer-events: none; top: var(--pg-t, " + g.top + 'px); bottom: var(--pg-b, ' + g.bottom + 'px); left: var(--pg-l, ' + g.left + 'px); right: var(--pg-r, ' + g.right + 'px); border: 1px dashed rgba(194, 48, 73, 0.35); }',
      '.tavlen-page .pg-head, .tavlen-page .pg-foot { position: absolute; left: var(--pg-l, ' + g.left + 'px); right: var(--pg-r, ' + g.right + 'px); }',
      '.tavlen-page .pg-head { top: var(--pg-ht, ' + ht + 'px); }',
      '.tavlen-page .pg-foot { bottom: var(--pg-fb, ' + fb + 'px); }',
      '.tavlen-page .pg-background { position: absolute; inset: 0; overflow: hidden; -webkit-print-color-adjust: exact; print-color-adjust: exact; }',
      '.flow { position: relative; z-index: 1; outline: none; margin: 0 !important; width: ' + g.contentWidth + 'px !important; left: ' + g.left + 'px; caret-color: #16181d; }',
      // Spacers take no margins of their own, so a page's text begins exactly where its page does.
      '.flow > .page-gap, .flow > .page-note-fill { display: block; margin: 0 !important; padding: 0 !important; border: 0 !important; user-select: none; -webkit-user-select: none; }',
      '.page-gap { pointer-events: none; }',
      '.s-pagebreak { height: 0; margin: 0; border-top: 1px dashed rgba(194,48,73,0.5); }',
      '.s-figure { margin: 0.6em 0; }',
      '.s-footnotes { font-size: 0.85em; color: #444; margin-top: 1.6em; padding-top: 0.6em; border-top: 1px solid #d8dee9; }',
      '.flow ::selection { background: rgba(194, 48, 73, 0.22); }',
      '@media print {',
      '  #tavlen-pages[data-print-backgrounds="off"] .pg-background { display: none; }',
      '  body { min-height: 0; }',
      '  .tavlen-page { background: transparent; box-shadow: none; }',
      '  .tavlen-guides .tavlen-page::after, .s-pagebreak { display: none; }',
      '  .page-gap[data-page-start] { break-before: page; height: ' + g.top + 'px !important; }',
      '  .page-gap[data-page-start] + * { margin-top: 0 !important; }',
      sectionPrintCss(),
      '  html .page-gap[data-page-start][data-gap-top] { height: var(--pg-gap-top) !important; }',
      '}',
    ].join('\n');
  }

  // Writing a style element, or moving one, makes the engine style and lay out the whole
  // document again (a second on a long one), so both happen only when something changed.
  function frameStyle(doc, id, generated, css) {
    let el = doc.getElementById(id);
    if (!el) {
      el = doc.createElement('style');
      el.id = id;
      if (generated) el.setAttribute('data-tavlen-generated', generated);
      // The chrome stylesheet stays last in the head, so its rules win.
      const chrome = id === 'tavlen-chrome' ? null : doc.getElementById('tavlen-chrome');
      doc.head.insertBefore(el, chrome);
    }
    if (el.textContent !== css) el.textContent = css;
    return el;
  }

  // The editor's own style elements stand last in the head, in this order, the chrome last of all.
  const HEAD_TAIL = ['tavlen-section-flow', 'tavlen-section-insets', 'tavlen-reserve', 'tavlen-furniture-css', 'tavlen-chrome'];
  function settleHead(doc) {
    if (!doc || !doc.head) return;
    const want = HEAD_TAIL.map((id) => doc.getElementById(id)).filter((el) => el && el.parentNode === doc.head);
    const have = Array.from(doc.head.children).slice(-want.length);
    if (want.every((el, i) => have[i] === el)) return;
    for (const el of want) doc.head.appendChild(el);
  }

  function mount(html) {
    const frame = $('doc-frame');
    return new Promise((resolve) => {
      frame.onload = () => {
        frame.onload = null;
        const doc = frame.contentDocument;
        if (!doc || !doc.body) {
          toast('The document frame could not be reached. This build cannot edit.', 'error');
          resolve(null);
          return;
        }
        state.doc = doc;
        let flow = doc.getElementById('flow');
        if (!flow) {
          flow = doc.createElement('article');
          flow.className = 'flow';
          flow.id = 'flow';
          while (doc.body.firstChild) flow.appendChild(doc.body.firstChild);
          doc.body.appendChild(flow);
        }
        state.flow = flow;
        const P = root.Paginate;
        if (P) P.useDocument(doc);
        watchFrameWheel(doc);
        if (root.Commands) root.Commands.init(flow, doc);
        frameStyle(doc, 'tavlen-chrome', 'chrome', chromeCss());
        bundledFonts().then(async () => {
          if (state.doc !== doc || !bundledCss) return;
          const el = frameStyle(doc, 'tavlen-bundled-fonts', 'fonts', bundledCss);
          doc.head.insertBefore(el, doc.getElementById('tavlen-chrome'));
          if (doc.fonts && doc.fonts.load) {
            await Promise.all(BUNDLED_FACES.map((f) => doc.fonts.load((f.style === 'italic' ? 'italic ' : '') + f.weight + ' 16px "' + BUNDLED_FAMILY + '"', 'A').catch(() => null)));
          }
          if (state.doc !== doc) return;
          if (state.ready) scheduleLayout(); else state.fontsMoved = true;
        });
        const pagesLayer = doc.createElement('div');
        pagesLayer.id = 'tavlen-pages';
        pagesLayer.setAttribute('data-tavlen-generated', 'pages');
        doc.body.insertBefore(pagesLayer, doc.body.firstChild);
        watchChanges(flow);
        flow.setAttribute('contenteditable', 'true');
        flow.setAttribute('spellcheck', $('spellcheck') && !$('spellcheck').checked ? 'false' : 'true');
        wireFrame(doc, flow);
        resolve(doc);
      };
      setDocument(frame, html);
    });
  }

  // ---- layout and painting ----------------------------------------------------------------------------

  // Which blocks changed since the last layout: an edit inside one block that leaves its height
  // as it was needs no new pass. The layout's own changes are dropped at the end of each pass.
  let changeWatch = null;
  let changed = { blocks: new Set(), structural: true };

  function watchChanges(flow) {
    if (changeWatch) changeWatch.disconnect();
    changed = { blocks: new Set(), structural: true };
    const MO = root.MutationObserver;
    if (!MO) { changeWatch = null; return; }
    changeWatch = new MO((records) => noteChanges(flow, records));
    changeWatch.observe(flow, { childList: true, subtree: true, characterData: true, attributes: true });
  }

  function noteChanges(flow, records) {
    for (const rec of records) {
      let n = rec.target;
      if (n === flow) {
        if (rec.type !== 'childList') { changed.structural = true; continue; }
        const moved = Array.from(rec.addedNodes).concat(Array.from(rec.removedNodes));
        if (moved.some((x) => !(x.nodeType === 1 && x.hasAttribute('data-tavlen-generated')))) changed.structural = true;
        continue;
      }
      while (n && n.parentNode !== flow) n = n.parentNode;
      if (n) changed.blocks.add(n); else changed.structural = true;
    }
  }

  function takeChanges() {
    if (changeWatch) noteChanges(state.flow, changeWatch.takeRecords());
    const c = changed;
    changed = { blocks: new Set(), structural: false };
    return c;
  }

  function dropLayoutChanges() {
    if (changeWatch) changeWatch.takeRecords();
  }

  function scheduleRepaginate() {
    if (layoutTimer) clearTimeout(layoutTimer);
    layoutTimer = setTimeout(() => { layoutTimer = null; repaginate(); }, lastLayoutMs > SLOW_LAYOUT_MS ? SLOW_LAYOUT_PAUSE : LAYOUT_PAUSE);
  }
  const scheduleLayout = scheduleRepaginate;

  // The section page map: each section with a page of its own, and the document's under "".
  function sectionPages() {
    const secs = (state.manifest && state.manifest.sections) || {};
    let map = null;
    for (const id of Object.keys(secs)) {
      if (!id || !secs[id] || typeof secs[id].page !== 'object' || !secs[id].page) continue;
      map = map || { '': state.geom };
      map[id] = root.Paginate.geometry(secs[id].page);
    }
    return map;
  }

  function sectionSettings(id) {
    const secs = (state.manifest && state.manifest.sections) || {};
    return id && Object.prototype.hasOwnProperty.call(secs, id) && secs[id] && typeof secs[id] === 'object' ? secs[id] : {};
  }

  function frameWidth() { return state.sectionLayout ? state.sectionLayout.frameWidth : state.geom.width; }

  function pageHeights() {
    return state.sectionLayout && state.pageGeoms ? state.pageGeoms.map((g) => g.height) : null;
  }

  function pageTopOf(i, gap) {
    const heights = pageHeights();
    if (!heights) return i * (state.geom.height + gap);
    let y = 0;
    for (let k = 0; k < i; k++) y += heights[Math.min(k, heights.length - 1)] + gap;
    return y;
  }

  function pageIndexAt(y, gap) { return pageIndexAtY(y, gap, state.geom.height, pageHeights()); }

  // The physical page (from 1) an element is on, from where the layout put it.
  function pageOfElement(el) {
    if (!el || !state.flow || !el.getClientRects().length) return 1;
    const y = el.getBoundingClientRect().top - state.flow.getBoundingClientRect().top;
    return Math.min(state.pages, pageIndexAt(y, GAP) + 1);
  }

  function computePageInfo() {
    const total = Math.max(1, state.pages || 1);
    const starts = [];
    if (state.flow) {
      for (const br of Array.from(state.flow.children)) {
        if (!br.classList.contains('s-sectionbreak') || !br.hasAttribute('data-section')) continue;
        let next = br.nextElementSibling;
        while (next && next.hasAttribute('data-tavlen-generated')) next = next.nextElementSibling;
        starts.push({ id: br.getAttribute('data-section'), page: next ? pageOfElement(next) : total + 1 });
      }
    }
    state.pageInfo = pageNumbering(total, starts, (state.manifest && state.manifest.furniture) || {}, sectionSettings);
    return state.pageInfo;
  }

  function pageInfoAt(index) {
    const info = state.pageInfo && state.pageInfo[index];
    if (info) return info;
    const f = (state.manifest && state.manifest.furniture) || {};
    const n = index + (typeof f.numberFrom === 'number' && f.numberFrom ? f.numberFrom : 1);
    return { index, section: null, first: index === 0, number: n, label: String(n) };
  }

  function partsFor(index) {
    const info = pageInfoAt(index);
    const own = info.section !== null && state.sectionFurniture ? state.sectionFurniture[info.section] : null;
    if (!own || !Object.keys(own).length) return state.furniture || {};
    return Object.assign({}, state.furniture || {}, own);
  }

  function furnitureRole(kind, index) {
    const info = pageInfoAt(index);
    return furnitureRoleOf(kind, info, (state.manifest && state.manifest.furniture) || {}, info.section !== null ? sectionSettings(info.section) : null, partsFor(index));
  }

  function fieldValues(index, total) {
    const info = pageInfoAt(index);
    const m = state.manifest || {};
    let date = '';
    try { date = new Date().toLocaleDateString(); } catch (e) { date = ''; }
    return {
      page: info.label || String(index + 1),
      pages: String(total),
      title: m.title || '',
      author: m.author && m.author.name ? m.author.name : '',
      date,
      heading: (state.headingByPage && state.headingByPage[index]) || '',
    };
  }

  function resolveFields(body, index, total) { return root.TavlenDoc.fillFields(body, fieldValues(index, total)); }

  function partBody(part) {
    if (typeof part !== 'string' || !part) return '';
    return root.TavlenDoc.parseFurniture(part).body || '';
  }

  function furnitureHtml(kind, index, total) {
    const role = furnitureRole(kind, index);
    if (!role) return '';
    const parts = partsFor(index);
    const body = partBody(Object.prototype.hasOwnProperty.call(parts, role) ? parts[role] : parts[kind]);
    if (!body || !body.trim()) return '';
    return resolveFields(body, index, total);
  }

  function furnitureCss() {
    const T = root.TavlenDoc;
    const seen = new Set();
    const out = [];
    const add = (part) => {
      if (typeof part !== 'string' || !part) return;
      const css = (T.parseFurniture(part).css || '').trim();
      if (css && !seen.has(css)) { seen.add(css); out.push(css); }
    };
    for (const part of Object.values(state.furniture || {})) add(part);
    for (const sid of Object.keys(state.sectionFurniture || {})) for (const part of Object.values(state.sectionFurniture[sid] || {})) add(part);
    return out.join('\n');
  }

  function installFurnitureCss() {
    if (!state.doc) return;
    frameStyle(state.doc, 'tavlen-furniture-css', 'furniture', furnitureCss());
    settleHead(state.doc);
  }

  const measured = new Map();

  // A header's or footer's height, measured with the styles and width the page draws it with.
  function furnitureHeight(html, g, kind) {
    const key = [kind, g.width, g.left, g.right, html].join('|');
    if (measured.has(key)) return measured.get(key);
    const doc = state.doc;
    const box = doc.createElement('div');
    box.className = 'tavlen-page';
    box.setAttribute('data-tavlen-generated', 'measure');
    box.setAttribute('style', 'visibility:hidden;top:-100000px;width:' + g.width + 'px;height:' + g.height + 'px;--pg-l:' + g.left + 'px;--pg-r:' + g.right + 'px');
    const inner = doc.createElement('div');
    inner.className = kind === 'header' ? 'pg-head' : 'pg-foot';
    inner.innerHTML = html;
    box.appendChild(inner);
    (doc.getElementById('tavlen-pages') || doc.body).appendChild(box);
    const h = inner.getBoundingClientRect().height;
    box.remove();
    if (measured.size > 200) measured.clear();
    measured.set(key, h);
    return h;
  }

  // The room every section's headers and footers need, as the paginator takes it.
  function furnitureReserve(pages, extra) {
    try {
      const m = state.manifest || {};
      const f = m.furniture || {};
      const needs = [];
      const ids = [''].concat(Object.keys(m.sections || {}).filter(Boolean));
      for (const id of ids) {
        const own = id ? sectionSettings(id) : {};
        if (id && own.furniture && own.furniture.hidden === true) continue;
        const target = id && pages && pages[id] ? id : '';
        const g = pages && pages[target] ? pages[target] : state.geom;
        const parts = id && state.sectionFurniture && state.sectionFurniture[id] && Object.keys(state.sectionFurniture[id]).length
          ? Object.assign({}, state.furniture || {}, state.sectionFurniture[id]) : (state.furniture || {});
        const has = (role) => Object.prototype.hasOwnProperty.call(parts, role);
        const need = (kind, role) => {
          const body = partBody(has(role) ? parts[role] : parts[kind]);
          if (!body || !body.trim()) return 0;
          return furnitureNeed(g, kind, furnitureHeight(resolveFields(body, 0, 888), g, kind));
        };
        for (const kind of ['header', 'footer']) {
          const edge = kind === 'header' ? 'top' : 'bottom';
          let v = need(kind, kind);
          if (f.differentOddEven === true && has(kind + 'Even')) v = Math.max(v, need(kind, kind + 'Even'));
          needs.push({ target, variant: 'rest', edge, value: v });
          const firstOwn = id ? own.furniture && own.furniture.differentFirstPage === true : f.differentFirstPage === true;
          if (firstOwn && has(kind + 'First') && (!id || target === id)) {
            needs.push({ target, variant: 'first', edge, value: need(kind, kind + 'First') || 0.001 });
          }
        }
      }
      return reserveOf(needs, extra);
    } catch (e) {
      return null;
    }
  }

  function placeFirstPageTop(reserve) {
    if (!state.doc) return;
    const set = root.Paginate.deriveSet(state.geom, reserve ? reserve[''] : null);
    const first = set.first || set;
    frameStyle(state.doc, 'tavlen-reserve', 'reserve', Math.abs(first.top - state.geom.top) > 0.001 ? '.flow { padding-top: ' + first.top + 'px !important; }' : '');
    settleHead(state.doc);
  }

  function reservePaddingCss() {
    const g0 = state.pageGeoms && state.pageGeoms[0];
    return g0 && Math.abs(g0.top - g0.marginTop) > 0.001 ? '.flow { padding-top: ' + g0.top + 'px !important; }' : '';
  }

  function furnitureChanged() {
    installFurnitureCss();
    const now = JSON.stringify(furnitureReserve(sectionPages(), null));
    if (now !== state.reserveKey) { repaginate(); return; }
    paintPages(GAP);
    if (state.shortfalls && state.shortfalls.length) repaginate();
  }

  function sectionPrintCss() {
    const pages = state.manifest ? sectionPages() : null;
    if (!pages) return '';
    const out = [];
    for (const id of Object.keys(pages)) {
      if (!id) continue;
      const g = pages[id];
      const name = pageName(id);
      const sel = '[data-tavlen-sect="' + id.replace(/["\\]/g, '') + '"]';
      out.push('@page ' + name + ' { size: ' + g.width + 'px ' + g.height + 'px; margin: 0; }');
      out.push('.flow > ' + sel + ' { page: ' + name + '; }');
      out.push('.page-gap[data-page-start]' + sel + ' { height: ' + g.top + 'px !important; }');
    }
    const text = (id) => { const el = state.doc && state.doc.getElementById(id); return el ? el.textContent : ''; };
    return out.join('\n') + '\n' + text('tavlen-section-flow') + '\n' + text('tavlen-section-insets');
  }

  // The page box of page i, for a layer that starts at page `from`.
  function pageBoxStyle(i, gap, from) {
    let style = 'top:' + (pageTopOf(i, gap) - (from ? pageTopOf(from, gap) : 0)) + 'px';
    const g = (state.pageGeoms && state.pageGeoms[i]) || state.geom;
    if (!state.sectionLayout) {
      if (g.top !== g.marginTop || g.bottom !== g.marginBottom) style += ';--pg-t:' + g.top + 'px;--pg-b:' + g.bottom + 'px';
      return style;
    }
    const sect = (state.pageSections && state.pageSections[i]) || '';
    const inset = state.sectionLayout.insets[sect] || state.sectionLayout.insets[''];
    if (inset && inset.pageLeft) style += ';left:' + inset.pageLeft + 'px';
    const d = state.geom;
    if (g === d || ['width', 'height', 'top', 'bottom', 'left', 'right'].every((k) => g[k] === d[k])) return style;
    return style + ';width:' + g.width + 'px;height:' + g.height + 'px;--pg-t:' + g.top + 'px;--pg-r:' + g.right + 'px;--pg-b:' + g.bottom + 'px;--pg-l:' + g.left +
      'px;--pg-ht:' + Math.max(8, g.marginTop / 2.4) + 'px;--pg-fb:' + Math.max(8, g.marginBottom / 2.4) + 'px';
  }

  function pageLayerHtml(options) {
    const o = options || {};
    const gap = typeof o.gap === 'number' ? o.gap : GAP;
    const total = state.pages;
    const from = o.from || 0;
    const to = typeof o.to === 'number' ? o.to : total;
    const furn = (state.manifest && state.manifest.furniture) || {};
    const background = typeof o.withBackground === 'boolean' ? o.withBackground : furn.printBackgrounds === true;
    let out = '';
    for (let i = from; i < to; i++) {
      out += '<div class="tavlen-page" style="' + pageBoxStyle(i, gap, from) + '">';
      if (background || !o.forExport) {
        const bg = furnitureHtml('background', i, total);
        if (bg) out += '<div class="pg-background">' + bg + '</div>';
      }
      const head = furnitureHtml('header', i, total);
      const ht = state.headTops && typeof state.headTops[i] === 'number' ? ' style="top:' + state.headTops[i] + 'px"' : '';
      if (head) out += '<div class="pg-head"' + ht + '>' + head + '</div>';
      const foot = furnitureHtml('footer', i, total);
      const fb = state.footBottoms && typeof state.footBottoms[i] === 'number' ? ' style="bottom:' + state.footBottoms[i] + 'px"' : '';
      if (foot) out += '<div class="pg-foot"' + fb + '>' + foot + '</div>';
      out += '</div>';
    }
    return { html: out, background };
  }

  function fitHeaders() {
    const doc = state.doc;
    state.headTops = [];
    state.footBottoms = [];
    state.shortfalls = [];
    const layer = doc && doc.getElementById('tavlen-pages');
    if (!layer) return;
    const boxes = layer.querySelectorAll(':scope > .tavlen-page');
    for (let i = 0; i < boxes.length; i++) {
      const g = (state.pageGeoms && state.pageGeoms[i]) || state.geom;
      for (const [kind, sel, list, prop] of [['header', '.pg-head', state.headTops, 'top'], ['footer', '.pg-foot', state.footBottoms, 'bottom']]) {
        const el = boxes[i].querySelector(':scope > ' + sel);
        list[i] = null;
        if (!el) continue;
        const fit = fitFurniture(g, kind, el.getBoundingClientRect().height);
        if (fit.shortfall !== null) state.shortfalls.push({ index: i, kind, need: fit.shortfall });
        if (fit.offset !== null) { el.style[prop] = fit.offset + 'px'; list[i] = fit.offset; }
      }
    }
  }

  function paintPages(gap) {
    const doc = state.doc;
    const layer = doc && doc.getElementById('tavlen-pages');
    if (!layer) return;
    state.headTops = null;
    state.footBottoms = null;
    frameStyle(doc, 'tavlen-chrome', 'chrome', chromeCss());
    settleHead(doc);
    installFurnitureCss();
    const made = pageLayerHtml({ gap });
    layer.setAttribute('data-print-backgrounds', made.background ? 'on' : 'off');
    layer.innerHTML = made.html;
    fitHeaders();
    const guides = $('show-margins');
    doc.body.classList.toggle('tavlen-guides', !!(guides && guides.checked));
  }

  // Each page shows the last heading that begins on an earlier page.
  function trackHeadings(gap) {
    const out = [];
    if (!state.flow) { state.headingByPage = out; return; }
    const O = root.TavlenOutline;
    const heads = O && typeof O.headings === 'function' ? O.headings(state.flow).map((h) => ({ el: h.el || h.element, text: h.text }))
      : Array.from(state.flow.querySelectorAll(':scope > h1, :scope > h2, :scope > h3, :scope > h4, :scope > h5, :scope > h6')).map((el) => ({ el, text: headingText(el.textContent) }));
    const top = state.flow.getBoundingClientRect().top;
    let page = 0;
    let current = '';
    for (const h of heads) {
      if (!h.el || !h.el.getClientRects().length) continue;
      const p = Math.min(state.pages - 1, pageIndexAt(h.el.getBoundingClientRect().top - top, gap));
      for (; page <= p; page++) out[page] = current;
      current = h.text;
    }
    for (; page < state.pages; page++) out[page] = current;
    state.headingByPage = out;
  }

  function sizeFrame(gap) {
    const g = state.geom;
    const frame = $('doc-frame');
    const last = state.pages - 1;
    const lastGeom = (state.pageGeoms && state.pageGeoms[last]) || g;
    const height = pageTopOf(last, gap) + lastGeom.height;
    state.documentHeight = height;
    frame.style.width = frameWidth() + 'px';
    frame.style.height = height + 'px';
    applyZoom();
  }

  // The caret's page, from 1.
  function currentPage() {
    const doc = state.doc;
    const win = doc && doc.defaultView;
    if (!win || !state.flow) return 1;
    const sel = win.getSelection();
    if (!sel || !sel.rangeCount) return 1;
    const range = sel.getRangeAt(0);
    if (!state.flow.contains(range.startContainer)) return 1;
    let box = range.getClientRects()[0] || range.getBoundingClientRect();
    if (!box || (!box.width && !box.height)) {
      const c = range.startContainer;
      const el = c.nodeType === 1 ? (c.childNodes[range.startOffset] && c.childNodes[range.startOffset].nodeType === 1 ? c.childNodes[range.startOffset] : c) : c.parentElement;
      box = el && el.getBoundingClientRect ? el.getBoundingClientRect() : box;
    }
    const y = (box ? box.top : 0) + (win.scrollY || 0);
    return Math.min(state.pages, Math.max(1, pageIndexAt(y, GAP) + 1));
  }

  function updatePageStatus() {
    const el = $('status-page');
    if (el && state.geom) el.textContent = 'Page ' + currentPage() + ' of ' + state.pages;
  }

  // One layout and painting pass.
  function repaginate(options) {
    const o = options || {};
    if (!state.flow || !state.doc || !state.geom || !root.Paginate) return null;
    const P = root.Paginate;
    const gap = typeof o.gap === 'number' ? o.gap : GAP;
    const attempt = o.attempt || 0;
    const t0 = o.t0 || performance.now();
    if (layoutTimer && !o.attempt) { clearTimeout(layoutTimer); layoutTimer = null; }
    const pages = sectionPages();
    state.sectionLayout = pages ? P.sectionLayout(pages, gap === 0) : null;
    const flowStyle = frameStyle(state.doc, 'tavlen-section-flow', null, state.sectionLayout
      ? '.flow { width: ' + state.sectionLayout.flowWidth + 'px !important; left: ' + state.sectionLayout.flowLeft + 'px !important; }' : '');
    void flowStyle;
    settleHead(state.doc);
    installFurnitureCss();
    let reserve = furnitureReserve(pages, null);
    state.reserveKey = JSON.stringify(reserve);
    if (o.extra && o.extra.length) reserve = furnitureReserve(pages, o.extra);
    placeFirstPageTop(reserve);
    const L = root.Live;
    const TT = root.TavlenTabs;
    const sections = {};
    if (pages) for (const id of Object.keys(pages)) if (id) sections[id] = pages[id];
    const edits = takeChanges();
    const r = P.repaginate(state.flow, state.geom, {
      gap,
      changed: o.full || attempt || gap !== GAP ? null : edits,
      reserve: reserve || undefined,
      sections,
      insets: state.sectionLayout ? state.sectionLayout.insets : null,
      beforeLayout: (flow) => {
        if (L && typeof L.refresh === 'function') { try { L.refresh(flow, { pages: false }); } catch (e) { /* parts stay as written */ } }
        if (TT && typeof TT.layout === 'function') { try { TT.layout(flow); } catch (e) { /* tabs stay as written */ } }
      },
      notesFor: L && typeof L.footnotesIn === 'function' ? (el) => L.footnotesIn(el) : undefined,
    });
    if (r.unchanged) {
      // Nothing moved: the pages, their numbers and their furniture stand as painted.
      finishLayout(r, t0);
      return r;
    }
    state.pages = r.pages;
    state.pageGeoms = r.pageGeoms || null;
    state.pageSections = r.pageSections || null;
    computePageInfo();
    if (L && typeof L.fillPages === 'function') { try { L.fillPages(state.flow, (el) => pageInfoAt(pageOfElement(el) - 1).label); } catch (e) { /* numbers stay */ } }
    state.pageStarts = r.startsWith;
    trackHeadings(gap);
    paintPages(gap);
    if (attempt < 2 && state.shortfalls && state.shortfalls.length) {
      const extra = (o.extra || []).slice();
      for (const s of state.shortfalls) {
        const info = pageInfoAt(s.index);
        const sect = info.section;
        const target = sect && pages && pages[sect] ? sect : '';
        const variant = info.first && (target !== '' || s.index === 0) ? 'first' : 'rest';
        const x = { target, variant };
        x[s.kind === 'header' ? 'top' : 'bottom'] = Math.ceil(s.need);
        extra.push(x);
      }
      return repaginate(Object.assign({}, o, { extra, attempt: attempt + 1, t0 }));
    }
    sizeFrame(gap);
    renderOutline();
    finishLayout(r, t0);
    if (state.afterFirstLayout) { const fn = state.afterFirstLayout; state.afterFirstLayout = null; fn(); }
    return r;
  }

  function finishLayout(r, t0) {
    lastLayoutMs = r.ms;
    state.lastLayoutMs = r.ms;
    const ms = $('status-paginate');
    if (ms) ms.textContent = r.ms.toFixed(1) + ' ms';
    updateStatus();
    dropLayoutChanges();
    state.layouts = (state.layouts || 0) + 1;
    state.lastPassEnd = performance.now();
    state.lastPassMs = state.lastPassEnd - t0;
  }
  const layout = repaginate;

  function updateStatus() {
    const C = root.Commands;
    const wc = C ? C.wordCount() : { words: 0 };
    const words = $('status-words');
    if (words) words.textContent = wordsText(wc.words);
    updatePageStatus();
  }

  function scrollToElement(el, where) {
    const scroll = $('doc-scroll');
    const frame = $('doc-frame');
    if (!el || !scroll || !frame) return;
    const z = frame.offsetWidth ? frame.getBoundingClientRect().width / frame.offsetWidth : 1;
    const dist = frame.getBoundingClientRect().top + el.getBoundingClientRect().top * z - scroll.getBoundingClientRect().top;
    scroll.scrollTo({ top: Math.max(0, scroll.scrollTop + dist - (where === 'center' ? scroll.clientHeight / 3 : 40)), behavior: 'smooth' });
  }

  function renderOutline() {
    const list = $('outline-list');
    if (!list || !state.flow) return;
    const heads = Array.from(state.flow.querySelectorAll(':scope > .s-title, :scope > h1, :scope > h2, :scope > h3'));
    list.textContent = '';
    $('outline-count').textContent = heads.length ? '(' + heads.length + ')' : '';
    if (!heads.length) {
      const empty = document.createElement('div');
      empty.className = 'outline-empty';
      empty.textContent = 'Headings appear here as you write them.';
      list.appendChild(empty);
      return;
    }
    for (const h of heads) {
      const b = document.createElement('button');
      const lv = h.classList.contains('s-title') ? 'lv-title' : 'lv-' + h.tagName.toLowerCase();
      b.className = 'outline-item ' + lv;
      b.textContent = headingText(h.textContent) || '\u00a0';
      b.addEventListener('click', () => {
        const sel = state.doc.getSelection();
        const r = state.doc.createRange();
        r.setStart(h, 0);
        r.collapse(true);
        sel.removeAllRanges();
        sel.addRange(r);
        try { state.flow.focus({ preventScroll: true }); } catch (e) { /* focus stays */ }
        scrollToElement(h);
      });
      list.appendChild(b);
    }
  }

  // ---- zoom -------------------------------------------------------------------------------------------

  function applyZoom() {
    if (!state.geom) return;
    const scroll = $('doc-scroll');
    const width = frameWidth();
    const across = state.twoPages ? 2 : 1;
    const avail = (scroll.clientWidth - 56 - (across - 1) * 24) / across;
    let z = state.zoom;
    const clamp = (v) => Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, v));
    if (state.fitWidth) z = clamp(avail / width);
    else if (state.fitPage) z = clamp(Math.min(avail / width, (scroll.clientHeight - 32) / state.geom.height));
    else if (state.paneFit && $('editor').classList.contains('has-cite-sidebar') && avail > 0 && width * z > avail) z = Math.max(ZOOM_MIN, avail / width);
    const before = state.effectiveZoom || 1;
    const kept = scroll.scrollTop / before;
    state.effectiveZoom = z;
    const frame = $('doc-frame');
    frame.style.transform = 'scale(' + z + ')';
    const stage = $('doc-stage');
    stage.style.width = width * z + 'px';
    stage.style.height = (state.documentHeight || state.geom.height) * z + 'px';
    if (Math.abs(z - before) > 0.000001) scroll.scrollTop = kept * z;
    const pct = Math.round(z * 100);
    const slider = $('zoom-slider');
    if (slider) slider.value = String(pct);
    const label = $('zoom-label');
    if (label) label.textContent = pct + '%';
    const list = $('zoom-select');
    if (list) list.value = state.fitWidth ? 'fit' : state.fitPage ? 'page' : String(z);
    const V = root.TavlenView;
    if (V && typeof V.zoomChanged === 'function') { try { V.zoomChanged(z); } catch (e) { /* the view keeps its place */ } }
  }

  function setZoom(z) {
    state.paneFit = false;
    state.fitWidth = z === 'fit';
    state.fitPage = z === 'page';
    if (typeof z === 'number' && isFinite(z)) state.zoom = Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, z));
    applyZoom();
  }

  function framePoint(e) {
    const frame = $('doc-frame');
    const r = frame.getBoundingClientRect();
    const z = state.effectiveZoom || state.zoom || 1;
    return { clientX: r.left + e.clientX * z, clientY: r.top + e.clientY * z };
  }

  let wheel = null;
  let wheelDoc = null;
  function watchFrameWheel(idoc) {
    const W = root.QueltWheelZoom;
    if (!W) return;
    if (!wheel) {
      wheel = W.attach({
        get: () => state.effectiveZoom || state.zoom,
        set: (v) => setZoom(v),
        min: ZOOM_MIN, max: ZOOM_MAX,
        scroller: () => $('doc-scroll'),
        enabled: () => !document.querySelector('.modal:not(.hidden), dialog[open]'),
        target: document,
      });
    }
    if (wheelDoc && wheelDoc !== idoc) wheel.remove(wheelDoc);
    wheelDoc = idoc;
    if (idoc) wheel.add(idoc, framePoint);
  }

  // ---- editing in the frame ---------------------------------------------------------------------------

  function edit(label, fn) {
    if (!state.ready) return;
    if (history) history.commit(label);
    fn();
    if (history) history.settle();
    markDirty(true);
    scheduleLayout();
    updateRibbon();
  }

  function onInput() {
    if (!state.ready) return;
    if (history) history.typed();
    markDirty(true);
    scheduleLayout();
  }

  function pasteInto(doc, event) {
    const data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    const plain = state.pastePlain;
    state.pastePlain = false;
    const html = data.getData('text/html');
    if (history) history.commit('paste');
    if (html && !plain) {
      const S = root.DocSanitise;
      const F = root.QueltFormats;
      let clean = S ? S.cleanFragment(html, F ? F.vocabulary('tavlen') : null).html : '';
      // Pasted blocks are new blocks: they get ids of their own when the document next gets ids.
      clean = clean.replace(/\sdata-(block-id|merged-ids)="[^"]*"/g, '');
      doc.execCommand('insertHTML', false, clean);
    } else {
      doc.execCommand('insertText', false, data.getData('text/plain'));
    }
    if (history) history.settle();
    markDirty(true);
    scheduleLayout();
  }

  function keepTripleClickInBlock() {
    const doc = state.doc;
    const sel = doc.defaultView.getSelection();
    if (!sel.rangeCount || sel.isCollapsed) return;
    let el = sel.getRangeAt(0).startContainer;
    if (el.nodeType !== 1) el = el.parentElement;
    while (el) {
      const d = doc.defaultView.getComputedStyle(el).display;
      if (!d.startsWith('inline') && d !== 'contents') break;
      el = el.parentElement;
    }
    if (!el || el === state.flow || !state.flow.contains(el)) return;
    const r = doc.createRange();
    r.selectNodeContents(el);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function wireFrame(doc, flow) {
    flow.addEventListener('input', onInput);
    doc.addEventListener('keydown', () => { state.lastKeyAt = performance.now(); }, true);
    flow.addEventListener('paste', (e) => pasteInto(doc, e));
    doc.addEventListener('keydown', (e) => {
      if (handleShortcut(e)) return;
      if (e.key === 'Escape') closeAllModals();
    });
    // A link in the document never navigates the frame.
    const stopLinks = (e) => {
      const a = e.target && e.target.closest ? e.target.closest('a[href], area[href]') : null;
      if (a) e.preventDefault();
    };
    doc.addEventListener('click', stopLinks, true);
    doc.addEventListener('auxclick', stopLinks, true);
    doc.addEventListener('dragover', (e) => { if (e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files')) e.preventDefault(); });
    doc.addEventListener('drop', (e) => { if (e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files.length) e.preventDefault(); });
    doc.addEventListener('mousedown', (e) => { if (e.detail === 3) setTimeout(keepTripleClickInBlock, 0); });
    doc.addEventListener('selectionchange', () => { if (state.ready) scheduleRibbon(); });
  }

  // ---- the ribbon's state --------------------------------------------------------------------------

  let ribbonTimer = null;
  function scheduleRibbon() {
    if (ribbonTimer) return;
    ribbonTimer = setTimeout(() => { ribbonTimer = null; updateRibbon(); }, 80);
  }

  function updateRibbon() {
    const C = root.Commands;
    if (!C || !state.doc) return;
    const style = C.currentStyle();
    for (const tile of document.querySelectorAll('.style-tile[data-style]')) tile.classList.toggle('active', tile.dataset.style === style);
    const label = $('status-style');
    if (label) label.textContent = style && C.BLOCK_STYLES[style] ? C.BLOCK_STYLES[style].label : '';
    const q = (cmd) => { try { return state.doc.queryCommandState(cmd); } catch (e) { return false; } };
    for (const [id, cmd] of [['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'], ['btn-strike', 'strikeThrough'], ['btn-superscript', 'superscript'], ['btn-subscript', 'subscript']]) {
      const b = $(id);
      if (b) b.classList.toggle('active', q(cmd));
    }
  }

  // ---- keyboard ------------------------------------------------------------------------------------

  function handleShortcut(e) {
    if (!(e.ctrlKey || e.metaKey)) return false;
    const key = String(e.key).toLowerCase();
    const C = root.Commands;
    const done = () => { e.preventDefault(); return true; };
    const formatting = (label, fn) => { e.preventDefault(); edit(label, fn); return true; };
    if (e.shiftKey && key === 'e') return done();
    if (e.altKey && key === 'm') return done();
    if (key === 'v' && e.shiftKey) { state.pastePlain = true; return false; }
    if (C && !e.altKey) {
      if (key === 'b' && !e.shiftKey && featureAllowed('bold')) return formatting('bold', () => C.bold());
      if (key === 'i' && !e.shiftKey && featureAllowed('italic')) return formatting('italic', () => C.italic());
      if (key === 'u' && !e.shiftKey && featureAllowed('underline')) return formatting('underline', () => C.underline());
    }
    if (key === 's') { save(e.shiftKey); return done(); }
    if (key === 'o') { openBrowse(); return done(); }
    if (key === 'p') { try { state.doc.defaultView.print(); } catch (err) { /* no print here */ } return done(); }
    if (key === 'f') { openModal('modal-find'); return done(); }
    if (key === 'z') { if (e.shiftKey) redo(); else undo(); return done(); }
    if (key === 'y') { redo(); return done(); }
    if (C && (key === '1' || key === '2' || key === '3') && featureAllowed('paragraph-styles')) return formatting('style', () => C.applyStyle('h' + key));
    if (C && key === '0' && featureAllowed('paragraph-styles')) return formatting('style', () => C.applyStyle('body'));
    if (C && key === 'enter' && featureAllowed('page-break')) return formatting('break', () => C.insertPageBreak());
    return false;
  }

  function undo() { if (history && state.ready) { history.undo(); } }
  function redo() { if (history && state.ready) { history.redo(); } }

  function wireKeys() {
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { closeAllModals(); return; }
      if ((e.ctrlKey || e.metaKey) && state.ready && handleShortcut(e)) return;
      if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.metaKey && !e.altKey && !e.isComposing) {
        const t = e.target;
        if (t && t.tagName === 'INPUT' && ['checkbox', 'radio', 'button', 'file', 'range'].indexOf(t.type) < 0) {
          const modal = t.closest('.modal:not(.hidden)');
          if (!modal) return;
          const enter = modal.getAttribute('data-enter');
          const btn = enter ? $(enter) : modal.querySelector('.btn-primary');
          if (btn && !btn.disabled) btn.click();
          e.preventDefault();
        }
      }
    });
  }

  // ---- icons -------------------------------------------------------------------------------------------

  const ICONS_REPLACE = [
    ['btn-cut', 'cut'], ['btn-copy', 'copy'], ['btn-paste', 'paste'], ['btn-paste-plain', 'pastePlain'], ['btn-undo', 'undo'],
    ['btn-redo', 'redo'], ['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'], ['btn-strike', 'strike'],
    ['btn-clear-format', 'clear'], ['btn-superscript', 'superscript'], ['btn-subscript', 'subscript'], ['btn-align-left', 'alignLeft'],
    ['btn-align-center', 'alignCenter'], ['btn-align-right', 'alignRight'], ['btn-align-justify', 'justify'], ['btn-bullets', 'bullets'],
    ['btn-numbering', 'numbering'], ['btn-indent-more', 'indentMore'], ['btn-indent-less', 'indentLess'], ['btn-edit-header', 'header'],
    ['btn-edit-footer', 'footer'], ['btn-format-painter', 'painter'], ['tavlen-view-prev', 'pagePrevious'], ['tavlen-view-next', 'pageNext'],
    ['select-icon', 'select'], ['btn-find', 'find'], ['btn-find-2', 'replace'],
  ];
  const ICONS_KEEP = [
    ['btn-insert-image', 'image'], ['btn-insert-table', 'table'], ['btn-insert-rule', 'hr'], ['btn-insert-link', 'link'], ['btn-toc', 'tocPage'],
    ['btn-toc-refresh', 'refresh'], ['btn-comment-new', 'commentAdd'], ['btn-comment-prev', 'commentPrevious'], ['btn-comment-next', 'commentNext'],
    ['btn-comments-pane', 'comments'], ['btn-comment-delete', 'commentDelete'], ['btn-track', 'trackChanges'], ['btn-change-accept', 'acceptChange'],
    ['btn-change-reject', 'rejectChange'], ['btn-change-prev', 'changePrevious'], ['btn-change-next', 'changeNext'], ['btn-change-accept-all', 'acceptAll'],
    ['btn-change-reject-all', 'rejectAll'], ['btn-cite-insert', 'citation'], ['btn-cite-bibliography', 'bibliography'], ['btn-footnote-2', 'endnote'],
    ['btn-reference-footnote', 'footnoteMark'], ['btn-row-above', 'rowAbove'], ['btn-row-below', 'rowBelow'], ['btn-col-left', 'columnLeft'],
    ['btn-col-right', 'columnRight'], ['btn-row-delete', 'deleteRow'], ['btn-col-delete', 'deleteColumn'], ['btn-table-delete', 'tableDelete'],
    ['btn-cell-merge', 'cellMerge'], ['btn-cell-split', 'cellSplit'], ['btn-row-header', 'rowHeader'], ['btn-image-left', 'pictureAlignLeft'],
    ['btn-image-center', 'pictureAlignCenter'], ['btn-image-right', 'pictureAlignRight'], ['btn-image-earlier', 'pictureEarlier'],
    ['btn-image-later', 'pictureLater'], ['btn-image-delete', 'pictureDelete'], ['btn-word-count', 'wordCount'], ['btn-theme', 'theme'],
    ['btn-save', 'save'], ['btn-open', 'open'], ['btn-export-pdf', 'exportPdf'], ['btn-page-setup', 'pageSetup'], ['btn-save-as', 'folderExport'],
    ['btn-zoom-in', 'zoomIn'], ['btn-zoom-out', 'zoomOut'], ['btn-view-scroll', 'continuousScroll'], ['btn-view-pages', 'singlePage'],
    ['btn-view-two', 'twoPages'], ['btn-home-find', 'find'], ['btn-home-replace', 'replace'],
    // Tiles of the ribbon that would otherwise be a bare word.
    ['btn-insert-svg', 'shape'], ['btn-insert-gallery', 'elements'], ['btn-insert-button', 'rectangle'], ['btn-insert-card', 'front'],
    ['btn-insert-textbox', 'textBox'], ['btn-insert-badge', 'tag'], ['btn-insert-accordion', 'down'], ['btn-insert-anchor', 'bookmark'],
    ['btn-insert-code', 'codeBlock'], ['btn-insert-equation', 'fnMath'], ['btn-cross-reference', 'link'], ['btn-insert-caption', 'text'],
    ['btn-dictionaries', 'spelling'], ['btn-protect-form', 'section'], ['btn-unprotect-form', 'external'], ['btn-wrap-inline', 'alignLeft'],
    ['btn-wrap-square', 'pictureAlignLeft'], ['btn-wrap-top-bottom', 'pictureAlignCenter'], ['btn-wrap-behind', 'back'], ['btn-wrap-front', 'front'],
    ['btn-box-wrap-square', 'pictureAlignLeft'], ['btn-box-wrap-top-bottom', 'pictureAlignCenter'], ['btn-box-wrap-behind', 'back'],
    ['btn-box-wrap-front', 'front'], ['btn-box-delete', 'trash'], ['btn-image-uncrop', 'fullExtent'],
  ];

  function applyIcons() {
    const I = root.Icons;
    if (!I) return;
    for (const [id, name] of ICONS_REPLACE) I.apply(id, name);
    for (const [id, name] of ICONS_KEEP) I.apply(id, name, { keepText: true });
    for (const slot of document.querySelectorAll('.tile-icon[data-icon]')) {
      const svg = I.ICONS[slot.getAttribute('data-icon')];
      if (svg) slot.innerHTML = svg;
    }
    for (const more of document.querySelectorAll('.group-more > summary')) more.setAttribute('aria-label', more.getAttribute('title') || 'More');
  }

  // ---- block ids and the layout check ----------------------------------------------------------------

  function identifyBlocks() {
    const B = root.BlockIds;
    if (!B || !state.flow) return false;
    if (root.Paginate) root.Paginate.normalise(state.flow);
    let r;
    try {
      r = B.ensureIds(state.flow);
    } catch (e) {
      toast('This document could not be given block identifiers: ' + message(e) + '.', 'error');
      return false;
    }
    const notice = repairNotice(r.repaired, r.droppedMerged);
    scheduleLayout();
    if (notice) { toast(notice, 'info'); return true; }
    return false;
  }

  function pageStartIds() {
    const B = root.BlockIds;
    if (!B || !state.flow) return undefined;
    if (B.repeatedId(state.flow)) return undefined;
    const first = Array.from(state.flow.children).find((el) => !el.matches('.page-gap'));
    const starts = [first].concat((state.pageStarts || []));
    const r = B.pageIndex(starts.filter(Boolean));
    return r.refused ? undefined : r.index;
  }

  async function compareLayoutStamp() {
    const LS = root.LayoutStamp;
    if (!LS || !state.manifest || !state.manifest.layout) return;
    let now;
    try { now = await LS.stamp(state.manifest.page, { pageStarts: pageStartIds() }); } catch (e) { return; }
    const diffs = LS.compare(state.manifest.layout, now) || [];
    if (!diffs.length) return;
    const el = $('status-saved');
    if (el) el.title = 'Layout differs from when it was saved: ' + diffs.map((d) => d.what + ' was ' + d.was + ', now ' + d.is).join('; ');
    toast('The pages may break in different places than when this document was saved, because the fonts or settings on this computer differ. Check the layout before printing.', 'info');
  }

  // ---- putting a document on screen -----------------------------------------------------------------

  function vocabulary() {
    const F = root.QueltFormats;
    return F ? F.vocabulary('tavlen') : null;
  }

  function snapshot() {
    if (!state.flow) return null;
    const copy = state.flow.cloneNode(true);
    if (root.Paginate) root.Paginate.normalise(copy);
    const TT = root.TavlenTabs;
    const html = TT && TT.plain ? TT.plain(copy.innerHTML) : copy.innerHTML;
    return {
      html,
      caret: root.Paginate ? root.Paginate.saveCaret(state.flow, false) : null,
      page: JSON.parse(JSON.stringify(state.manifest.page || {})),
    };
  }

  function restoreSnapshot(s) {
    if (JSON.stringify(s.page) !== JSON.stringify(state.manifest.page)) {
      state.manifest.page = JSON.parse(JSON.stringify(s.page));
      applyPageSetup();
      fillPageControls();
    }
    state.flow.innerHTML = s.html;
    layout();
    if (root.Paginate) root.Paginate.restoreCaret(state.flow, s.caret);
    markDirty(true);
    updateRibbon();
  }

  async function loadState(record) {
    state.loaded = (state.loaded || 0) + 1;
    const F = root.QueltFormats;
    const fmt = record.format && F && F.formatInfo('tavlen', record.format) ? record.format : 'qtvn';
    if (state.fmt) state.fmt.reset(fmt);
    state.importNotes = Array.isArray(record.importNotes) ? record.importNotes : [];
    state.lossAcknowledged = new Set();
    state.path = record.id || '';
    if (watcher) { watcher.track(state.path || null); }
    state.docName = record.name || '';
    showCaption();

    const manifest = record.manifest;
    if (!manifest.furniture) manifest.furniture = { pageNumbers: true, numberFrom: 1 };
    state.manifest = manifest;

    // Every part that comes from outside is cleaned before it is shown.
    const S = root.DocSanitise;
    const vocab = vocabulary();
    const lists = [];
    let html = record.html;
    const furniture = {};
    const sectionFurniture = {};
    if (S) {
      const r = S.clean(html, vocab);
      html = r.html;
      lists.push(r.removed);
    }
    for (const role of Object.keys(record.furniture || {})) {
      const part = record.furniture[role];
      if (typeof part !== 'string') continue;
      if (S) { const r = S.cleanPart(part, vocab); furniture[role] = r.html; lists.push(r.removed); } else furniture[role] = part;
    }
    for (const sid of Object.keys(record.sectionFurniture || {})) {
      sectionFurniture[sid] = {};
      for (const role of Object.keys(record.sectionFurniture[sid] || {})) {
        const part = record.sectionFurniture[sid][role];
        if (typeof part !== 'string') continue;
        if (S) { const r = S.cleanPart(part, vocab); sectionFurniture[sid][role] = r.html; lists.push(r.removed); } else sectionFurniture[sid][role] = part;
      }
    }
    state.furniture = furniture;
    state.sectionFurniture = sectionFurniture;
    state.carried = record.carried || {};
    state.comments = Array.isArray(record.comments) ? record.comments : [];
    state.changes = record.changes && typeof record.changes === 'object' ? record.changes : {};
    state.carriedAssets = record.carriedAssets || {};

    state.parsed = root.TavlenDoc.parse(html);
    state.geom = root.Paginate.geometry(manifest.page);

    state.ready = false;
    const doc = await mount(html);
    if (!doc) return false;
    state.ready = true;
    state.unlocked = false;
    if (state.fontsMoved) { state.fontsMoved = false; scheduleLayout(); }

    const removed = S ? S.sum(lists) : [];
    state.openedWithRemovals = removed.length ? S.sentence(removed) : '';
    if (state.openedWithRemovals) toast(state.openedWithRemovals, 'info');

    const repaired = identifyBlocks();
    state.afterFirstLayout = () => { compareLayoutStamp(); };

    if (root.Commands && root.Commands.refreshFields) { try { root.Commands.refreshFields(); } catch (e) { /* fields stay as written */ } }

    history = root.History.create({
      read: snapshot,
      write: restoreSnapshot,
      onChange: (s) => { $('btn-undo').disabled = !s.canUndo; $('btn-redo').disabled = !s.canRedo; },
    });
    history.reset();

    fillPageControls();
    $('meta-title').value = manifest.title || '';
    $('meta-author').value = manifest.author && manifest.author.name ? manifest.author.name : '';
    $('meta-tags').value = Array.isArray(manifest.tags) ? manifest.tags.join(', ') : '';
    $('embed-selected-font').checked = !(manifest.fontEmbedding && manifest.fontEmbedding.embedSelected === false);
    $('doc-language').value = manifest.lang || 'en';
    state.autoTitle = manifest.title === headingTitle() ? manifest.title : null;

    layout();
    markDirty(repaired);
    applyFormat();
    if (state.path) remember(state.path, manifest.title);
    try { state.flow.focus(); } catch (e) { /* focus stays */ }
    if (discarding !== null) {
      const old = discarding;
      discarding = null;
      clearRecovery(old).catch(() => {});
    }
    return true;
  }

  function fillPageControls() {
    const page = state.manifest.page || {};
    $('page-size').value = page.size || 'A4';
    $('page-orientation').value = page.orientation || 'portrait';
    const m = Array.isArray(page.margins) ? page.margins.join(',') : '25,25,25,25';
    const sel = $('page-margins');
    sel.value = Array.from(sel.options).some((o) => o.value === m) ? m : 'custom';
    const furn = state.manifest.furniture || {};
    $('page-numbers').checked = furn.pageNumbers !== false;
    const T = root.TavlenDoc;
    $('header-text').value = state.furniture.header ? T.furnitureText(state.furniture.header) : '';
    $('footer-text').value = state.furniture.footer ? T.furnitureText(state.furniture.footer).replace(/\s*\{page\}$/, '') : '';
  }

  function applyPageSetup() {
    const T = root.TavlenDoc;
    state.geom = root.Paginate.geometry(state.manifest.page);
    const css = T.documentStylesheet(state.manifest.page);
    if (state.parsed && state.parsed.regions.theme) state.parsed = T.parse(T.serialise(state.parsed, { themeCss: '\n' + css + '\n' }));
    if (state.doc) {
      const el = frameStyle(state.doc, 'tavlen-doc-theme', 'theme', css);
      state.doc.head.insertBefore(el, state.doc.getElementById('tavlen-chrome'));
      frameStyle(state.doc, 'tavlen-chrome', 'chrome', chromeCss());
    }
    layout();
  }

  // ---- opening --------------------------------------------------------------------------------------

  let discarding = null;

  async function replaceGuard(action, run) {
    const G = root.QueltCloseGuard;
    if (state.dirty && G) {
      const answer = await G.ask('document', action);
      if (answer === 'cancel') return false;
      if (answer === 'save') {
        if ((await save(false)) !== true) return false;
      } else {
        discarding = state.path || '';
        if (autosaveTimer) { clearTimeout(autosaveTimer); autosaveTimer = null; }
      }
    }
    try {
      await run();
    } finally {
      discarding = null;
      if (state.dirty) scheduleAutosave();
    }
    return true;
  }

  async function readDocument(id) {
    try {
      return await root.DocIO.open(id, false);
    } catch (e) {
      const text = message(e);
      if (!text.startsWith(root.DocIO.TOO_LARGE)) throw e;
      const name = opening.name;
      opening.hide();
      const go = await askLarge('This document is large', text.slice(root.DocIO.TOO_LARGE.length) + ' Opening it anyway may be slow and use a lot of memory, and a part over 1 GB is still refused.', 'Open anyway');
      if (!go) return null;
      opening.show(name);
      return root.DocIO.open(id, true);
    }
  }

  async function openPath(id, options) {
    options = options || {};
    const F = root.QueltFormats;
    if (F && F.fromPath('tavlen', fileNames.get(id) || '') === 'docx') return openWord(id, options);
    const label = fileLabel(id);
    try {
      if (!options.convert) opening.show(label);
      const opened = await readDocument(id);
      if (!opened) {
        if (options.convert) throw new Error('the document could not be read');
        toast('Opening ' + label + ' was cancelled');
        return false;
      }
      if (!opened.name) opened.name = fileNames.get(id) || '';
      await opening.step('Laying out the pages of ' + label);
      const damaged = opened.manifest.damaged;
      await loadState(Object.assign({ format: 'qtvn' }, opened, { id: opened.id || id }));
      hideBackstage();
      if (options.convert) {
        if (damaged && options.collect) options.collect.push({ kind: 'changed', what: damaged + ", so the document's settings are the defaults" });
        return true;
      }
      if (damaged) toast(damaged + '. The document opened, but its settings are the defaults, saving will write those over what was there.', 'error');
      else toast('Opened ' + label);
      offerRecovery(state.path);
      return true;
    } catch (e) {
      if (options.convert) throw e;
      toast(message(e), 'error');
      return false;
    } finally {
      opening.hide();
    }
  }

  async function openWord(id, options) {
    options = options || {};
    const M = root.DocModel;
    const label = fileLabel(id);
    try {
      if (!M) throw new Error('Word files cannot be opened in this build yet');
      if (!options.convert) opening.show(label);
      const model = await invoke('import_docx', { id });
      const now = await invoke('now_iso', {});
      const manifest = M.toManifest(model, now);
      const furniture = M.furnitureFromModel ? M.furnitureFromModel(model) : null;
      const T = root.TavlenDoc;
      const part = T.serialise(T.parse(T.blank(Object.assign({ title: manifest.title, page: manifest.page }, M.bodyLook ? M.bodyLook(model) : {}))),
        { flow: '\n' + M.toFlow(model) + '\n', documentCss: '\n' + (M.styleCss ? M.styleCss(model) : '') + '\n' });
      const notes = (model.importNotes || []).filter((n) => typeof n === 'string' && n.trim());
      await opening.step('Laying out the pages of ' + label);
      await loadState({ id, name: fileNames.get(id) || '', format: 'docx', importNotes: notes, manifest, html: part,
        furniture: furniture || root.DocIO.furnitureFromText(model.headerText, model.footerText, model.pageNumbers !== false),
        sectionFurniture: M.sectionFurnitureFromModel ? M.sectionFurnitureFromModel(model) : {} });
      hideBackstage();
      if (options.convert) {
        for (const n of notes) if (options.collect) options.collect.push({ kind: 'lost', what: n });
        return true;
      }
      toast('Opened ' + label, 'success');
      if (notes.length) {
        const list = $('import-notes-list');
        list.textContent = '';
        for (const n of notes) { const li = document.createElement('li'); li.textContent = sentenceOf(n); list.appendChild(li); }
        openModal('modal-import-notes');
      }
      return true;
    } catch (e) {
      if (options.convert) throw e;
      toast(message(e), 'error');
      return false;
    } finally {
      opening.hide();
    }
  }

  async function importText(picked) {
    try {
      const record = await root.DocIO.importFile(picked.id, picked.name);
      await loadState(Object.assign({ format: 'qtvn' }, record, { id: '' }));
      hideBackstage();
      const notice = root.DocIO.importNotice(fileLabel(picked.id), record.imported);
      toast(notice, 'success');
    } catch (e) {
      toast(message(e), 'error');
    }
  }

  async function newDocument(template) {
    const record = await root.DocIO.blank(template && template.title ? template.title : 'Untitled document');
    if (template && template.body) {
      const T = root.TavlenDoc;
      record.html = T.serialise(T.parse(record.html), { flow: '\n' + template.body + '\n' });
    }
    const style = storage.get('tavlen.citation-style');
    if (style) record.manifest.citations = { style };
    await loadState(Object.assign({ format: newFormat }, record, { id: '' }));
    newFormat = 'qtvn';
    if (formatPicker) formatPicker.select('qtvn');
    hideBackstage();
  }

  let newFormat = 'qtvn';
  let formatPicker = null;

  async function openBrowse() {
    const picked = await pickFile('Tavlen or Word document', ['qtvn', 'docx']);
    if (picked) await replaceGuard('opening another document', () => openPath(picked.id));
  }
  async function importDocx() {
    const picked = await pickFile('Word document', ['docx']);
    if (picked) await replaceGuard('importing another document', () => openWord(picked.id));
  }
  async function importMarkdown() {
    const picked = await pickFile('Markdown', ['md', 'markdown', 'mdown', 'txt']);
    if (picked) await replaceGuard('importing another document', () => importText(picked));
  }
  async function importBrowse() {
    const picked = await pickFile('Text and HTML', ['html', 'htm', 'txt', 'md']);
    if (picked) await replaceGuard('importing another document', () => importText(picked));
  }

  async function renderRecent() {
    const list = $('recent-list');
    if (!list) return;
    let items = [];
    try { items = (await invoke('recent_documents', {})) || []; } catch (e) { items = []; }
    list.textContent = '';
    if (!items.length) {
      const empty = document.createElement('div');
      empty.className = 'outline-empty';
      empty.textContent = 'Nothing yet.';
      list.appendChild(empty);
      return;
    }
    for (const item of items) {
      const b = document.createElement('button');
      b.className = 'recent-item';
      b.textContent = item.title || 'Untitled';
      const small = document.createElement('small');
      small.textContent = item.name || '';
      b.appendChild(small);
      b.addEventListener('click', async () => {
        let picked;
        try { picked = await invoke('open_recent', { key: item.key }); } catch (e) { toast(message(e), 'error'); return; }
        if (!picked || !picked.id) return;
        fileNames.set(picked.id, picked.name);
        await replaceGuard('opening another document', () => openPath(picked.id));
      });
      list.appendChild(b);
    }
  }

  async function remember(id, title) {
    if (!id) return;
    try { await invoke('remember_document', { id, title: title || 'Untitled' }); } catch (e) { /* the host forgot the id */ }
    renderRecent();
  }

  // ---- recovery copies -------------------------------------------------------------------------------

  let recoveryNames = new Map();
  let recoverySent = new Set();
  const pictures = recoveryPictures((url) => root.DocIO.assetName(url));
  let copyDocument = null;

  function scheduleAutosave() {
    if (!state.ready) return;
    if (autosaveTimer) clearTimeout(autosaveTimer);
    autosaveTimer = setTimeout(() => { autosaveTimer = null; if (state.dirty) writeRecoveryNow(); }, AUTOSAVE_PAUSE);
  }

  // Replaces the data URLs still in a part's text (a picture that lost its name, a CSS url(),
  // an embedded font) by "../" and their names.
  async function namedCopy(text, names, used) {
    const T = root.TavlenDoc;
    const urls = new Set();
    for (const m of T.imgSrcMatches(text, T.IMG_VALUE.data, false)) urls.add(m.value);
    for (const m of T.cssUrlMatches(text, true)) urls.add(m.value);
    for (const u of urls) {
      if (!names.has(u)) names.set(u, recoveryNames.get(u) || await root.DocIO.assetName(u));
      used.set(names.get(u), u);
    }
    if (!urls.size) return text;
    let out = T.replaceImgSrc(text, T.IMG_VALUE.data, false, (head, value) => head + '../' + names.get(value) + '"');
    out = T.replaceCssUrl(out, true, (quote, value) => 'url("../' + names.get(value) + '")');
    return out;
  }

  async function buildRecovery() {
    const names = await pictures.name(state.flow, recoveryNames);
    if (!copyDocument) copyDocument = document.implementation.createHTMLDocument('');
    let used = null;
    const part = documentHtml(false, (flow) => { const c = pictures.copy(flow, copyDocument); used = c.used; return c.flow; });
    for (const [name, url] of used) names.set(url, name);
    const html = await namedCopy(part, names, used);
    const furniture = {};
    for (const role of Object.keys(state.furniture || {})) furniture[role] = await namedCopy(state.furniture[role], names, used);
    const carriedAssets = {};
    const carriedAssetNames = {};
    for (const path of Object.keys(state.carriedAssets || {})) {
      const v = state.carriedAssets[path];
      if (/^data:/i.test(v)) { const n = names.get(v) || await root.DocIO.assetName(v); names.set(v, n); used.set(n, v); carriedAssetNames[path] = n; }
      else carriedAssets[path] = v;
    }
    const manifest = JSON.parse(JSON.stringify(state.manifest));
    manifest.workingFormat = formatId();
    manifest.workingState = {
      sectionFurniture: state.sectionFurniture || {}, comments: state.comments || [], changes: state.changes || {},
      carried: state.carried || {}, carriedAssets, carriedAssetNames,
    };
    return { html, furniture, manifest, names, used };
  }

  async function writeRecoveryNow() {
    if (!state.ready || !state.manifest) return;
    try {
      const copy = await buildRecovery();
      const send = (all) => {
        const assets = {};
        for (const [name, url] of copy.used) if (all || !recoverySent.has(name)) assets[name] = url;
        return invoke('write_recovery', { id: state.path, manifest: copy.manifest, html: copy.html, furniture: copy.furniture, assets });
      };
      try {
        await send(false);
      } catch (e) {
        if (message(e).indexOf('missing pictures') < 0) throw e;
        recoverySent = new Set();
        await send(true);
      }
      for (const name of copy.used.keys()) recoverySent.add(name);
      recoveryNames = copy.names;
      state.recovered = true;
    } catch (e) {
      const el = $('status-saved');
      if (el) el.title = 'Recovery copy could not be written: ' + message(e);
    }
  }

  function clearRecovery(id) {
    recoverySent = new Set();
    return invoke('clear_recovery', { id: id || '' });
  }

  async function discardRecovery() {
    if (autosaveTimer) { clearTimeout(autosaveTimer); autosaveTimer = null; }
    try { await clearRecovery(state.path); } catch (e) { /* a leftover copy is harmless */ }
  }

  async function offerRecovery(id) {
    let copy;
    try { copy = await invoke('read_recovery', { id: id || '' }); } catch (e) { return false; }
    if (!copy) return false;
    const data = copy.assetData || {};
    const missing = (copy.assets || []).filter((n) => !Object.prototype.hasOwnProperty.call(data, n)).length;
    const title = copy.manifest && copy.manifest.title ? copy.manifest.title : 'a document';
    let when = copy.at;
    try { when = new Date(copy.at).toLocaleString(); } catch (e) { /* as written */ }
    let text = 'Tavlen has a copy of ' + title + ' from ' + when + ' that was never saved.';
    if (missing) text += ' ' + missing + (missing === 1 ? ' picture in it could not be restored and will show as missing.' : ' pictures in it could not be restored and will show as missing.');
    text += ' Recover it, or discard it and open the file as it is on disk.';
    $('recover-detail').textContent = text;
    openModal('modal-recover');
    const answer = await new Promise((resolve) => {
      $('recover-discard').onclick = () => resolve(false);
      $('recover-open').onclick = () => resolve(true);
    });
    closeModal('modal-recover');
    if (!answer) { try { await clearRecovery(id); } catch (e) { /* left on disk */ } return false; }
    const manifest = copy.manifest || {};
    const working = manifest.workingState || null;
    const format = manifest.workingFormat;
    delete manifest.workingState;
    delete manifest.workingFormat;
    const w = working || (id ? { sectionFurniture: state.sectionFurniture, comments: state.comments, changes: state.changes, carried: state.carried, carriedAssets: state.carriedAssets } : {});
    const carriedAssets = Object.assign({}, w.carriedAssets || {});
    for (const path of Object.keys(w.carriedAssetNames || {})) { const n = w.carriedAssetNames[path]; if (data[n]) carriedAssets[path] = data[n]; }
    const furniture = {};
    for (const role of Object.keys(copy.furniture || {})) furniture[role] = root.DocIO.inlineAssets(copy.furniture[role], data);
    const F = root.QueltFormats;
    await loadState({
      id: id || '', name: id ? state.docName : '', format: format && F && F.formatInfo('tavlen', format) ? format : 'qtvn',
      manifest, html: root.DocIO.inlineAssets(copy.html || '', data), furniture,
      sectionFurniture: w.sectionFurniture || {}, comments: w.comments || [], changes: w.changes || {}, carried: w.carried || {}, carriedAssets,
    });
    markDirty(true);
    toast('Recovered unsaved changes', 'success');
    return true;
  }

  // ---- saving ----------------------------------------------------------------------------------------

  let writing = Promise.resolve();

  function save(saveAs) {
    const run = writing.then(() => saveNow(!!saveAs));
    writing = run.catch(() => {});
    return run;
  }

  function documentHtml(forExport, maker) {
    const copy = maker ? maker(state.flow) : state.flow.cloneNode(true);
    if (root.Paginate) root.Paginate.normalise(copy);
    if (!state.parsed || !state.parsed.regions.flow) throw new Error('the text of this document could not be placed in its file, so nothing was written');
    if (forExport) for (const el of Array.from(copy.querySelectorAll('[data-tavlen-hidden]'))) el.remove();
    return withTitle(root.TavlenDoc.serialise(state.parsed, { flow: copy.innerHTML }));
  }

  function withoutHiddenHtml(markup) {
    if (String(markup).indexOf('data-tavlen-hidden') < 0) return markup;
    const t = document.createElement('template');
    t.innerHTML = markup;
    for (const el of Array.from(t.content.querySelectorAll('[data-tavlen-hidden]'))) el.remove();
    return t.innerHTML;
  }

  function scanForFormat(target) {
    const F = root.QueltFormats;
    if (!F || !state.flow) return { lost: [], notChecked: [], other: [], pictures: [] };
    const scopes = [state.flow];
    const parser = new DOMParser();
    for (const part of Object.values(state.furniture || {})) if (part && part.trim()) scopes.push(parser.parseFromString(part, 'text/html').body);
    const facts = root.DocxPayload && root.DocxPayload.facts ? root.DocxPayload.facts(state.manifest, state.flow) : {
      language: state.manifest.lang && state.manifest.lang !== 'en' ? 1 : 0,
      'print-backgrounds': state.manifest.furniture && state.manifest.furniture.printBackgrounds ? 1 : 0,
    };
    return {
      lost: F.findInDocument(scopes, 'tavlen', target, facts),
      notChecked: F.notChecked(scopes, 'tavlen', target, facts),
      other: target === 'docx' ? F.otherContent(scopes, 'tavlen') : [],
      pictures: target === 'docx' && root.DocxPayload && root.DocxPayload.picturesLeftOut ? root.DocxPayload.picturesLeftOut(state.flow) : [],
    };
  }

  function savingLosses(target, overWord) {
    const F = root.QueltFormats;
    const sentences = [];
    const keys = [];
    const losses = [];
    const answered = state.lossAcknowledged || new Set();
    const add = (key, list) => { if (answered.has(key) || !list.length) return; keys.push(key); for (const s of list) { sentences.push(s); losses.push({ label: s }); } };
    if (overWord && state.importNotes && state.importNotes.length) add('import-notes', state.importNotes.map(sentenceOf));
    if (F && target !== 'qtvn') {
      const scan = scanForFormat(target);
      for (const row of scan.lost) add(row.id + ':' + row.count, F.lossSentences([row]));
      const nc = scan.notChecked.filter((r) => !(target === 'docx' && r.id === 'chart'));
      if (nc.length) add('nc:' + nc.map((r) => r.id + ':' + r.count).join(','), [F.notCheckedSentence(nc)]);
      if (scan.pictures.length) add('pictures:' + scan.pictures.map((p) => p.n + ':' + p.left + ':' + p.detail).join('|'), F.leftOutSentences(scan.pictures));
      if (scan.other.length) add('other:' + scan.other.map((o) => o.item + ':' + o.count).join('|'), [F.otherSentence(scan.other)]);
    }
    return { sentences, keys, losses };
  }

  async function writeQtvn(id) {
    state.manifest.fontEmbedding = { embedSelected: $('embed-selected-font').checked };
    let html = documentHtml(false);
    let fontRecords;
    const FP = root.FontProducer;
    if (FP && typeof FP.prepare === 'function') {
      const r = await FP.prepare({ html, manifest: state.manifest, doc: state.doc, flow: state.flow, invoke, bundledFace, fontEmbed: root.FontEmbed });
      html = r.html;
      fontRecords = r.fontRecords;
    }
    let carried = state.carried;
    let carriedAssets = state.carriedAssets;
    const DP = root.DocxParts;
    if (DP && typeof DP.prune === 'function') {
      const r = DP.prune(carried, carriedAssets, [state.flow.innerHTML].concat(Object.values(state.furniture || {})));
      carried = r.carried; carriedAssets = r.carriedAssets;
    }
    return root.DocIO.save({
      path: id,
      confirmBig: (check) => askLarge('This document is large', check.text + ' Save it anyway?', 'Save anyway'),
      manifest: state.manifest,
      html,
      fontRecords,
      furniture: state.furniture,
      sectionFurniture: state.sectionFurniture,
      comments: state.comments,
      changes: state.changes,
      carried,
      carriedAssets,
      pageStarts: pageStartIds(),
    });
  }

  async function writeCopy(type, picked) {
    if (type === 'html') {
      const html = withoutHiddenHtml(documentHtml(true));
      await invoke('export_html', { id: picked.id, html });
      toast('Saved a copy as ' + fileLabel(picked.id), 'success');
      return;
    }
    const E = root.TavlenExport;
    if (E && typeof E[type] === 'function') { await E[type](picked.id); return; }
    throw new Error((type === 'pdf' ? 'PDF' : 'Markdown') + ' copies are not available in this build yet');
  }

  async function writeDocx(id) {
    const M = root.DocModel;
    if (!M || typeof M.fromFlow !== 'function') throw new Error('Word files cannot be written in this build yet');
    await invoke('export_docx', { id, doc: M.fromFlow(state.flow, state.manifest) });
  }

  async function saveNow(saveAs) {
    if (!state.ready) return false;
    adoptTitle();
    const F = root.QueltFormats;
    const route = F.routeSave({ app: 'tavlen', format: formatId(), path: state.path, saveAs });
    let target = formatId();
    let id = state.path;
    let picked = null;
    if (route.action === 'pick') {
      const exts = route.extensions.concat(['pdf', 'md', 'html']);
      const filters = route.extensions.map((ext) => ({ name: F.label('tavlen', F.fromPath('tavlen', 'x.' + ext)), extensions: [ext] }))
        .concat([{ name: 'PDF document (.pdf)', extensions: ['pdf'] }, { name: 'Markdown (.md)', extensions: ['md'] }, { name: 'HTML page (.html)', extensions: ['html'] }]);
      const def = (adoptTitle() || 'document') + '.' + route.extensions[0];
      picked = await pickSave(route.extensions.length === 1 ? 'Tavlen' : 'Tavlen or Word document', exts, def, filters);
      if (!picked) return false;
      const copy = copyTypeOf(picked.name);
      if (copy) {
        try { await writeCopy(copy, picked); } catch (e) { toast('Save failed: ' + message(e), 'error'); }
        return false;
      }
      target = F.fromPath('tavlen', picked.name) || formatId();
      id = picked.id;
    }
    const notice = savingLosses(target, route.action === 'write' && formatId() === 'docx');
    if (notice.sentences.length) {
      const answer = await F.confirmLoss({
        intent: target !== formatId() ? 'change' : 'save', sentences: notice.sentences, losses: notice.losses,
        targetLabel: F.label('tavlen', target), fileLabel: 'Word file', offerCopy: route.action === 'write',
      });
      if (answer === 'cancel') return false;
      if (answer === 'copy') return saveNow(true);
      for (const k of notice.keys) state.lossAcknowledged.add(k);
    }
    if (!picked && watcher && !(await watcher.beforeSave(id))) return false;
    if (picked) { state.docName = picked.name; showCaption(); }
    const label = fileLabel(id);
    try {
      const title = $('meta-title').value.trim();
      if (title) state.manifest.title = title;
      state.manifest.author = Object.assign({}, state.manifest.author, { name: $('meta-author').value });
      state.manifest.tags = $('meta-tags').value.split(',').map((t) => t.trim()).filter(Boolean);
      const loaded = state.loaded;
      const revision = state.revision || 0;
      let written;
      if (target === 'docx') { await writeDocx(id); written = null; } else written = await writeQtvn(id);
      if (written === false) { toast('Not saved: ' + label + ' was left as it was'); return false; }
      if (state.loaded !== loaded) { toast('Saved ' + label, 'success'); return !state.dirty; }
      if (target !== formatId()) state.fmt.convert(target, 'save-as');
      const previous = state.path;
      state.path = id;
      if (watcher) watcher.track(id);
      const current = (state.revision || 0) === revision;
      if (current && written) state.manifest = written;
      if (current) {
        markDirty(false);
        clearRecovery(id).catch(() => {});
        if (previous !== id) clearRecovery(previous).catch(() => {});
      } else {
        markDirty(true);
        await writeRecoveryNow();
        if (state.recovered && previous !== id) clearRecovery(previous).catch(() => {});
      }
      remember(id, state.manifest.title);
      toast(current ? 'Saved ' + label : 'Saved ' + label + ', but not what you typed while it was saving. Save again to include it.', current ? 'success' : undefined);
      return current;
    } catch (e) {
      toast(e && e.tooLarge ? 'Not saved: ' + message(e) : 'Save failed: ' + message(e), 'error');
      return false;
    }
  }

  // ---- the File page and the ribbon ------------------------------------------------------------------

  function showBackstage(page) {
    const b = $('backstage');
    b.classList.remove('hidden');
    if (page) selectBackstage(page);
    fillInfo();
    renderRecent();
  }
  function hideBackstage() { const b = $('backstage'); if (b) b.classList.add('hidden'); }
  function selectBackstage(page) {
    for (const el of document.querySelectorAll('.backstage-item')) el.classList.toggle('active', el.dataset.page === page);
    for (const el of document.querySelectorAll('.backstage-page')) el.classList.toggle('active', el.dataset.page === page);
  }
  function fillInfo() {
    const el = $('backstage-stats');
    if (!el || !state.manifest) return;
    const wc = root.Commands ? root.Commands.wordCount() : { words: 0, chars: 0 };
    const F = root.QueltFormats;
    el.textContent = '';
    const rows = [
      ['File', state.path ? fileLabel(state.path) : 'Not saved yet'],
      ['Format', F ? F.label('tavlen', formatId()) : ''],
      ['Pages', String(state.pages)],
      ['Words', String(wc.words)],
      ['Characters', String(wc.chars)],
    ];
    for (const [k, v] of rows) { const d = document.createElement('div'); d.textContent = k + ': ' + v; el.appendChild(d); }
  }

  // A panel wider than the window scrolls sideways rather than being cut off; the fitting
  // engine, when loaded, sheds controls into the Mores first.
  function fitPanels() {
    for (const p of document.querySelectorAll('.ribbon-panel')) {
      p.classList.remove('ribbon-overflowing');
      if (p.scrollWidth > p.clientWidth + 1) p.classList.add('ribbon-overflowing');
    }
  }

  function wireRibbon() {
    for (const tab of document.querySelectorAll('.ribbon-tab[data-tab]')) {
      tab.addEventListener('click', () => {
        if (tab.hasAttribute('data-destination')) { showBackstage('info'); return; }
        for (const t of document.querySelectorAll('.ribbon-tab')) t.classList.toggle('active', t === tab);
        for (const p of document.querySelectorAll('.ribbon-panel')) p.classList.toggle('active', p.dataset.tab === tab.dataset.tab);
      });
    }
    fitPanels();
    root.addEventListener('resize', fitPanels);
    const C = root.Commands;
    const on = (id, feature, label, fn) => {
      const el = $(id);
      if (!el) return;
      el.addEventListener('mousedown', (e) => e.preventDefault());
      el.addEventListener('click', () => { if (!feature || featureAllowed(feature)) edit(label, fn); if (state.flow) state.flow.focus(); });
    };
    on('btn-bold', 'bold', 'bold', () => C.bold());
    on('btn-italic', 'italic', 'italic', () => C.italic());
    on('btn-underline', 'underline', 'underline', () => C.underline());
    on('btn-strike', 'strikethrough', 'strike', () => C.strike());
    on('btn-superscript', 'superscript', 'superscript', () => C.superscript());
    on('btn-subscript', 'subscript', 'subscript', () => C.subscript());
    on('btn-clear-format', null, 'clear', () => C.clearFormat());
    on('btn-align-left', 'alignment', 'align', () => C.align('left'));
    on('btn-align-center', 'alignment', 'align', () => C.align('center'));
    on('btn-align-right', 'alignment', 'align', () => C.align('right'));
    on('btn-align-justify', 'alignment', 'align', () => C.align('justify'));
    on('btn-bullets', 'bullet-list', 'list', () => C.toggleList('bullet'));
    on('btn-numbering', 'numbered-list', 'list', () => C.toggleList('ordered'));
    on('btn-indent-more', 'indent', 'indent', () => C.indent(1.5));
    on('btn-indent-less', 'indent', 'indent', () => C.indent(-1.5));
    for (const tile of document.querySelectorAll('.style-tile[data-style]')) {
      tile.addEventListener('mousedown', (e) => e.preventDefault());
      tile.addEventListener('click', () => { if (featureAllowed('paragraph-styles')) edit('style', () => C.applyStyle(tile.dataset.style)); });
    }
    const styleMenu = $('style-menu');
    for (const name of Object.keys(C.BLOCK_STYLES)) {
      const b = document.createElement('button');
      b.className = 'style-menu-item s-' + name;
      b.dataset.style = name;
      b.textContent = C.BLOCK_STYLES[name].label;
      b.addEventListener('mousedown', (e) => e.preventDefault());
      b.addEventListener('click', () => { $('style-more').open = false; if (featureAllowed('paragraph-styles')) edit('style', () => C.applyStyle(name)); });
      styleMenu.appendChild(b);
    }
    $('btn-undo').addEventListener('click', undo);
    $('btn-redo').addEventListener('click', redo);
    $('select-menu').addEventListener('change', (e) => { if (e.target.value === 'all') C.selectAll(); e.target.value = ''; });
    $('btn-theme').addEventListener('click', () => {
      const dark = document.documentElement.getAttribute('data-theme') !== 'dark';
      if (dark) document.documentElement.setAttribute('data-theme', 'dark'); else document.documentElement.removeAttribute('data-theme');
      storage.set(THEME_KEY, dark ? 'dark' : 'light');
      setButtonLabel('btn-theme', dark ? 'Light mode' : 'Dark mode');
    });
    $('ribbon-bottom').addEventListener('change', (e) => {
      $('editor').classList.toggle('ribbon-bottom', e.target.checked);
      storage.set(RIBBON_KEY, e.target.checked ? 'bottom' : 'top');
    });
    $('show-outline').addEventListener('change', (e) => {
      $('doc-panel').classList.toggle('hidden', !e.target.checked);
      $('outline-handle').classList.toggle('hidden', !e.target.checked);
      applyZoom();
    });
    $('spellcheck').addEventListener('change', (e) => { if (state.flow) state.flow.setAttribute('spellcheck', e.target.checked ? 'true' : 'false'); });
    const pageChange = (fn) => () => { if (featureAllowed('page-setup')) edit('page', () => { fn(); applyPageSetup(); }); };
    $('page-size').addEventListener('change', pageChange(() => { state.manifest.page = Object.assign({}, state.manifest.page, { size: $('page-size').value }); }));
    $('page-orientation').addEventListener('change', pageChange(() => { state.manifest.page = Object.assign({}, state.manifest.page, { orientation: $('page-orientation').value }); }));
    $('page-margins').addEventListener('change', () => {
      const v = $('page-margins').value;
      if (v === 'custom') { openModal('modal-setup'); return; }
      pageChange(() => { state.manifest.page = Object.assign({}, state.manifest.page, { margins: v.split(',').map(Number) }); })();
    });
    $('btn-page-setup').addEventListener('click', () => {
      const m = (state.manifest && state.manifest.page.margins) || [25, 25, 25, 25];
      ['top', 'right', 'bottom', 'left'].forEach((s, i) => { $('setup-' + s).value = m[i]; });
      openModal('modal-setup');
    });
    $('setup-ok').addEventListener('click', () => {
      const m = ['top', 'right', 'bottom', 'left'].map((s) => Math.max(0, Math.min(80, Number($('setup-' + s).value) || 0)));
      closeModal('modal-setup');
      pageChange(() => { state.manifest.page = Object.assign({}, state.manifest.page, { margins: m }); })();
      fillPageControls();
    });
    const furnitureText = (role, input, numbers) => () => {
      if (!featureAllowed('header-footer')) return;
      edit('furniture', () => {
        const T = root.TavlenDoc;
        const text = input.value;
        const pageNumbers = role === 'footer' && $('page-numbers').checked;
        if (!text.trim() && !pageNumbers) delete state.furniture[role];
        else state.furniture[role] = T.blankFurniture({ title: role === 'header' ? 'Header' : 'Footer', text, pageNumbers });
        if (numbers) state.manifest.furniture = Object.assign({}, state.manifest.furniture, { pageNumbers: $('page-numbers').checked });
      });
    };
    $('header-text').addEventListener('change', furnitureText('header', $('header-text'), false));
    $('footer-text').addEventListener('change', furnitureText('footer', $('footer-text'), false));
    $('page-numbers').addEventListener('change', furnitureText('footer', $('footer-text'), true));
    // Zoom
    $('zoom-slider').addEventListener('input', (e) => setZoom(Number(e.target.value) / 100));
    $('zoom-select').addEventListener('change', (e) => {
      const v = e.target.value;
      if (v === 'fit' || v === 'page') setZoom(v);
      else if (v) setZoom(Number(v));
    });
    $('btn-zoom-in').addEventListener('click', () => setZoom(Math.round((state.zoom + 0.1) * 100) / 100));
    $('btn-zoom-out').addEventListener('click', () => setZoom(Math.round((state.zoom - 0.1) * 100) / 100));
    $('show-margins').addEventListener('change', () => paintPages(GAP));
    $('doc-scroll').addEventListener('scroll', updatePageStatus);
    $('btn-word-count').addEventListener('click', () => { const wc = C.wordCount(); toast(wc.words + ' words, ' + wc.chars + ' characters', 'info'); });
    for (const id of ['btn-find', 'btn-find-2', 'btn-home-find', 'btn-home-replace']) $(id).addEventListener('click', () => openModal('modal-find'));
    for (const b of document.querySelectorAll('[data-close]')) b.addEventListener('click', () => { const m = b.closest('.modal'); if (m) m.classList.add('hidden'); });
    $('import-notes-ok').addEventListener('click', () => closeModal('modal-import-notes'));
    for (const d of document.querySelectorAll('details.colour-menu, details.insert-dropdown, details.group-more, details.style-more')) {
      d.addEventListener('toggle', () => {
        if (!d.open) return;
        for (const other of document.querySelectorAll('details[open]')) if (other !== d && !other.contains(d)) other.open = false;
      });
    }
    document.addEventListener('mousedown', (e) => {
      for (const d of document.querySelectorAll('.ribbon details[open]')) if (!d.contains(e.target)) d.open = false;
    });
  }

  function wireFilePage() {
    $('backstage-back').addEventListener('click', hideBackstage);
    for (const item of document.querySelectorAll('.backstage-item')) item.addEventListener('click', () => selectBackstage(item.dataset.page));
    $('btn-save').addEventListener('click', () => save(false));
    $('btn-save-as').addEventListener('click', () => save(true));
    $('btn-open').addEventListener('click', openBrowse);
    $('btn-import-docx').addEventListener('click', importDocx);
    $('btn-import-md').addEventListener('click', importMarkdown);
    $('btn-import').addEventListener('click', importBrowse);
    $('meta-title').addEventListener('change', () => markDirty(true));
    $('meta-author').addEventListener('change', () => markDirty(true));
    $('meta-tags').addEventListener('change', () => markDirty(true));
    const F = root.QueltFormats;
    if (F) formatPicker = F.mountPicker($('format-picker'), { app: 'tavlen', selected: 'qtvn', onChoose: (id) => { newFormat = id; } });
    const grid = $('template-grid');
    const templates = [
      { title: 'Untitled document', label: 'Blank document', note: 'A title and an empty page' },
      { title: 'Report', label: 'Report', note: 'Title, summary and sections', body: '<h1 class="s-title">Report</h1>\n<p class="s-subtitle">Summary in one line</p>\n<h2 class="s-h1">Background</h2>\n<p class="s-body">Start writing.</p>\n<h2 class="s-h1">Findings</h2>\n<p class="s-body"><br></p>' },
      { title: 'Letter', label: 'Letter', note: 'Address, date and greeting', body: '<p class="s-body">Your name<br>Street<br>Town</p>\n<p class="s-body"><br></p>\n<p class="s-body">Dear reader,</p>\n<p class="s-body">Start writing.</p>\n<p class="s-body">Yours sincerely,</p>' },
    ];
    for (const t of templates) {
      const b = document.createElement('button');
      b.className = 'mq-format-card';
      const strong = document.createElement('strong');
      strong.textContent = t.label;
      const small = document.createElement('span');
      small.textContent = t.note;
      b.append(strong, small);
      b.addEventListener('click', () => replaceGuard('starting a new document', () => newDocument(t.body ? t : { title: t.title })).then(() => toast('New document')));
      grid.appendChild(b);
    }
  }

  // ---- start ----------------------------------------------------------------------------------------

  let watcher = null;

  async function boot() {
    const F = root.QueltFormats;
    if (F) {
      state.fmt = F.track('tavlen', 'qtvn', { onChange: applyFormat });
      F.bindLabel($('status-format'), 'tavlen', state.fmt);
      F.watch(document, 'tavlen', formatId, { onBlocked: (reason) => toast(reason, 'error') });
    }
    if (storage.get(THEME_KEY) === 'dark') {
      document.documentElement.setAttribute('data-theme', 'dark');
      $('btn-theme').textContent = 'Light mode';
    }
    if (storage.get(RIBBON_KEY) === 'bottom') { $('editor').classList.add('ribbon-bottom'); $('ribbon-bottom').checked = true; }
    applyIcons();
    wireRibbon();
    wireFilePage();
    const G = root.QueltCloseGuard;
    if (G) G.install({ what: 'document', isDirty: () => state.dirty, save: async () => (await save(false)) === true, discard: discardRecovery });
    const W = root.QueltFileWatch;
    if (W) {
      watcher = W.install({
        invoke,
        after: document.querySelector('.ribbon'),
        doc: (id) => (id && id === state.path ? {
          name: state.docName || fileLabel(id),
          dirty: () => state.dirty,
          reload: async () => { await discardRecovery(); return openPath(id); },
          markDirty: () => markDirty(true),
        } : null),
      });
      if (watcher) watcher.track(state.path || null);
    }
    wireKeys();
    root.addEventListener('resize', () => { if (state.fitWidth || state.fitPage) applyZoom(); });
    root.addEventListener('beforeunload', (e) => { if (state.dirty) { e.preventDefault(); e.returnValue = ''; } });

    let job = null;
    try { job = await invoke('convert_job', {}); } catch (e) { job = null; }
    if (job && root.TavlenConvert) {
      root.TavlenConvert.run(job, { invoke, state, fileNames, openPath, writeDocx, writeQtvn, savingLosses });
      return;
    }
    let launched = null;
    try { launched = await invoke('launch_document', {}); } catch (e) { launched = null; }
    const hash = root.location.hash || '';
    if (hash.startsWith('#doc=')) {
      try {
        const record = await root.DocIO.openUrl(decodeURIComponent(hash.slice(5)));
        await loadState(Object.assign({ format: 'qtvn' }, record, { id: '' }));
      } catch (e) {
        toast(message(e), 'error');
        await newDocument(null);
      }
    } else if (launched && launched.id) {
      state.docName = launched.name || '';
      fileNames.set(launched.id, launched.name || '');
      showCaption();
      await openPath(launched.id);
    } else {
      await newDocument(null);
      let refusal = null;
      try { refusal = await invoke('launch_refusal', {}); } catch (e) { refusal = null; }
      if (refusal) toast(refusal, 'error');
      offerRecovery('');
    }
    setZoom(1);
  }

  function start() {
    boot().catch((e) => {
      console.error(e);
      invoke('convert_done', { outcome: { ok: false, code: 'failed', error: 'Tavlen could not start: ' + message(e), notes: [] } }).catch(() => {});
    });
  }

  root.__queltFlushRecovery = function () {
    if (state.ready && state.dirty) {
      if (autosaveTimer) { clearTimeout(autosaveTimer); autosaveTimer = null; }
      return writeRecoveryNow();
    }
    return Promise.resolve();
  };

  root.Tavlen = {
    async saveBeforeUpdate() {
      if (!state.dirty) return;
      if ((await save(false)) !== true) throw new Error('the document was not saved');
    },
    toast,
    documentHtml,
    withoutHiddenHtml,
    repaginate: (options) => repaginate(Object.assign({ full: true }, options || {})),
    pages: () => state.pages,
    layoutStats: () => ({ layouts: state.layouts || 0, passMs: state.lastPassMs || 0, paginateMs: state.lastLayoutMs || 0, passEnd: state.lastPassEnd || 0, keyAt: state.lastKeyAt || 0 }),
    scanForFormat,
    openedWith: () => state.openedWithRemovals || '',
    pageStartIds,
    mountForCheck: (html) => mount(html),
    wordCount: () => (root.Commands ? root.Commands.wordCount() : { words: 0, chars: 0 }),
    setManifestForCheck: (obj) => { Object.assign(state.manifest, obj); applyPageSetup(); },
    setFurnitureForCheck: (furniture, sectionFurniture) => {
      state.furniture = Object.assign({}, furniture || {});
      state.sectionFurniture = Object.assign({}, sectionFurniture || {});
      furnitureChanged();
    },
    pageInfo: () => (state.pageInfo || []).map((p) => Object.assign({}, p)),
    isDirty: () => state.dirty,
    path: () => state.path,
    undo, redo,
    save,
  };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
