/* DocxPayload: completes the Document record a Word save sends with export_docx (citations,
   body look, headers and footers, review, the Word-only records and the kept parts), counts the
   facts the format notice needs, and tells which pictures a Word file cannot hold. It reads no
   page markup except in picturesLeftOut and facts, so it also runs outside the page. */
(function (root) {
  'use strict';

  const isText = (v) => typeof v === 'string';
  // Present and not null, false, 0 or the empty text; an empty list counts.
  const usable = (v) => v !== undefined && v !== null && v !== false && v !== 0 && v !== '';

  function build(model, ctx) {
    ctx = ctx || {};
    for (const key of ['citationsPart', 'citationStyle', 'bodyFont', 'header', 'footer']) model[key] = usable(ctx[key]) && isText(ctx[key]) ? ctx[key] : '';
    model.bodySizePt = usable(ctx.bodySizePt) && typeof ctx.bodySizePt === 'number' && isFinite(ctx.bodySizePt) ? ctx.bodySizePt : 0;
    for (const key of ['looks', 'furniture', 'changes', 'comments']) model[key] = usable(ctx[key]) && Array.isArray(ctx[key]) ? ctx[key] : [];
    const bySection = ctx.sectionFurniture && typeof ctx.sectionFurniture === 'object' ? ctx.sectionFurniture : {};
    for (const s of model.sections || []) {
      const f = s && Object.prototype.hasOwnProperty.call(bySection, s.id) ? bySection[s.id] : null;
      if (Array.isArray(f) && f.length) s.furniture = f;
    }
    for (const key of ['headingNumbers', 'headingLists']) {
      if (Array.isArray(ctx[key])) model[key] = ctx[key];
      else if (!Array.isArray(model[key])) model[key] = [];
    }
    for (const key of ['lineNumbers', 'sectionDirection', 'lang', 'protection', 'settings', 'tableStyles', 'widowDefault']) {
      if (usable(ctx[key])) model[key] = ctx[key];
    }
    for (const key of ['keptParts', 'keptRels', 'keptFragments', 'keptCharts', 'sourceParts']) model[key] = usable(ctx[key]) && Array.isArray(ctx[key]) ? ctx[key] : [];
    return model;
  }

  function facts(manifest, flow) {
    const m = manifest || {};
    const out = {
      language: isText(m.lang) && m.lang && m.lang !== 'en' ? 1 : 0,
      'embedded-fonts': m.fontEmbedding && m.fontEmbedding.embedSelected === false ? 0 : (m.layout && Array.isArray(m.layout.fonts) ? m.layout.fonts.length : 0),
      'different-first-page': m.furniture && m.furniture.differentFirstPage ? 1 : 0,
      'odd-even-pages': m.furniture && m.furniture.differentOddEven ? 1 : 0,
      'print-backgrounds': m.furniture && m.furniture.printBackgrounds === true ? 1 : 0,
      'xref-plain': 0,
    };
    if (flow && typeof flow.querySelectorAll === 'function') {
      const ids = new Map();
      for (const el of Array.from(flow.querySelectorAll('[data-block-id]'))) if (!ids.has(el.getAttribute('data-block-id'))) ids.set(el.getAttribute('data-block-id'), el);
      for (const x of Array.from(flow.querySelectorAll('span[data-field="xref"]'))) {
        const target = ids.get(x.getAttribute('data-xref'));
        const show = x.getAttribute('data-xref-show') || 'label';
        const caption = target && target.classList.contains('s-caption') && target.hasAttribute('data-caption-kind');
        if (!target || (show === 'number' && !caption)) out['xref-plain']++;
      }
    }
    return out;
  }

  function decodePercent(text) {
    return text.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
      try { return decodeURIComponent(run); } catch (e) { return run; } // not UTF-8: stays as written
    });
  }

  function base64Utf8(text) {
    if (typeof root.TextEncoder === 'function' && typeof root.btoa === 'function') {
      const bytes = new root.TextEncoder().encode(text);
      let bin = '';
      for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return root.btoa(bin);
    }
    return Buffer.from(text, 'utf8').toString('base64');
  }

  function pictureSource(src) {
    const s = String(src == null ? '' : (typeof src === 'object' && src.getAttribute ? (src.getAttribute('data-tavlen-original') || src.getAttribute('src') || '') : src)).trim();
    if (!s) return { left: 'it has no source' };
    const m = /^data:([^,]*),([\s\S]*)$/i.exec(s);
    if (!m) {
      const detail = s.length > 70 ? s.slice(0, 67) + '...' : s;
      let left = 'its source is not picture data Tavlen can read';
      if (/^https?:/i.test(s)) left = 'its source is a web address, which is not read into the file';
      else if (/^blob:/i.test(s)) left = 'its source is a temporary browser address that cannot be read into the file';
      else if (/^file:/i.test(s) || /^[A-Za-z]:[/\\]/.test(s) || /^[./\\]/.test(s)) left = 'its source is a file path, which is not read into the file';
      return { left, detail };
    }
    const params = m[1].split(';').map((p) => p.trim());
    const mime = params[0].toLowerCase();
    if (!/^image\/[a-z0-9_.+-]+$/.test(mime)) return { left: mime ? 'its data is of type ' + mime + ', not an image' : 'its data is not marked as an image' };
    if (params.slice(1).some((p) => p.toLowerCase() === 'base64')) {
      const data = m[2].replace(/\s+/g, '');
      if (!data) return { left: 'its data is empty' };
      if (!/^[A-Za-z0-9+/]*={0,2}$/.test(data) || data.length % 4 !== 0) return { left: 'its data is damaged (not valid base64)' };
      return { mime, data };
    }
    const charset = params.slice(1).map((p) => /^charset=(.*)$/i.exec(p)).find(Boolean);
    const cs = charset ? charset[1].replace(/["']/g, '') : '';
    if (cs && !['utf-8', 'utf8', 'us-ascii'].includes(cs.toLowerCase())) return { left: 'its text is in the ' + cs + ' encoding, which is not read' };
    if (!m[2]) return { left: 'its data is empty' };
    return { mime, data: base64Utf8(decodePercent(m[2])) };
  }

  function picturesLeftOut(scopes) {
    const out = [];
    let n = 0;
    (Array.isArray(scopes) ? scopes : [scopes]).forEach((scope, i) => {
      if (!scope || typeof scope.querySelectorAll !== 'function') return;
      let heading = null;
      const walker = Array.from(scope.querySelectorAll('img, h1, h2, h3, h4, h5, h6, .s-h1, .s-h2, .s-h3, .s-h4, .s-h5, .s-h6'));
      for (const el of walker) {
        if (el.tagName.toUpperCase() !== 'IMG') { heading = el; continue; }
        n++;
        const r = pictureSource(el.getAttribute('data-tavlen-original') || el.getAttribute('src') || '');
        if (!r.left) continue;
        out.push({ n, left: r.left, detail: r.detail || '', alt: el.getAttribute('alt') || '',
          where: i > 0 ? 'in a header or footer' : heading ? 'after the heading "' + heading.textContent.trim().slice(0, 60) + '"' : 'before the first heading' });
      }
    });
    return out;
  }

  // The body font and size a Word save names, from the computed font family and size (CSS
  // text) of the first body paragraph: its first family without quotes, none for a generic
  // family so that Word keeps its own default; pixels to points, to the nearest half point.
  function bodyLook(fontFamily, fontSize) {
    const first = String(fontFamily || '').split(',')[0].replace(/["']/g, '').trim();
    const generic = /^(serif|sans-serif|monospace|system-ui|cursive|fantasy)$/i.test(first) || /^ui-/i.test(first);
    const px = parseFloat(fontSize);
    return { bodyFont: generic ? '' : first, bodySizePt: px > 0 && isFinite(px) ? Math.round(px * 0.75 * 2) / 2 : 0 };
  }

  // The body paragraph whose look is the style's own for one CSS property: the first of the
  // flow's own paragraphs that does not set it on itself (a centred 11 pt line at the top of a
  // 12 pt document is not the body's size; a cell's paragraph takes its table's look); the
  // flow itself when every one does.
  function plainBodyParagraph(flow, property) {
    if (!flow) return null;
    for (const el of flow.children || []) {
      if (!el.classList || !el.classList.contains('s-body')) continue;
      if (!el.style || !el.style.getPropertyValue(property)) return el;
    }
    return flow;
  }

  const DocxPayload = { build, facts, pictureSource, picturesLeftOut, base64Utf8, bodyLook, plainBodyParagraph };
  if (typeof module === 'object' && module.exports) module.exports = DocxPayload;
  root.DocxPayload = DocxPayload;
})(typeof window !== 'undefined' ? window : globalThis);
