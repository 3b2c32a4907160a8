/* DocxParts: the parts of a Word package the editor does not edit (custom XML, custom
   properties, the glossary, comment extensions, add-ins) and the drawings and charts it shows
   but does not rebuild, kept inside the editor's own package under "docx-parts/" so that a
   later Word save gives them back. Nothing here throws: a damaged index counts as none. */
(function (root) {
  'use strict';

  const INDEX = 'docx-parts/index.json';
  const SOURCE = 'docx-parts/source/';
  const MAIN = 'word/document.xml';
  const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;
  const PRINT = /^[0-9a-f]{16}$/;
  const SHAPES = 'docx-parts/shapes/';
  const CHARTS = 'docx-parts/charts/';
  const DRAWING_ID = /^[A-Za-z0-9_-]{1,64}$/;
  const PICTURE_NAME = /^[A-Za-z0-9._-]{1,100}$/;
  const isText = (v) => typeof v === 'string';
  const safeName = (n) => isText(n) && n.length >= 1 && n.length <= 299 && !n.startsWith('/') && !n.includes('\\') && !n.split('/').includes('..');

  // Base64 of a text's UTF-8 bytes: the payload module's one encoder.
  function base64(text) {
    const P = root.DocxPayload || (typeof require === 'function' ? require('./docx-payload.js') : null);
    return P.base64Utf8(text);
  }

  // The UTF-8 text of strict base64, or null.
  function utf8Of(data) {
    if (!isText(data) || !/^[A-Za-z0-9+/]*={0,2}$/.test(data) || data.length % 4 !== 0) return null;
    try {
      if (typeof root.atob === 'function' && typeof root.TextDecoder === 'function') {
        const bin = root.atob(data);
        const bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
        return new root.TextDecoder('utf-8', { fatal: true }).decode(bytes);
      }
      const buf = Buffer.from(data, 'base64');
      const text = buf.toString('utf8');
      return Buffer.from(text, 'utf8').equals(buf) ? text : null;
    } catch (e) {
      return null; // not UTF-8: the drawing is left out
    }
  }

  // Drawings (kind "shape") and charts (kind "chart", then pictures of Word charts) of a model.
  function drawingsOf(model) {
    const shapes = [], charts = [], chartPictures = [];
    const seen = new Set();
    const walk = (v, depth) => {
      if (depth > 64 || !v || typeof v !== 'object') return;
      if (Array.isArray(v)) { for (const x of v) walk(x, depth + 1); return; }
      if (v.kind === 'shape' && v.shape && typeof v.shape === 'object') {
        const s = v.shape;
        if (DRAWING_ID.test(s.id || '') && isText(s.xml) && s.xml && !seen.has('s' + s.id)) { seen.add('s' + s.id); shapes.push(s); }
        return;
      }
      if ((v.kind === 'chart' || v.kind === 'image') && v.chartPart && typeof v.chartPart === 'object') {
        const c = v.chartPart;
        if (DRAWING_ID.test(c.id || '') && isText(c.xml) && c.xml && !seen.has('c' + c.id)) { seen.add('c' + c.id); (v.kind === 'chart' ? charts : chartPictures).push(c); }
        return;
      }
      for (const k of Object.keys(v)) if (k !== 'keptParts' && k !== 'keptRels') walk(v[k], depth + 1);
    };
    walk(model.blocks, 0);
    walk(model.furniture, 0);
    walk(model.sections, 0);
    return { shapes, charts: charts.concat(chartPictures) };
  }

  // The Word file's own parts (see `sourceOf`), each stored under a numbered path so that no
  // part name has to be a safe file name of the package.
  function sourceParts(model) {
    const list = Array.isArray(model.sourceParts) ? model.sourceParts : [];
    const ok = list.every((p) => p && isText(p.name) && p.name.length >= 1 && p.name.length <= 299 && isText(p.data) && BASE64.test(p.data));
    return ok && list.some((p) => p.name === MAIN) ? list : [];
  }

  function fromModel(model) {
    model = model || {};
    const kept = (Array.isArray(model.keptParts) ? model.keptParts : []).filter((p) => p && safeName(p.name) && isText(p.data));
    const { shapes, charts } = drawingsOf(model);
    const source = sourceParts(model);
    // Word's tracked changes of a look, as read: runs and paragraphs name them by number.
    const changes = Array.isArray(model.keptChanges) && model.keptChanges.length <= 1000000 && model.keptChanges.every(isText) ? model.keptChanges : [];
    if (!kept.length && !shapes.length && !charts.length && !source.length && !changes.length) return { carried: {}, carriedAssets: {}, parts: [] };
    const assets = {};
    const entry = (d, folder) => {
      const path = folder + d.id + '.xml';
      assets[path] = 'data:application/xml;base64,' + base64(d.xml);
      const media = [];
      for (const m of Array.isArray(d.media) ? d.media : []) {
        if (!m || !PICTURE_NAME.test(m.name || '') || !isText(m.data)) continue;
        const p = folder + d.id + '/' + m.name;
        assets[p] = 'data:application/octet-stream;base64,' + m.data;
        media.push({ name: m.name, path: p, contentType: isText(m.contentType) ? m.contentType : '' });
      }
      const rels = (Array.isArray(d.rels) ? d.rels : []).filter((r) => r && isText(r.id) && isText(r.target))
        .map((r) => Object.assign({ id: r.id, type: isText(r.type) ? r.type : String(r.type || ''), target: r.target }, r.external === true ? { external: true } : {}));
      return { id: d.id, path, rels, media };
    };
    const index = {
      version: 1,
      parts: kept.map((p) => ({ name: p.name, path: 'docx-parts/' + p.name, contentType: isText(p.contentType) && p.contentType ? p.contentType : 'application/xml' })),
      rels: (Array.isArray(model.keptRels) ? model.keptRels : []).filter((r) => r && isText(r.id) && isText(r.target))
        .map((r) => ({ from: r.from === 'package' ? 'package' : 'document', id: r.id, type: isText(r.type) ? r.type : '', target: r.target })),
    };
    for (const p of kept) assets['docx-parts/' + p.name] = 'data:application/octet-stream;base64,' + p.data;
    const fragments = shapes.map((s) => entry(s, SHAPES));
    const chartEntries = charts.map((c) => entry(c, CHARTS));
    if (source.length) {
      const main = source.find((p) => p.name === MAIN);
      index.source = { key: quickKey(main.data), parts: source.map((p, i) => ({ name: p.name, path: SOURCE + i + '.part' })) };
      source.forEach((p, i) => { assets[SOURCE + i + '.part'] = 'data:application/octet-stream;base64,' + p.data; });
    }
    if (fragments.length) index.fragments = fragments;
    if (changes.length) index.changes = changes;
    if (chartEntries.length) index.charts = chartEntries;
    return { carried: { [INDEX]: JSON.stringify(index, null, 2) + '\n' }, carriedAssets: assets, parts: [{ file: INDEX, role: 'docx-parts' }] };
  }

  function readIndex(carried) {
    const text = carried && carried[INDEX];
    if (!isText(text)) return null;
    try {
      const v = JSON.parse(text);
      return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
    } catch (e) {
      return null; // a damaged index counts as none
    }
  }

  function resolveTarget(from, target) {
    const segments = target.startsWith('/') ? [] : from === 'document' ? ['word'] : [];
    for (const s of target.split('/')) {
      if (s === '..') segments.pop();
      else if (s && s !== '.') segments.push(s);
    }
    return segments.join('/');
  }

  // A document's source key: a print of its main part, so that a block printed under one Word
  // file never names the body of another.
  function quickKey(data) {
    let a = 0x811c9dc5, b = 0x2f3a9b41;
    for (let i = 0; i < data.length; i++) {
      const c = data.charCodeAt(i);
      a = Math.imul(a ^ c, 0x01000193);
      b = Math.imul(b ^ c, 0x01000193) ^ (b >>> 13);
    }
    return (a >>> 0).toString(16).padStart(8, '0') + (b >>> 0).toString(16).padStart(8, '0');
  }

  // The Word file's source as the package carries it: its key, the print of everything beside
  // the body as the page read it when the file was opened (once set), and its parts; null when
  // there is none or a part is missing.
  function sourceOf(carried, carriedAssets) {
    const index = readIndex(carried);
    const s = index && index.source;
    if (!s || !PRINT.test(s.key || '') || !Array.isArray(s.parts) || !s.parts.length) return null;
    const assets = carriedAssets || {};
    const parts = [];
    for (const [i, p] of s.parts.entries()) {
      const url = p && p.path === SOURCE + i + '.part' ? assets[p.path] : null;
      const data = isText(url) && url.indexOf(',') >= 0 ? url.slice(url.indexOf(',') + 1) : null;
      if (!isText(p.name) || data === null || !BASE64.test(data)) return null;
      parts.push({ name: p.name, data });
    }
    return { key: s.key, print: PRINT.test(s.print || '') ? s.print : '', parts };
  }

  // The carried files with the print of what the page read beside the body when it opened the file.
  function withSourcePrint(carried, print) {
    const index = readIndex(carried);
    if (!index || !index.source || !PRINT.test(print || '')) return carried;
    index.source.print = print;
    return Object.assign({}, carried, { [INDEX]: JSON.stringify(index, null, 2) + '\n' });
  }

  // What a Word save sends beside the body, printed: everything but the blocks and the parts
  // that travel as they are.
  const NOT_PRINTED = new Set(['blocks', 'sourceParts', 'sourceUnedited', 'keptParts', 'keptRels', 'keptFragments', 'keptCharts', 'keptChanges']);
  // Records printed with their keys in order: what the page reads from its own package (the
  // manifest's heading numbers, for one) comes back with its keys in another order.
  function sortedJson(value) {
    return JSON.stringify(value, (k, v) => (v && typeof v === 'object' && !Array.isArray(v)
      ? Object.keys(v).sort().reduce((o, key) => { o[key] = v[key]; return o; }, {}) : v));
  }
  // The citations part is printed by its works: each save stamps it anew with when and from
  // which library it was resolved, which no block or part of the file depends on, and gathers
  // its works in the order the text cites them, which the file's own part need not follow.
  function citationWorks(part, inOrder) {
    try {
      const j = JSON.parse(part);
      if (j && typeof j === 'object' && !Array.isArray(j)) {
        delete j.resolved;
        if (!inOrder && Array.isArray(j.works)) {
          const id = (w) => (w && typeof w === 'object' && typeof w.id === 'string' ? w.id : '');
          j.works = j.works.map((w) => [id(w), sortedJson(w), w]).sort((a, b) => (a[0] === b[0] ? (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0) : a[0] < b[0] ? -1 : 1)).map((x) => x[2]);
        }
        return j;
      }
    } catch (e) { /* printed as it is */ }
    return part;
  }
  // `asBefore` prints as packages saved before did: true, keys in the order the page made them
  // and the citations part whole; 'ordered', the works of the citations part in their order;
  // so that such a package still goes back as it came.
  function restPrint(doc, key, asBefore) {
    const rest = {};
    for (const k of Object.keys(doc || {})) if (!NOT_PRINTED.has(k)) rest[k] = doc[k];
    // The plain header and footer texts stand in only for a document without furniture
    // (the editor's own package does not carry them beside it).
    if (Array.isArray(rest.furniture) && rest.furniture.length) { delete rest.header; delete rest.footer; }
    if (asBefore === true) return quickKey(String(key) + '\n' + JSON.stringify(rest));
    if (typeof rest.citationsPart === 'string' && rest.citationsPart) rest.citationsPart = citationWorks(rest.citationsPart, asBefore === 'ordered');
    return quickKey(String(key) + '\n' + sortedJson(rest));
  }
  // Whether a Word save reads beside the body as the page read the file on opening.
  // The settings but for the tracking switch, printed (the switch alone is no settings).
  function settingsBesideTracking(settings) {
    if (!settings || !Array.isArray(settings.items)) return JSON.stringify(settings || null);
    const items = settings.items.filter((kv) => !Array.isArray(kv) || kv[0] !== 'w:trackRevisions');
    return items.length ? JSON.stringify({ attrs: settings.attrs, items }) : 'null';
  }

  // `opened`, when known, is what the file came with: `changes`, the records of its tracked
  // changes, and `settings`, its settings as the page read them. A change made since, or one
  // of the file's accepted or rejected since, is in the blocks it marked or marks, which go
  // back edited with it, so only the file's changes still there are read here (the save
  // writes the others with those blocks); tracking turned on or off since is said by the save
  // in the file's own settings, so only the rest of them is read.
  function restAsOpened(doc, source, opened) {
    if (!(source && source.print)) return false;
    let read = doc;
    if (opened && doc) {
      read = Object.assign({}, doc);
      if (Array.isArray(opened.changes) && Array.isArray(doc.changes)) {
        const now = new Map(doc.changes.filter(Boolean).map((c) => [c.id, c]));
        read.changes = opened.changes.map((c) => now.get(c.id) || c);
      }
      if ('settings' in opened && settingsBesideTracking(doc.settings) === settingsBesideTracking(opened.settings)) {
        if (opened.settings) read.settings = opened.settings; else delete read.settings;
      }
    }
    return [false, 'ordered', true].some((asBefore) => restPrint(read, source.key, asBefore) === source.print);
  }

  function toPayload(carried, carriedAssets) {
    const empty = { keptParts: [], keptRels: [], keptFragments: [], keptCharts: [], sourceParts: [], keptChanges: [] };
    const index = readIndex(carried);
    if (!index) return empty;
    const assets = carriedAssets || {};
    const after = (v) => (isText(v) && v.indexOf(',') >= 0 ? v.slice(v.indexOf(',') + 1) : null);
    const keptParts = [];
    for (const p of Array.isArray(index.parts) ? index.parts : []) {
      if (!p || !safeName(p.name) || !isText(p.path) || after(assets[p.path]) === null) continue;
      keptParts.push({ name: p.name, contentType: isText(p.contentType) ? p.contentType : 'application/xml', data: after(assets[p.path]) });
    }
    const names = new Set(keptParts.map((p) => p.name));
    const keptRels = (Array.isArray(index.rels) ? index.rels : [])
      .filter((r) => r && (r.from === 'package' || r.from === 'document') && isText(r.id) && isText(r.target) && names.has(resolveTarget(r.from, r.target)))
      .map((r) => ({ from: r.from, id: r.id, type: isText(r.type) ? r.type : '', target: r.target }));
    const drawings = (list, folder) => (Array.isArray(list) ? list : []).map((d) => {
      if (!d || !DRAWING_ID.test(d.id || '') || d.path !== folder + d.id + '.xml') return null;
      const xml = utf8Of(after(assets[d.path]));
      if (xml === null) return null;
      const media = (Array.isArray(d.media) ? d.media : [])
        .filter((m) => m && PICTURE_NAME.test(m.name || '') && m.path === folder + d.id + '/' + m.name && after(assets[m.path]) !== null)
        .map((m) => ({ name: m.name, contentType: isText(m.contentType) ? m.contentType : '', data: after(assets[m.path]) }));
      const rels = (Array.isArray(d.rels) ? d.rels : []).filter((r) => r && isText(r.id) && isText(r.target))
        .map((r) => Object.assign({ id: r.id, type: isText(r.type) ? r.type : '', target: r.target }, r.external === true ? { external: true } : {}));
      return { id: d.id, xml, rels, media };
    }).filter(Boolean);
    const source = sourceOf(carried, carriedAssets);
    return { keptParts, keptRels, keptFragments: drawings(index.fragments, SHAPES), keptCharts: drawings(index.charts, CHARTS),
      sourceParts: source ? source.parts : [],
      keptChanges: Array.isArray(index.changes) && index.changes.every(isText) ? index.changes : [] };
  }

  function shapeIds(flow, parts) {
    const ids = new Set();
    for (const text of parts || []) {
      const re = /data-tavlen-shape="([^"]*)"/g;
      let m;
      while ((m = re.exec(String(text || '')))) if (DRAWING_ID.test(m[1])) ids.add(m[1]);
    }
    if (flow && typeof flow.querySelectorAll === 'function') {
      for (const el of Array.from(flow.querySelectorAll('.s-shape[data-tavlen-shape]'))) ids.add(el.getAttribute('data-tavlen-shape'));
      for (const el of Array.from(flow.querySelectorAll('.s-chart[data-tavlen-chart], img[data-tavlen-chart]'))) ids.add(el.getAttribute('data-tavlen-chart'));
    }
    return ids;
  }

  function prune(carried, carriedAssets, liveIds) {
    const index = readIndex(carried);
    if (!index || (!Array.isArray(index.fragments) && !Array.isArray(index.charts))) return { carried, carriedAssets };
    const live = liveIds instanceof Set ? liveIds : new Set(liveIds || []);
    const drop = new Set();
    let removed = false;
    for (const key of ['fragments', 'charts']) {
      if (!Array.isArray(index[key])) continue;
      const keep = [];
      for (const d of index[key]) {
        if (d && live.has(d.id)) { keep.push(d); continue; }
        removed = true;
        if (d && isText(d.path)) drop.add(d.path);
        for (const m of (d && Array.isArray(d.media) ? d.media : [])) if (m && isText(m.path)) drop.add(m.path);
      }
      if (keep.length) index[key] = keep; else delete index[key];
    }
    if (!removed) return { carried, carriedAssets };
    const assets = {};
    for (const k of Object.keys(carriedAssets || {})) if (!drop.has(k)) assets[k] = carriedAssets[k];
    return { carried: Object.assign({}, carried, { [INDEX]: JSON.stringify(index, null, 2) + '\n' }), carriedAssets: assets };
  }

  const DocxParts = { INDEX, fromModel, toPayload, shapeIds, prune, sourceOf, withSourcePrint, restPrint, restAsOpened };
  if (typeof module === 'object' && module.exports) module.exports = DocxParts;
  root.DocxParts = DocxParts;
})(typeof window !== 'undefined' ? window : globalThis);
