/* Comments: the anchors of reviewer comments in the flow (span wrappers whose data-comment
   lists comment ids) and the order of threads by where their text stands. The threads
   themselves live on the page's state and in the comments part, never in the flow. */
(function (root) {
  'use strict';

  const ATTR = 'data-comment';
  const GENERATED = '[data-tavlen-generated]';

  function idsOf(el) {
    const v = el && el.getAttribute ? el.getAttribute(ATTR) : null;
    return v ? v.split(/\s+/).filter(Boolean) : [];
  }

  function base36Random(n) {
    const c = root.crypto;
    let out = '';
    const bytes = c && c.getRandomValues ? c.getRandomValues(new Uint8Array(n)) : null;
    for (let i = 0; i < n; i++) out += ((bytes ? bytes[i] : Math.floor(Math.random() * 256)) % 36).toString(36);
    return out;
  }

  function newId() {
    const B = root.BlockIds;
    try { if (B && typeof B.mint === 'function') { const id = B.mint(); if (id) return String(id); } } catch (e) { /* falls back below */ }
    return 'C' + Date.now().toString(36) + base36Random(6);
  }

  function generated(el) { return !!(el && el.closest && el.closest(GENERATED)); }

  function elementsFor(flow, id) {
    if (!flow || !id) return [];
    return Array.from(flow.querySelectorAll('[' + ATTR + ']')).filter((el) => idsOf(el).includes(id) && !generated(el));
  }

  function textFor(flow, id) {
    return elementsFor(flow, id).map((el) => el.textContent).join(' ').replace(/\s+/g, ' ').trim();
  }

  // What textFor gives, for every comment in one scan of the flow: a list of many comments
  // asked one by one scanned the flow once for each.
  function textsFor(flow) {
    const parts = new Map();
    if (flow) {
      for (const el of Array.from(flow.querySelectorAll('[' + ATTR + ']'))) {
        if (generated(el)) continue;
        for (const id of new Set(idsOf(el))) { if (!parts.has(id)) parts.set(id, []); parts.get(id).push(el.textContent); }
      }
    }
    const out = new Map();
    for (const [id, list] of parts) out.set(id, list.join(' ').replace(/\s+/g, ' ').trim());
    return out;
  }

  // The text nodes a range touches, cut to the range, leaving out generated and locked content.
  function isolate(D, range, skipLocked) {
    let anc = range.commonAncestorContainer;
    if (anc.nodeType === 3) anc = anc.parentNode;
    const nodes = [];
    const walker = D.createTreeWalker(anc, 4 /* text */);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!n.data || !range.intersectsNode(n)) continue;
      const p = n.parentElement;
      if (p && (generated(p) || (skipLocked && p.closest('[contenteditable="false"]')))) continue;
      nodes.push(n);
    }
    const parts = [];
    const sc = range.startContainer, so = range.startOffset, ec = range.endContainer, eo = range.endOffset;
    for (let n of nodes) {
      if (n === ec && eo < n.data.length) n.splitText(eo);
      if (n === sc && so > 0) { if (so >= n.data.length) continue; n = n.splitText(so); }
      if (n.data) parts.push(n);
    }
    return parts;
  }

  // A caret alone grows to the word around it.
  function growToWord(range) {
    if (!range.collapsed) return true;
    const n = range.startContainer;
    if (n.nodeType !== 3) return false;
    const t = n.data;
    let a = range.startOffset, b = range.startOffset;
    while (a > 0 && !/\s/.test(t[a - 1])) a--;
    while (b < t.length && !/\s/.test(t[b])) b++;
    if (a === b) return false;
    range.setStart(n, a);
    range.setEnd(n, b);
    return true;
  }

  function wrap(D, flow, range, id) {
    if (!growToWord(range)) return 0;
    const parts = isolate(D, range, true);
    let count = 0;
    for (const part of parts) {
      if (parts.length > 1 && !part.data.trim()) continue;
      const parent = part.parentElement;
      if (parent && parent.hasAttribute(ATTR) && parent.childNodes.length === 1) {
        const ids = idsOf(parent);
        if (!ids.includes(id)) parent.setAttribute(ATTR, ids.concat(id).join(' '));
      } else {
        const span = D.createElement('span');
        span.setAttribute(ATTR, id);
        part.parentNode.insertBefore(span, part);
        span.appendChild(part);
      }
      count++;
    }
    return count;
  }

  function unwrapElement(el) {
    const p = el.parentNode;
    while (el.firstChild) p.insertBefore(el.firstChild, el);
    p.removeChild(el);
    if (p.normalize) p.normalize();
  }

  function unwrap(flow, id) {
    for (const el of Array.from(flow.querySelectorAll('[' + ATTR + ']'))) {
      const ids = idsOf(el);
      if (!ids.includes(id)) continue;
      const rest = ids.filter((x) => x !== id);
      if (rest.length) el.setAttribute(ATTR, rest.join(' '));
      else if (el.tagName === 'SPAN' && el.attributes.length === 1) unwrapElement(el);
      else el.removeAttribute(ATTR);
    }
  }

  function select(D, flow, id) {
    const els = elementsFor(flow, id);
    if (!els.length) return null;
    const r = D.createRange();
    r.setStartBefore(els[0]);
    r.setEndAfter(els[els.length - 1]);
    const sel = D.getSelection ? D.getSelection() : (D.defaultView && D.defaultView.getSelection());
    if (sel) { sel.removeAllRanges(); sel.addRange(r); }
    return els[0];
  }

  function focus(flow, id) {
    for (const el of Array.from(flow.querySelectorAll('.comment-active'))) el.classList.remove('comment-active');
    if (!id) return;
    for (const el of elementsFor(flow, id)) el.classList.add('comment-active');
  }

  function idsAt(node) {
    const out = [];
    let el = node && (node.nodeType === 1 ? node : node.parentElement);
    for (; el; el = el.parentElement) {
      const ids = idsOf(el);
      for (let i = ids.length - 1; i >= 0; i--) if (!out.includes(ids[i])) out.push(ids[i]);
    }
    return out;
  }

  function ordered(flow, threads) {
    const pos = new Map();
    let k = 0;
    if (flow) for (const el of flow.querySelectorAll('[' + ATTR + ']')) { for (const id of idsOf(el)) if (!pos.has(id)) pos.set(id, k); k++; }
    const list = (threads || []).slice();
    const at = (t) => (pos.has(t.id) ? pos.get(t.id) : Infinity);
    const text = (t) => String(t.at || '');
    return list.map((t, i) => [t, i]).sort((a, b) => {
      const pa = at(a[0]), pb = at(b[0]);
      if (pa !== pb) return pa < pb ? -1 : 1;
      const ta = text(a[0]), tb = text(b[0]);
      if (ta !== tb) return ta < tb ? -1 : 1;
      return a[1] - b[1];
    }).map((x) => x[0]);
  }

  // The threads a save writes: all but a draft nothing was written in yet. A comment that
  // came in empty from a file is the file's own and goes back with it.
  function saved(threads) {
    return (threads || []).filter((t) => t && (!t.draft || (typeof t.text === 'string' && t.text.trim()) || (Array.isArray(t.replies) && t.replies.length)))
      .map((t) => { if (!('draft' in t)) return t; const c = Object.assign({}, t); delete c.draft; return c; });
  }

  const Comments = { ATTR, idsOf, newId, elementsFor, textFor, textsFor, wrap, unwrap, select, focus, idsAt, ordered, saved, isolate };
  root.Comments = Comments;
  if (typeof module === 'object' && module.exports) module.exports = Comments;
})(typeof window !== 'undefined' ? window : globalThis);
