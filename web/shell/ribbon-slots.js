/* RibbonSlots: which commands fill a phone's five slots, from the registry, the selection's
   context and the commands used last; the sheet's tabs; the width at which a phone becomes a
   tablet. Pure functions: no page is touched here. */
(function (root) {
  'use strict';

  const SLOTS = 5;
  const PINNED = 2;
  const RECENT = 6;
  const TABLET_DP = 600;
  // Most specific first: a picture in a table cell is a picture.
  const CONTEXTS = Object.freeze(['image', 'table', 'list', 'text']);
  const KNOWN_CONTEXTS = ['text', 'list', 'table', 'image', 'cell', 'range', 'any'];

  const nameOf = (c) => {
    try { return JSON.stringify(c); } catch (e) { return String(c); }
  };
  const usableId = (c) => !!c && typeof c.id === 'string' && c.id !== '';

  function serves(command, context) {
    const c = command && command.contexts;
    return Array.isArray(c) && (c.indexOf(context) >= 0 || c.indexOf('any') >= 0);
  }

  function validate(registry, options) {
    const o = options || {};
    const has = (list, v) => !Array.isArray(list) || list.indexOf(v) >= 0;
    const contexts = KNOWN_CONTEXTS.concat(Array.isArray(o.contexts) ? o.contexts : []);
    const problems = [];
    const seen = new Set();
    for (const c of Array.isArray(registry) ? registry : []) {
      if (!usableId(c)) { problems.push('a command has no id: ' + nameOf(c)); continue; }
      const id = c.id;
      if (seen.has(id)) problems.push(id + ' is listed twice');
      seen.add(id);
      if (!c.label) problems.push(id + ' has no label');
      if (!!c.control === !!c.run) problems.push(id + ' needs a control or a run (one of them)');
      if (typeof c.phone !== 'boolean') { problems.push(id + ' does not say whether a phone gets it'); continue; }
      if (!c.phone) continue;
      if (!c.bar && !c.tab) problems.push(id + ' has no tab');
      if (c.tab && !has(o.tabs, c.tab)) problems.push(id + ' is under the tab ' + c.tab + ', which does not exist');
      const own = Array.isArray(c.contexts) ? c.contexts : [];
      if (!own.length) problems.push(id + ' has no contexts');
      for (const ctx of own) if (contexts.indexOf(ctx) < 0) problems.push(id + ' names the context ' + ctx + ', which does not exist');
      for (const ctx of Object.keys(c.pin || {})) if (!serves(c, ctx)) problems.push(id + ' is pinned in ' + ctx + ' but does not serve it');
      if (c.control && !has(o.controls, c.control)) problems.push(id + ' points at the control ' + c.control + ', which the desktop ribbon does not have');
      if (c.icon && !has(o.icons, c.icon)) problems.push(id + ' names the icon ' + c.icon + ', which shell/icons.js does not have');
      if (c.run && !has(o.actions, c.run)) problems.push(id + ' runs ' + c.run + ', which is not a phone action');
    }
    return problems;
  }

  function contextOf(facts) {
    const f = facts || {};
    if (typeof f.context === 'string' && f.context) return f.context;
    for (const c of ['image', 'table', 'list']) if (f[c] === true) return c;
    return 'text';
  }

  const phoneCommands = (registry) => (Array.isArray(registry) ? registry : []).filter((c) => usableId(c) && c.phone === true && !c.bar);

  function chooseSlots(registry, options) {
    const o = options || {};
    const context = o.context || 'text';
    const slots = o.slots === undefined ? SLOTS : o.slots;
    const pinned = o.pinned === undefined ? PINNED : o.pinned;
    const pool = phoneCommands(registry).filter((c) => serves(c, context));
    const inPool = new Set(pool.map((c) => c.id));
    const out = [];
    const take = (id) => { if (out.length < slots && inPool.has(id) && out.indexOf(id) < 0) out.push(id); };
    const pins = pool.filter((c) => c.pin && typeof c.pin[context] === 'number')
      .sort((a, b) => a.pin[context] - b.pin[context]);
    for (const c of pins.slice(0, Math.min(pinned, slots))) take(c.id);
    for (const id of Array.isArray(o.recents) ? o.recents : []) take(id);
    for (const c of pool) take(c.id);
    return out;
  }

  function recordUse(recents, id, max) {
    const limit = max === undefined ? RECENT : max;
    const list = (Array.isArray(recents) ? recents : []).filter((x) => typeof x === 'string' && x !== id);
    return [id].concat(list).slice(0, limit);
  }

  function layoutFor(widthDp) {
    return widthDp < TABLET_DP ? 'phone' : 'tablet';
  }

  function sheetTabs(registry, tabOrder) {
    const groups = new Map();
    for (const c of phoneCommands(registry)) {
      if (!c.tab) continue;
      if (!groups.has(c.tab)) groups.set(c.tab, []);
      groups.get(c.tab).push(c);
    }
    const order = Array.isArray(tabOrder) && tabOrder.length
      ? tabOrder.map((t) => (typeof t === 'string' ? t : t && t.id))
      : Array.from(groups.keys());
    const out = [];
    for (const id of order) {
      if (!groups.has(id)) continue;
      const given = Array.isArray(tabOrder) ? tabOrder.find((t) => t && typeof t === 'object' && t.id === id) : null;
      out.push({ id, label: given && given.label ? given.label : id, commands: groups.get(id) });
    }
    return out;
  }

  const RibbonSlots = Object.freeze({
    validate, contextOf, chooseSlots, recordUse, layoutFor, sheetTabs, serves,
    SLOTS, PINNED, RECENT, TABLET_DP, CONTEXTS,
  });
  root.RibbonSlots = RibbonSlots;
  if (typeof module === 'object' && module.exports) module.exports = RibbonSlots;
})(typeof window !== 'undefined' ? window : globalThis);
