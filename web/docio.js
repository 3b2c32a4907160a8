/* DocIO: the page's road to the host, and the native package as the page sees it: the manifest,
   pictures pulled out of the markup into "assets/" on the way out and put back as data URLs on the
   way in, every part declared and carried, the size checked before anything is written, and
   documents of the suite's other applications refused. */
(function (root) {
  'use strict';

  const MIME = 'application/vnd.morsund.tavlen';
  const PART = 'content/document.html';
  const COMMENTS = 'data/comments.json';
  const CHANGES = 'data/changes.json';
  const FORMAT = 'morsund/tavlen';
  const FORMAT_VERSION = '1.2.0';
  const TOO_LARGE = 'too large: ';
  const MiB = 1048576;
  const GiB = 1073741824;
  const DEFAULT_LIMITS = Object.freeze({ open: 512 * MiB, part: GiB, package: 8 * GiB });
  const limits = { open: DEFAULT_LIMITS.open, part: DEFAULT_LIMITS.part, package: DEFAULT_LIMITS.package };

  const FURNITURE_ROLES = Object.freeze([
    ['header', 'content/header.html'],
    ['footer', 'content/footer.html'],
    ['headerFirst', 'content/header-first.html'],
    ['footerFirst', 'content/footer-first.html'],
    ['headerEven', 'content/header-even.html'],
    ['footerEven', 'content/footer-even.html'],
    ['background', 'content/background.html'],
    ['backgroundFirst', 'content/background-first.html'],
    ['backgroundEven', 'content/background-even.html'],
  ]);
  const ROLE_PATH = new Map(FURNITURE_ROLES);

  const EXTENSIONS = {
    'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp', 'image/svg+xml': 'svg',
    'font/woff2': 'woff2', 'font/woff': 'woff', 'font/ttf': 'ttf', 'font/otf': 'otf', 'font/collection': 'ttc',
    'application/font-woff2': 'woff2', 'application/font-woff': 'woff', 'application/x-font-ttf': 'ttf',
    'application/x-font-otf': 'otf',
  };

  // The suite's other applications, whose packages this editor refuses to open.
  const OTHER_FORMATS = {
    'morsund/rakna': 'a Räkna workbook',
    'morsund/visa': 'a Visa presentation',
    'morsund/samla': 'a Samla workspace',
  };

  const BROWSER_FILES = 'Files need the desktop app; this is a browser.';

  function D() { return root.TavlenDoc; }
  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function clone(v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); }

  // ---- the bridge -----------------------------------------------------------------------------

  function invoke(name, args, options) {
    args = args || {};
    const bridge = root.QueltBridge;
    if (bridge && typeof bridge.invoke === 'function') {
      try {
        return Promise.resolve(options ? bridge.invoke(name, args, options) : bridge.invoke(name, args));
      } catch (e) {
        return Promise.reject(e);
      }
    }
    switch (name) {
      case 'now_iso': return Promise.resolve(new Date().toISOString());
      case 'launch_document': case 'launch_refusal': case 'convert_job': case 'convert_finish_pdf': case 'convert_done': case 'step_time': case 'pdf_prepare': case 'page_fault':
        return Promise.resolve(null);
      case 'pick_files': return Promise.resolve([]);
      case 'pick_file': case 'pick_save': case 'read_recovery': return Promise.resolve(null);
      case 'write_recovery': case 'clear_recovery': return Promise.resolve('');
      case 'read_as_data_url': case 'read_text_file': case 'write_text_file': case 'export_html':
      case 'open_document': case 'save_document':
        return Promise.reject(new Error(BROWSER_FILES));
      default:
        return Promise.reject(new Error('Unknown command ' + name));
    }
  }

  // ---- faults ---------------------------------------------------------------------------------

  // A fault of the page's own code (a programming error, not a failure the person meets and
  // is told of) must be seen: every catch that is not an expected failure hands its error
  // here, and it goes to the console and, in the app, to the host's log. Never throws: the
  // caller goes on with its fallback.
  const FAULT_MAX = 4000;

  // "where: Name: message", then the stack a line a frame.
  function faultText(where, error) {
    const place = String(where || 'page');
    if (!error || typeof error !== 'object' || !('message' in error)) return (place + ': ' + String(error)).slice(0, FAULT_MAX);
    const head = (error.name || 'Error') + ': ' + error.message;
    let stack = typeof error.stack === 'string' ? error.stack : '';
    if (stack.startsWith(head)) stack = stack.slice(head.length);
    stack = stack.split('\n').map((l) => l.trim()).filter(Boolean).join('\n');
    return (place + ': ' + head + (stack ? '\n' + stack : '')).slice(0, FAULT_MAX);
  }

  function reportFault(where, error) {
    let text;
    try { text = faultText(where, error); } catch (e) { text = String(where) + ': a fault whose error cannot be written'; }
    try { root.console.error('[fault] ' + text); } catch (e) { /* no console here: the host's log has it */ }
    invoke('page_fault', { text }).catch(() => { /* no host to hear it: the console has it */ });
  }

  // ---- sizes ----------------------------------------------------------------------------------

  function utf8Bytes(text) {
    text = String(text);
    let n = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
        const d = text.charCodeAt(i + 1);
        if (d >= 0xdc00 && d <= 0xdfff) { n += 4; i++; } else n += 3;
      } else n += 3;
    }
    return n;
  }

  function sizeText(bytes) {
    if (bytes >= GiB) return (Math.round((bytes / GiB) * 10) / 10).toFixed(1) + ' GB';
    if (bytes >= MiB) return Math.ceil(bytes / MiB) + ' MB';
    return Math.ceil(bytes / 1024) + ' KB';
  }

  function dataUrlBytes(url) {
    url = String(url);
    const comma = url.indexOf(',');
    if (comma < 0) return 0;
    const chars = url.length - comma - 1;
    let n = Math.floor((chars * 3) / 4);
    if (url.endsWith('==')) n -= 2; else if (url.endsWith('=')) n -= 1;
    return Math.max(0, n);
  }

  function sizeCheck(manifest, parts, assets) {
    const manifestText = JSON.stringify(manifest, null, 2);
    let chars = manifestText.length;
    for (const name of Object.keys(parts || {})) chars += String(parts[name]).length;
    let pictures = 0;
    for (const name of Object.keys(assets || {})) pictures += dataUrlBytes(assets[name]);
    if (chars > 8 * MiB) {
      const bound = chars * 3 + pictures + MIME.length;
      if (bound <= limits.open) return { level: 'ok', total: bound, biggest: null, text: '', approximate: true };
    }
    let total = utf8Bytes(manifestText) + MIME.length;
    let biggest = { name: 'manifest.json', bytes: utf8Bytes(manifestText) };
    for (const name of Object.keys(parts || {})) {
      const b = utf8Bytes(parts[name]);
      total += b;
      if (b > biggest.bytes) biggest = { name, bytes: b };
    }
    for (const name of Object.keys(assets || {})) {
      const b = dataUrlBytes(assets[name]);
      total += b;
      if (b > biggest.bytes) biggest = { name, bytes: b };
    }
    if (biggest.bytes > limits.part) {
      return { level: 'refuse', total, biggest, text: 'The part ' + biggest.name + ' would be ' + sizeText(biggest.bytes) + ' when unpacked, and a part can be at most ' + sizeText(limits.part) + '.' };
    }
    if (total > limits.package) {
      return { level: 'refuse', total, biggest, text: 'The document would be ' + sizeText(total) + ' when unpacked, and the most Tavlen can open is ' + sizeText(limits.package) + '.' };
    }
    if (total > limits.open) {
      return { level: 'ask', total, biggest, text: 'The document would be ' + sizeText(total) + ' when unpacked. A file up to ' + sizeText(limits.open) + ' opens straight away; a larger one asks "Open anyway" first and is slow to open and uses a lot of memory.' };
    }
    return { level: 'ok', total, biggest, text: '' };
  }

  function laterVersion(own, ours) {
    const parts = (v) => String(v == null ? '0' : v).split('.').map((p) => (/^\d+$/.test(p) ? Number(p) : 0));
    const a = parts(own == null ? '1.0.0' : own);
    const b = parts(ours);
    for (let i = 0; i < Math.max(a.length, b.length); i++) {
      const x = a[i] || 0, y = b[i] || 0;
      if (x > y) return own == null ? '1.0.0' : String(own);
      if (y > x) return ours;
    }
    return own == null ? '1.0.0' : String(own);
  }

  // ---- asset names ----------------------------------------------------------------------------

  function mimeOf(url) {
    const m = /^data:([^;,]*)/i.exec(url);
    return m && m[1] ? m[1] : 'application/octet-stream';
  }

  function decodeDataUrl(url) {
    const comma = url.indexOf(',');
    const head = comma < 0 ? url : url.slice(0, comma);
    const body = comma < 0 ? '' : url.slice(comma + 1);
    if (/;base64/i.test(head)) {
      const clean = body.replace(/\s+/g, '');
      const bin = typeof root.atob === 'function' ? root.atob(clean) : Buffer.from(clean, 'base64').toString('binary');
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      return bytes;
    }
    let text;
    try { text = decodeURIComponent(body); } catch (e) { text = body; }
    return new TextEncoder().encode(text);
  }

  async function assetName(dataUrl) {
    const subtle = root.crypto && root.crypto.subtle;
    if (!subtle || typeof subtle.digest !== 'function') {
      const err = new Error('no crypto.subtle here, so an asset cannot be named by its bytes');
      err.code = 'NO_DIGEST';
      throw err;
    }
    const digest = new Uint8Array(await subtle.digest('SHA-256', decodeDataUrl(String(dataUrl))));
    let hex = '';
    for (const b of digest) hex += b.toString(16).padStart(2, '0');
    return 'assets/' + hex + '.' + (EXTENSIONS[mimeOf(String(dataUrl))] || 'bin');
  }

  function dataUrlsIn(html) {
    const T = D();
    const urls = new Set();
    for (const m of T.imgSrcMatches(html, T.IMG_VALUE.data, false)) urls.add(m.value);
    for (const m of T.cssUrlMatches(html, true)) urls.add(m.value);
    return urls;
  }

  async function externaliseAssets(html, names) {
    const T = D();
    names = names || new Map();
    const urls = Array.from(dataUrlsIn(html)).filter((u) => !names.has(u));
    const named = await Promise.all(urls.map(assetName));
    urls.forEach((u, i) => names.set(u, named[i]));
    let out = T.replaceImgSrc(html, T.IMG_VALUE.data, false, (head, value) => head + '../' + names.get(value) + '"');
    out = T.replaceCssUrl(out, true, (quote, value) => 'url("../' + names.get(value) + '")');
    const assets = {};
    for (const u of dataUrlsIn(html)) assets[names.get(u)] = asBase64(u);
    return { html: out, assets };
  }

  // The package keeps every asset as a base64 data URL; a picture written as text (an SVG
  // drawn by the page, a placeholder) is stored by its bytes all the same.
  function asBase64(url) {
    const comma = url.indexOf(',');
    if (comma < 0 || /;base64$/i.test(url.slice(0, comma))) return url;
    const bytes = decodeDataUrl(url);
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    const b64 = typeof root.btoa === 'function' ? root.btoa(bin) : Buffer.from(bin, 'binary').toString('base64');
    return 'data:' + mimeOf(url) + ';base64,' + b64;
  }

  function inlineAssets(html, assets) {
    const T = D();
    assets = assets || {};
    const lookup = (value) => {
      const name = value.startsWith('../') ? value.slice(3) : value;
      return Object.prototype.hasOwnProperty.call(assets, name) ? assets[name] : null;
    };
    let out = T.replaceImgSrc(String(html), T.IMG_VALUE.any, false, (head, value, whole) => {
      const url = lookup(value);
      return url === null ? whole : head + url + '"';
    });
    out = T.replaceCssUrl(out, false, (quote, value, whole) => {
      const url = lookup(value.trim());
      return url === null ? whole : 'url("' + url + '")';
    });
    return out;
  }

  // ---- manifests and new documents ------------------------------------------------------------

  function defaultFurnitureSettings() {
    return { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} };
  }
  function defaultPage() { return { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] }; }

  function defaultManifest(title, time) {
    return {
      format: FORMAT,
      version: FORMAT_VERSION,
      title: title == null || title === '' ? 'Untitled document' : String(title),
      author: {},
      created: time || '',
      modified: time || '',
      tags: [],
      fontEmbedding: { embedSelected: true },
      page: defaultPage(),
      furniture: defaultFurnitureSettings(),
      parts: [{ file: PART, role: 'flow' }],
    };
  }

  function simpleFooter(pageNumbers, text) {
    return D().blankFurniture({ title: 'Footer', text: text || '', pageNumbers: pageNumbers !== false });
  }

  async function blank(title) {
    const now = await invoke('now_iso', {});
    const manifest = defaultManifest(title, now);
    return {
      path: '',
      manifest,
      html: D().blank({ title: manifest.title, page: manifest.page }),
      furniture: { footer: simpleFooter(true) },
    };
  }

  function furnitureFromText(headerText, footerText, pageNumbers) {
    const T = D();
    const out = {};
    if (headerText && String(headerText).trim()) out.header = T.blankFurniture({ title: 'Header', text: headerText, pageNumbers: false });
    if ((footerText && String(footerText).trim()) || pageNumbers) {
      out.footer = T.blankFurniture({ title: 'Footer', text: footerText || '', pageNumbers: !!pageNumbers });
    }
    return out;
  }

  function furnitureFrom(manifest, parts, consumed) {
    const T = D();
    const furniture = {};
    const f = isObject(manifest && manifest.furniture) ? manifest.furniture : {};
    const declared = isObject(f.parts) ? f.parts : {};
    for (const [role] of FURNITURE_ROLES) {
      const path = declared[role];
      if (typeof path === 'string' && typeof parts[path] === 'string' && parts[path] !== '') {
        furniture[role] = parts[path];
        if (consumed) consumed.add(path);
      }
    }
    const numbers = f.pageNumbers !== false;
    if (!furniture.header && typeof f.header === 'string' && f.header.trim()) {
      furniture.header = T.blankFurniture({ title: 'Header', text: f.header, pageNumbers: false });
    }
    if (!furniture.footer && typeof f.footer === 'string' && f.footer.trim()) {
      furniture.footer = T.blankFurniture({ title: 'Footer', text: f.footer, pageNumbers: numbers });
    }
    if (!furniture.footer && numbers) furniture.footer = simpleFooter(true);
    return furniture;
  }

  function sectionFurnitureFrom(manifest, parts, consumed) {
    const out = {};
    const sections = isObject(manifest && manifest.sections) ? manifest.sections : {};
    for (const id of Object.keys(sections)) {
      const entry = sections[id];
      const fp = isObject(entry) && isObject(entry.furniture) && isObject(entry.furniture.parts) ? entry.furniture.parts : null;
      if (!fp) continue;
      for (const [role] of FURNITURE_ROLES) {
        const path = fp[role];
        if (typeof path === 'string' && typeof parts[path] === 'string') {
          (out[id] = out[id] || {})[role] = parts[path];
          if (consumed) consumed.add(path);
        }
      }
    }
    return out;
  }

  // ---- opening --------------------------------------------------------------------------------

  function withDefaults(stored, error) {
    const m = isObject(stored) ? clone(stored) : {};
    const base = defaultManifest(typeof m.title === 'string' && m.title ? m.title : 'Untitled document', '');
    const out = Object.assign(base, m);
    out.page = Object.assign(defaultPage(), isObject(m.page) ? m.page : {});
    out.fontEmbedding = Object.assign({ embedSelected: true }, isObject(m.fontEmbedding) ? m.fontEmbedding : {});
    if (typeof out.fontEmbedding.embedSelected !== 'boolean') out.fontEmbedding.embedSelected = true;
    out.furniture = Object.assign(defaultFurnitureSettings(), isObject(m.furniture) ? m.furniture : {});
    out.damaged = error || null;
    return out;
  }

  function refusalFor(format) {
    const what = OTHER_FORMATS[format] || 'a ' + format + ' file';
    return new Error(what + ', which Tavlen cannot open. Opening it here would show part of it as a document and saving would write over the original.');
  }

  async function open(id, large) {
    const reply = await invoke('open_document', { id, large: !!large });
    const hostManifest = reply && isObject(reply.manifest) ? reply.manifest : {};
    const stated = typeof hostManifest.format === 'string' ? hostManifest.format.trim() : '';
    if (stated && stated !== FORMAT) throw refusalFor(stated);
    const manifest = withDefaults(hostManifest, reply && reply.manifest_error);
    const parts = (reply && isObject(reply.parts)) ? reply.parts : {};
    const assets = (reply && isObject(reply.assets)) ? reply.assets : {};
    const consumed = new Set();

    let html = typeof parts[PART] === 'string' && parts[PART] !== '' ? parts[PART] : null;
    if (html !== null) consumed.add(PART);
    else {
      for (const name of Object.keys(parts)) {
        if (/\.html?$/i.test(name) && typeof parts[name] === 'string') { html = parts[name]; consumed.add(name); break; }
      }
    }
    if (html === null) html = D().blank({ title: manifest.title, page: manifest.page });

    const furnitureParts = new Set();
    const furniture = furnitureFrom(manifest, parts, furnitureParts);
    const sectionFurniture = sectionFurnitureFrom(manifest, parts, furnitureParts);
    for (const p of furnitureParts) consumed.add(p);

    let changes = {};
    if (typeof parts[CHANGES] === 'string') {
      try {
        const c = JSON.parse(parts[CHANGES]);
        for (const rec of (c && Array.isArray(c.changes)) ? c.changes : []) if (rec && rec.id) changes[rec.id] = rec;
        consumed.add(CHANGES);
      } catch (e) { changes = {}; }
    }
    let comments = [];
    if (typeof parts[COMMENTS] === 'string') {
      try {
        const c = JSON.parse(parts[COMMENTS]);
        comments = c && Array.isArray(c.threads) ? c.threads : [];
        consumed.add(COMMENTS);
      } catch (e) { comments = []; }
    }

    const carried = {};
    for (const name of Object.keys(parts)) if (!consumed.has(name)) carried[name] = parts[name];

    html = inlineAssets(html, assets);
    for (const role of Object.keys(furniture)) furniture[role] = inlineAssets(furniture[role], assets);
    for (const sid of Object.keys(sectionFurniture)) {
      for (const role of Object.keys(sectionFurniture[sid])) sectionFurniture[sid][role] = inlineAssets(sectionFurniture[sid][role], assets);
    }
    const M = root.DocModel;
    if (M && typeof M.fillPreviews === 'function') {
      try {
        const filled = await M.fillPreviews(html, (original, width) => invoke('picture_preview', { original, width }));
        if (filled && typeof filled.html === 'string') html = filled.html;
      } catch (e) { /* keeps what it showed */ }
    }

    const carriedAssets = {};
    const carriedText = Object.keys(carried).map((k) => String(carried[k])).join('\n');
    for (const name of Object.keys(assets)) if (carriedText.indexOf(name) >= 0) carriedAssets[name] = assets[name];

    return {
      id: reply && reply.id ? reply.id : id,
      name: reply && reply.name ? reply.name : '',
      manifest, html, furniture, sectionFurniture, comments, changes, carried, carriedAssets,
    };
  }

  // ---- saving ---------------------------------------------------------------------------------

  function tooLarge(sentence) {
    const err = new Error(sentence + ' A document this large could not be opened again, so nothing was written and the file on disk is unchanged. Split it into several documents, or remove material from it, and save again.');
    err.tooLarge = true;
    return err;
  }

  function pretty(value) { return JSON.stringify(value, null, 2) + '\n'; }

  async function save(req) {
    const now = await invoke('now_iso', {});
    const opened = isObject(req.manifest) ? req.manifest : {};
    const manifest = clone(opened);
    manifest.modified = now;
    if (!manifest.created) manifest.created = now;

    const names = new Map();
    const parts = {};
    const assets = {};
    const take = async (html) => {
      const r = await externaliseAssets(String(html), names);
      Object.assign(assets, r.assets);
      return r.html;
    };

    parts[PART] = await take(req.html);
    const declarations = [{ file: PART, role: 'flow' }];

    const furnitureParts = {};
    const furnitureDecl = [];
    for (const [role, path] of FURNITURE_ROLES) {
      const text = req.furniture && req.furniture[role];
      if (typeof text === 'string' && text !== '') {
        parts[path] = await take(text);
        furnitureParts[role] = path;
        furnitureDecl.push({ file: path, role });
      }
    }
    manifest.furniture = Object.assign({}, isObject(manifest.furniture) ? manifest.furniture : {}, { parts: furnitureParts });
    delete manifest.furniture.header;
    delete manifest.furniture.footer;

    const sectionDecl = [];
    if (req.sectionFurniture && isObject(manifest.sections)) {
      const rebuilt = {};
      for (const id of Object.keys(manifest.sections)) {
        const entry = isObject(manifest.sections[id]) ? clone(manifest.sections[id]) : manifest.sections[id];
        if (!isObject(entry)) { rebuilt[id] = entry; continue; }
        const furniture = isObject(entry.furniture) ? Object.assign({}, entry.furniture) : {};
        const sp = {};
        if (/^[A-Za-z0-9_-]+$/.test(id) && isObject(req.sectionFurniture[id])) {
          for (const [role, conventional] of FURNITURE_ROLES) {
            const text = req.sectionFurniture[id][role];
            if (typeof text !== 'string') continue;
            const path = 'content/sections/' + id + '/' + conventional.slice('content/'.length);
            parts[path] = await take(text);
            sp[role] = path;
            sectionDecl.push({ file: path, role: 'section-furniture', section: id, furniture: role });
          }
        }
        if (Object.keys(sp).length) furniture.parts = sp; else delete furniture.parts;
        if (Object.keys(furniture).length) entry.furniture = furniture; else delete entry.furniture;
        rebuilt[id] = entry;
      }
      manifest.sections = rebuilt;
    }

    manifest.version = laterVersion(opened.version, FORMAT_VERSION);

    const LS = root.LayoutStamp;
    if (LS && typeof LS.stamp === 'function') {
      try {
        manifest.layout = await LS.stamp(manifest.page, { pageStarts: req.pageStarts });
      } catch (e) {
        delete manifest.layout;
      }
    }
    if (Array.isArray(req.fontRecords)) {
      if (!isObject(manifest.layout)) manifest.layout = {};
      manifest.layout.fonts = req.fontRecords;
    }

    const carried = isObject(req.carried) ? req.carried : {};
    for (const name of Object.keys(carried)) if (!Object.prototype.hasOwnProperty.call(parts, name)) parts[name] = carried[name];
    const carriedAssets = isObject(req.carriedAssets) ? req.carriedAssets : {};
    for (const name of Object.keys(carriedAssets)) if (!Object.prototype.hasOwnProperty.call(assets, name)) assets[name] = carriedAssets[name];

    const own = [];
    const changeList = Object.keys(req.changes || {}).map((k) => req.changes[k]);
    if (changeList.length) { parts[CHANGES] = pretty({ version: 1, changes: changeList }); own.push({ file: CHANGES, role: 'changes' }); }
    const threads = Array.isArray(req.comments) ? req.comments : [];
    if (threads.length) { parts[COMMENTS] = pretty({ version: 1, threads }); own.push({ file: COMMENTS, role: 'comments' }); }

    const declaredCarried = [];
    for (const entry of Array.isArray(opened.parts) ? opened.parts : []) {
      const file = typeof entry === 'string' ? entry : (isObject(entry) ? entry.file : null);
      if (typeof file === 'string' && Object.prototype.hasOwnProperty.call(carried, file) && carried[file]) declaredCarried.push(entry);
    }
    manifest.parts = declarations.concat(furnitureDecl, own, sectionDecl, declaredCarried);

    const check = sizeCheck(manifest, parts, assets);
    if (check.level === 'refuse') throw tooLarge(check.text);
    if (check.level === 'ask' && typeof req.confirmBig === 'function') {
      const yes = await req.confirmBig(check);
      if (!yes) return false;
    }

    await invoke('save_document', { id: req.path, mime: MIME, manifest, parts, assets });
    return manifest;
  }

  // ---- imports --------------------------------------------------------------------------------

  const EMPTY_COUNTS = Object.freeze({ remoteImages: 0, localImages: 0, refused: 0, unsafeLinks: 0, droppedLinks: 0 });
  const KEPT_LINK = /^(https?:|mailto:|tel:|#.)/i;

  // Text from a file: line ends as line feeds, and no byte-order mark in front.
  function plainText(text) { return String(text == null ? '' : text).replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n'); }

  function paragraphsFromText(text) {
    const T = D();
    return plainText(text).split(/\n\s*\n/).map((p) => p.trim()).filter(Boolean)
      .map((p) => '<p class="s-body">' + T.esc(p).replace(/\n/g, '<br>') + '</p>').join('\n');
  }

  function baseName(name) { return String(name || '').split(/[\\/]/).pop(); }

  function stem(name) {
    const base = baseName(name);
    const dot = base.lastIndexOf('.');
    return dot > 0 ? base.slice(0, dot) : base;
  }

  function extension(name) {
    const base = baseName(name);
    const dot = base.lastIndexOf('.');
    return dot > 0 ? base.slice(dot + 1).toLowerCase() : '';
  }

  function vocabulary() {
    const F = root.QueltFormats;
    return F && typeof F.vocabulary === 'function' ? F.vocabulary('tavlen') : null;
  }

  // Every body that comes from outside passes the document cleaner, whatever made it.
  function cleanBody(body) {
    const S = root.DocSanitise;
    return S && root.DOMParser ? S.cleanFragment(body, vocabulary()).html : body;
  }

  // Markup from another program rebuilt from the document's own vocabulary, with what did not
  // come along counted. Without the rebuild module nothing of the markup is trusted: its text only.
  function rebuilt(html) {
    const counts = Object.assign({}, EMPTY_COUNTS);
    const P = root.Paste;
    const Parser = root.DOMParser;
    if (!P || typeof P.sanitise !== 'function' || !Parser) {
      let text = '';
      if (Parser) {
        const body = new Parser().parseFromString(String(html), 'text/html').body;
        for (const el of body ? Array.from(body.querySelectorAll('script, style, template, noscript, svg, math')) : []) el.remove();
        text = body ? body.textContent : '';
      }
      return { body: paragraphsFromText(text), counts, title: '' };
    }
    const doc = new Parser().parseFromString('<!DOCTYPE html><html><body></body></html>', 'text/html');
    const r = P.sanitise(html, doc);
    const box = doc.createElement('div');
    box.appendChild(r.fragment);
    for (const k of Object.keys(counts)) counts[k] = Number(r[k]) || 0;
    return { body: cleanBody(box.innerHTML), counts, title: r.title || '' };
  }

  function fromForeignHtml(html, fallbackTitle, now) {
    const r = rebuilt(html);
    const title = r.title || String(fallbackTitle || '').trim() || 'Untitled document';
    const manifest = defaultManifest(title, now || '');
    return { path: '', manifest, html: D().fromBody(r.body, { title, page: manifest.page }), imported: r.counts };
  }

  // The furniture of a new document: a footer with the page number, unless the manifest says no.
  function defaultFurniture(manifest) {
    const f = manifest && isObject(manifest.furniture) ? manifest.furniture : {};
    return f.pageNumbers === false ? {} : { footer: simpleFooter(true) };
  }

  // Without the model builder, the few elements Markdown has are drawn here.
  function esc(v) { return D().esc(String(v == null ? '' : v)); }

  function runsHtml(runs, counts) {
    let out = '';
    for (const r of Array.isArray(runs) ? runs : []) {
      if (!isObject(r)) continue;
      if (r.br) { out += '<br>'; continue; }
      let h = esc(typeof r.math === 'string' && r.math ? '$' + r.math + '$' : r.text);
      if (!h) continue;
      if (r.mono) h = '<code>' + h + '</code>';
      if (r.strike) h = '<s>' + h + '</s>';
      if (r.i) h = '<em>' + h + '</em>';
      if (r.b) h = '<strong>' + h + '</strong>';
      if (typeof r.link === 'string' && r.link) {
        if (KEPT_LINK.test(r.link.trim())) h = '<a href="' + esc(r.link.trim()) + '">' + h + '</a>';
        else counts.droppedLinks++;
      }
      out += h;
    }
    return out;
  }

  const STYLE_BLOCKS = {
    Title: ['h1', 's-title'], Subtitle: ['p', 's-subtitle'], Heading1: ['h1', 's-h1'], Heading2: ['h2', 's-h2'],
    Heading3: ['h3', 's-h3'], Heading4: ['h4', 's-h4'], Heading5: ['h5', 's-h5'], Heading6: ['h6', 's-h6'],
    Quote: ['blockquote', 's-quote'], Code: ['pre', 's-code'], Caption: ['p', 's-caption'],
  };
  const PICTURE_MIME = /^image\/(png|jpeg|gif|webp)$/;
  const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

  function plainFlow(model, counts) {
    const cell = (c, tag) => '<' + tag + '>' + (runsHtml(isObject(c) ? c.runs : [], counts) || '<br>') + '</' + tag + '>';
    const row = (cells, tag) => '<tr>' + (Array.isArray(cells) ? cells : []).map((c) => cell(c, tag)).join('') + '</tr>';
    const out = [];
    for (const b of isObject(model) && Array.isArray(model.blocks) ? model.blocks : []) {
      if (!isObject(b)) continue;
      if (b.kind === 'rule' || b.kind === 'pagebreak') { out.push('<hr>'); continue; }
      if (b.kind === 'list') {
        const tag = b.ordered ? 'ol' : 'ul';
        const start = b.ordered && Number.isInteger(b.start) && b.start > 1 ? ' start="' + b.start + '"' : '';
        const items = (Array.isArray(b.items) ? b.items : []).map((it) => '<li>' + (runsHtml(isObject(it) ? it.runs : [], counts) || '<br>') + '</li>');
        out.push('<' + tag + start + '>' + items.join('') + '</' + tag + '>');
        continue;
      }
      if (b.kind === 'table') {
        const head = (Array.isArray(b.head) ? b.head : []).map((r) => row(r, 'th')).join('');
        const body = (Array.isArray(b.rows) ? b.rows : []).map((r) => row(r, 'td')).join('');
        out.push('<table>' + (head ? '<thead>' + head + '</thead>' : '') + '<tbody>' + body + '</tbody></table>');
        continue;
      }
      if (b.kind === 'image') {
        const mime = String(b.mime || '').toLowerCase();
        if (PICTURE_MIME.test(mime) && typeof b.data === 'string' && b.data && BASE64.test(b.data)) {
          out.push('<p class="s-figure"><img src="data:' + mime + ';base64,' + b.data + '"' + (b.alt ? ' alt="' + esc(b.alt) + '"' : '') + '></p>');
        }
        continue;
      }
      if (b.kind === 'equation') { out.push('<p class="s-body">' + esc('$$' + String(b.tex || '') + '$$') + '</p>'); continue; }
      const [tag, cls] = STYLE_BLOCKS[b.style] || ['p', 's-body'];
      out.push('<' + tag + ' class="' + cls + '">' + (runsHtml(b.runs, counts) || '<br>') + '</' + tag + '>');
    }
    return out.join('\n');
  }

  function markdownDocument(text, title, now) {
    const Md = root.TavlenMarkdown;
    const Model = root.DocModel;
    const counts = Object.assign({}, EMPTY_COUNTS);
    const model = Md.modelFromMarkdown(text, '', counts);
    if (!model.title || model.title === 'Untitled document') model.title = title;
    let manifest = null;
    let body = null;
    if (Model && typeof Model.toFlow === 'function' && typeof Model.toManifest === 'function') {
      manifest = Model.toManifest(model, now);
      body = Model.toFlow(model);
    } else {
      manifest = defaultManifest(model.title, now);
      body = plainFlow(model, counts);
    }
    return { manifest, body: cleanBody(body), counts, blocks: Array.isArray(model.blocks) ? model.blocks.length : 0 };
  }

  // `as` "md" reads the file as Markdown whatever its name says (the Import Markdown command).
  async function importFile(id, name, as) {
    const text = plainText(await invoke('read_text_file', { id }));
    const title = stem(name) || 'Untitled document';
    const ext = as === 'md' ? 'md' : extension(name);
    const now = await invoke('now_iso', {});
    if (ext === 'html' || ext === 'htm') {
      const record = fromForeignHtml(text, title, now);
      record.furniture = defaultFurniture(record.manifest);
      return record;
    }
    let manifest = defaultManifest(title, now);
    let body;
    let imported = Object.assign({}, EMPTY_COUNTS);
    let blocks;
    if ((ext === 'md' || ext === 'markdown' || ext === 'mdown') && root.TavlenMarkdown) {
      const r = markdownDocument(text, title, now);
      manifest = r.manifest;
      body = r.body;
      imported = r.counts;
      blocks = r.blocks;
    } else {
      body = paragraphsFromText(text);
    }
    const record = {
      path: '',
      manifest,
      html: D().fromBody(body, { title: manifest.title, page: manifest.page }),
      furniture: defaultFurniture(manifest),
      imported,
    };
    if (blocks !== undefined) record.blocks = blocks;
    return record;
  }

  function importNotice(label, counts) {
    counts = counts || {};
    const items = [];
    const say = (n, one, many) => { if (n > 0) items.push(n + ' ' + (n === 1 ? one : many)); };
    say(counts.remoteImages || 0, 'picture on another server', 'pictures on other servers');
    say(counts.localImages || 0, 'picture stored beside the file', 'pictures stored beside the file');
    say(counts.refused || 0, 'part a document cannot hold, such as a script or a form', 'parts a document cannot hold, such as scripts and forms');
    say(counts.unsafeLinks || 0, 'link that would have run code', 'links that would have run code');
    say(counts.droppedLinks || 0, 'link to a place a document cannot point at', 'links to places a document cannot point at');
    return 'Imported ' + label + '.' + (items.length ? ' Left out: ' + items.join(', ') + '.' : '');
  }

  // A part by its address. Only the web is read: a local file is opened through the file chooser,
  // where the person says which.
  async function openUrl(url) {
    const address = String(url == null ? '' : url).trim();
    const here = root.location && root.location.href ? String(root.location.href) : undefined;
    let where = null;
    try { where = new URL(address, here); } catch (e) { where = null; }
    const own = where && here && where.protocol !== 'file:' && where.origin !== 'null' && where.origin === new URL(here).origin;
    if (!where || !(/^https?:$/.test(where.protocol) || own)) {
      throw new Error(address + ' could not be read: Tavlen opens web addresses (http and https) only');
    }
    if (typeof root.fetch !== 'function') throw new Error(address + ' could not be read');
    let res;
    try { res = await root.fetch(where.href); } catch (e) { throw new Error(address + ' could not be read'); }
    if (!res.ok) throw new Error(address + ' returned ' + res.status);
    let text;
    try { text = await res.text(); } catch (e) { text = ''; }
    if (!text) throw new Error(address + ' could not be read');
    const now = await invoke('now_iso', {});
    const T = D();
    let last = address.split(/[?#]/)[0].split('/').pop() || '';
    try { last = decodeURIComponent(last); } catch (e) { /* the segment as written */ }
    const fallback = stem(last) || 'Untitled document';
    if (T.parse(text).hasRegions) {
      const own = (T.titleOf(text) || '').trim();
      const manifest = defaultManifest(own || fallback, now);
      // One of ours is taken whole, and still passes the cleaner like any part from outside.
      const S = root.DocSanitise;
      const html = S ? S.clean(text, vocabulary()).html : text;
      return { path: '', manifest, html, furniture: defaultFurniture(manifest) };
    }
    return fromForeignHtml(text, fallback, now);
  }

  // A refusal to open a file as a person reads it: the file named, and what it is rather than
  // the ZIP reader's frame around that ("report.docx is not a Word document: it is a plain
  // text file."). `kind` is the format's label ("Word document"); a refusal with no such
  // words keeps its own text after the file's name.
  const ZIP_LEAD = 'not a readable zip package: ';
  const NO_WORD_PART = 'no word/document.xml: this is not a Word document';
  function notOpenedSentence(label, kind, text) {
    text = String(text || '');
    const end = (s) => (/[.!?]$/.test(s) ? s : s + '.');
    const at = text.indexOf(ZIP_LEAD);
    if (at >= 0) {
      let reason = text.slice(at + ZIP_LEAD.length);
      // The older-Word sentence holds the ZIP error in brackets.
      if (text.slice(0, at).lastIndexOf('(') >= 0 && reason.endsWith(')')) reason = reason.slice(0, -1);
      if (reason.startsWith('it is ')) return label + ' is not a ' + kind + ': ' + end(reason);
      return label + ' could not be opened: ' + end(reason);
    }
    if (text === NO_WORD_PART) return label + ' is not a ' + kind + ': it is a ZIP package of another kind.';
    return label + ' could not be opened: ' + text;
  }

  const DocIO = {
    MIME, PART, COMMENTS, CHANGES, FORMAT, FORMAT_VERSION, FURNITURE_ROLES: FURNITURE_ROLES.map((r) => r[0]),
    TOO_LARGE, DEFAULT_LIMITS, limits,
    invoke, reportFault, faultText, blank, open, save, defaultManifest, furnitureFrom, sectionFurnitureFrom, furnitureFromText,
    externaliseAssets, inlineAssets, assetName, sizeCheck, utf8Bytes, sizeText, laterVersion,
    importFile, importNotice, openUrl, notOpenedSentence, fromForeignHtml, defaultFurniture, rolePath: (role) => ROLE_PATH.get(role),
  };
  root.DocIO = DocIO;
  if (typeof module === 'object' && module.exports) module.exports = DocIO;
})(typeof window !== 'undefined' ? window : globalThis);
