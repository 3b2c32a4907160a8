/* Commands: the editing commands the ribbon and the shortcuts run on the flow and its selection.
   Inline formatting goes through the engine's editing commands; block styles are applied to the
   flow's top-level blocks directly, keeping their ids and the selection. */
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
  const TYPABLE = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE', 'DIV']);

  let flow = null;
  let doc = null;

  function init(f, d) { flow = f; doc = d; watchCounts(); }

  function selection() {
    if (!doc) return null;
    const sel = doc.defaultView.getSelection();
    if (!sel || !sel.rangeCount || !flow.contains(sel.getRangeAt(0).startContainer)) return null;
    return sel;
  }

  function exec(name, value) {
    if (!selection()) return false;
    try { return doc.execCommand(name, false, value === undefined ? null : value); } catch (e) { return false; }
  }

  function topBlock(node) {
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n && n.nodeType === 1 ? n : (n && n.parentNode === flow ? null : null);
  }

  function selectedBlocks() {
    const sel = selection();
    if (!sel) return [];
    const range = sel.getRangeAt(0);
    const out = [];
    for (const child of Array.from(flow.children)) {
      if (child.matches('[data-tavlen-generated]')) continue;
      if (range.intersectsNode(child)) out.push(child);
    }
    if (!out.length) {
      const b = topBlock(range.startContainer);
      if (b) out.push(b);
    }
    return out;
  }

  function blocksHave(attribute) {
    const blocks = selectedBlocks();
    return blocks.length > 0 && blocks.every((b) => b.hasAttribute(attribute));
  }

  function currentStyle() {
    const blocks = selectedBlocks();
    if (!blocks.length) return '';
    const el = blocks[0];
    for (const name of Object.keys(BLOCK_STYLES)) {
      if (el.classList.contains(BLOCK_STYLES[name].cls)) return name;
    }
    return '';
  }

  function retag(el, tag, cls) {
    let next = el;
    if (el.tagName.toLowerCase() !== tag) {
      next = doc.createElement(tag);
      for (const a of Array.from(el.attributes)) next.setAttribute(a.name, a.value);
      while (el.firstChild) next.appendChild(el.firstChild);
      el.replaceWith(next);
    }
    for (const c of Array.from(next.classList)) if (/^s-/.test(c)) next.classList.remove(c);
    next.classList.add(cls);
    return next;
  }

  function applyStyle(name) {
    const style = BLOCK_STYLES[name];
    if (!style) return;
    const P = root.Paginate;
    const caret = P ? P.saveCaret(flow, false) : null;
    for (const block of selectedBlocks()) {
      if (block.tagName === 'UL' || block.tagName === 'OL') {
        const items = Array.from(block.children).filter((li) => li.tagName === 'LI');
        let after = block;
        for (const li of items) {
          const p = doc.createElement(style.tag);
          p.className = style.cls;
          while (li.firstChild) p.appendChild(li.firstChild);
          after.after(p);
          after = p;
        }
        block.remove();
        continue;
      }
      if (!TYPABLE.has(block.tagName)) continue;
      retag(block, style.tag, style.cls);
    }
    if (P && caret) P.restoreCaret(flow, caret);
  }

  function align(how) {
    const value = how === 'center' ? 'center' : how === 'right' ? 'right' : how === 'justify' ? 'justify' : 'left';
    for (const block of selectedBlocks()) block.style.textAlign = value;
  }

  function toggleList(kind) {
    const tag = kind === 'ordered' ? 'OL' : 'UL';
    const blocks = selectedBlocks();
    if (blocks.length && blocks.every((b) => b.tagName === tag)) {
      for (const list of blocks) {
        let after = list;
        for (const li of Array.from(list.children)) {
          const p = doc.createElement('p');
          p.className = 's-body';
          while (li.firstChild) p.appendChild(li.firstChild);
          after.after(p);
          after = p;
        }
        list.remove();
      }
      return;
    }
    const list = doc.createElement(tag.toLowerCase());
    let first = true;
    for (const block of blocks) {
      if (!TYPABLE.has(block.tagName) && block.tagName !== 'UL' && block.tagName !== 'OL') continue;
      if (first) { block.before(list); first = false; }
      if (block.tagName === 'UL' || block.tagName === 'OL') {
        for (const li of Array.from(block.children)) list.appendChild(li);
      } else {
        const li = doc.createElement('li');
        while (block.firstChild) li.appendChild(block.firstChild);
        list.appendChild(li);
      }
      block.remove();
    }
    const li = list.querySelector('li');
    if (li) {
      const sel = doc.defaultView.getSelection();
      const r = doc.createRange();
      r.selectNodeContents(li);
      r.collapse(false);
      sel.removeAllRanges();
      sel.addRange(r);
    }
  }

  function indent(ems) {
    for (const block of selectedBlocks()) {
      const now = parseFloat(block.style.marginLeft) || 0;
      const next = Math.max(0, now + ems);
      block.style.marginLeft = next ? next + 'em' : '';
      if (!block.getAttribute('style')) block.removeAttribute('style');
    }
  }

  function selectAll() {
    if (!flow) return;
    const sel = doc.defaultView.getSelection();
    const r = doc.createRange();
    r.selectNodeContents(flow);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  // Text that is not the author's running text: what the editor drew, hidden text, deleted
  // changes, charts and drawings.
  const NOT_COUNTED = '[data-tavlen-generated], [data-tavlen-hidden], del[data-change], .s-chart, svg';
  const BREAKING = new Set(['P', 'DIV', 'LI', 'TD', 'TH', 'TR', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE', 'BR', 'HR',
    'UL', 'OL', 'TABLE', 'SECTION', 'NAV', 'FIGURE', 'FIGCAPTION', 'DETAILS', 'SUMMARY', 'ARTICLE', 'ASIDE', 'HEADER', 'FOOTER']);
  let counted = new WeakMap();
  let countWatch = null;

  // Blocks whose text changed since they were counted; the rest keep their counts, so a count
  // after a key costs one block, not the whole document.
  function watchCounts() {
    if (countWatch) countWatch.disconnect();
    counted = new WeakMap();
    const MO = root.MutationObserver;
    countWatch = MO ? new MO((records) => forget(records)) : null;
    if (countWatch) countWatch.observe(flow, { childList: true, subtree: true, characterData: true });
  }

  function forget(records) {
    for (const rec of records) {
      let n = rec.target;
      while (n && n.parentNode !== flow) n = n.parentNode;
      if (n) counted.delete(n);
    }
  }

  // One block's text with a space wherever a line or block ends, so that words in two
  // paragraphs never run together.
  function blockText(el) {
    let out = '';
    const walk = (n) => {
      for (let c = n.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) { out += c.data; continue; }
        if (c.nodeType !== 1 || c.matches(NOT_COUNTED)) continue;
        const breaks = BREAKING.has(c.tagName);
        if (breaks) out += ' ';
        walk(c);
        if (breaks) out += ' ';
      }
    };
    walk(el);
    return out.replace(/\s+/g, ' ').trim();
  }

  function wordCount() {
    if (!flow) return { words: 0, chars: 0 };
    if (countWatch) forget(countWatch.takeRecords()); else counted = new WeakMap();
    let words = 0, chars = 0, blocks = 0;
    for (let el = flow.firstChild; el; el = el.nextSibling) {
      let w, c;
      if (el.nodeType === 3) {
        const t = el.data.replace(/\s+/g, ' ').trim();
        w = t ? t.split(' ').length : 0; c = t.length;
      } else if (el.nodeType === 1 && !el.matches(NOT_COUNTED)) {
        const seen = counted.get(el);
        if (seen) { w = seen.words; c = seen.chars; } else {
          const t = blockText(el);
          w = t ? t.split(' ').length : 0; c = t.length;
          counted.set(el, { words: w, chars: c });
        }
      } else continue;
      if (c) { words += w; chars += c; blocks++; }
    }
    return { words, chars: chars + Math.max(0, blocks - 1) };
  }

  function insertPageBreak() {
    const blocks = selectedBlocks();
    if (!blocks.length) return;
    const hr = doc.createElement('div');
    hr.className = 's-pagebreak';
    hr.setAttribute('data-page-break', '1');
    blocks[blocks.length - 1].after(hr);
    const p = doc.createElement('p');
    p.className = 's-body';
    p.appendChild(doc.createElement('br'));
    hr.after(p);
    const sel = doc.defaultView.getSelection();
    const r = doc.createRange();
    r.setStart(p, 0);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  const Commands = {
    BLOCK_STYLES, init, selectedBlocks, blocksHave, currentStyle, applyStyle, align, toggleList, indent,
    selectAll, wordCount, insertPageBreak,
    bold: () => exec('bold'), italic: () => exec('italic'), underline: () => exec('underline'),
    strike: () => exec('strikeThrough'), superscript: () => exec('superscript'), subscript: () => exec('subscript'),
    clearFormat: () => exec('removeFormat'),
    fontFamily: (f) => { if (f) exec('fontName', f); }, fontSize: () => {},
  };
  root.Commands = Commands;
  if (typeof module === 'object' && module.exports) module.exports = Commands;
})(typeof window !== 'undefined' ? window : globalThis);
