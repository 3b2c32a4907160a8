/* Track: tracked changes in the flow. Inserted text sits in an ins element and deleted text
   stays in a del element, each with the change's id and author; the records (who, when)
   live on the page's state by id. A run of typing by one author joins the mark beside it,
   so it is one change and one text node, not one per key. */
(function (root) {
  'use strict';

  const SELECTOR = 'ins[data-change], del[data-change]';
  const GENERATED = '[data-tavlen-generated]';

  function generated(el) { return !!(el && el.closest && el.closest(GENERATED)); }

  function base36Random(n) {
    const c = root.crypto;
    const bytes = c && c.getRandomValues ? c.getRandomValues(new Uint8Array(n)) : null;
    let out = '';
    for (let i = 0; i < n; i++) out += ((bytes ? bytes[i] : Math.floor(Math.random() * 256)) % 36).toString(36);
    return out;
  }

  function newId() {
    const B = root.BlockIds;
    try { if (B && typeof B.mint === 'function') { const id = B.mint(); if (id) return String(id); } } catch (e) { /* falls back below */ }
    return 'T' + Date.now().toString(36) + base36Random(6);
  }

  function blockOf(flow, node) {
    if (root.Paginate) return root.Paginate.topOf(flow, node);
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n || null;
  }

  function textNodes(D, block) {
    const out = [];
    const w = D.createTreeWalker(block, 4);
    for (let n = w.nextNode(); n; n = w.nextNode()) out.push(n);
    return out;
  }

  // {block, offset}: the block of the flow that holds the position and the characters before it.
  function pointOf(D, flow, node, offset) {
    if (!flow || !node || !flow.contains(node) || node === flow) return null;
    const block = blockOf(flow, node);
    if (!block) return null;
    try {
      const r = D.createRange();
      r.setStart(block, 0);
      r.setEnd(node, offset);
      let count = 0;
      for (const t of textNodes(D, block)) {
        if (t === node) return { block, offset: count + offset };
        if (r.comparePoint(t, t.data.length) === 0) count += t.data.length;
        else break;
      }
      return { block, offset: count };
    } catch (e) { return null; }
  }

  function nodeAt(D, block, offset) {
    const nodes = textNodes(D, block);
    if (!nodes.length) return null;
    let run = 0;
    for (const n of nodes) {
      if (run + n.data.length >= offset) return { node: n, offset: Math.max(0, offset - run) };
      run += n.data.length;
    }
    const last = nodes[nodes.length - 1];
    return { node: last, offset: last.data.length };
  }

  function isolate(D, range) {
    let anc = range.commonAncestorContainer;
    if (anc.nodeType === 3) anc = anc.parentNode;
    const nodes = [];
    const w = D.createTreeWalker(anc, 4);
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      if (n.data && range.intersectsNode(n) && !generated(n.parentElement)) nodes.push(n);
    }
    const sc = range.startContainer, so = range.startOffset, ec = range.endContainer, eo = range.endOffset;
    const parts = [];
    for (let n of nodes) {
      if (n === ec && eo < n.data.length) { if (eo === 0) continue; n.splitText(eo); }
      if (n === sc && so > 0) { if (so >= n.data.length) continue; n = n.splitText(so); }
      if (n.data) parts.push(n);
    }
    return parts;
  }

  function markOf(node, tag) {
    const el = node.parentElement && node.parentElement.closest(SELECTOR);
    return el && el.tagName.toLowerCase() === tag ? el : null;
  }

  function sameMark(el, tag, author) {
    return !!(el && el.nodeType === 1 && el.tagName.toLowerCase() === tag && el.hasAttribute('data-change') && el.getAttribute('data-author') === author);
  }

  function sibling(node, dir) {
    let s = dir < 0 ? node.previousSibling : node.nextSibling;
    while (s && s.nodeType === 3 && !s.data) s = dir < 0 ? s.previousSibling : s.nextSibling;
    return s;
  }

  function addRecord(records, id, tag, author, at) {
    if (records && !Object.prototype.hasOwnProperty.call(records, id)) records[id] = { id, kind: tag, author, at };
  }

  // Wraps one text node as the tag; answers the mark that holds it.
  function wrapNode(D, node, tag, author, id, records, at) {
    const prev = sibling(node, -1);
    if (sameMark(prev, tag, author)) { prev.appendChild(node); prev.normalize(); return prev; }
    const next = sibling(node, 1);
    if (sameMark(next, tag, author)) { next.insertBefore(node, next.firstChild); next.normalize(); return next; }
    return newMark(D, node, tag, author, id, records, at);
  }

  // `node` wrapped in a mark of its own, the change recorded.
  function newMark(D, node, tag, author, id, records, at) {
    const el = D.createElement(tag);
    el.setAttribute('data-change', id);
    el.setAttribute('data-author', author);
    node.parentNode.insertBefore(el, node);
    el.appendChild(node);
    addRecord(records, id, tag, author, at);
    return el;
  }

  // The text nodes a range touches, not cut.
  function touched(D, range) {
    let anc = range.commonAncestorContainer;
    if (anc.nodeType === 3) return anc.data ? [anc] : [];
    const out = [];
    const w = D.createTreeWalker(anc, 4);
    for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data && range.intersectsNode(n) && !generated(n.parentElement)) out.push(n);
    return out;
  }

  function markInserted(D, range, author, records, at) {
    // Typing on inside one's own insertion changes nothing: no node is cut or moved, so the
    // engine's quick path for text stays open.
    const mine = touched(D, range).map((n) => markOf(n, 'ins')).filter(Boolean);
    if (mine.length && mine.every((m) => m.getAttribute('data-author') === author) && mine.length === touched(D, range).length) return mine;
    const id = newId();
    const marks = [];
    for (const n of isolate(D, range)) {
      const own = markOf(n, 'ins');
      if (own && own.getAttribute('data-author') === author) { own.normalize(); marks.push(own); continue; }
      marks.push(wrapNode(D, n, 'ins', author, id, records, at));
    }
    return marks;
  }

  function hasText(el) { return !!el.textContent; }

  function markDeleted(D, range, author, records, at) {
    const id = newId();
    let first = null, last = null;
    for (const n of isolate(D, range)) {
      const gone = markOf(n, 'del');
      if (gone) { first = first || gone; last = gone; continue; }
      const own = markOf(n, 'ins');
      if (own && own.getAttribute('data-author') === author) {
        const holder = n.parentElement;
        n.remove();
        if (!hasText(own)) own.remove();
        else if (holder && holder !== own && own.contains(holder) && !hasText(holder)) holder.remove();
        continue;
      }
      const mark = wrapNode(D, n, 'del', author, id, records, at);
      first = first || mark;
      last = mark;
    }
    return { first, last };
  }

  function markElement(D, el, tag, author, records, at) {
    const id = newId();
    newMark(D, el, tag, author, id, records, at);
    return id;
  }

  function elementsFor(flow, id) {
    if (!flow || !id) return [];
    return Array.from(flow.querySelectorAll(SELECTOR)).filter((el) => el.getAttribute('data-change') === id && !generated(el));
  }

  function unwrapElement(el) {
    const p = el.parentNode;
    while (el.firstChild) p.insertBefore(el.firstChild, el);
    p.removeChild(el);
    p.normalize();
  }

  const PARAGRAPHS = 'p, h1, h2, h3, h4, h5, h6, pre, li, td, th';
  const JOINS = ['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'PRE', 'LI'];

  // The paragraph after `block`: beside it in a list or a cell, else the next block of the flow
  // (read through the page groups, whole again when pagination cut it).
  function paragraphAfter(flow, block) {
    const P = root.Paginate;
    if (block.parentNode !== flow && !(P && P.isTop && P.isTop(flow, block))) {
      const next = block.nextElementSibling;
      return next && JOINS.includes(next.tagName) ? next : null;
    }
    let next = P && P.nextTop ? P.nextTop(block) : block.nextElementSibling;
    while (next && generated(next)) next = P && P.nextTop ? P.nextTop(next) : next.nextElementSibling;
    if (next && P && P.joinPieces) next = P.joinPieces(flow, next);
    return next && JOINS.includes(next.tagName) ? next : null;
  }

  // A paragraph's end taken away: its text goes to the start of the paragraph after it, which
  // keeps its own look, as the end that remains does in Word. Without a paragraph after it
  // (the last one, or the end of a cell) only the mark goes.
  function removeParagraphEnd(flow, mark) {
    const P = root.Paginate;
    let block = mark.closest(PARAGRAPHS);
    mark.remove();
    if (!block || !flow.contains(block) || !JOINS.includes(block.tagName)) return;
    if (P && P.joinPieces && (block.parentNode === flow || (P.isTop && P.isTop(flow, block)))) block = P.joinPieces(flow, block);
    const next = paragraphAfter(flow, block);
    if (!next) return;
    const kids = Array.from(block.childNodes);
    // The line break that held an empty paragraph open is not text.
    if (kids.length && kids[kids.length - 1].nodeName === 'BR') kids.pop().remove();
    const first = next.firstChild;
    for (const k of kids) next.insertBefore(k, first);
    block.remove();
    next.normalize();
  }

  function decide(flow, id, keep) {
    const els = elementsFor(flow, id);
    for (const el of els) {
      if (!el.parentNode) continue;
      if (el.hasAttribute('data-tavlen-para-mark')) {
        if (el.tagName.toLowerCase() === keep) el.remove();
        else removeParagraphEnd(flow, el);
      } else if (el.tagName.toLowerCase() === keep) unwrapElement(el);
      else el.remove();
    }
    return els.length;
  }

  // ---- Word's table changes kept as read (a cell's data-tavlen-rev) ------------------------

  // Accepting all drops each kept change and takes away the rows it deleted; rejecting all
  // takes away the rows it inserted. A cell inserted or deleted keeps its place in the row
  // (the table keeps its grid) and loses its text where it goes. Property changes, a table's
  // and those of runs and paragraphs, keep the present look either way.
  function decideKept(flow, keep) {
    if (!flow) return 0;
    let count = 0;
    for (const cell of Array.from(flow.querySelectorAll('td[data-tavlen-rev], th[data-tavlen-rev]'))) {
      if (generated(cell) || !flow.contains(cell)) continue;
      const rev = cell.getAttribute('data-tavlen-rev') || '';
      count += (rev.match(/<w:(?:ins|del|cellIns|cellDel|cellMerge|[A-Za-z]+Change)\b/g) || []).length;
      cell.removeAttribute('data-tavlen-rev');
      const row = cell.closest('tr');
      if (row && (keep === 'ins' ? /<w:del\b/ : /<w:ins\b/).test(rev)) { row.remove(); continue; }
      if ((keep === 'ins' ? /<w:cellDel\b/ : /<w:cellIns\b/).test(rev)) cell.innerHTML = '<br>';
    }
    // A run's or paragraph's change of look (its kept token "rev=N"): the present look stays.
    for (const el of Array.from(flow.querySelectorAll('[data-tavlen-kept*="rev="]'))) {
      if (generated(el) || !flow.contains(el)) continue;
      const tokens = (el.getAttribute('data-tavlen-kept') || '').split(';');
      const rest = tokens.filter((t) => !/^rev=/.test(t));
      if (rest.length === tokens.length) continue;
      count += 1;
      if (rest.length) el.setAttribute('data-tavlen-kept', rest.join(';'));
      else el.removeAttribute('data-tavlen-kept');
    }
    return count;
  }

  function accept(flow, id) { return decide(flow, id, 'ins'); }
  function reject(flow, id) { return decide(flow, id, 'del'); }

  function ids(flow) {
    const out = [];
    if (!flow) return out;
    for (const el of flow.querySelectorAll(SELECTOR)) {
      if (generated(el)) continue;
      const id = el.getAttribute('data-change');
      if (id && !out.includes(id)) out.push(id);
    }
    return out;
  }

  function idAt(node) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    const mark = el && el.closest ? el.closest(SELECTOR) : null;
    return mark && !generated(mark) ? mark.getAttribute('data-change') : null;
  }

  function live(flow, records) {
    const have = new Set(ids(flow));
    const out = {};
    for (const id of Object.keys(records || {})) if (have.has(id)) out[id] = records[id];
    return out;
  }

  // Renames the "Unknown" records this window made (ids in `mine`, made at or after `since`)
  // and their marks; records that came with the file keep their author.
  function rename(flow, records, mine, since, name) {
    let count = 0;
    for (const id of Object.keys(records || {})) {
      const r = records[id];
      if (!r || r.author !== 'Unknown' || !mine.has(id) || String(r.at) < since) continue;
      r.author = name;
      for (const el of elementsFor(flow, id)) el.setAttribute('data-author', name);
      count++;
    }
    return count;
  }

  const Track = { SELECTOR, newId, pointOf, nodeAt, markInserted, markDeleted, markElement, elementsFor, accept, reject, decideKept, ids, idAt, live, rename };
  root.Track = Track;
  if (typeof module === 'object' && module.exports) module.exports = Track;
})(typeof window !== 'undefined' ? window : globalThis);
