/* Commands: every edit the ribbon, the keys and the menus make to the document. Block work is
   done on the elements themselves, so the markup is exactly what the document format defines;
   inline work goes through the engine's editing commands, the one facility that handles a
   selection across several elements. Commands never record undo steps or lay the document out:
   the editor page wraps each one as an edit. */
(function (root) {
  'use strict';

  const BLOCK_STYLES = Object.freeze({
    title: { tag: 'h1', cls: 's-title', label: 'Title' },
    subtitle: { tag: 'p', cls: 's-subtitle', label: 'Subtitle' },
    h1: { tag: 'h1', cls: 's-h1', label: 'Heading 1' },
    h2: { tag: 'h2', cls: 's-h2', label: 'Heading 2' },
    h3: { tag: 'h3', cls: 's-h3', label: 'Heading 3' },
    h4: { tag: 'h4', cls: 's-h4', label: 'Heading 4' },
    h5: { tag: 'h5', cls: 's-h5', label: 'Heading 5' },
    h6: { tag: 'h6', cls: 's-h6', label: 'Heading 6' },
    body: { tag: 'p', cls: 's-body', label: 'Body' },
    quote: { tag: 'blockquote', cls: 's-quote', label: 'Quote' },
    code: { tag: 'pre', cls: 's-code', label: 'Code' },
    caption: { tag: 'p', cls: 's-caption', label: 'Caption' },
  });
  const GENERATED = '[data-tavlen-generated]';
  const TEXT_BLOCK = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE']);
  const ID_ATTRIBUTES = ['data-block-id', 'data-merged-ids'];

  let flow = null;
  let doc = null;
  let lastUnit = null;
  // A fault of the page's own code goes to the one reporting function (DocIO, loaded after this).
  const fault = (where, e) => (root.DocIO || (typeof require === 'function' ? require('./docio.js') : null)).reportFault(where, e);

  function init(f, d) { flow = f; doc = d; lastUnit = null; watchCounts(); }

  // ---- the selection and its blocks ----------------------------------------------------------

  function win() { return doc && doc.defaultView; }

  function selection() {
    if (!doc || !flow) return null;
    const sel = win().getSelection();
    if (!sel || !sel.rangeCount || !flow.contains(sel.getRangeAt(0).startContainer)) return null;
    return sel;
  }

  function range() { const s = selection(); return s ? s.getRangeAt(0) : null; }

  function placeCaret(node, offset, end) {
    const sel = win().getSelection();
    const r = doc.createRange();
    if (end !== undefined) { r.setStart(node, offset); r.setEnd(end.node, end.offset); } else { r.setStart(node, offset); r.collapse(true); }
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function caretAtStart(el) { placeCaret(el, 0); }

  function caretAfter(node) {
    const parent = node.parentNode;
    placeCaret(parent, Array.prototype.indexOf.call(parent.childNodes, node) + 1);
  }

  function exec(name, value) {
    if (!selection()) return false;
    try {
      doc.execCommand('styleWithCSS', false, true);
      return doc.execCommand(name, false, value === undefined ? null : value);
    } catch (e) { /* the engine refused the command: nothing changed */ return false; }
  }

  function isGenerated(el) { return !!(el && el.nodeType === 1 && el.matches(GENERATED)); }

  // The flow's blocks may stand in layout wrappers of a few blocks each (see Paginate): a
  // wrapper's children are the flow's own.
  function atTop(parent) {
    if (parent === flow) return true;
    const P = root.Paginate;
    return !!(P && P.isGroup(parent) && P.isLevel(flow, parent));
  }
  function flowBlocks() { const P = root.Paginate; return P ? P.tops(flow) : Array.from(flow.children); }
  function nextTop(el) { const P = root.Paginate; return P ? P.nextTop(el) : el.nextElementSibling; }
  function prevTop(el) { const P = root.Paginate; return P ? P.prevTop(el) : el.previousElementSibling; }
  function lastTop() { const P = root.Paginate; return P ? P.lastTop(flow) : flow.lastElementChild; }
  // The next or previous sibling block, through the wrappers at the flow's own level.
  function step(el, forward) {
    if (atTop(el.parentNode)) return forward ? nextTop(el) : prevTop(el);
    return forward ? el.nextElementSibling : el.previousElementSibling;
  }
  function topOf(node) {
    let n = node;
    while (n && n !== flow && !atTop(n.parentNode)) n = n.parentNode;
    return n && n !== flow ? n : null;
  }

  function isHost(el) {
    if (!el || el.nodeType !== 1 || !flow) return false;
    if (atTop(el.parentNode)) return el.classList.contains('s-columns') || el.classList.contains('s-textbox');
    return el.classList.contains('s-side') && !!el.parentNode && el.parentNode.classList.contains('s-columns') && atTop(el.parentNode.parentNode);
  }

  function blockOf(node) {
    let n = node && node.nodeType === 3 ? node.parentNode : node;
    while (n && n !== flow) {
      const parent = n.parentNode;
      if (atTop(parent) || isHost(parent)) return n.nodeType === 1 ? n : null;
      n = parent;
    }
    return null;
  }

  function nextContent(el) {
    let n = el ? step(el, true) : null;
    while (n && isGenerated(n)) n = step(n, true);
    return n;
  }

  function selectedBlocks() {
    const r = range();
    if (!r) return [];
    let startNode = r.startContainer;
    const level = (n) => n === flow || isHost(n) || (n !== flow && atTop(n.parentNode) && root.Paginate && root.Paginate.isGroup(n));
    if (level(startNode)) startNode = startNode.childNodes[r.startOffset] || startNode.lastChild || startNode;
    while (root.Paginate && root.Paginate.isGroup(startNode) && startNode.firstElementChild) startNode = startNode.firstElementChild;
    let endNode = r.endContainer;
    if (level(endNode) && !r.collapsed) endNode = endNode.childNodes[Math.max(0, r.endOffset - 1)] || endNode;
    else if (level(endNode)) endNode = startNode;
    while (root.Paginate && root.Paginate.isGroup(endNode) && endNode.lastElementChild) endNode = endNode.lastElementChild;
    if (root.Paginate && root.Paginate.isGroup(endNode)) endNode = startNode;
    const first = blockOf(startNode);
    if (!first) return [];
    const last = blockOf(endNode) || first;
    const out = [];
    for (let b = first; b; b = nextContent(b)) {
      if (!isGenerated(b)) out.push(b);
      if (b === last) break;
    }
    return out;
  }

  function currentStyle() {
    const b = selectedBlocks()[0];
    if (!b) return '';
    for (const name of Object.keys(BLOCK_STYLES)) {
      const st = BLOCK_STYLES[name];
      if (b.tagName.toLowerCase() === st.tag && b.classList.contains(st.cls)) return name;
    }
    return '';
  }

  function blocksHave(attribute) {
    const blocks = selectedBlocks();
    return blocks.length > 0 && blocks.every((b) => b.hasAttribute(attribute));
  }

  function cellOf(node) {
    let n = node && node.nodeType === 3 ? node.parentNode : node;
    while (n && n !== flow) { if (n.tagName === 'TD' || n.tagName === 'TH') return n; n = n.parentNode; }
    return null;
  }

  function ownCells(table) {
    const out = [];
    for (const row of Array.from(table.querySelectorAll('tr'))) {
      if (row.closest('table') !== table) continue;
      for (const c of Array.from(row.children)) if (c.tagName === 'TD' || c.tagName === 'TH') out.push(c);
    }
    return out;
  }

  function selectedCells() {
    const r = range();
    if (!r) return [];
    const a = cellOf(r.startContainer);
    if (!a) return [];
    const b = cellOf(r.endContainer);
    const table = a.closest('table');
    if (!b || b.closest('table') !== table) return [a];
    const cells = ownCells(table);
    let i = cells.indexOf(a), j = cells.indexOf(b);
    if (i > j) [i, j] = [j, i];
    return cells.slice(i, j + 1);
  }

  function selectAll() {
    if (!flow) return;
    const sel = win().getSelection();
    const r = doc.createRange();
    r.selectNodeContents(flow);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  // The run of blocks around the caret's block that look like it: the same element and class.
  function selectSimilar() {
    const r = range();
    if (!r) return { count: 0, elsewhere: 0 };
    let start = r.startContainer;
    if (start === flow || isHost(start) || (root.Paginate && root.Paginate.isGroup(start))) start = start.childNodes[r.startOffset] || start;
    while (root.Paginate && root.Paginate.isGroup(start) && start.firstElementChild) start = start.firstElementChild;
    const block = blockOf(start);
    if (!block) return { count: 0, elsewhere: 0 };
    const same = (el) => el && el.nodeType === 1 && !isGenerated(el) && el.tagName === block.tagName && (el.getAttribute('class') || '') === (block.getAttribute('class') || '');
    let first = block, last = block;
    for (let p = step(block, false); same(p); p = step(p, false)) first = p;
    for (let n = step(block, true); same(n); n = step(n, true)) last = n;
    let count = 0;
    for (let b = first; b; b = step(b, true)) { count++; if (b === last) break; }
    const sel = win().getSelection();
    const nr = doc.createRange();
    nr.setStartBefore(first);
    nr.setEndAfter(last);
    sel.removeAllRanges();
    sel.addRange(nr);
    let elsewhere = 0;
    const inRun = new Set();
    for (let b = first; b; b = step(b, true)) { inRun.add(b); if (b === last) break; }
    for (const el of flowBlocks()) if (!inRun.has(el) && same(el)) elsewhere++;
    return { count, elsewhere };
  }

  function columnsAtSelection() {
    const b = selectedBlocks()[0];
    if (!b) return null;
    if (b.classList.contains('s-columns') && atTop(b.parentNode)) return b;
    const c = b.closest('.s-columns');
    return c && atTop(c.parentNode) ? c : null;
  }

  function textBoxOf(node) {
    const el = node && node.nodeType === 3 ? node.parentNode : node;
    const box = el && el.closest ? el.closest('.s-textbox') : null;
    return box && flow && flow.contains(box) ? box : null;
  }

  // ---- block formatting ------------------------------------------------------------------------

  function emptyParagraph() {
    const p = doc.createElement('p');
    p.className = 's-body';
    p.appendChild(doc.createElement('br'));
    return p;
  }

  // The selection's two ends, kept while blocks are replaced: the text moves, not copies, so an
  // end in the text stays where it was; `moved` hands an end held by a replaced element to the
  // one that takes its children, and `intoItems` an end held between a list's items to the item
  // next to it. `putBack` puts the selection back, or the caret at the end of `fallback`.
  function keptEnds() {
    const r = range();
    const ends = r ? { sc: r.startContainer, so: r.startOffset, ec: r.endContainer, eo: r.endOffset } : null;
    return {
      ends,
      moved(from, to) {
        if (!ends) return;
        if (ends.sc === from) ends.sc = to;
        if (ends.ec === from) ends.ec = to;
      },
      intoItems(list, items, spare) {
        if (!ends) return;
        if (ends.sc === list) { const at = items[ends.so] || null; ends.sc = at || items[items.length - 1] || spare; ends.so = at ? 0 : ends.sc.childNodes.length; }
        if (ends.ec === list) { const at = items[ends.eo - 1] || null; ends.ec = at || items[0] || spare; ends.eo = at ? at.childNodes.length : 0; }
      },
      putBack(fallback) {
        if (ends && doc.contains(ends.sc) && doc.contains(ends.ec)) {
          try { placeCaret(ends.sc, ends.so, { node: ends.ec, offset: ends.eo }); return; } catch (e) { /* an offset the edit took away is refused: placed below, or the selection stays */ }
        }
        if (fallback) placeCaret(fallback, fallback.childNodes.length);
      },
    };
  }

  function applyStyle(name) {
    const style = BLOCK_STYLES[name];
    if (!style) return;
    const kept = keptEnds();
    for (const block of selectedBlocks()) {
      if (block.getAttribute('contenteditable') === 'false') continue;
      if (block.tagName === 'UL' || block.tagName === 'OL') {
        let after = block;
        for (const li of Array.from(block.children).filter((c) => c.tagName === 'LI')) {
          const el = doc.createElement(style.tag);
          el.className = style.cls;
          while (li.firstChild) el.appendChild(li.firstChild);
          after.after(el);
          after = el;
        }
        block.remove();
        continue;
      }
      if (block.tagName.toLowerCase() === style.tag) { block.className = style.cls; continue; }
      const next = doc.createElement(style.tag);
      for (const a of Array.from(block.attributes)) if (a.name !== 'class') next.setAttribute(a.name, a.value);
      next.className = style.cls;
      while (block.firstChild) next.appendChild(block.firstChild);
      block.replaceWith(next);
      kept.moved(block, next);
    }
    kept.putBack(null);
  }

  function setStyleProp(el, prop, value) {
    if (value === '' || value === null || value === undefined) el.style.removeProperty(prop);
    else el.style.setProperty(prop, value);
    if (!el.getAttribute('style') || !el.getAttribute('style').trim()) el.removeAttribute('style');
  }

  function align(how) {
    const value = ['left', 'center', 'right', 'justify'].indexOf(how) >= 0 ? how : '';
    const cells = selectedCells();
    const targets = cells.length ? cells : selectedBlocks();
    for (const el of targets) setStyleProp(el, 'text-align', value);
  }

  function lineHeight(value) {
    const v = value === '' || value === null || value === undefined ? '' : String(Number(value));
    for (const b of selectedBlocks()) setStyleProp(b, 'line-height', v === 'NaN' ? '' : v);
  }

  function spaceAfter(ems) {
    const v = ems === '' || ems === null || ems === undefined || !isFinite(Number(ems)) ? '' : Number(ems) + 'em';
    for (const b of selectedBlocks()) setStyleProp(b, 'margin-bottom', v);
  }

  function firstLine(length) {
    const v = length === null || length === undefined ? '' : String(length).trim();
    for (const b of selectedBlocks()) {
      if (!v) { setStyleProp(b, 'text-indent', ''); setStyleProp(b, 'padding-left', ''); continue; }
      setStyleProp(b, 'text-indent', v);
      if (v[0] === '-' && !b.style.paddingLeft) setStyleProp(b, 'padding-left', v.slice(1));
    }
  }

  function indent(ems) {
    const r = range();
    const li = r ? (r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode).closest('li') : null;
    if (li && flow.contains(li)) { if (ems > 0) nestItem(li); else liftItem(li); return; }
    for (const b of selectedBlocks()) {
      // A Word paragraph's indent is in points, twelve to the em the model keeps.
      const points = /pt$/.test(b.style.marginLeft || '');
      const now = (parseFloat(b.style.marginLeft) || 0) / (points ? 12 : 1);
      const next = Math.max(0, Math.min(12, now + ems));
      setStyleProp(b, 'margin-left', next ? (points ? Math.round(next * 120) / 10 + 'pt' : next + 'em') : '');
    }
  }

  function keepWithNext(on) { for (const b of selectedBlocks()) { if (on) b.setAttribute('data-keep-with-next', '1'); else b.removeAttribute('data-keep-with-next'); } }
  function keepTogether(on) { for (const b of selectedBlocks()) { if (on) b.setAttribute('data-keep-together', '1'); else b.removeAttribute('data-keep-together'); } }

  function toggleList(kind) {
    const tag = kind === 'ordered' ? 'OL' : 'UL';
    const blocks = selectedBlocks();
    if (!blocks.length) return;
    // The selection is kept where it was; an end outside the blocks goes to their edge.
    const kept = keptEnds();
    const ends = kept.ends;
    if (ends) {
      const first = blocks[0], last = blocks[blocks.length - 1];
      if (!blocks.some((b) => b.contains(ends.sc))) { ends.sc = first; ends.so = 0; }
      if (!blocks.some((b) => b.contains(ends.ec))) { ends.ec = last; ends.eo = last.childNodes.length; }
    }
    if (blocks.every((b) => b.tagName === tag)) {
      let firstP = null;
      for (const list of blocks) {
        let after = list;
        const items = Array.from(list.children);
        kept.intoItems(list, items, list);
        for (const li of items) {
          const p = doc.createElement('p');
          p.className = 's-body';
          while (li.firstChild) p.appendChild(li.firstChild);
          if (!p.firstChild) p.appendChild(doc.createElement('br'));
          kept.moved(li, p);
          after.after(p);
          after = p;
          if (!firstP) firstP = p;
        }
        list.remove();
      }
      kept.putBack(firstP);
      return;
    }
    const list = doc.createElement(tag.toLowerCase());
    blocks[0].before(list);
    for (const block of blocks) {
      if (block.tagName === 'UL' || block.tagName === 'OL') {
        const items = Array.from(block.children);
        kept.intoItems(block, items, list);
        for (const li of items) list.appendChild(li);
        block.remove();
        continue;
      }
      const li = doc.createElement('li');
      while (block.firstChild) li.appendChild(block.firstChild);
      if (!li.firstChild) li.appendChild(doc.createElement('br'));
      kept.moved(block, li);
      list.appendChild(li);
      block.remove();
    }
    kept.putBack(list.lastElementChild);
  }

  function numbering(mode) {
    const lists = selectedBlocks().filter((b) => b.tagName === 'OL');
    for (const ol of lists) {
      if (mode !== 'continue') { ol.removeAttribute('start'); continue; }
      let prev = ol.previousElementSibling;
      while (prev && prev.tagName !== 'OL') prev = prev.previousElementSibling;
      if (!prev) { ol.removeAttribute('start'); continue; }
      const s = Number(prev.getAttribute('start'));
      const first = isFinite(s) && s ? s : 1;
      ol.setAttribute('start', String(first + Array.from(prev.children).filter((c) => c.tagName === 'LI').length));
    }
    return lists.length;
  }

  function clearFormat() {
    exec('removeFormat');
    for (const b of selectedBlocks()) b.removeAttribute('style');
  }

  // When the engine joins two blocks it copies the styles it finds on the way, the page wrappers'
  // pass-through ones ("font-family: inherit" and the like), onto a span round the moved text.
  // Such a declaration of an inherited property changes nothing where it stands, but a saved file
  // would keep it (and a Word file would name the font "inherit"): they are taken out, and a span
  // left with nothing on it gives its contents back to its parent. The caret keeps its place.
  const INHERITED = /^(font(-.*)?|line-height|text-indent|text-align|text-transform|color|letter-spacing|word-spacing)$/;
  function dropInheritedStyles(el) {
    if (!el || el.nodeType !== 1) return 0;
    let changed = 0;
    for (const span of Array.from(el.querySelectorAll('span[style*="inherit"]'))) {
      const st = span.style;
      for (const name of Array.from(st)) {
        if (INHERITED.test(name) && st.getPropertyValue(name).trim() === 'inherit' && !st.getPropertyPriority(name)) st.removeProperty(name);
      }
      if (st.length) continue;
      span.removeAttribute('style');
      changed++;
      if (span.attributes.length) continue;
      const s = span.ownerDocument.getSelection ? span.ownerDocument.getSelection() : null;
      const at = (node, offset) => (node === span ? { node: span.parentNode, offset: indexIn(span) + offset } : { node, offset });
      const r = s && s.rangeCount ? s.getRangeAt(0) : null;
      // Moving a node takes the selection out of it, so a caret inside is put back by hand.
      const keep = r && (span.contains(r.startContainer) || span.contains(r.endContainer))
        ? { start: at(r.startContainer, r.startOffset), end: at(r.endContainer, r.endOffset) } : null;
      while (span.firstChild) span.parentNode.insertBefore(span.firstChild, span);
      span.remove();
      if (keep) {
        try { const n = span.ownerDocument.createRange(); n.setStart(keep.start.node, keep.start.offset); n.setEnd(keep.end.node, keep.end.offset); s.removeAllRanges(); s.addRange(n); } catch (e) { /* an offset the unwrapping took away is refused: the caret stays where the engine put it */ }
      }
    }
    return changed;
  }
  function indexIn(node) { let i = 0; for (let c = node.parentNode.firstChild; c && c !== node; c = c.nextSibling) i++; return i; }

  // ---- spaces typed --------------------------------------------------------------------------------

  // The engine types a space as a no-break space where it does not look past its own text node
  // (after a run of formatting ends, at the edge of a tracked insertion) and leaves it so once the
  // next word comes: the file would hold a no-break space nobody typed, and the line could not
  // break there. Each space typed so is noted, and made a plain space once it stands between two
  // characters that are not spaces, where a plain one shows the same. A no-break space the
  // document had is never noted, and one noted before a later edit moved its text is let go.
  // A deletion or a replaced selection can leave one at its seam too (the text after it began
  // with a space, or the one before ended with one): those are noted the same way.
  function typedSpaces() {
    let list = [];
    let aimed = null;
    const textOf = (block) => {
      const w = block.ownerDocument.createTreeWalker(block, 4);
      const nodes = [];
      let text = '';
      for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data.length) { nodes.push([n, text.length]); text += n.data; }
      return { text, nodes };
    };
    const same = (a, b) => a === b || (/[ \u00a0]/.test(a) && /[ \u00a0]/.test(b));
    const charAt = (block, node, at, dir) => {
      if (at >= 0 && at < node.data.length) return node.data[at];
      const w = node.ownerDocument.createTreeWalker(block, 4);
      w.currentNode = node;
      for (let n = dir > 0 ? w.nextNode() : w.previousNode(); n; n = dir > 0 ? w.nextNode() : w.previousNode()) {
        if (n.data.length) return dir > 0 ? n.data[0] : n.data[n.data.length - 1];
      }
      return null;
    };
    const plain = (node, at) => {
      const s = node.ownerDocument.getSelection ? node.ownerDocument.getSelection() : null;
      const keep = s && s.rangeCount ? [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset] : null;
      node.replaceData(at, 1, ' ');
      // Replacing a character pulls a caret just after it back before it.
      if (keep && (keep[0] === node || keep[2] === node)) { try { s.setBaseAndExtent(keep[0], keep[1], keep[2], keep[3]); } catch (e) { /* an offset the text no longer has is refused: the caret stays */ } }
    };
    return {
      // `typed` went in as the text before `end` in `node`.
      note(node, end, typed) {
        if (!node || node.nodeType !== 3 || !typed) return;
        const from = end - typed.length;
        if (from < 0) return;
        // Text typed before a noted space moved it on; one that is no longer a space is let go.
        list = list.filter((x) => {
          if (x.node !== node || x.at < from) return true;
          x.at += typed.length;
          return x.at < node.data.length && /[ \u00a0]/.test(node.data[x.at]);
        });
        for (let k = 0; k < typed.length; k++) if (typed[k] === ' ' && node.data[from + k] === '\u00a0') list.push({ node, at: from + k });
        if (list.length > 16) list = list.slice(-16);
      },
      forget() { list = []; },
      // Before an edit that takes `range` away: the text on either side of it in its blocks, and
      // where the noted spaces stand in it (the engine may rebuild the nodes they are in).
      aim(range, blockOf) {
        aimed = null;
        if (!range || !range.startContainer || !range.endContainer) return;
        const a = blockOf(range.startContainer);
        const b = blockOf(range.endContainer);
        if (!a || !b) return;
        const r = a.ownerDocument.createRange();
        r.setStart(a, 0); r.setEnd(range.startContainer, range.startOffset);
        const left = r.toString();
        r.setStart(range.endContainer, range.endOffset); r.setEnd(b, b.childNodes.length);
        const right = r.toString();
        const kept = { left: [], right: [] };
        if (list.length) {
          const inA = textOf(a);
          const inB = b === a ? inA : textOf(b);
          const from = inB.text.length - right.length;
          for (const x of list) {
            const n = inA.nodes.find((e) => e[0] === x.node);
            if (n && n[1] + x.at < left.length) kept.left.push(n[1] + x.at);
            const m = inB.nodes.find((e) => e[0] === x.node);
            if (m && m[1] + x.at >= from) kept.right.push(m[1] + x.at - from);
          }
        }
        aimed = { left, right, kept };
      },
      // After it, with the caret in `node`: the spaces on either side that the engine made
      // no-break ones are noted, and the noted ones found again. Where the block's text does not
      // begin and end as before, the edit was another one and nothing is noted.
      seam(node, blockOf) {
        const was = aimed;
        aimed = null;
        const block = was && node ? blockOf(node) : null;
        if (!block) return;
        const { text, nodes } = textOf(block);
        const { left, right, kept } = was;
        const tail = text.length - right.length;
        if (tail < left.length) return;
        for (let i = 0; i < left.length; i++) if (!same(left[i], text[i])) return;
        for (let i = 0; i < right.length; i++) if (!same(right[i], text[tail + i])) return;
        const made = [];
        for (let i = 0; i < left.length; i++) if ((left[i] === ' ' || kept.left.includes(i)) && text[i] === '\u00a0') made.push(i);
        for (let i = 0; i < right.length; i++) if ((right[i] === ' ' || kept.right.includes(i)) && text[tail + i] === '\u00a0') made.push(tail + i);
        let k = 0;
        for (const at of made) {
          while (k + 1 < nodes.length && nodes[k + 1][1] <= at) k++;
          const [n, start] = nodes[k];
          if (!list.some((x) => x.node === n && x.at === at - start)) list.push({ node: n, at: at - start });
        }
        if (list.length > 16) list = list.slice(-16);
      },
      // A block just cut in two: a plain space left at its start or its end would not show, and
      // the engine drops such a space at the next key. It becomes a no-break one, noted.
      edges(block) {
        const { text, nodes } = textOf(block);
        if (!text.length) return;
        const solid = Array.from(block.querySelectorAll('img, svg, math, video, iframe, canvas, object, embed, br'));
        const before = (el, n) => !!(el.compareDocumentPosition(n) & 4);
        // Deleted text under review stays as it was deleted.
        const deleted = (n) => !!n.parentElement.closest('del');
        const first = nodes[0][0];
        if (text[0] === ' ' && !deleted(first) && !solid.some((el) => before(el, first))) {
          first.replaceData(0, 1, '\u00a0');
          list.push({ node: first, at: 0 });
        }
        const last = nodes[nodes.length - 1][0];
        if (text.length > 1 && text[text.length - 1] === ' ' && !deleted(last) && !solid.some((el) => before(last, el))) {
          last.replaceData(last.data.length - 1, 1, '\u00a0');
          list.push({ node: last, at: last.data.length - 1 });
        }
        if (list.length > 16) list = list.slice(-16);
      },
      // `blockOf(node)`: the block the space stands in, or null. Answers how many became plain.
      settle(blockOf) {
        let n = 0;
        const keep = [];
        for (const x of list) {
          if (!x.node.isConnected) continue;
          // A plain one is watched on: the engine may make it a no-break space again at the next key.
          const c = x.node.data[x.at];
          if (c === ' ') { keep.push(x); continue; }
          if (c !== '\u00a0') continue;
          const block = blockOf(x.node);
          if (!block) continue;
          const after = charAt(block, x.node, x.at + 1, 1);
          if (after === null) { keep.push(x); continue; }
          const before = charAt(block, x.node, x.at - 1, -1);
          // One still needed (two spaces, the start of the block) is watched on for the next key.
          if (before !== null && !/[\s\u00a0]/.test(before) && !/[\s\u00a0]/.test(after)) { plain(x.node, x.at); n++; }
          keep.push(x);
        }
        list = keep;
        return n;
      },
    };
  }

  // ---- list items --------------------------------------------------------------------------------

  function keepingCaret(fn) {
    const r = range();
    const saved = r ? { sc: r.startContainer, so: r.startOffset, ec: r.endContainer, eo: r.endOffset } : null;
    fn();
    if (saved && doc.contains(saved.sc) && doc.contains(saved.ec)) {
      try { placeCaret(saved.sc, saved.so, { node: saved.ec, offset: saved.eo }); } catch (e) { /* an offset the command took away is refused: the caret stays */ }
    }
  }

  function nestItem(li) {
    const prev = li.previousElementSibling;
    if (!prev || prev.tagName !== 'LI') return false;
    const kind = li.parentNode.tagName.toLowerCase();
    keepingCaret(() => {
      let sub = prev.lastElementChild;
      if (!sub || sub.tagName.toLowerCase() !== kind) { sub = doc.createElement(kind); prev.appendChild(sub); }
      sub.appendChild(li);
      for (const own of Array.from(li.children).filter((c) => c.tagName === 'UL' || c.tagName === 'OL')) {
        let at = li;
        for (const item of Array.from(own.children)) { at.after(item); at = item; }
        own.remove();
      }
    });
    return true;
  }

  function liftItem(li) {
    const list = li.parentNode;
    const parentItem = list && list.parentNode && list.parentNode.tagName === 'LI' ? list.parentNode : null;
    if (!parentItem) return false;
    keepingCaret(() => {
      const after = [];
      for (let n = li.nextElementSibling; n; n = n.nextElementSibling) after.push(n);
      parentItem.after(li);
      if (after.length) {
        const sub = doc.createElement(list.tagName.toLowerCase());
        for (const n of after) sub.appendChild(n);
        li.appendChild(sub);
      }
      if (!list.children.length) list.remove();
    });
    return true;
  }

  // ---- inline formatting -------------------------------------------------------------------------

  function fontFamily(family) { if (family) exec('fontName', family); }
  function textColour(colour) { exec('foreColor', colour); }
  function highlight(colour) { exec('hiliteColor', colour); }

  function wholeBlocks(r, blocks) {
    if (!r || r.collapsed || !blocks.length) return true;
    if (blocks.length > 1) return true;
    return r.toString().trim() === (blocks[0].textContent || '').trim();
  }

  function fontSize(pt) {
    const r = range();
    const blocks = selectedBlocks();
    const value = pt === '' || pt === null || pt === undefined || !isFinite(Number(pt)) ? '' : Number(pt) + 'pt';
    if (!r || r.collapsed || wholeBlocks(r, blocks)) {
      for (const b of blocks) {
        setStyleProp(b, 'font-size', value);
        if (r && !r.collapsed) for (const inner of Array.from(b.querySelectorAll('[style]'))) setStyleProp(inner, 'font-size', '');
      }
      return;
    }
    try {
      const span = doc.createElement('span');
      span.style.fontSize = value;
      span.appendChild(r.extractContents());
      r.insertNode(span);
      placeCaret(span, 0, { node: span, offset: span.childNodes.length });
    } catch (e) { /* a selection across elements the range cannot cut is refused: it stays as it is */ }
  }

  function copyFormat() {
    const r = range();
    if (!r) return null;
    const node = r.startContainer.nodeType === 3 ? r.startContainer.parentNode : r.startContainer;
    if (!flow.contains(node)) return null;
    const cs = win().getComputedStyle(node);
    const line = cs.textDecorationLine || cs.textDecoration || '';
    const weight = cs.fontWeight;
    return {
      style: currentStyle(),
      bold: weight === 'bold' || Number(weight) >= 600,
      italic: cs.fontStyle === 'italic' || cs.fontStyle === 'oblique',
      underline: /underline/.test(line),
      strike: /line-through/.test(line),
      colour: cs.color,
      highlight: cs.backgroundColor,
      font: cs.fontFamily,
      sizePt: Math.round(parseFloat(cs.fontSize) * 0.75 * 10) / 10,
      align: cs.textAlign,
    };
  }

  function pasteFormat(f) {
    const r = range();
    if (!f || !r || r.collapsed) return;
    exec('removeFormat');
    if (f.bold) exec('bold');
    if (f.italic) exec('italic');
    if (f.underline) exec('underline');
    if (f.strike) exec('strikeThrough');
    if (f.colour) exec('foreColor', f.colour);
    const clear = !f.highlight || f.highlight === 'transparent' || /^rgba\(0,\s*0,\s*0,\s*0\)$/.test(f.highlight);
    if (!clear) exec('hiliteColor', f.highlight);
    if (f.font) exec('fontName', f.font);
    if (f.sizePt) fontSize(f.sizePt);
    if (f.style) applyStyle(f.style);
    if (f.align && f.align !== 'start') align(f.align === 'end' ? 'right' : f.align);
  }

  // ---- inserting blocks --------------------------------------------------------------------------

  function typable(el) {
    return !!el && el.nodeType === 1 && el.getAttribute('contenteditable') !== 'false' && !isGenerated(el);
  }

  // Where a new block goes: after the last selected block, in that block's parent.
  function insertBlock(block) {
    const blocks = selectedBlocks();
    const r = range();
    let after = blocks.length ? blocks[blocks.length - 1] : null;
    if (lastUnit && r && r.collapsed && blocks.length === 1 && blocks[0] === lastUnit.para && lastUnit.unit.nextElementSibling === lastUnit.para &&
        r.startOffset === 0 && (r.startContainer === lastUnit.para || (lastUnit.para.firstChild && r.startContainer === lastUnit.para.firstChild))) {
      after = lastUnit.unit;
    }
    lastUnit = null;
    if (after) after.after(block);
    else {
      let last = lastTop();
      while (last && isGenerated(last)) last = prevTop(last);
      if (last) last.after(block); else flow.appendChild(block);
    }
    if (block.getAttribute('contenteditable') === 'false') {
      let next = nextContent(block);
      if (!next) { next = emptyParagraph(); block.after(next); }
      if (typable(next)) { caretAtStart(next); lastUnit = { unit: block, para: next }; }
    }
    return block;
  }

  function insertImage(url, alt) {
    const p = doc.createElement('p');
    p.className = 's-figure';
    const img = doc.createElement('img');
    img.setAttribute('src', url);
    if (alt) img.setAttribute('alt', alt);
    p.appendChild(img);
    return insertBlock(p);
  }

  function setAlt(img, text) {
    if (!img) return;
    if (text) img.setAttribute('alt', text); else img.removeAttribute('alt');
  }

  function insertTable(rows, cols, header) {
    rows = Math.max(1, Math.floor(Number(rows) || 1));
    cols = Math.max(1, Math.floor(Number(cols) || 1));
    const table = doc.createElement('table');
    const cell = (tag) => { const c = doc.createElement(tag); c.appendChild(doc.createElement('br')); return c; };
    let first = null;
    if (header) {
      const thead = doc.createElement('thead');
      const tr = doc.createElement('tr');
      for (let c = 0; c < cols; c++) tr.appendChild(cell('th'));
      thead.appendChild(tr);
      table.appendChild(thead);
      first = tr.firstChild;
    }
    const tbody = doc.createElement('tbody');
    const bodyRows = header ? Math.max(1, rows - 1) : rows;
    for (let r = 0; r < bodyRows; r++) {
      const tr = doc.createElement('tr');
      for (let c = 0; c < cols; c++) tr.appendChild(cell('td'));
      tbody.appendChild(tr);
    }
    table.appendChild(tbody);
    if (!first) first = tbody.querySelector('td');
    insertBlock(table);
    equalColumns(table, cols);
    if (!nextContent(table)) table.after(emptyParagraph());
    caretAtStart(first);
    return table;
  }

  // A new table spans the text's width in columns of one width, as in Word; left to the engine,
  // each column would grow with what is typed in it and squeeze the others.
  function equalColumns(table, cols) {
    const T = root.TavlenTables;
    const wide = table.offsetWidth * 0.75;
    if (!T || !(wide > 0)) return;
    T.setColumnWidths(table, new Array(cols).fill(wide / cols));
  }

  function insertRule() { const hr = doc.createElement('hr'); insertBlock(hr); if (!nextContent(hr)) hr.after(emptyParagraph()); return hr; }

  function insertCard() {
    const div = doc.createElement('div');
    div.className = 's-card';
    div.appendChild(doc.createElement('br'));
    insertBlock(div);
    caretAtStart(div);
    return div;
  }

  function insertTextBox(wrap, apply) {
    const box = doc.createElement('div');
    box.className = 's-textbox';
    box.setAttribute('style', 'width:288px');
    const p = emptyParagraph();
    box.appendChild(p);
    const blocks = selectedBlocks();
    const top = blocks.length ? topOf(blocks[blocks.length - 1]) : null;
    if (top) top.after(box);
    else {
      let last = lastTop();
      while (last && isGenerated(last)) last = prevTop(last);
      if (last) last.after(box); else flow.appendChild(box);
    }
    if (typeof apply === 'function') apply(box, wrap);
    if (!nextContent(box)) box.after(emptyParagraph());
    caretAtStart(p);
    return box;
  }

  function insertAccordion() {
    const d = doc.createElement('details');
    d.className = 's-accordion';
    d.setAttribute('open', '');
    d.setAttribute('data-keep-together', '1');
    const summary = doc.createElement('summary');
    summary.textContent = 'Heading';
    d.append(summary, emptyParagraph());
    insertBlock(d);
    if (!nextContent(d)) d.after(emptyParagraph());
    placeCaret(summary.firstChild, 0, { node: summary.firstChild, offset: summary.firstChild.data.length });
    return d;
  }

  function insertGallery(pictures) {
    const div = doc.createElement('div');
    div.className = 's-gallery';
    div.setAttribute('data-keep-together', '1');
    div.setAttribute('contenteditable', 'false');
    for (const pic of pictures || []) {
      const img = doc.createElement('img');
      img.setAttribute('src', pic.url || pic.src || pic);
      if (pic.alt) img.setAttribute('alt', pic.alt);
      div.appendChild(img);
    }
    return insertBlock(div);
  }

  function setEquation(box, tex) {
    if (!box) return;
    box.setAttribute('data-tex', String(tex));
    box.removeAttribute('data-omml');  // Word's own form was of the source before
    const E = root.Equations;
    if (E && typeof E.render === 'function') {
      try { box.innerHTML = E.render(String(tex), { display: !box.classList.contains('s-math') }).mathml; return; } catch (e) { /* TeX the renderer cannot read: shown as its source */ }
    }
    box.textContent = String(tex);
  }

  function insertEquation(tex) {
    const div = doc.createElement('div');
    div.className = 's-equation';
    div.setAttribute('data-keep-together', '1');
    div.setAttribute('contenteditable', 'false');
    setEquation(div, tex);
    return insertBlock(div);
  }

  function setChart(box, table, png) {
    if (!box) return;
    const C = root.TavlenCharts;
    const normal = C && typeof C.normalise === 'function' ? C.normalise(table) : table;
    const json = JSON.stringify(normal);
    if (box.hasAttribute('data-tavlen-chart') && json !== box.getAttribute('data-chart')) {
      box.setAttribute('data-tavlen-chart-changed', box.getAttribute('data-tavlen-chart'));
      box.removeAttribute('data-tavlen-chart');
    }
    box.setAttribute('data-chart', json);
    if (png) box.setAttribute('data-png', png); else box.removeAttribute('data-png');
    if (C && typeof C.toSvg === 'function') {
      try { box.innerHTML = C.toSvg(normal, C.sizeOf(box)); } catch (e) { fault('charts', e); /* drawn next time */ }
    }
  }

  function insertChart(table, png) {
    const div = doc.createElement('div');
    div.className = 's-chart';
    div.setAttribute('data-keep-together', '1');
    div.setAttribute('contenteditable', 'false');
    insertBlock(div);
    setChart(div, table, png);
    return div;
  }

  // ---- columns and sidebars ---------------------------------------------------------------------

  function gapOk(mm) { const n = Number(mm); return isFinite(n) && n > 0 && n <= 30 && n !== 6; }

  function breakOrColumns(b) { return b.hasAttribute('data-page-break') || b.classList.contains('s-columns'); }

  function setColumns(box, count, options) {
    const o = options || {};
    if (box.hasAttribute('data-sidebar')) giveBackSidebar(box);
    let n = Math.round(Number(count));
    if (!isFinite(n)) n = 2;
    n = Math.max(2, Math.min(4, n));
    box.setAttribute('data-columns', String(n));
    setStyleProp(box, 'column-gap', gapOk(o.gapMm) ? Number(o.gapMm) + 'mm' : '');
    if (o.rule) box.setAttribute('data-rule', '1'); else box.removeAttribute('data-rule');
    return box;
  }

  function insertColumns(count, options) {
    const existing = columnsAtSelection();
    if (existing) return setColumns(existing, count, options);
    const box = doc.createElement('div');
    box.className = 's-columns';
    setColumns(box, count, options);
    const r = range();
    const blocks = selectedBlocks().filter((b) => atTop(b.parentNode) && !breakOrColumns(b));
    if (r && !r.collapsed && blocks.length) {
      blocks[0].before(box);
      for (const b of blocks) box.appendChild(b);
      return box;
    }
    const p = emptyParagraph();
    box.appendChild(p);
    insertBlock(box);
    caretAtStart(p);
    return box;
  }

  function stripOf(box) { return Array.from(box.children).find((c) => c.classList.contains('s-side')) || null; }

  function giveBackSidebar(box) {
    const strip = stripOf(box);
    const left = box.getAttribute('data-sidebar') !== 'right';
    box.removeAttribute('data-sidebar');
    setStyleProp(box, '--side-gap', '');
    if (strip) {
      const kids = Array.from(strip.childNodes);
      if (left) for (const k of kids) strip.before(k); else for (const k of kids) box.appendChild(k);
      strip.remove();
    }
  }

  function setSidebar(box, side, options) {
    const o = options || {};
    side = side === 'right' ? 'right' : 'left';
    if (!box.hasAttribute('data-sidebar')) {
      box.removeAttribute('data-columns');
      setStyleProp(box, 'column-gap', '');
      const strip = doc.createElement('div');
      strip.className = 's-side';
      const first = box.firstElementChild;
      if (first) strip.appendChild(first); else strip.appendChild(emptyParagraph());
      box.insertBefore(strip, box.firstChild);
      if (!Array.from(box.children).some((c) => c !== strip)) box.appendChild(emptyParagraph());
    }
    box.setAttribute('data-sidebar', side);
    if (o.gapMm !== undefined) setStyleProp(box, '--side-gap', gapOk(o.gapMm) ? Number(o.gapMm) + 'mm' : '');
    if (o.rule !== undefined) { if (o.rule) box.setAttribute('data-rule', '1'); else box.removeAttribute('data-rule'); }
    return box;
  }

  function insertSidebar(side, options) {
    const existing = columnsAtSelection();
    if (existing) return setSidebar(existing, side, options);
    const box = doc.createElement('div');
    box.className = 's-columns';
    box.setAttribute('data-sidebar', side === 'right' ? 'right' : 'left');
    const strip = doc.createElement('div');
    strip.className = 's-side';
    box.appendChild(strip);
    const o = options || {};
    if (o.gapMm !== undefined && gapOk(o.gapMm)) setStyleProp(box, '--side-gap', Number(o.gapMm) + 'mm');
    if (o.rule) box.setAttribute('data-rule', '1');
    const r = range();
    const blocks = selectedBlocks().filter((b) => atTop(b.parentNode) && !breakOrColumns(b));
    if (r && !r.collapsed && blocks.length) {
      blocks[0].before(box);
      strip.appendChild(blocks[0]);
      for (const b of blocks.slice(1)) box.appendChild(b);
      if (blocks.length === 1) box.appendChild(emptyParagraph());
      return box;
    }
    strip.appendChild(emptyParagraph());
    const p = emptyParagraph();
    box.appendChild(p);
    insertBlock(box);
    caretAtStart(p);
    return box;
  }

  function removeColumns(box) {
    box = box || columnsAtSelection();
    if (!box) return null;
    if (box.hasAttribute('data-sidebar')) giveBackSidebar(box);
    const kids = Array.from(box.childNodes);
    for (const k of kids) box.before(k);
    box.remove();
    return kids.find((k) => k.nodeType === 1) || null;
  }

  // ---- breaks ----------------------------------------------------------------------------------

  function isTextBlock(el) {
    return !!el && TEXT_BLOCK.has(el.tagName) && !el.querySelector('img, table') && typable(el);
  }

  // The caret goes to the start of the next content block, or of a new paragraph there.
  function caretAfterBreak(br) {
    let next = nextContent(br);
    if (!next || !typable(next) || next.hasAttribute('data-page-break')) { const p = emptyParagraph(); br.after(p); next = p; }
    caretAtStart(next);
  }

  function textBefore(block, r) {
    const t = doc.createRange();
    t.setStart(block, 0);
    t.setEnd(r.startContainer, r.startOffset);
    return t.toString();
  }

  function insertPageBreak(sectionId) {
    const br = doc.createElement('div');
    br.className = 's-pagebreak' + (sectionId ? ' s-sectionbreak' : '');
    br.setAttribute('data-page-break', '1');
    if (sectionId) br.setAttribute('data-section', sectionId);
    br.setAttribute('contenteditable', 'false');
    const r = range();
    const block = r ? selectedBlocks()[0] : null;
    if (!block) {
      let last = lastTop();
      while (last && isGenerated(last)) last = prevTop(last);
      if (last) last.after(br); else flow.appendChild(br);
      caretAfterBreak(br);
      return br;
    }
    // A break stands between top-level blocks.
    const top = topOf(block) || block;
    if (top !== block || !isTextBlock(block) || !textBefore(block, r).length) {
      top.before(br);
      if (isTextBlock(top)) caretAtStart(top);
      return br;
    }
    const after = doc.createRange();
    after.setStart(r.endContainer, r.endOffset);
    after.setEnd(block, block.childNodes.length);
    if (!after.toString().length && !after.cloneContents().querySelector('img')) {
      block.after(br);
      caretAfterBreak(br);
      return br;
    }
    r.deleteContents();
    const tail = doc.createRange();
    tail.setStart(r.startContainer, r.startOffset);
    tail.setEnd(block, block.childNodes.length);
    const second = block.cloneNode(false);
    for (const a of ID_ATTRIBUTES.concat(['id'])) second.removeAttribute(a);
    second.appendChild(tail.extractContents());
    if (!second.textContent.length && !second.querySelector('img, br')) second.appendChild(doc.createElement('br'));
    if (!block.textContent.length && !block.querySelector('img, br')) block.appendChild(doc.createElement('br'));
    block.after(br);
    br.after(second);
    caretAtStart(second);
    return br;
  }

  // ---- inline insertions -----------------------------------------------------------------------

  function wrapOrInsert(el, text) {
    const r = range();
    if (!r) return null;
    if (!r.collapsed) {
      el.appendChild(r.extractContents());
      r.insertNode(el);
    } else {
      el.textContent = text;
      r.insertNode(el);
    }
    caretAfter(el);
    return el;
  }

  function insertLink(href, text) {
    const a = doc.createElement('a');
    a.setAttribute('href', href);
    return wrapOrInsert(a, text || href);
  }

  function insertButton(href, text) {
    const a = doc.createElement('a');
    a.className = 'doc-button';
    a.setAttribute('href', href);
    return wrapOrInsert(a, text || 'Button');
  }

  function insertBadge() {
    const span = doc.createElement('span');
    span.className = 'doc-badge';
    return wrapOrInsert(span, 'Badge');
  }

  function anchorName(name) {
    let base = String(name || '').trim().toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
    if (!base) base = 'anchor';
    if (!doc || !doc.getElementById(base)) return base;
    for (let i = 2; ; i++) if (!doc.getElementById(base + '-' + i)) return base + '-' + i;
  }

  function insertAnchor(name) {
    const r = range();
    if (!r) return null;
    const a = doc.createElement('a');
    a.className = 'doc-anchor';
    a.id = anchorName(name);
    const at = r.cloneRange();
    at.collapse(true);
    at.insertNode(a);
    return a;
  }

  function dateText(locale, when) {
    const d = when || new Date();
    const o = { year: 'numeric', month: 'long', day: 'numeric' };
    try { return d.toLocaleDateString(locale || undefined, o); } catch (e) { /* a language tag the engine refuses: its own */ return d.toLocaleDateString(undefined, o); }
  }

  function insertDate(live, locale) {
    const r = range();
    if (!r) return null;
    r.deleteContents();
    let node;
    if (live) {
      node = doc.createElement('span');
      node.className = 'doc-field';
      node.setAttribute('data-field', 'date');
      node.setAttribute('data-field-locale', locale || '');
      node.textContent = dateText(locale);
    } else node = doc.createTextNode(dateText(locale));
    r.insertNode(node);
    caretAfter(node);
    return node;
  }

  function refreshFields() {
    if (!flow) return 0;
    const fields = Array.from(flow.querySelectorAll('.doc-field[data-field="date"]'));
    for (const f of fields) {
      const t = dateText(f.getAttribute('data-field-locale') || '');
      if (f.textContent !== t) f.textContent = t;
    }
    return fields.length;
  }

  // ---- keys --------------------------------------------------------------------------------------

  function tabKey(back) {
    const r = range();
    if (!r) return false;
    const cell = cellOf(r.startContainer);
    if (cell) {
      const table = cell.closest('table');
      const cells = ownCells(table);
      const i = cells.indexOf(cell);
      let target = cells[i + (back ? -1 : 1)];
      if (back && i <= 0) return true;
      if (!target) {
        const row = cell.parentNode;
        const tr = doc.createElement('tr');
        for (const c of Array.from(row.children)) {
          if (c.tagName !== 'TD' && c.tagName !== 'TH') continue;
          const n = doc.createElement('td');
          n.appendChild(doc.createElement('br'));
          tr.appendChild(n);
        }
        row.after(tr);
        target = tr.firstElementChild;
      }
      if (target) {
        const nr = doc.createRange();
        nr.selectNodeContents(target);
        const sel = win().getSelection();
        sel.removeAllRanges();
        sel.addRange(nr);
      }
      return true;
    }
    const start = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode;
    const li = start.closest('li');
    if (li && flow.contains(li)) { if (back) liftItem(li); else nestItem(li); return true; }
    if (back) return true;
    r.deleteContents();
    const tab = doc.createElement('span');
    tab.className = 'doc-tab';
    // One character to the caret: typed text goes after it, never into it.
    tab.setAttribute('contenteditable', 'false');
    tab.textContent = '\t';
    r.insertNode(tab);
    caretAfter(tab);
    return true;
  }

  // ---- citation fields -------------------------------------------------------------------------

  const collator = (() => { try { return new Intl.Collator(undefined, { sensitivity: 'base' }); } catch (e) { /* no collation in this engine: code-point order */ return null; } })();
  function compareParts(a, b) { return collator ? collator.compare(a, b) : (a < b ? -1 : a > b ? 1 : 0); }

  function citationPart(work) {
    const inline = work && typeof work.inline === 'string' ? work.inline.trim() : '';
    if (!inline) return 'citation';
    const m = /^[(\[](.*)[)\]]$/.exec(inline);
    return (m ? m[1] : inline).trim() || 'citation';
  }

  function citationGroupText(parts) {
    const list = (parts || []).filter((p) => p).slice().sort(compareParts);
    return '(' + list.join('; ') + ')';
  }

  function citationKeys(field) {
    const v = field ? field.getAttribute('data-cite') || '' : '';
    return v.split(/\s+/).filter(Boolean);
  }

  function citationLocators(field) {
    try {
      const v = JSON.parse(field.getAttribute('data-cite-locators') || 'null');
      return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
    } catch (e) { /* unreadable locators in the document: none */ return {}; }
  }

  function shownParts(field) {
    const t = (field.textContent || '').trim().replace(/^\(/, '').replace(/\)$/, '');
    return t ? t.split('; ') : [];
  }

  // Writes ids and text together, sorted by the parts as shown; empty and repeated ids go.
  function writeCitation(field, pairs) {
    const seen = new Set();
    const kept = pairs.filter((p) => p.id && !seen.has(p.id) && seen.add(p.id));
    kept.sort((a, b) => compareParts(a.part, b.part));
    field.setAttribute('data-cite', kept.map((p) => p.id).join(' '));
    field.textContent = '(' + kept.map((p) => p.part).join('; ') + ')';
    if (root.Live && root.Live.shownAs) root.Live.shownAs(field, field.textContent);
    return kept;
  }

  function insertCitation(works) {
    const list = (Array.isArray(works) ? works : [works]).filter((w) => w && w.id);
    const r = range();
    if (!list.length || !r) return null;
    r.deleteContents();
    const before = textBefore(blockOf(r.startContainer) || flow, r);
    const last = before.slice(-1);
    if (before.length && !/[\s\u00a0(\[{\u201c\u2018"'/]/.test(last)) {
      const space = doc.createTextNode(' ');
      r.insertNode(space);
      r.setStartAfter(space);
      r.collapse(true);
    }
    const field = doc.createElement('span');
    field.className = 'doc-field';
    field.setAttribute('data-field', 'cite');
    writeCitation(field, list.map((w) => ({ id: String(w.id), part: citationPart(w) })));
    r.insertNode(field);
    caretAfter(field);
    return field;
  }

  function pairsOf(field) {
    const ids = citationKeys(field);
    const parts = shownParts(field);
    return ids.map((id, i) => ({ id, part: parts[i] || 'citation' }));
  }

  function addToCitation(field, work) {
    if (!field || !work || !work.id) return false;
    const pairs = pairsOf(field);
    if (pairs.some((p) => p.id === String(work.id))) return false;
    pairs.push({ id: String(work.id), part: citationPart(work) });
    writeCitation(field, pairs);
    return true;
  }

  function removeFromCitation(field, id) {
    if (!field) return false;
    const pairs = pairsOf(field);
    const rest = pairs.filter((p) => p.id !== id);
    if (rest.length === pairs.length) return false;
    if (!rest.length) { field.remove(); return true; }
    writeCitation(field, rest);
    const loc = citationLocators(field);
    const keep = {};
    for (const p of rest) if (loc[p.id]) keep[p.id] = loc[p.id];
    if (Object.keys(keep).length) field.setAttribute('data-cite-locators', JSON.stringify(keep)); else field.removeAttribute('data-cite-locators');
    return true;
  }

  function setCitationLocator(field, id, locator, label) {
    if (!field || citationKeys(field).indexOf(id) < 0) return false;
    const loc = citationLocators(field);
    const before = JSON.stringify(loc);
    const text = String(locator || '').trim();
    if (text) loc[id] = { locator: text, label: label || 'page' }; else delete loc[id];
    if (JSON.stringify(loc) === before && field.hasAttribute('data-cite-locators') === (Object.keys(loc).length > 0)) return false;
    if (Object.keys(loc).length) field.setAttribute('data-cite-locators', JSON.stringify(loc)); else field.removeAttribute('data-cite-locators');
    return true;
  }

  // Text that is not the author's running text: what the editor drew, hidden text, deleted
  // changes, charts and drawings.
  const NOT_COUNTED = '[data-tavlen-generated], [data-tavlen-hidden], del[data-change], .s-chart, svg';
  const BREAKING = new Set(['P', 'DIV', 'LI', 'TD', 'TH', 'TR', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE', 'BR', 'HR',
    'UL', 'OL', 'TABLE', 'SECTION', 'NAV', 'FIGURE', 'FIGCAPTION', 'DETAILS', 'SUMMARY', 'ARTICLE', 'ASIDE', 'HEADER', 'FOOTER']);
  let counted = new WeakMap();
  let countWatch = null;

  // Blocks and wrappers of blocks whose text changed since they were counted; the rest keep
  // their counts, so a count after a key costs one block and the wrappers around it, not the
  // whole document. What the count leaves out is named by attributes, so those are watched too.
  function watchCounts() {
    if (countWatch) countWatch.disconnect();
    counted = new WeakMap();
    const MO = root.MutationObserver;
    countWatch = MO ? new MO((records) => forget(records)) : null;
    if (countWatch) {
      countWatch.observe(flow, { childList: true, subtree: true, characterData: true,
        attributes: true, attributeFilter: ['class', 'data-tavlen-generated', 'data-tavlen-hidden', 'data-change'] });
    }
  }

  // A node taken out and put back among the same records (the layout moving a block to another
  // wrapper) keeps its count: whatever changed in it meanwhile is among the records too. One
  // that stays out may change unseen, so it loses its count, with all that it holds.
  function forget(records) {
    const moved = new Map(); // node -> back in by the last record
    for (const rec of records) {
      for (let n = rec.target; n && n !== flow; n = n.parentNode) counted.delete(n);
      for (const x of rec.removedNodes || []) moved.set(x, false);
      for (const x of rec.addedNodes || []) if (moved.has(x)) moved.set(x, true);
    }
    for (const [x, back] of moved) if (!back) forgetWithin(x);
  }

  function forgetWithin(el) {
    counted.delete(el);
    if (el.nodeType !== 1 || !(root.Paginate && root.Paginate.isGroup(el))) return;
    for (let c = el.firstElementChild; c; c = c.nextElementSibling) forgetWithin(c);
  }

  // One block's text with a space wherever a line or block ends, so that words in two
  // paragraphs never run together. A table's piece on a later page repeats the header rows
  // of its first piece: those are counted once, with the first.
  function blockText(el) {
    let out = '';
    const repeated = el.tagName === 'TABLE' && el.getAttribute('data-tavlen-cont') === '1';
    const walk = (n) => {
      for (let c = n.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) { out += c.data; continue; }
        if (c.nodeType !== 1 || c.matches(NOT_COUNTED)) continue;
        if (repeated && n === el && c.tagName === 'THEAD') continue;
        const breaks = BREAKING.has(c.tagName);
        if (breaks) out += ' ';
        walk(c);
        if (breaks) out += ' ';
      }
    };
    walk(el);
    return out.replace(/\s+/g, ' ').trim();
  }

  const NONE = Object.freeze({ words: 0, chars: 0, blocks: 0 });
  // The count of a text already made plain: one block with its words, none when empty.
  const tally = (t) => (t ? { words: t.split(' ').length, chars: t.length, blocks: 1 } : NONE);

  // The count of one node of the flow: a wrapper sums its nodes, a block counts its text. Null
  // when `enough()` said so before a wrapper was summed: what was counted by then is kept.
  function countOf(n, P, enough) {
    if (n.nodeType === 3) return tally(n.data.replace(/\s+/g, ' ').trim());
    if (n.nodeType !== 1) return NONE;
    let seen = counted.get(n);
    if (seen) return seen;
    if (P && P.isGroup(n)) {
      seen = { words: 0, chars: 0, blocks: 0 };
      for (let c = n.firstChild; c; c = c.nextSibling) {
        const x = countOn(c, P, enough);
        if (!x) return null;
        seen.words += x.words; seen.chars += x.chars; seen.blocks += x.blocks;
      }
    } else if (n.matches(NOT_COUNTED)) {
      seen = NONE;
    } else {
      seen = tally(blockText(n));
    }
    counted.set(n, seen);
    return seen;
  }

  // The count of `c`, null when it had to be counted and `enough()` then said so (it is kept
  // for the next call, which goes on after it).
  function countOn(c, P, enough) {
    const fresh = c.nodeType === 1 && !counted.has(c);
    const x = countOf(c, P, enough);
    return x && fresh && enough && c.nextSibling && enough() ? null : x;
  }

  // The document's words and characters. With `enough`, counting stops once it says so and
  // answers null: the next call goes on from what was counted.
  function wordCount(enough) {
    if (!flow) return { words: 0, chars: 0 };
    if (countWatch) forget(countWatch.takeRecords()); else counted = new WeakMap();
    const P = root.Paginate;
    let words = 0, chars = 0, blocks = 0;
    for (let c = flow.firstChild; c; c = c.nextSibling) {
      const x = countOn(c, P, enough);
      if (!x) return null;
      words += x.words; chars += x.chars; blocks += x.blocks;
    }
    return { words, chars: chars + Math.max(0, blocks - 1) };
  }

  const Commands = {
    BLOCK_STYLES, init, selectedBlocks, blockOf, currentStyle, selectedCells, selectAll, selectSimilar, blocksHave,
    columnsAtSelection, textBoxOf,
    applyStyle, align, lineHeight, spaceAfter, firstLine, indent, keepWithNext, keepTogether, toggleList, numbering, clearFormat,
    bold: () => exec('bold'), italic: () => exec('italic'), underline: () => exec('underline'),
    strike: () => exec('strikeThrough'), superscript: () => exec('superscript'), subscript: () => exec('subscript'),
    textColour, highlight, fontFamily, fontSize, copyFormat, pasteFormat,
    insertBlock, insertImage, setAlt, insertTable, insertRule, insertCard, insertTextBox, insertAccordion, insertGallery,
    insertEquation, setEquation, insertChart, setChart, insertColumns, setColumns, insertSidebar, setSidebar, removeColumns,
    insertPageBreak, insertLink, insertButton, insertBadge, anchorName, insertAnchor, insertDate, refreshFields,
    tabKey, nestItem, liftItem, dropInheritedStyles, typedSpaces,
    insertCitation, citationKeys, citationLocators, setCitationLocator, citationPart, citationGroupText, addToCitation, removeFromCitation,
    wordCount,
  };
  root.Commands = Commands;
  if (typeof module === 'object' && module.exports) module.exports = Commands;
})(typeof window !== 'undefined' ? window : globalThis);
