/* TavlenLines: a Word document's line numbers, drawn down the margin from the laid-out text, one
   per line of a numbered block (or every n-th), restarting per page, per section or never. They
   are not part of the document: on screen a layer of their own; for print, marks put inside the
   numbered blocks and taken out again. */
(function (root) {
  'use strict';

  const LAYER = 'tavlen-line-numbers';

  function lineBoxes(el) {
    const doc = el.ownerDocument;
    const r = doc.createRange();
    r.selectNodeContents(el);
    const nested = Array.from(el.children).find((c) => c.tagName === 'UL' || c.tagName === 'OL');
    if (nested) r.setEndBefore(nested);
    const rects = Array.from(r.getClientRects()).filter((b) => b.width > 0 && b.height > 0).sort((a, b) => a.top - b.top || a.left - b.left);
    const lines = [];
    for (const b of rects) {
      const last = lines[lines.length - 1];
      if (last) {
        const overlap = Math.min(last.bottom, b.bottom) - Math.max(last.top, b.top);
        if (overlap > Math.min(last.bottom - last.top, b.height) / 2) { last.top = Math.min(last.top, b.top); last.bottom = Math.max(last.bottom, b.bottom); continue; }
      }
      lines.push({ top: b.top, bottom: b.bottom });
    }
    if (lines.length) return lines;
    const box = el.getBoundingClientRect();
    if (!(box.height > 0)) return [];
    const cs = doc.defaultView.getComputedStyle(el);
    let lh = parseFloat(cs.lineHeight);
    if (!isFinite(lh)) { const fs = parseFloat(cs.fontSize); lh = isFinite(fs) ? 1.4 * fs : 16; }
    const top = box.top + (parseFloat(cs.paddingTop) || 0);
    return [{ top, bottom: top + Math.min(lh, box.height) }];
  }

  // The numbered blocks in reading order, each with its section and the flow child it is in.
  function numbered(flow) {
    const out = [];
    let section = '';
    const visitList = (list, top) => {
      for (const li of Array.from(list.children)) {
        if (li.tagName !== 'LI') continue;
        out.push({ el: li, top, section });
        for (const sub of Array.from(li.children)) if (sub.tagName === 'UL' || sub.tagName === 'OL') visitList(sub, top);
      }
    };
    const visit = (el, top) => {
      if (el.hasAttribute('data-tavlen-generated')) return;
      if (el.hasAttribute('data-page-break')) { if (el.hasAttribute('data-section')) section = el.getAttribute('data-section'); return; }
      if (/^(P|H[1-6])$/.test(el.tagName)) { out.push({ el, top, section }); return; }
      if (el.tagName === 'UL' || el.tagName === 'OL') { visitList(el, top); return; }
      if (el.classList.contains('s-columns') || el.classList.contains('s-side')) for (const c of Array.from(el.children)) visit(c, top);
    };
    for (const child of (root.Paginate ? root.Paginate.tops(flow) : Array.from(flow.children))) visit(child, child);
    return out;
  }

  function numberingFor(config, section) {
    if (section) {
      const s = (config.sections || {})[section];
      if (s && s.noLineNumbers) return null;
      if (s && s.lineNumbers) return s.lineNumbers;
    }
    return config.first || null;
  }

  function anyNumbering(config) {
    if (!config) return false;
    if (config.first) return true;
    return Object.values(config.sections || {}).some((s) => s && s.lineNumbers && !s.noLineNumbers);
  }

  function entries(doc, flow, config, options) {
    if (!anyNumbering(config)) return [];
    const pageAt = options && typeof options.pageAt === 'function' ? options.pageAt : () => 0;
    const win = doc.defaultView;
    const out = [];
    let count = null;
    let counting = null;
    let lastPage = null;
    let lastSection = null;
    for (const b of numbered(flow)) {
      const n = numberingFor(config, b.section);
      if (!n) { count = null; counting = null; lastSection = b.section; continue; }
      const restart = n.restart === 'continuous' || n.restart === 'newSection' ? n.restart : 'newPage';
      const start = Number.isFinite(n.start) ? n.start : 0;
      if (count === null || (b.section !== lastSection && (restart === 'newSection' || counting !== n))) { count = start; lastPage = null; }
      counting = n;
      lastSection = b.section;
      if (b.el.hasAttribute('data-tavlen-no-line-number')) continue;
      const cs = win.getComputedStyle(b.el);
      if (cs.display === 'none' || cs.visibility === 'hidden') continue;
      const by = Math.max(1, Math.floor(Number(n.countBy) || 1));
      const topCs = win.getComputedStyle(b.top);
      const edge = b.top.getBoundingClientRect().left - (parseFloat(topCs.marginLeft) || 0);
      const twips = Number(n.distance) > 0 ? Number(n.distance) : 360;
      for (const line of lineBoxes(b.el)) {
        const page = pageAt((line.top + line.bottom) / 2);
        if (restart === 'newPage' && lastPage !== null && page !== lastPage) count = start;
        lastPage = page;
        count++;
        if (count % by !== 0) continue;
        out.push({ host: b.el, top: line.top, bottom: line.bottom, edge, distance: twips * 96 / 1440, label: String(count),
          font: cs.fontSize, family: cs.fontFamily.replace(/"/g, "'") });
      }
    }
    return out;
  }

  function mark(doc, e, left, top, height) {
    const s = doc.createElement('span');
    s.textContent = e.label;
    s.setAttribute('style', 'position:absolute;text-align:right;white-space:nowrap;color:#6b7280;width:3em;margin-left:-3em;font-size:' + e.font +
      ';font-family:' + e.family + ';line-height:' + height + 'px;left:' + left + 'px;top:' + top + 'px;');
    return s;
  }

  function zoomOf(flow) { return flow.offsetWidth ? flow.getBoundingClientRect().width / flow.offsetWidth : 1; }

  function remove(doc) { const l = doc.getElementById(LAYER); if (l) l.remove(); }

  function apply(doc, flow, config, options) {
    remove(doc);
    const list = entries(doc, flow, config, options);
    if (!list.length) return 0;
    const z = zoomOf(flow) || 1;
    const body = doc.body.getBoundingClientRect();
    const layer = doc.createElement('div');
    layer.id = LAYER;
    layer.setAttribute('data-tavlen-generated', 'line-numbers');
    layer.setAttribute('contenteditable', 'false');
    layer.setAttribute('aria-hidden', 'true');
    layer.setAttribute('style', 'position:absolute;left:0;top:0;width:0;height:0;pointer-events:none;user-select:none;z-index:2;');
    for (const e of list) {
      layer.appendChild(mark(doc, e, (e.edge - body.left) / z - e.distance, (e.top - body.top) / z, Math.max(8, e.bottom - e.top) / z));
    }
    doc.body.appendChild(layer);
    return list.length;
  }

  function attach(doc, flow, config, options) {
    const list = entries(doc, flow, config, options);
    const z = zoomOf(flow) || 1;
    const hosts = new Map();
    for (const e of list) if (!hosts.has(e.host)) hosts.set(e.host, { position: e.host.style.position, style: e.host.getAttribute('style'), box: e.host.getBoundingClientRect() });
    for (const e of list) {
      const h = hosts.get(e.host);
      const m = mark(doc, e, (e.edge - h.box.left) / z - e.distance, (e.top - h.box.top) / z, Math.max(8, e.bottom - e.top) / z);
      m.setAttribute('data-tavlen-generated', 'line-number');
      m.setAttribute('contenteditable', 'false');
      e.host.appendChild(m);
    }
    for (const host of hosts.keys()) host.style.position = 'relative';
    return () => {
      for (const [host, h] of hosts) {
        for (const m of Array.from(host.querySelectorAll(':scope > [data-tavlen-generated="line-number"]'))) m.remove();
        if (h.style === null) host.removeAttribute('style'); else host.setAttribute('style', h.style);
      }
    };
  }

  const TavlenLines = { apply, attach, remove, entries, lineBoxes, LAYER };
  root.TavlenLines = TavlenLines;
  if (typeof module === 'object' && module.exports) module.exports = TavlenLines;
})(typeof window !== 'undefined' ? window : globalThis);
