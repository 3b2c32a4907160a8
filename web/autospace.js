/* TavlenAutospace: Word's gap between East Asian text and Latin letters or digits. Word sets a
   quarter of the font size between a Han, kana or Hangul character and a letter of Latin, Greek
   or Cyrillic (w:autoSpaceDE) or a digit (w:autoSpaceDN), both on unless a paragraph or its
   style turns them off. The engines' own text-autospace gives an eighth, so the gap is drawn as
   an empty generated span at each such boundary: the text itself, which the person edits and
   the save reads, is not changed. */
(function (root) {
  'use strict';

  const GAP_ATTR = 'data-tavlen-generated';
  const GAP_KIND = 'autospace';
  const GAP = '[' + GAP_ATTR + '="' + GAP_KIND + '"]';
  const ASIAN = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\p{Script=Bopomofo}]/u;
  const LETTER = /[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}]/u;
  const DIGIT = /[0-9]/;
  const BLOCKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'DIV', 'TD', 'TH', 'BLOCKQUOTE', 'PRE', 'FIGCAPTION']);
  // Inline things that stand between two texts and take the boundary away.
  const BREAKING = new Set(['BR', 'IMG', 'SVG', 'MATH', 'INPUT', 'SELECT', 'TEXTAREA', 'IFRAME', 'OBJECT', 'CANVAS', 'VIDEO', 'AUDIO']);
  const keys = new WeakMap();

  // ---- the rule, without a DOM --------------------------------------------------------------

  // The on/off of `name` in a piece of Word XML (a w:pPr's or a style's), or undefined.
  function xmlSwitch(xml, name) {
    const m = new RegExp('<w:' + name + '(?:\\s+w:val="([^"]*)")?\\s*/?>').exec(xml || '');
    if (!m) return undefined;
    return !(m[1] === '0' || m[1] === 'false' || m[1] === 'off');
  }

  // What a paragraph of each Word style does, from the styles the document keeps and its
  // paragraph defaults: { styles: Map id → {de, dn}, fallback: {de, dn} } where a style that is
  // not kept takes the default paragraph style's (most styles are based on it).
  function rulesOf(model) {
    const given = model && Array.isArray(model.paragraphStyles) ? model.paragraphStyles : [];
    const xml = new Map();
    let normal = '';
    for (const kv of given) {
      if (!Array.isArray(kv) || typeof kv[0] !== 'string' || typeof kv[1] !== 'string') continue;
      xml.set(kv[0], kv[1]);
      if (!normal && /^<w:style\b[^>]*\bw:default="(?:1|true|on)"/.test(kv[1])) normal = kv[0];
    }
    const defaults = model && typeof model.paragraphDefaults === 'string' ? model.paragraphDefaults : '';
    const base = { de: xmlSwitch(defaults, 'autoSpaceDE') !== false, dn: xmlSwitch(defaults, 'autoSpaceDN') !== false };
    const memo = new Map();
    const resolve = (id, depth) => {
      if (memo.has(id)) return memo.get(id);
      const text = xml.get(id);
      if (text === undefined || depth > 20) return base;
      const parent = /<w:basedOn\s+w:val="([^"]*)"/.exec(text);
      const from = parent && parent[1] !== id ? resolve(parent[1], depth + 1) : base;
      const ppr = (/<w:pPr\b[\s\S]*?<\/w:pPr>/.exec(text) || [''])[0];
      const de = xmlSwitch(ppr, 'autoSpaceDE'), dn = xmlSwitch(ppr, 'autoSpaceDN');
      const out = { de: de === undefined ? from.de : de, dn: dn === undefined ? from.dn : dn };
      memo.set(id, out);
      return out;
    };
    const styles = new Map();
    for (const id of xml.keys()) styles.set(id, resolve(id, 0));
    return { styles, fallback: normal ? resolve(normal, 0) : base };
  }

  // The on/off of kept token `name` ("name" or "name=0"), or undefined.
  function keptSwitch(kept, name) {
    let out;
    for (const token of String(kept || '').split(';')) {
      if (token === name) out = true;
      else if (token.startsWith(name + '=')) out = !/^(0|false|off)$/.test(token.slice(name.length + 1));
    }
    return out;
  }

  // A paragraph's switches from its kept tokens (its own first, then its Word style's).
  function paragraphRule(kept, rules) {
    const style = /(?:^|;)pStyle=([^;]*)/.exec(String(kept || ''));
    const from = (rules && style && rules.styles.get(style[1])) || (rules ? rules.fallback : { de: true, dn: true });
    const de = keptSwitch(kept, 'autoSpaceDE'), dn = keptSwitch(kept, 'autoSpaceDN');
    return { de: de === undefined ? from.de : de, dn: dn === undefined ? from.dn : dn };
  }

  // Whether a gap stands between characters `a` and `b` under switches `rule`.
  function gapBetween(a, b, rule) {
    if (!a || !b) return false;
    const other = ASIAN.test(a) ? b : ASIAN.test(b) ? a : null;
    if (other === null || ASIAN.test(other)) return false;
    if (DIGIT.test(other)) return !!rule.dn;
    return !!rule.de && LETTER.test(other);
  }

  // The offsets in `text` before which a gap stands (characters, by UTF-16 index).
  function gapsIn(text, rule) {
    const out = [];
    const chars = Array.from(text);
    let at = 0;
    for (let i = 0; i < chars.length; i++) {
      if (i && gapBetween(chars[i - 1], chars[i], rule)) out.push(at);
      at += chars[i].length;
    }
    return out;
  }

  // ---- the page --------------------------------------------------------------------------

  const isGap = (n) => n.nodeType === 1 && n.getAttribute(GAP_ATTR) === GAP_KIND;

  // Takes a block's gaps out, joining the texts they stood between.
  function clear(block) {
    for (const gap of Array.from(block.querySelectorAll(GAP))) {
      const before = gap.previousSibling, after = gap.nextSibling;
      gap.remove();
      if (before && after && before.nodeType === 3 && after.nodeType === 3) {
        before.appendData(after.data);
        after.remove();
      }
    }
  }

  function makeGap(doc) {
    const gap = doc.createElement('span');
    gap.setAttribute(GAP_ATTR, GAP_KIND);
    gap.setAttribute('contenteditable', 'false');
    gap.setAttribute('aria-hidden', 'true');
    // A quarter of the font size of the text it stands in.
    gap.style.paddingLeft = '0.25em';
    return gap;
  }

  // The texts of a block in order, each with the inline element that breaks the boundary
  // before it (a picture, a tab, a break): [[textNode, broken]].
  function textsOf(block) {
    const out = [];
    let broken = false;
    const walk = (node) => {
      for (let n = node.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 3) { if (n.data) { out.push([n, broken]); broken = false; } continue; }
        if (n.nodeType !== 1) continue;
        const tag = n.tagName.toUpperCase();
        if (BLOCKS.has(tag) || BREAKING.has(tag) || n.hasAttribute(GAP_ATTR) || n.getAttribute('contenteditable') === 'false' ||
            n.hasAttribute('data-tavlen-tab') || n.classList.contains('s-math') || n.classList.contains('s-equation')) {
          broken = true;
          continue;
        }
        walk(n);
      }
    };
    walk(block);
    return out;
  }

  // Lays the gaps of one paragraph out again when its text or its switches changed.
  function within(block, rules) {
    if (!block || block.nodeType !== 1 || !block.isConnected) return;
    const text = block.textContent || '';
    const rule = paragraphRule(block.getAttribute('data-tavlen-kept'), rules);
    const key = (rule.de ? 'e' : '') + (rule.dn ? 'n' : '') + text;
    const seen = keys.get(block);
    const had = block.querySelectorAll(GAP).length;
    // The same text keeps its gaps, unless the block was built again without them.
    if (seen && seen.key === key && seen.gaps === had) return;
    const wanted = (rule.de || rule.dn) && ASIAN.test(text);
    if (!had && !wanted) { keys.set(block, { key, gaps: 0 }); return; }
    const doc = block.ownerDocument;
    const caret = caretIn(block);
    if (had) clear(block);
    keys.set(block, { key, gaps: 0 });
    if (wanted) lay(block, rule, doc);
    if (caret) putCaret(block, caret);
    keys.set(block, { key, gaps: block.querySelectorAll(GAP).length });
  }

  // The caret's place in a block as offsets into its text, which the gaps do not change.
  function caretIn(block) {
    const doc = block.ownerDocument;
    const sel = doc.getSelection ? doc.getSelection() : null;
    if (!sel || sel.rangeCount !== 1 || !block.contains(sel.anchorNode) || !block.contains(sel.focusNode)) return null;
    const at = (node, offset) => {
      const r = doc.createRange();
      r.setStart(block, 0);
      r.setEnd(node, offset);
      return r.toString().length;
    };
    return { sel, anchor: at(sel.anchorNode, sel.anchorOffset), focus: at(sel.focusNode, sel.focusOffset) };
  }

  // An offset into a block's text as a point; one at the end of a text stays in it, before a gap.
  function pointAt(block, n) {
    const walker = block.ownerDocument.createTreeWalker(block, 4);
    let total = 0, last = null;
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      if (n <= total + t.data.length) return [t, n - total];
      total += t.data.length;
      last = t;
    }
    return last ? [last, last.data.length] : [block, 0];
  }

  function putCaret(block, caret) {
    const [a, ao] = pointAt(block, caret.anchor), [f, fo] = pointAt(block, caret.focus);
    try { caret.sel.setBaseAndExtent(a, ao, f, fo); } catch (e) { /* the selection stays where the engine put it */ }
  }

  // Puts a block's gaps in, its old ones taken out.
  function lay(block, rule, doc) {
    let made = 0;
    let last = '';
    for (const [node, broken] of textsOf(block)) {
      if (broken) last = '';
      const data = node.data;
      const first = String.fromCodePoint(data.codePointAt(0));
      const cuts = gapsIn(data, rule);
      if (last && gapBetween(last, first, rule)) cuts.unshift(0);
      const tail = Array.from(data).pop();
      let rest = node;
      let done = 0;
      for (const at of cuts) {
        const piece = at - done > 0 ? rest.splitText(at - done) : rest;
        piece.parentNode.insertBefore(makeGap(doc), piece);
        made++;
        rest = piece;
        done = at;
      }
      last = tail;
    }
    return made;
  }

  const PARAGRAPHS = 'p, h1, h2, h3, h4, h5, h6, li';

  // Every paragraph in `node` (the flow, or one block of it) and the node itself.
  function apply(node, rules) {
    if (!node || node.nodeType !== 1) return;
    if (node.matches(PARAGRAPHS)) within(node, rules);
    for (const block of Array.from(node.querySelectorAll(PARAGRAPHS))) within(block, rules);
  }

  const INLINE_END = (n) => n && n.nodeType === 1 && !BLOCKS.has(n.tagName.toUpperCase()) && n.getAttribute('contenteditable') !== 'false';

  // The gap that stands right before (`back`) or after a caret point, across the ends of the
  // inline elements around it, or null.
  function gapBeside(node, offset, back) {
    let n = null;
    if (node.nodeType === 3) {
      if (back ? offset > 0 : offset < node.data.length) return null;
      n = node;
    } else if (node.nodeType === 1) {
      const child = back ? node.childNodes[offset - 1] : node.childNodes[offset];
      if (child) {
        let c = child;
        while (c && c.nodeType === 1 && !isGap(c) && INLINE_END(c)) c = back ? c.lastChild : c.firstChild;
        return c && isGap(c) ? c : null;
      }
      n = node;
    } else return null;
    let sib = back ? n.previousSibling : n.nextSibling;
    while (!sib && INLINE_END(n.parentNode)) {
      n = n.parentNode;
      sib = back ? n.previousSibling : n.nextSibling;
    }
    while (sib && sib.nodeType === 1 && !isGap(sib) && INLINE_END(sib)) sib = back ? sib.lastChild : sib.firstChild;
    return sib && isGap(sib) ? sib : null;
  }

  // Before Backspace (`back`) or Delete at a collapsed caret beside a gap: the caret goes to
  // the gap's other side, so the key takes the character there and not the gap, which is no
  // part of the text. Answers whether it moved the caret.
  function stepOver(selection, back) {
    if (!selection || selection.rangeCount !== 1 || !selection.isCollapsed) return false;
    const gap = gapBeside(selection.focusNode, selection.focusOffset, back);
    if (!gap) return false;
    const to = back ? gap.previousSibling : gap.nextSibling;
    if (to && to.nodeType === 3) selection.collapse(to, back ? to.data.length : 0);
    else if (back) selection.collapse(gap.parentNode, Array.prototype.indexOf.call(gap.parentNode.childNodes, gap));
    else selection.collapse(gap.parentNode, Array.prototype.indexOf.call(gap.parentNode.childNodes, gap) + 1);
    return true;
  }

  const TavlenAutospace = Object.freeze({ GAP_KIND, rulesOf, paragraphRule, gapBetween, gapsIn, within, apply, clear, stepOver });
  root.TavlenAutospace = TavlenAutospace;
  if (typeof module === 'object' && module.exports) module.exports = TavlenAutospace;
})(typeof window !== 'undefined' ? window : globalThis);
