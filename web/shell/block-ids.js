/* BlockIds: the identity of a flow's content blocks: which attributes carry an id, how ids travel
   when blocks merge, split or are pasted, how a document that repeats an id is repaired, and how
   an anchor resolves. It never decides when to mint; the caller does. */
(function (root) {
  'use strict';

  const ID_ATTRIBUTE = 'data-block-id';
  const MERGED_ATTRIBUTE = 'data-merged-ids';
  const ID_ATTRIBUTES = Object.freeze([ID_ATTRIBUTE, MERGED_ATTRIBUTE]);
  const NOT_CONTENT = '[data-tavlen-generated], [data-tavlen-cont]';

  function mint() {
    const U = root.Ulid;
    if (!U || typeof U.ulid !== 'function') {
      const err = new Error('no id minter is loaded');
      err.code = 'NO_MINTER';
      throw err;
    }
    return U.ulid();
  }

  function idOf(el) {
    return el && el.getAttribute ? el.getAttribute(ID_ATTRIBUTE) : null;
  }

  function splitIds(text) {
    const out = [];
    for (const id of String(text || '').split(/\s+/)) if (id && out.indexOf(id) < 0) out.push(id);
    return out;
  }

  function mergedOf(el) {
    return el && el.getAttribute ? splitIds(el.getAttribute(MERGED_ATTRIBUTE)) : [];
  }

  function isContent(node) {
    return !!node && node.nodeType === 1 && !node.matches(NOT_CONTENT);
  }

  function blocksIn(flow) {
    const out = [];
    if (!flow) return out;
    for (const child of (root.Paginate ? root.Paginate.tops(flow) : Array.from(flow.children))) if (isContent(child)) out.push(child);
    return out;
  }

  function carry(from, to) {
    for (const a of ID_ATTRIBUTES) {
      if (from.hasAttribute(a)) to.setAttribute(a, from.getAttribute(a));
      else to.removeAttribute(a);
    }
    return to;
  }

  function strip(el) {
    for (const a of ID_ATTRIBUTES) el.removeAttribute(a);
    return el;
  }

  function setMerged(el, list) {
    if (list.length) el.setAttribute(MERGED_ATTRIBUTE, list.join(' '));
    else el.removeAttribute(MERGED_ATTRIBUTE);
  }

  function absorb(survivor, absorbed) {
    const list = mergedOf(survivor);
    const own = idOf(survivor);
    const taken = [];
    const aid = idOf(absorbed);
    if (aid) taken.push(aid);
    for (const id of mergedOf(absorbed)) taken.push(id);
    for (const id of taken) if (id !== own && list.indexOf(id) < 0) list.push(id);
    setMerged(survivor, list);
    return survivor;
  }

  function split(first, second, options) {
    if (options && options.identityGoesToSecond) {
      carry(first, second);
      strip(first);
      first.setAttribute(ID_ATTRIBUTE, mint());
      return second;
    }
    if (!idOf(second)) {
      strip(second);
      second.setAttribute(ID_ATTRIBUTE, mint());
    }
    return second;
  }

  function freshen(el) {
    strip(el);
    el.setAttribute(ID_ATTRIBUTE, mint());
    return el;
  }

  function ensureIds(flow) {
    const result = { minted: 0, repaired: 0, droppedMerged: 0 };
    const blocks = blocksIn(flow);
    const seen = new Set();
    for (const b of blocks) {
      const id = idOf(b);
      if (!id) { b.setAttribute(ID_ATTRIBUTE, mint()); result.minted++; }
      else if (seen.has(id)) { b.setAttribute(ID_ATTRIBUTE, mint()); result.repaired++; }
      else seen.add(id);
    }
    const live = new Set(blocks.map(idOf));
    const claimed = new Set();
    for (const b of blocks) {
      if (!b.hasAttribute(MERGED_ATTRIBUTE)) continue;
      const kept = [];
      for (const id of mergedOf(b)) {
        if (live.has(id) || claimed.has(id)) { result.droppedMerged++; continue; }
        claimed.add(id);
        kept.push(id);
      }
      if (kept.length !== mergedOf(b).length) setMerged(b, kept);
    }
    return result;
  }

  function resolve(flow, id) {
    if (!id) return { block: null, via: null };
    const blocks = blocksIn(flow);
    const own = blocks.filter((b) => idOf(b) === id);
    if (own.length === 1) return { block: own[0], via: 'id' };
    if (own.length > 1) return { block: null, via: 'id', ambiguous: own.length };
    const merged = blocks.filter((b) => mergedOf(b).indexOf(id) >= 0);
    if (merged.length === 1) return { block: merged[0], via: 'merged' };
    if (merged.length > 1) return { block: null, via: 'merged', ambiguous: merged.length };
    return { block: null, via: null };
  }

  function repeatedId(flow) {
    const seen = new Set();
    for (const b of blocksIn(flow)) {
      const id = idOf(b);
      if (!id) continue;
      if (seen.has(id)) return id;
      seen.add(id);
    }
    return null;
  }

  function pageIndex(starts) {
    const index = [];
    const seen = new Set();
    for (const el of starts) {
      const id = el && isContent(el) ? idOf(el) : null;
      if (id) {
        if (seen.has(id)) return { refused: 'a repeated id', id };
        seen.add(id);
      }
      index.push(id || null);
    }
    return { index };
  }

  const BlockIds = {
    mint, idOf, mergedOf, isContent, blocksIn, carry, strip, absorb, split, freshen,
    ensureIds, resolve, repeatedId, pageIndex, ID_ATTRIBUTE, MERGED_ATTRIBUTE, ID_ATTRIBUTES, NOT_CONTENT,
  };
  root.BlockIds = BlockIds;
  if (typeof module === 'object' && module.exports) module.exports = BlockIds;
})(typeof window !== 'undefined' ? window : globalThis);
