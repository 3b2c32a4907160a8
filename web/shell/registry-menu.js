/* RegistryMenu: a menu's items from a command registry, so a command is named once and offered
   only where the registry says it applies. */
(function (root) {
  'use strict';

  function serves(command, context) {
    const c = command && command.contexts;
    return Array.isArray(c) && (c.indexOf(context) >= 0 || c.indexOf('any') >= 0);
  }

  function build(options) {
    const o = options || {};
    const byId = new Map((o.registry || []).map((c) => [c.id, c]));
    const act = o.act || {};
    const usable = (id) => {
      const c = byId.get(id);
      return !!c && (o.all || c.phone !== false) && serves(c, o.context);
    };
    const fromCommand = (id, overrides) => {
      const c = byId.get(id);
      const blocked = typeof act.blocked === 'function' ? act.blocked(id) : false;
      const item = { label: c.label, icon: c.icon, disabled: blocked || false, action: () => { if (typeof act.run === 'function') act.run(id); } };
      if (typeof act.active === 'function' && act.active(id)) item.checked = true;
      return Object.assign(item, overrides || {});
    };
    const sections = [];
    for (const section of o.spec || []) {
      const items = [];
      for (const entry of section || []) {
        if (!entry) continue;
        if (typeof entry === 'string') { if (usable(entry)) items.push(fromCommand(entry)); continue; }
        if (entry.command) {
          if (!usable(entry.command)) continue;
          const over = Object.assign({}, entry);
          delete over.command;
          items.push(fromCommand(entry.command, over));
          continue;
        }
        if (entry.group) {
          // A group's command is its id, or {command, ...fields} to override the registry's item.
          const sub = (entry.commands || []).map((c) => (typeof c === 'string' ? { command: c } : c))
            .filter((c) => c && usable(c.command))
            .map((c) => { const over = Object.assign({}, c); delete over.command; return fromCommand(c.command, over); });
          if (sub.length) items.push({ label: entry.group, icon: entry.icon, submenu: sub });
          continue;
        }
        if (entry.item) items.push(entry.item);
      }
      if (items.length) sections.push(items);
    }
    const out = [];
    sections.forEach((s, i) => { if (i) out.push({ separator: true }); for (const it of s) out.push(it); });
    return out;
  }

  const RegistryMenu = { build, serves };
  root.RegistryMenu = RegistryMenu;
  if (typeof module === 'object' && module.exports) module.exports = RegistryMenu;
})(typeof window !== 'undefined' ? window : globalThis);
