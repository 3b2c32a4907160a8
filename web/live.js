/* Live: the parts of a document derived from the rest of it: contents lists, note numbers, caption
   numbers, cross-references, and citations with their reference list. They are brought up to date
   in the pause before each layout, and each is written only where it differs, so an update that
   changes nothing never disturbs the caret. Page numbers come after the layout, in a second pass. */
(function (root) {
  'use strict';

  const XREF_SHOW = Object.freeze({ label: 'Label and number', number: 'Number only', text: 'Text', page: 'Page number', position: 'Above or below', hnumber: 'Heading number' });
  const CAPTION_KINDS = Object.freeze({ figure: 'Figure', table: 'Table', equation: 'Equation' });
  const EMPTY_CONTENTS = 'Headings appear here as you add them.';
  const NO_CITATIONS = 'No citations yet.';
  const MISSING = '[missing reference]';

  // The flow's blocks may stand in layout wrappers (see Paginate), which these see through.
  const P = () => root.Paginate || null;
  const WordNumbers = () => root.WordNumbers || (typeof require === 'function' ? require('./word-numbers.js') : null);
  function topOf(flow, node) {
    if (P()) return P().topOf(flow, node);
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n;
  }
  const nextTop = (el) => (P() ? P().nextTop(el) : el.nextElementSibling);
  const prevTop = (el) => (P() ? P().prevTop(el) : el.previousElementSibling);

  const seenNotes = new WeakMap();
  let recovered = 0;

  function generated(el) { return !!(el && el.closest && el.closest('[data-tavlen-generated]')); }
  function isCont(el) { return el && el.getAttribute && el.getAttribute('data-tavlen-cont') === '1'; }
  function setText(el, text) { if (el.textContent !== text) { el.textContent = text; return true; } return false; }
  function setAttr(el, name, value) {
    if (value === null || value === undefined) { if (el.hasAttribute(name)) { el.removeAttribute(name); return true; } return false; }
    if (el.getAttribute(name) !== String(value)) { el.setAttribute(name, String(value)); return true; }
    return false;
  }

  function mintId() {
    const B = root.BlockIds;
    try { if (B && typeof B.mint === 'function') return B.mint(); } catch (e) { /* fall back below */ }
    let rnd = '';
    for (let i = 0; i < 8; i++) rnd += Math.floor(Math.random() * 36).toString(36);
    return 'N' + Date.now().toString(36) + rnd;
  }

  // What each live part looks for in the flow.
  const CONTENTS_LISTS = 'nav.s-contents';
  const NOTE_LISTS = 'ol.s-footnotes';
  // Note markers, and what the notes' count numbers (footnotes and note-style citations).
  const NOTE_MARKERS = 'sup.footnote-ref, sup[data-note-id]';
  const NUMBERED_NOTES = 'sup.footnote-ref[data-note-id], [data-field="cite"][data-cite-note]';
  // The marks of the notes drawn at the foot of a page.
  const FOOT_MARKS = 'sup.footnote-ref[data-note-kind="foot"], [data-field="cite"][data-cite-note]';
  const CAPTIONS = 'p.s-caption[data-caption-kind]';
  const XREFS = '[data-field="xref"]';

  function own(flow, selector) {
    return Array.from(flow.querySelectorAll(selector)).filter((el) => !generated(el) && !isCont(el));
  }

  // ---- contents --------------------------------------------------------------------------------------

  // The headings a contents list shows: the outline's, without the title, empty ones or the
  // reference list's own heading.
  function outlineItems(flow) {
    const O = root.Outline;
    if (!O) return [];
    return O.scan(flow).filter((i) => /^h[1-6]$/.test(i.level) && i.text !== '(empty)');
  }

  function newContents(doc) {
    const nav = doc.createElement('nav');
    nav.className = 's-contents';
    nav.setAttribute('contenteditable', 'false');
    nav.appendChild(doc.createElement('ol'));
    return nav;
  }

  function olOf(el) { return Array.from(el.children).find((c) => c.tagName === 'OL') || null; }

  function contentsPieces(nav) {
    const pieces = [nav];
    for (let n = nextTop(nav); n; n = nextTop(n)) {
      if (n.hasAttribute('data-tavlen-generated')) continue;
      if (isCont(n) && n.tagName === 'NAV') { pieces.push(n); continue; }
      break;
    }
    return pieces;
  }

  function row(doc, want) {
    const li = doc.createElement('li');
    li.className = want.cls;
    if (want.target) li.setAttribute('data-toc-target', want.target);
    const t = doc.createElement('span');
    t.className = 'toc-text';
    t.textContent = want.text;
    const p = doc.createElement('span');
    p.className = 'toc-page';
    p.textContent = want.page;
    li.append(t, p);
    return li;
  }

  // The heading levels a Word contents field lists: its \\o range and the heading styles its \\t
  // names; null when it names none, and the list keeps its depth.
  function fieldLevels(instr) {
    const text = String(instr || '');
    const levels = new Set();
    const o = /\\o\s+"?(\d)(?:\s*-\s*(\d))?"?/i.exec(text);
    if (o) for (let n = Number(o[1]); n <= Number(o[2] || o[1]); n++) levels.add(n);
    const t = /\\t\s+"([^"]*)"/i.exec(text);
    if (t) {
      const parts = t[1].split(/[,;]/).map((x) => x.trim());
      for (let k = 0; k + 1 < parts.length; k += 2) {
        if (/^heading\s*[1-9]$/i.test(parts[k]) && /^[1-9]$/.test(parts[k + 1])) levels.add(Number(parts[k].slice(-1)));
      }
    }
    return levels.size ? levels : null;
  }

  // The host's print of the headings a Word contents list was made from: FNV-1a 64 over
  // "level, tab, text, line feed" of each heading down to the depth (three when none is set).
  function headingsPrint(items, depth) {
    const limit = depth >= 1 ? Math.min(depth, 9) : 3;
    let h = 0xcbf29ce484222325n;
    const bytes = new TextEncoder().encode(items.filter((i) => Number(i.level[1]) <= limit).map((i) => i.level[1] + '\t' + i.text + '\n').join(''));
    for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
    return h.toString(16).padStart(16, '0');
  }

  // The lines Word last filled a contents field with, while the headings are still the ones
  // they were made from (as the Word save keeps them): Word shows them until they are updated.
  function savedLines(nav, items, list, depth) {
    const print = nav.getAttribute('data-tavlen-toc-print');
    const result = nav.getAttribute('data-tavlen-toc-result');
    if (!/^[0-9a-f]{16}$/.test(print || '') || !result) return null;
    let rows;
    try { rows = JSON.parse(result); } catch (e) { return null; /* not a saved list: build one */ }
    if (!Array.isArray(rows) || !rows.length || rows.length > 500) return null;
    if (!rows.every((r) => Array.isArray(r) && Number.isInteger(r[0]) && r[0] >= 1 && r[0] <= 9 && typeof r[1] === 'string')) return null;
    if (headingsPrint(items, depth) !== print) return null;
    return rows.map((r, k) => {
      const tab = r[1].lastIndexOf('\t');
      const text = (tab >= 0 ? r[1].slice(0, tab) : r[1]).replace(/\t/g, ' ').trim();
      const target = rows.length === list.length ? list[k].el.getAttribute('data-block-id') || '' : '';
      return { cls: 'toc-h' + Math.min(r[0], 6), text, target, page: tab >= 0 ? r[1].slice(tab + 1).trim() : '' };
    });
  }

  function contents(flow, doc, pageOf) {
    let changed = false;
    const navs = own(flow, CONTENTS_LISTS);
    // Most documents have no contents list: their headings are not read for one.
    const items = navs.length ? outlineItems(flow) : [];
    for (const nav of navs) {
      if (nav.getAttribute('contenteditable') !== 'false') { nav.setAttribute('contenteditable', 'false'); changed = true; }
      const depth = parseInt(nav.getAttribute('data-levels'), 10);
      const named = fieldLevels(nav.getAttribute('data-tavlen-toc-instr'));
      const list = named ? items.filter((i) => named.has(Number(i.level[1])))
        : isFinite(depth) && depth >= 1 ? items.filter((i) => Number(i.level[1]) <= depth) : items;
      let ol = olOf(nav);
      if (!ol) { ol = doc.createElement('ol'); nav.appendChild(ol); changed = true; }
      const pieces = contentsPieces(nav);
      const rows = [];
      for (const piece of pieces) { const o = olOf(piece); if (o) for (const li of Array.from(o.children)) if (li.tagName === 'LI') rows.push(li); }
      const shownPage = (target, text) => {
        const r = rows.find((x) => (x.getAttribute('data-toc-target') || '') === target && (x.querySelector('.toc-text') || {}).textContent === text);
        const p = r && r.querySelector('.toc-page');
        return p ? p.textContent : '';
      };
      const saved = savedLines(nav, items, list, depth);
      const wanted = saved || (list.length ? list.map((i) => {
        const text = (i.number ? i.number + ' ' : '') + i.text;
        const target = i.el.getAttribute('data-block-id') || '';
        let page = '';
        if (pageOf) { const n = pageOf(i.el); page = n === null || n === undefined ? '' : String(n); } else page = shownPage(target, text);
        return { cls: 'toc-' + i.level, text, target, page };
      }) : [{ cls: 'toc-empty', text: EMPTY_CONTENTS, target: '', page: '' }]);
      const same = rows.length === wanted.length && rows.every((r, k) => {
        const w = wanted[k];
        const t = r.querySelector('.toc-text');
        return r.className === w.cls && (r.getAttribute('data-toc-target') || '') === w.target && t && t.textContent === w.text && r.querySelector('.toc-page');
      });
      if (same) {
        rows.forEach((r, k) => { if (setText(r.querySelector('.toc-page'), wanted[k].page)) changed = true; });
        continue;
      }
      for (const piece of pieces.slice(1)) piece.remove();
      while (ol.firstChild) ol.firstChild.remove();
      for (const w of wanted) ol.appendChild(row(doc, w));
      changed = true;
    }
    return changed;
  }

  function placeAtCaret(flow, doc, block) {
    const sel = doc.getSelection();
    let top = null;
    if (sel && sel.rangeCount && flow.contains(sel.getRangeAt(0).startContainer)) {
      top = topOf(flow, sel.getRangeAt(0).startContainer);
    }
    while (top && top.nodeType === 1 && top.hasAttribute('data-tavlen-generated')) top = prevTop(top);
    if (top && top.nodeType === 1 && top.tagName === 'P' && !/\S/.test(top.textContent) && !top.querySelector('img')) top.before(block);
    else if (top) top.after(block);
    else flow.appendChild(block);
    let next = nextTop(block);
    while (next && next.hasAttribute('data-tavlen-generated')) next = nextTop(next);
    if (!next || next.getAttribute('contenteditable') === 'false' || /^(TABLE|UL|OL|NAV|SECTION|HR)$/.test(next.tagName)) {
      const p = doc.createElement('p');
      p.className = 's-body';
      p.appendChild(doc.createElement('br'));
      block.after(p);
      next = p;
    }
    const r = doc.createRange();
    r.setStart(next, 0);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
    return block;
  }

  // ---- notes -----------------------------------------------------------------------------------------

  function noteLists(flow) {
    const lists = own(flow, NOTE_LISTS);
    return { foot: lists.find((l) => l.getAttribute('data-note-kind') === 'foot') || null, end: lists.find((l) => l.getAttribute('data-note-kind') !== 'foot') || null };
  }

  function seenOf(flow) { let s = seenNotes.get(flow); if (!s) { s = new Set(); seenNotes.set(flow, s); } return s; }

  function markers(flow) { return own(flow, NOTE_MARKERS); }

  function lastParagraph(flow) {
    const ps = Array.from(flow.querySelectorAll('p')).filter((p) => !generated(p) && !p.closest('ol.s-footnotes') && !p.closest('[contenteditable="false"]'));
    return ps.length ? ps[ps.length - 1] : null;
  }

  function newMarker(doc, id, foot) {
    const sup = doc.createElement('sup');
    sup.className = 'footnote-ref';
    sup.setAttribute('data-note-id', id);
    if (foot) sup.setAttribute('data-note-kind', 'foot');
    sup.setAttribute('contenteditable', 'false');
    sup.textContent = '*';
    return sup;
  }

  function notes(flow, doc) {
    let changed = false;
    const seen = seenOf(flow);
    let lists = noteLists(flow);
    // Old markers pair with their endnote by position.
    const endItems = lists.end ? Array.from(lists.end.children).filter((li) => li.tagName === 'LI') : [];
    for (const m of markers(flow)) {
      if (m.hasAttribute('data-note-id') || !m.hasAttribute('data-footnote')) continue;
      const n = parseInt(m.getAttribute('data-footnote'), 10);
      const li = endItems[n - 1];
      if (!li || li.hasAttribute('data-note-id')) continue;
      const id = mintId();
      m.setAttribute('data-note-id', id);
      li.setAttribute('data-note-id', id);
      changed = true;
    }
    for (const sup of own(flow, 'sup[data-note-id]')) if (!sup.classList.contains('footnote-ref')) { sup.classList.add('footnote-ref'); changed = true; }
    if (lists.foot) for (const li of Array.from(lists.foot.children)) {
      if (li.tagName === 'LI' && !li.hasAttribute('data-note-id') && /\S/.test(li.textContent)) { li.setAttribute('data-note-id', mintId()); changed = true; }
    }
    const byId = new Map();
    for (const m of markers(flow)) if (m.hasAttribute('data-note-id')) byId.set(m.getAttribute('data-note-id'), m);
    for (const [kind, list] of [['foot', lists.foot], ['end', lists.end]]) {
      if (!list) continue;
      for (const li of Array.from(list.children)) {
        const id = li.getAttribute('data-note-id');
        if (!id) continue;
        const m = byId.get(id);
        if (m) {
          if (!seen.has(id)) {
            const foot = m.getAttribute('data-note-kind') === 'foot';
            if (foot !== (kind === 'foot')) { if (kind === 'foot') m.setAttribute('data-note-kind', 'foot'); else m.removeAttribute('data-note-kind'); changed = true; }
          }
          seen.add(id);
        } else if (!seen.has(id) && /\S/.test(li.textContent)) {
          let p = lastParagraph(flow);
          if (!p) { p = doc.createElement('p'); p.className = 's-body'; list.before(p); }
          const sup = newMarker(doc, id, kind === 'foot');
          p.appendChild(sup);
          byId.set(id, sup);
          seen.add(id);
          recovered++;
          changed = true;
        }
      }
    }
    // Numbers in document order: footnotes and note-style citations share one count.
    const all = Array.from(flow.querySelectorAll(NUMBERED_NOTES)).filter((el) => !generated(el) && !isCont(el));
    const hasFoot = all.some((el) => el.matches('[data-field="cite"]') || el.getAttribute('data-note-kind') === 'foot');
    let foot = 0, end = 0;
    const footOrder = [], endOrder = [];
    for (const el of all) {
      if (el.matches('[data-field="cite"]')) { foot++; if (setAttr(el, 'data-note-number', foot)) changed = true; continue; }
      if (el.getAttribute('data-note-kind') === 'foot') { foot++; if (setText(el, String(foot))) changed = true; footOrder.push(el.getAttribute('data-note-id')); continue; }
      end++;
      const label = hasFoot ? roman(end) : String(end);
      if (setText(el, label)) changed = true;
      if (setAttr(el, 'data-footnote', label)) changed = true;
      endOrder.push(el.getAttribute('data-note-id'));
    }
    lists = noteLists(flow);
    for (const [list, order, isEnd] of [[lists.foot, footOrder, false], [lists.end, endOrder, true]]) {
      if (!list) continue;
      const items = Array.from(list.children).filter((li) => li.tagName === 'LI');
      const ordered = new Set(order);
      for (const li of items) {
        const id = li.getAttribute('data-note-id');
        if (id && !ordered.has(id)) { li.remove(); changed = true; }
      }
      const left = Array.from(list.children).filter((li) => li.tagName === 'LI' && li.hasAttribute('data-note-id'));
      const ids = left.map((li) => li.getAttribute('data-note-id'));
      // Each id's first item, as a search from the front finds it.
      const at = new Map();
      ids.forEach((id, i) => { if (!at.has(id)) at.set(id, i); });
      const want = order.filter((id) => at.has(id));
      if (ids.join(' ') !== want.join(' ')) { for (const id of want) list.appendChild(left[at.get(id)]); changed = true; }
      if (isEnd) { if (setAttr(list, 'type', hasFoot ? 'i' : null)) changed = true; }
      if (!list.children.length) { list.remove(); changed = true; }
    }
    return changed;
  }

  // Endnote labels beside footnotes: lower-case Roman, with no upper limit.
  function roman(n) { return WordNumbers().roman(Math.max(1, n)); }

  function insertNote(flow, doc, kind) {
    const sel = doc.getSelection();
    if (!sel || !sel.rangeCount || !flow.contains(sel.getRangeAt(0).startContainer)) return null;
    const foot = kind === 'foot';
    const id = mintId();
    const r = sel.getRangeAt(0).cloneRange();
    r.collapse(false);
    const sup = newMarker(doc, id, foot);
    r.insertNode(sup);
    const after = doc.createRange();
    after.setStartAfter(sup);
    after.collapse(true);
    sel.removeAllRanges();
    sel.addRange(after);
    let list = noteLists(flow)[foot ? 'foot' : 'end'];
    if (!list) {
      list = doc.createElement('ol');
      list.className = 's-footnotes';
      if (foot) list.setAttribute('data-note-kind', 'foot');
      let last = P() ? P().lastTop(flow) : flow.lastElementChild;
      while (last && last.hasAttribute('data-tavlen-generated')) last = prevTop(last);
      if (last) last.after(list); else flow.appendChild(list);
    }
    const li = doc.createElement('li');
    li.setAttribute('data-note-id', id);
    list.appendChild(li);
    seenOf(flow).add(id);
    notes(flow, doc);
    return li;
  }

  function noteFor(flow, marker) {
    const id = marker && marker.getAttribute('data-note-id');
    if (!id) return null;
    return Array.from(flow.querySelectorAll('ol.s-footnotes li[data-note-id]')).find((li) => li.getAttribute('data-note-id') === id) || null;
  }

  // The notes' items by id for one layout pass: a scan of all items for each marker made a pass
  // quadratic in the notes. An item that no longer stands in a list makes the index again; a
  // miss does so only when the index is not new.
  function noteFinder(flow) {
    let items = null, fresh = false;
    const build = () => {
      items = new Map();
      for (const li of Array.from(flow.querySelectorAll('ol.s-footnotes li[data-note-id]'))) {
        const id = li.getAttribute('data-note-id');
        if (!items.has(id)) items.set(id, li);
      }
      fresh = true;
    };
    return (marker) => {
      const id = marker && marker.getAttribute('data-note-id');
      if (!id) return null;
      if (!items) build();
      const li = items.get(id);
      if (li && li.isConnected && li.getAttribute('data-note-id') === id && flow.contains(li) && li.matches('ol.s-footnotes li')) return li;
      if (!li && fresh) return null;
      build();
      return items.get(id) || null;
    };
  }

  // What a layout pass asks for each block: its footnotes, found through one index. A flow that
  // holds no note mark when the pass first asks gives its blocks none without looking into them:
  // the pass asks again for what is left of a long table on every page it runs over, and looking
  // through all of that took time in the square of the table's length. A mark put in later comes
  // with an edit, which lays the pages out again with a pass of its own.
  function notesForPass(flow, doc) {
    const find = noteFinder(flow);
    let marked = null;
    return (block) => {
      if (marked === null) marked = !!flow.querySelector(FOOT_MARKS);
      if (!marked && flow.contains(block)) return [];
      return footnotesIn(flow, doc, block, find);
    };
  }

  function footnotesIn(flow, doc, block, find) {
    const out = [];
    const marks = [];
    if (block.matches && block.matches('[data-field="cite"][data-cite-note]')) marks.push(block);
    for (const el of Array.from(block.querySelectorAll(FOOT_MARKS))) if (!generated(el)) marks.push(el);
    for (const m of marks) {
      const p = doc.createElement('p');
      p.className = 'page-note';
      const num = doc.createElement('span');
      num.className = 'page-note-number';
      p.appendChild(num);
      if (m.matches('[data-field="cite"]')) {
        num.textContent = m.getAttribute('data-note-number') || '';
        const html = m.getAttribute('data-cite-note-html');
        if (html) p.appendChild(cleanHtml(doc, html)); else p.appendChild(doc.createTextNode(m.getAttribute('data-cite-note') || ''));
      } else {
        num.textContent = m.textContent;
        const id = m.getAttribute('data-note-id');
        p.setAttribute('data-note-id', id);
        const li = find ? find(m) : noteFor(flow, m);
        if (li) for (const c of Array.from(li.childNodes)) p.appendChild(c.cloneNode(true));
      }
      out.push(p);
    }
    return out;
  }

  function takeRecoveredNotes() { const n = recovered; recovered = 0; return n; }

  // ---- captions --------------------------------------------------------------------------------------

  function captionKind(el) { const k = el.getAttribute('data-caption-kind'); return Object.prototype.hasOwnProperty.call(CAPTION_KINDS, k) ? k : 'figure'; }

  // The file's own label ("Abbildung"), said by the caption or among its kept Word properties.
  function captionLabel(el) {
    const kept = /(?:^|;)captionLabel=([^;]*)/.exec(el.getAttribute('data-tavlen-kept') || '');
    const own = el.getAttribute('data-tavlen-caption-label') || (kept ? kept[1] : '');
    return /^[\p{L}\p{N}._-]{1,40}$/u.test(own) ? own : '';
  }

  function captions(flow, doc) {
    let changed = false;
    const count = { figure: 0, table: 0, equation: 0 };
    for (const cap of own(flow, CAPTIONS)) {
      const kind = captionKind(cap);
      const n = ++count[kind];
      let label = cap.querySelector(':scope > [data-field="caption-label"]');
      if (!label) {
        label = doc.createElement('span');
        label.setAttribute('data-field', 'caption-label');
        label.setAttribute('contenteditable', 'false');
        cap.insertBefore(label, cap.firstChild);
        changed = true;
      }
      if (setAttr(cap, 'data-caption-number', n)) changed = true;
      const own = captionLabel(cap);
      const word = own || CAPTION_KINDS[kind];
      if (setText(label, word + ' ' + n)) changed = true;
    }
    return changed;
  }

  function describes(kind, el) {
    if (!el) return false;
    if (kind === 'table') return el.tagName === 'TABLE';
    return el.classList.contains('s-figure') || el.classList.contains('s-gallery') || el.classList.contains('s-chart') || el.classList.contains('s-equation') || el.tagName === 'IMG' || !!el.querySelector('img');
  }

  function insertCaption(flow, doc, kind, text) {
    if (!Object.prototype.hasOwnProperty.call(CAPTION_KINDS, kind)) kind = 'figure';
    const cap = doc.createElement('p');
    cap.className = 's-caption';
    cap.setAttribute('data-caption-kind', kind);
    const label = doc.createElement('span');
    label.setAttribute('data-field', 'caption-label');
    label.setAttribute('contenteditable', 'false');
    cap.append(label, doc.createTextNode(': ' + (text || '')));
    cap.setAttribute('data-block-id', mintId());
    const sel = doc.getSelection();
    const top = sel && sel.rangeCount && flow.contains(sel.getRangeAt(0).startContainer) ? topOf(flow, sel.getRangeAt(0).startContainer) : null;
    let target = top && top.nodeType === 1 ? top : null;
    if (target && !describes(kind, target)) {
      let n = nextTop(target);
      while (n && n.hasAttribute('data-tavlen-generated')) n = nextTop(n);
      target = n;
    }
    if (target && describes(kind, target)) {
      if (kind === 'table') { target.before(cap); cap.setAttribute('data-keep-with-next', '1'); }
      else { target.after(cap); target.setAttribute('data-keep-with-next', '1'); }
    } else if (target) target.after(cap);
    else flow.appendChild(cap);
    captions(flow, doc);
    const r = doc.createRange();
    r.selectNodeContents(cap);
    r.collapse(false);
    sel.removeAllRanges();
    sel.addRange(r);
    return cap;
  }

  // ---- cross-references ----------------------------------------------------------------------------------

  function targetBlocks(flow) {
    const out = [];
    const push = (el) => { if (el.nodeType === 1 && !el.hasAttribute('data-tavlen-generated') && !isCont(el)) out.push(el); };
    for (const el of (P() ? P().tops(flow) : Array.from(flow.children))) {
      if (el.classList.contains('s-columns')) {
        for (const c of Array.from(el.children)) { if (c.classList.contains('s-side')) Array.from(c.children).forEach(push); else push(c); }
      } else push(el);
    }
    return out;
  }

  function captionText(cap) {
    let text = '';
    for (const n of Array.from(cap.childNodes)) if (!(n.nodeType === 1 && n.getAttribute('data-field') === 'caption-label')) text += n.textContent;
    return text.replace(/^\s*[:.\u2013\u2014-]?\s*/, '').trim();
  }

  function targets(flow) {
    const out = [];
    for (const el of targetBlocks(flow)) {
      const id = el.getAttribute('data-block-id');
      if (!id) continue;
      if (el.classList.contains('s-caption') && el.hasAttribute('data-caption-kind')) {
        const label = el.querySelector('[data-field="caption-label"]');
        const t = captionText(el);
        out.push({ id, el, kind: captionKind(el), text: (label ? label.textContent : '') + (t ? ': ' + t : ''), label: label ? label.textContent : '' });
      } else if (/\bs-h[1-6]\b/.test(el.className)) {
        const t = (el.textContent || '').replace(/\s+/g, ' ').trim();
        out.push({ id, el, kind: 'heading', text: t, label: t });
      }
    }
    return out;
  }

  function findTarget(flow, id) {
    const B = root.BlockIds;
    // The id's block, or the one it was merged into; nothing when it names none or several.
    if (B && typeof B.resolve === 'function') {
      let r = null;
      try { r = B.resolve(flow, id); } catch (e) { return null; }
      return r && r.block && !generated(r.block) ? r.block : null;
    }
    const all = Array.from(flow.querySelectorAll('[data-block-id]')).filter((el) => el.getAttribute('data-block-id') === id && !generated(el));
    return all.length === 1 ? all[0] : null;
  }

  function xrefText(flow, ref, target, show, pageOf) {
    const current = ref.textContent;
    const O = root.Outline;
    const isCaption = target.classList.contains('s-caption');
    switch (show) {
      case 'number': {
        if (isCaption) return target.getAttribute('data-caption-number') || '';
        const items = O ? O.scan(flow).filter((i) => /^h[1-6]$/.test(i.level)) : [];
        const i = items.findIndex((x) => x.el === target);
        return i >= 0 ? String(i + 1) : current;
      }
      case 'text': return isCaption ? captionText(target) : (target.textContent || '').replace(/\s+/g, ' ').trim();
      case 'hnumber': {
        if (isCaption || !O) return current;
        const item = O.scan(flow).find((x) => x.el === target);
        return item && item.number ? item.number : current;
      }
      case 'page': {
        const n = pageOf ? pageOf(target) : null;
        return n === null || n === undefined ? (current || '?') : String(n);
      }
      case 'position': return ref.compareDocumentPosition(target) & 4 ? 'below' : 'above';
      default: {
        if (isCaption) { const l = target.querySelector('[data-field="caption-label"]'); return l ? l.textContent : ''; }
        return (target.textContent || '').replace(/\s+/g, ' ').trim();
      }
    }
  }

  function xrefs(flow, pageOf) {
    let changed = false;
    for (const ref of own(flow, XREFS)) {
      let show = ref.getAttribute('data-xref-show') || 'label';
      if (!Object.prototype.hasOwnProperty.call(XREF_SHOW, show)) show = 'label';
      if (show === 'page' && !pageOf) continue;
      const target = findTarget(flow, ref.getAttribute('data-xref') || '');
      if (!target) {
        if (setAttr(ref, 'data-xref-broken', '1')) changed = true;
        if (!ref.textContent && setText(ref, MISSING)) changed = true;
        continue;
      }
      if (setAttr(ref, 'data-xref-broken', null)) changed = true;
      if (setText(ref, xrefText(flow, ref, target, show, pageOf))) changed = true;
    }
    return changed;
  }

  // `pageOf` gives the page a target stands on now: a page form shows it at once, not after the
  // next layout that moves a line.
  function insertXref(flow, doc, id, show, pageOf) {
    const sel = doc.getSelection();
    if (!sel || !sel.rangeCount || !flow.contains(sel.getRangeAt(0).startContainer)) return null;
    if (!Object.prototype.hasOwnProperty.call(XREF_SHOW, show)) show = 'label';
    const ref = doc.createElement('span');
    ref.className = 'doc-field';
    ref.setAttribute('data-field', 'xref');
    ref.setAttribute('data-xref', id);
    ref.setAttribute('data-xref-show', show);
    ref.setAttribute('contenteditable', 'false');
    const r = sel.getRangeAt(0);
    r.deleteContents();
    r.insertNode(ref);
    const target = findTarget(flow, id);
    ref.textContent = target ? xrefText(flow, ref, target, show, typeof pageOf === 'function' ? pageOf : null) : MISSING;
    if (!target) ref.setAttribute('data-xref-broken', '1');
    const after = doc.createRange();
    after.setStartAfter(ref);
    after.collapse(true);
    sel.removeAllRanges();
    sel.addRange(after);
    return ref;
  }

  // ---- citations -----------------------------------------------------------------------------------------

  function citationGroups(flow) {
    const fields = own(flow, '[data-field="cite"]');
    const groups = fields.map((f) => {
      const keys = (f.getAttribute('data-cite') || '').split(/\s+/).filter(Boolean);
      let loc = {};
      try { const v = JSON.parse(f.getAttribute('data-cite-locators') || 'null'); if (v && typeof v === 'object' && !Array.isArray(v)) loc = v; } catch (e) { loc = {}; }
      return keys.map((id) => (loc[id] && loc[id].locator ? { id, locator: loc[id].locator, label: loc[id].label || 'page' } : id));
    });
    return { fields, groups };
  }

  function cleanHtml(doc, html) {
    const box = doc.createElement('div');
    const P = root.DOMParser;
    const parsed = P ? new P().parseFromString('<body>' + String(html), 'text/html').body : null;
    if (!parsed) { box.textContent = String(html); return box; }
    const copy = (from, to) => {
      for (const n of Array.from(from.childNodes)) {
        if (n.nodeType === 3) { to.appendChild(doc.createTextNode(n.data)); continue; }
        if (n.nodeType !== 1) continue;
        const tag = n.tagName;
        // Code and styles are not text of a reference: dropped with what they hold.
        if (/^(SCRIPT|STYLE|TEMPLATE|NOSCRIPT)$/.test(tag)) continue;
        const style = (n.getAttribute('style') || '').toLowerCase();
        if (tag === 'SPAN' && /font-style\s*:\s*(italic|oblique)|font-weight\s*:\s*(bold|[6-9]00)/.test(style)) {
          const italic = /font-style\s*:\s*(italic|oblique)/.test(style);
          const bold = /font-weight\s*:\s*(bold|[6-9]00)/.test(style);
          let outer = null, inner = null;
          if (italic) { outer = inner = doc.createElement('i'); }
          if (bold) { const b = doc.createElement('b'); if (inner) inner.appendChild(b); else outer = b; inner = b; }
          to.appendChild(outer);
          copy(n, inner);
          continue;
        }
        if (/^(I|B|EM|STRONG|SUP|SUB|SPAN|SMALL)$/.test(tag)) {
          const el = doc.createElement(tag.toLowerCase());
          const cls = n.getAttribute('class');
          if (cls && /^[\w\s-]+$/.test(cls)) el.setAttribute('class', cls);
          to.appendChild(el);
          copy(n, el);
          if (cls && /\bcsl-left-margin\b/.test(cls)) to.appendChild(doc.createTextNode(' '));
          continue;
        }
        copy(n, to);
        if (/^(DIV|P|LI|BR)$/.test(tag)) to.appendChild(doc.createTextNode(' '));
        if (n.getAttribute('class') && /\bcsl-left-margin\b/.test(n.getAttribute('class'))) to.appendChild(doc.createTextNode(' '));
      }
    };
    copy(parsed, box);
    box.normalize();
    const walker = doc.createTreeWalker(box, 4);
    let t;
    while ((t = walker.nextNode())) t.data = t.data.replace(/\s+/g, ' ');
    return box;
  }

  function newBibliography(doc, style) {
    const s = doc.createElement('section');
    s.setAttribute('data-cite-bibliography', '');
    s.setAttribute('contenteditable', 'false');
    s.setAttribute('data-cite-style', style || '');
    const h = doc.createElement('h2');
    h.className = 's-bibliography-heading';
    h.textContent = 'References';
    const p = doc.createElement('p');
    p.className = 'cite-bibliography-empty';
    p.textContent = NO_CITATIONS;
    s.append(h, p);
    return s;
  }

  // Per citation: the text it was last given here or by the command that wrote it. Only a hint:
  // a field rebuilt by undo has none and is told apart by the other texts it may own.
  const shownTexts = new WeakMap();
  function shownAs(field, text) { if (field && typeof text === 'string') shownTexts.set(field, text); }

  // What was typed into a field beside the text it owns: the longest of `owns` found in `text`,
  // and what stands before and after it. Null when none is found or nothing stands beside it.
  function typedBeside(text, owns) {
    const t = String(text || '');
    let best = null;
    for (const own of owns || []) {
      if (typeof own !== 'string' || !own || (best && own.length <= best.own.length)) continue;
      const at = t.indexOf(own);
      if (at >= 0) best = { before: t.slice(0, at), own, after: t.slice(at + own.length) };
    }
    return best && (best.before || best.after) ? best : null;
  }

  // The text node and offset at character `at` of an element's text.
  function pointAt(doc, el, at) {
    const w = doc.createTreeWalker(el, 4);
    let n, total = 0, last = null;
    while ((n = w.nextNode())) {
      if (at <= total + n.data.length) return [n, at - total];
      total += n.data.length;
      last = n;
    }
    return last ? [last, last.data.length] : [el, el.childNodes.length];
  }

  // The engine may type into a citation; a rendering rewrites its text. What was typed goes out
  // beside the field first, with its marks (a tracked insertion stays one), and the caret with it.
  function spillTyped(doc, f, owns) {
    const cut = typedBeside(f.textContent, owns);
    if (!cut) return false;
    const sel = doc.getSelection ? doc.getSelection() : null;
    const inside = !!(sel && sel.rangeCount && f.contains(sel.getRangeAt(0).endContainer));
    const r = doc.createRange();
    let caret = null;
    if (cut.after) {
      const [n, o] = pointAt(doc, f, cut.before.length + cut.own.length);
      r.setStart(n, o);
      r.setEnd(f, f.childNodes.length);
      const frag = r.extractContents();
      caret = frag.lastChild;
      f.after(frag);
    }
    if (cut.before) {
      const [n, o] = pointAt(doc, f, cut.before.length);
      r.setStart(f, 0);
      r.setEnd(n, o);
      f.before(r.extractContents());
    }
    if (inside) {
      const at = doc.createRange();
      if (caret) at.setStartAfter(caret); else at.setStartBefore(f);
      at.collapse(true);
      sel.removeAllRanges();
      sel.addRange(at);
    }
    return true;
  }

  // Fields whose text the program rewrites (a citation when it renders, a live date when the
  // document opens): the page shows them as one unit to the caret.
  const REWRITTEN_FIELDS = '[data-field="cite"], [data-field="date"]';

  // Such a field cannot be typed in: a caret put inside one (by undo, a click, a script) goes beside
  // it, before it at its first character and after it elsewhere, so the next key is not lost.
  function caretBesideField(flow, doc) {
    const sel = doc.getSelection ? doc.getSelection() : null;
    if (!sel || !sel.rangeCount || !sel.isCollapsed) return false;
    const n = sel.focusNode;
    const el = n && (n.nodeType === 1 ? n : n.parentElement);
    const f = el && el.closest ? el.closest(REWRITTEN_FIELDS) : null;
    if (!f || !flow.contains(f)) return false;
    const r = doc.createRange();
    r.selectNodeContents(f);
    r.setEnd(n, sel.focusOffset);
    const at = doc.createRange();
    if (r.toString() === '') at.setStartBefore(f); else at.setStartAfter(f);
    at.collapse(true);
    sel.removeAllRanges();
    sel.addRange(at);
    return true;
  }

  // A tracked change over a field's text stays when the text is rewritten: the new text goes into
  // the same mark, so the field stays deleted (or inserted) and accept, reject and saving still see it.
  // Text only partly under marks is left as it is until the change is decided, so no mark is lost.
  const CHANGE_MARKS = 'ins[data-change], del[data-change]';
  function setFieldText(f, text) {
    const outer = f.parentElement && f.parentElement.closest(CHANGE_MARKS);
    if (!f.querySelector(CHANGE_MARKS)) return setText(f, text);
    if (f.textContent === text) return false;
    const texts = [];
    const w = f.ownerDocument.createTreeWalker(f, 4);
    for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data) texts.push(n);
    const inner = (n) => { const m = n.parentElement.closest(CHANGE_MARKS); return m && m !== outer && f.contains(m) ? m : null; };
    const keep = texts.length ? inner(texts[0]) : null;
    if (!keep || !texts.every((n) => keep.contains(n))) return false;
    for (let n = keep; n !== f; n = n.parentNode) {
      for (const s of Array.from(n.parentNode.childNodes)) if (s !== n) s.remove();
    }
    keep.textContent = text;
    return true;
  }

  function applyCitations(flow, doc, fields, answer, style) {
    let changed = false;
    const a = answer || {};
    const note = !!a.noteStyle;
    (fields || []).forEach((f, i) => {
      if (!flow.contains(f)) return;
      const text = a.citations ? a.citations[i] : undefined;
      const owns = [shownTexts.get(f), f.getAttribute('data-tavlen-cite-shown'), f.getAttribute('data-note-number'), note ? null : text];
      if (spillTyped(doc, f, owns)) changed = true;
      if (typeof text === 'string' && text) {
        if (setAttr(f, 'data-cite-unresolved', null)) changed = true;
        if (note) {
          if (setAttr(f, 'data-cite-note', text)) changed = true;
          const html = a.citationsHtml ? a.citationsHtml[i] : null;
          if (setAttr(f, 'data-cite-note-html', html && /<[a-z]/i.test(html) ? html : null)) changed = true;
        } else {
          const wasNote = f.hasAttribute('data-cite-note');
          for (const m of ['data-cite-note', 'data-cite-note-html', 'data-note-number']) if (setAttr(f, m, null)) changed = true;
          if (setFieldText(f, text)) changed = true;
          if (wasNote) {
            const prev = f.previousSibling;
            const before = prev ? prev.textContent : '';
            if (!/[\s(\[{\u201c\u2018"']$/.test(before)) { f.before(doc.createTextNode(' ')); changed = true; }
          }
        }
      } else if (!note) {
        for (const m of ['data-cite-note', 'data-cite-note-html', 'data-note-number']) if (setAttr(f, m, null)) changed = true;
      }
    });
    if (note) {
      if (notes(flow, doc)) changed = true;
      for (const f of fields || []) {
        if (!flow.contains(f) || !f.hasAttribute('data-cite-note')) continue;
        if (setFieldText(f, f.getAttribute('data-note-number') || '')) changed = true;
        const prev = f.previousSibling;
        if (prev && prev.nodeType === 3 && /[ \t]+$/.test(prev.data)) { prev.data = prev.data.replace(/[ \t]+$/, ''); changed = true; }
      }
    }
    for (const f of fields || []) if (flow.contains(f)) shownTexts.set(f, f.textContent);
    for (const list of own(flow, 'section[data-cite-bibliography]')) {
      if (setAttr(list, 'contenteditable', 'false')) changed = true;
      if (setAttr(list, 'data-cite-style', style || '')) changed = true;
      const pieces = [list];
      for (let n = nextTop(list); n; n = nextTop(n)) {
        if (n.hasAttribute('data-tavlen-generated')) continue;
        if (isCont(n) && n.tagName === 'SECTION') { pieces.push(n); continue; }
        break;
      }
      const entries = Array.isArray(a.bibliography) ? a.bibliography : [];
      const wanted = entries.length ? entries.map((e) => e.text || '') : [NO_CITATIONS];
      const heading = list.querySelector('h1, h2, h3, h4');
      const have = [];
      for (const piece of pieces) for (const c of Array.from(piece.children)) if (c !== heading && !/^H[1-4]$/.test(c.tagName)) have.push(c.textContent);
      if (have.length === wanted.length && have.every((t, k) => t === wanted[k])) continue;
      for (const piece of pieces.slice(1)) piece.remove();
      for (const c of Array.from(list.children)) if (c !== heading) c.remove();
      if (!entries.length) {
        const p = doc.createElement('p');
        p.className = 'cite-bibliography-empty';
        p.textContent = NO_CITATIONS;
        list.appendChild(p);
      } else for (const e of entries) {
        const p = doc.createElement('p');
        p.className = 'cite-bibliography-entry';
        p.setAttribute('data-cite-entry', e.id || '');
        const clean = e.html ? cleanHtml(doc, e.html) : null;
        const same = clean && /\S/.test(clean.textContent) && clean.textContent.replace(/\s+/g, '') === String(e.text || '').replace(/\s+/g, '');
        if (same) while (clean.firstChild) p.appendChild(clean.firstChild); else p.textContent = e.text || '';
        list.appendChild(p);
      }
      changed = true;
    }
    return changed;
  }

  // ---- the passes ------------------------------------------------------------------------------------------

  // Whatever the parts below number or fill in, from the parts' own selectors. Most documents
  // hold none: one look over the flow answers that, where each part looks on its own (nine walks
  // over every node, 2–5 ms in a long document on each edit that moves a line).
  const LIVE_PARTS = [CAPTIONS, NOTE_LISTS, NOTE_MARKERS, NUMBERED_NOTES, CONTENTS_LISTS, XREFS].join(', ');

  function structure(flow, doc) {
    if (!flow.querySelector(LIVE_PARTS)) return false;
    let changed = false;
    if (captions(flow, doc)) changed = true;
    if (notes(flow, doc)) changed = true;
    if (contents(flow, doc, null)) changed = true;
    if (xrefs(flow, null)) changed = true;
    return changed;
  }

  function pages(flow, doc, pageOf) {
    let changed = false;
    if (contents(flow, doc, pageOf)) changed = true;
    if (xrefs(flow, pageOf)) changed = true;
    return changed;
  }

  function pageFinder(flow) {
    return (el) => {
      if (!el || !el.isConnected || !flow.contains(el)) return null;
      let n = 1;
      for (const gap of Array.from(flow.querySelectorAll('.page-gap[data-page-start]'))) {
        if (gap.compareDocumentPosition(el) & 4) n++; else break;
      }
      return n;
    };
  }

  const Live = {
    XREF_SHOW, CAPTION_KINDS, structure, pages, pageFinder, contents, newContents, placeAtCaret, notes, insertNote, noteFor,
    footnotesIn, notesForPass, takeRecoveredNotes, captions, insertCaption, targets, xrefs, insertXref, citationGroups, applyCitations,
    newBibliography, cleanHtml, shownAs, typedBeside, caretBesideField,
  };
  root.Live = Live;
  if (typeof module === 'object' && module.exports) module.exports = Live;
})(typeof window !== 'undefined' ? window : globalThis);
