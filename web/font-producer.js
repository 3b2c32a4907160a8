/* FontProducer: the save step that carries the font at the caret inside the document. It finds the
   face (one that ships with the program, else an installed one through the host), asks FontEmbed
   whether it may be embedded, has the host cut it to the fixed repertoire, reads the cut back, and
   adds one @font-face rule to the document part. Every outcome leaves a record with its reason;
   nothing here ever stops a save. */
(function (root) {
  'use strict';

  const MARKER = 'data-tavlen-embedded-font';

  // The part without any earlier generated font rule, in one pass over the text.
  function withoutGeneratedFont(html) {
    const text = String(html);
    const lower = text.toLowerCase();
    const markers = [];
    for (let at = lower.indexOf(MARKER); at >= 0; at = lower.indexOf(MARKER, at + 1)) markers.push(at);
    if (!markers.length) return text;
    let out = '';
    let from = 0;
    let search = 0;
    let m = 0;
    const open = /<style\b/gi;
    for (;;) {
      open.lastIndex = search;
      const hit = open.exec(text);
      if (!hit) break;
      const s = hit.index;
      const end = text.indexOf('>', s + 6);
      if (end < 0) break;
      while (m < markers.length && markers[m] < s + 6) m++;
      const marked = m < markers.length && markers[m] + MARKER.length <= end;
      if (!marked) { search = end + 1; continue; }
      const close = lower.indexOf('</style>', end + 1);
      if (close < 0) break;
      out += text.slice(from, s);
      from = close + 8;
      search = from;
    }
    return out + text.slice(from);
  }

  function families(value) {
    return String(value || '').split(',').map((p) => {
      let t = p.trim();
      if (t.length >= 2 && (t[0] === '"' || t[0] === "'") && t[t.length - 1] === t[0]) t = t.slice(1, -1);
      return t;
    }).filter((t) => t);
  }

  function codepoints(text) {
    const seen = new Set();
    const out = [];
    for (const ch of String(text || '')) {
      const c = ch.codePointAt(0);
      if (!seen.has(c)) { seen.add(c); out.push(c); }
    }
    return out;
  }

  function bytesFromDataUrl(url) {
    const s = String(url || '');
    const comma = s.indexOf(',');
    if (comma < 0) throw new Error('The resolved font did not contain a data URL');
    const bin = atob(s.slice(comma + 1));
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  function safeFamily(name) {
    return String(name).replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/</g, '\\3c ').replace(/[\r\n\f]/g, ' ');
  }

  function rule(fam, url, format, weight, style) {
    return '<style ' + MARKER + '="selected">@font-face{font-family:"' + safeFamily(fam) + '";src:url("' + url + '") format("' +
      (format || 'truetype') + '");font-weight:' + weight + ';font-style:' + style + ';font-display:block}</style>';
  }

  function place(html, css) {
    const at = html.search(/<\/head>/i);
    return at < 0 ? css + html : html.slice(0, at) + css + html.slice(at);
  }

  function reasonOf(e) {
    if (e instanceof Error) return 'Error: ' + e.message;
    return typeof e === 'string' ? e : String(e && e.message ? e.message : e);
  }

  async function prepare(options) {
    const o = options || {};
    const html = withoutGeneratedFont(o.html || '');
    const FE = o.fontEmbed || root.FontEmbed;
    const bundled = o.bundled || o.bundledFace;
    const doc = o.doc;
    const flow = o.flow;
    // The selected face is the caret's: `anchor` names the element it stands in when no
    // selection can say (a frame nobody sees has none).
    let anchor = o.anchor || null;
    if (!anchor) {
      try {
        const sel = doc && doc.getSelection ? doc.getSelection() : null;
        anchor = sel && sel.anchorNode ? (sel.anchorNode.nodeType === 3 ? sel.anchorNode.parentElement : sel.anchorNode) : null;
      } catch (e) { anchor = null; /* the flow's own style serves */ }
    }
    if (!anchor || !flow || !flow.contains(anchor)) anchor = flow;
    const style = anchor && doc && doc.defaultView ? doc.defaultView.getComputedStyle(anchor) : null;
    const requested = style ? style.fontFamily : '';
    const list = families(requested);
    let weight = parseInt(style ? style.fontWeight : '', 10);
    if (!Number.isFinite(weight)) weight = 400;
    weight = Math.min(1000, Math.max(1, weight));
    const italic = /italic|oblique/i.test(style ? style.fontStyle : '');
    const fontStyle = italic ? 'italic' : 'normal';
    const record = { requested, resolved: '', embedded: false };
    const done = (reason, extra, withRule) => {
      Object.assign(record, extra || {}, { reason });
      return { html: withRule || html, records: [record], fontRecords: [record] };
    };
    if (o.manifest && o.manifest.fontEmbedding && o.manifest.fontEmbedding.embedSelected === false) {
      return done('selected-font embedding is disabled for this document');
    }
    let face = null;
    try {
      if (typeof bundled === 'function') face = await bundled(list[0], weight, italic);
      if (!face) face = await o.invoke('resolve_system_font', { families: list, weight, italic });
      record.resolved = face.family || '';
      const bytes = bytesFromDataUrl(face.sourceDataUrl);
      const faceIndex = face.faceIndex || 0;
      const verdict = FE.mayEmbed(bytes, { family: face.family, face: faceIndex, mode: 'document' });
      if (!verdict.allowed) return done(verdict.reason);
      let url = face.sourceDataUrl;
      let repertoire = 'whole-font';
      let extended = false;
      if (verdict.subset) {
        if (FE.outlines(bytes, faceIndex) !== 'truetype') return done('the selected face does not use TrueType outlines');
        const points = codepoints(flow ? flow.textContent : '');
        const reply = face.id
          ? await o.invoke('subset_system_font', { id: face.id, codepoints: points })
          : await o.invoke('subset_font_data', { sourceDataUrl: face.sourceDataUrl, faceIndex, codepoints: points });
        const back = FE.readback(bytesFromDataUrl(reply.dataUrl), { source: bytes, sourceFace: faceIndex, intendedLoss: reply.intendedLoss });
        if (!back.ok) return done(back.reason);
        url = reply.dataUrl;
        repertoire = reply.repertoire;
        extended = !!reply.extended;
      }
      const css = rule(face.family || list[0] || '', url, face.format === 'truetype' || !face.format ? 'truetype' : face.format, weight, fontStyle);
      return done(verdict.reason, { embedded: true, subset: verdict.subset, repertoire, extended }, place(html, css));
    } catch (e) {
      return done(reasonOf(e));
    } finally {
      if (face && face.id) {
        try { await o.invoke('release_system_font', { id: face.id }); } catch (e) { /* the host forgets it at exit */ }
      }
    }
  }

  const FontProducer = { prepare, withoutGeneratedFont, families, codepoints, bytesFromDataUrl };
  root.FontProducer = FontProducer;
  if (typeof module === 'object' && module.exports) module.exports = FontProducer;
})(typeof window !== 'undefined' ? window : globalThis);
