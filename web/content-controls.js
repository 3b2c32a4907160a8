/* TavlenControls: Word's content controls and legacy form fields used in place. Check boxes turn
   over, drop-downs and combo boxes offer their items, dates ask for a date; the state goes into the
   control's kept Word properties so a save gives Word the same control back. Everything a file
   brought (items, formats, names) is set as text, never as markup. */
(function (root) {
  'use strict';

  const POPUP = 'tavlen-control-popup';
  const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
    'November', 'December'];
  const DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
  const MAX_ITEMS = 500;
  const MAX_FORM_ENTRIES = 25;

  // ---- property text ------------------------------------------------------------------------

  const escapeXml = (v) => String(v).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const unescapeXml = (v) => String(v).replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  const reEsc = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

  // The document module's one-pass tag scans read every property text here.
  const scans = () => root.TavlenDoc;
  const startOf = (name) => new RegExp('<' + reEsc(name) + '(?=[\\s/>])', 'g');

  // Each tag `<name` (name followed by white space, "/" or ">"): [start, end of name, index of ">"].
  function tagsOf(text, name) {
    const out = [];
    scans().eachTag(text, startOf(name), (start, after, gt) => { out.push([start, after, gt]); });
    return out;
  }

  // The first `<name .../>` tag: [start, end], or null.
  function selfClosedTag(text, start) {
    return scans().findTag(text, start, (s, after, gt) => (text[gt - 1] === '/' ? gt + 1 : -1));
  }

  // The first `<name ...>` start tag followed at once by its end tag: [start, end], or null.
  function emptyPair(text, name) {
    const close = '</' + name + '>';
    const start = new RegExp('<' + reEsc(name) + '(?=[\\s>])', 'g');
    return scans().findTag(text, start, (s, after, gt) => (text[gt - 1] !== '/' && text.startsWith(close, gt + 1) ? gt + 1 + close.length : -1));
  }

  // The text with a found span replaced by `put` (or removed); unchanged when nothing was found.
  function cut(text, found, put) {
    return found ? text.slice(0, found[0]) + (put || '') + text.slice(found[1]) : text;
  }

  function tagAttrs(text, tag) {
    if (typeof text !== 'string') return null;
    const t = tagsOf(text, tag)[0];
    return t ? text.slice(t[1], t[2]) : null;
  }

  function attrIn(attrs, name) {
    if (attrs === null) return null;
    const m = new RegExp('(?:^|\\s)' + reEsc(name) + '="([^"]*)"').exec(attrs);
    return m ? unescapeXml(m[1]) : null;
  }
  const attr = (pr, tag, name) => attrIn(tagAttrs(pr, tag), name);
  const has = (pr, tag) => typeof pr === 'string' && tagsOf(pr, tag).length > 0;

  // Sets an attribute on the first `tag`: its double-quoted value replaced, or appended.
  function setAttrOnFirst(text, tag, name, value) {
    if (typeof text !== 'string') return text;
    const re = new RegExp('(^|\\s)' + reEsc(name) + '="[^"]*"');
    return scans().replaceFirstTag(text, startOf(tag), (attrs, slash) => {
      if (re.test(attrs)) attrs = attrs.replace(re, (m, pre) => pre + name + '="' + escapeXml(value) + '"');
      else attrs = attrs + ' ' + name + '="' + escapeXml(value) + '"';
      return '<' + tag + attrs + slash + '>';
    });
  }

  // Replaces the first element `tag` (self-closed, or a start tag followed at once by its end).
  function replaceElement(text, tag, put, selfClosedFirst) {
    const a = selfClosedTag(text, startOf(tag));
    if (selfClosedFirst && a) return cut(text, a, put);
    const b = emptyPair(text, tag);
    return cut(text, selfClosedFirst ? b : a && (!b || a[0] < b[0]) ? a : b, put);
  }

  function kind(pr) {
    if (typeof pr !== 'string') return 'other';
    if (has(pr, 'w14:checkbox')) return 'checkbox';
    if (has(pr, 'w:dropDownList')) return 'dropdown';
    if (has(pr, 'w:comboBox')) return 'combo';
    if (has(pr, 'w:date')) return 'date';
    return 'other';
  }
  const takesTyping = (pr) => ['other', 'combo'].includes(kind(pr));

  function formKind(code) {
    const word = String(code || '').trim().split(/\s+/)[0].toUpperCase();
    return { FORMCHECKBOX: 'formcheck', FORMDROPDOWN: 'formdrop', FORMTEXT: 'formtext' }[word] || 'other';
  }

  // ---- check boxes --------------------------------------------------------------------------

  function isChecked(pr) {
    const v = attr(pr, 'w14:checked', 'w14:val');
    return v === '1' || v === 'true' || v === 'on';
  }

  function glyph(pr, on) {
    const v = attr(pr, on ? 'w14:checkedState' : 'w14:uncheckedState', 'w14:val');
    if (v && /^[0-9A-Fa-f]{1,6}$/.test(v)) {
      const cp = parseInt(v, 16);
      if (cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) return String.fromCodePoint(cp);
    }
    return on ? '\u2612' : '\u2610';
  }
  const boxText = (pr, on) => glyph(pr, on);

  function setChecked(pr, on) {
    const v = on ? '1' : '0';
    if (has(pr, 'w14:checked')) return setAttrOnFirst(pr, 'w14:checked', 'w14:val', v);
    const child = '<w14:checked w14:val="' + v + '"/>';
    const t = tagsOf(pr, 'w14:checkbox')[0];
    if (!t) return pr;
    if (pr[t[2] - 1] === '/') return pr.slice(0, t[2] - 1).replace(/\s*$/, '') + '>' + child + '</w14:checkbox>' + pr.slice(t[2] + 1);
    return pr.slice(0, t[2] + 1) + child + pr.slice(t[2] + 1);
  }

  // ---- lists --------------------------------------------------------------------------------

  function items(pr) {
    const out = [];
    if (typeof pr !== 'string') return out;
    for (const [, after, gt] of tagsOf(pr, 'w:listItem')) {
      const attrs = pr.slice(after, gt);
      const value = attrIn(attrs, 'w:value');
      if (value === '') continue;
      const display = attrIn(attrs, 'w:displayText');
      const text = display || value || '';
      if (!text) continue;
      out.push({ text, value: value || '' });
      if (out.length >= MAX_ITEMS) break;
    }
    return out;
  }

  // Both written forms go: a file may carry the mark self-closed and as an empty pair.
  function clearPlaceholder(pr) {
    const text = String(pr);
    const once = cut(text, selfClosedTag(text, startOf('w:showingPlcHdr')));
    return cut(once, emptyPair(once, 'w:showingPlcHdr'));
  }

  // ---- dates --------------------------------------------------------------------------------

  function validDate(iso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(iso || ''));
    if (!m) return null;
    const y = Number(m[1]), mo = Number(m[2]), d = Number(m[3]);
    const t = new Date(Date.UTC(2000, mo - 1, d));
    t.setUTCFullYear(y);
    if (t.getUTCFullYear() !== y || t.getUTCMonth() !== mo - 1 || t.getUTCDate() !== d) return null;
    return t;
  }

  function dateOf(pr) {
    const v = attr(pr, 'w:date', 'w:fullDate');
    return v && /^\d{4}-\d{2}-\d{2}/.test(v) ? v.slice(0, 10) : '';
  }
  function dateFormat(pr) { return attr(pr, 'w:dateFormat', 'w:val') || 'd/MM/yyyy'; }

  function usableLang(tag) {
    const t = String(tag || '').trim();
    if (!/^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8}){0,3}$/.test(t)) return '';
    try { new Intl.DateTimeFormat(t); return t; } catch (e) { return ''; } // the platform refuses it
  }
  function langOf(pr, fallback) { return usableLang(attr(pr, 'w:lid', 'w:val')) || usableLang(fallback) || 'en'; }

  function nameOf(list, index, short, lang, month) {
    const english = list[index];
    const isEnglish = !lang || /^en(-|$)/i.test(lang);
    if (!lang || (isEnglish && !short)) return short ? english.slice(0, 3) : english;
    try {
      const when = month ? new Date(Date.UTC(2026, index, 15)) : new Date(Date.UTC(2026, 0, 4 + index));
      const opts = month ? { month: short ? 'short' : 'long', timeZone: 'UTC' } : { weekday: short ? 'short' : 'long', timeZone: 'UTC' };
      const text = new Intl.DateTimeFormat(lang, opts).format(when);
      return text || (short ? english.slice(0, 3) : english);
    } catch (e) {
      return short ? english.slice(0, 3) : english; // the platform has no names for it
    }
  }

  function formatDate(iso, pattern, lang) {
    const t = validDate(iso);
    if (!t) return '';
    const p = pattern || 'd/MM/yyyy';
    const y = t.getUTCFullYear(), mo = t.getUTCMonth(), d = t.getUTCDate();
    let out = '';
    let i = 0;
    while (i < p.length) {
      const c = p[i];
      if (c === "'") {
        const close = p.indexOf("'", i + 1);
        out += close < 0 ? p.slice(i + 1) : p.slice(i + 1, close);
        i = close < 0 ? p.length : close + 1;
        continue;
      }
      let j = i;
      while (j < p.length && p[j] === c) j++;
      const n = j - i;
      if (c === 'y') out += n >= 3 ? String(y).padStart(4, '0') : String(y % 100).padStart(2, '0');
      else if (c === 'M') out += n === 1 ? String(mo + 1) : n === 2 ? String(mo + 1).padStart(2, '0') : nameOf(MONTHS, mo, n === 3, lang, true);
      else if (c === 'd') out += n === 1 ? String(d) : n === 2 ? String(d).padStart(2, '0') : nameOf(DAYS, t.getUTCDay(), n === 3, lang, false);
      else out += p.slice(i, j);
      i = j;
    }
    return out;
  }

  function setDate(pr, iso) {
    if (!validDate(iso)) return null;
    return setAttrOnFirst(pr, 'w:date', 'w:fullDate', iso + 'T00:00:00Z');
  }

  // ---- legacy form fields -------------------------------------------------------------------

  function formAttr(ff, tag) {
    const attrs = tagAttrs(ff, tag);
    if (attrs === null) return undefined;
    const v = attrIn(attrs, 'w:val');
    return v === null ? '' : v;
  }
  function formFlag(ff, tag) {
    const v = formAttr(ff, tag);
    return v === undefined ? null : !['0', 'false', 'off'].includes(v);
  }
  function formChecked(ff) {
    const c = formFlag(ff, 'w:checked');
    if (c !== null) return c;
    return formFlag(ff, 'w:default') === true;
  }
  function setFormChecked(ff, on) {
    const mark = '<w:checked w:val="' + (on ? '1' : '0') + '"/>';
    if (has(ff, 'w:checked')) return replaceElement(replaceElement(ff, 'w:checked', mark, true), 'w:checked', mark, false);
    const def = selfClosedTag(ff, startOf('w:default'));
    if (def) return ff.slice(0, def[1]) + mark + ff.slice(def[1]);
    const end = ff.indexOf('</w:checkBox>');
    return end >= 0 ? ff.slice(0, end) + mark + ff.slice(end) : ff;
  }
  function formEntries(ff) {
    const out = [];
    if (typeof ff !== 'string') return out;
    for (const [, after, gt] of tagsOf(ff, 'w:listEntry')) {
      const v = attrIn(ff.slice(after, gt), 'w:val');
      out.push(v === null ? '' : v);
      if (out.length >= MAX_FORM_ENTRIES) break;
    }
    return out;
  }
  function setFormResult(ff, index) {
    const mark = '<w:result w:val="' + index + '"/>';
    if (has(ff, 'w:result')) return replaceElement(ff, 'w:result', mark, false);
    const at = ff.indexOf('<w:ddList>');
    return at >= 0 ? ff.slice(0, at + 10) + mark + ff.slice(at + 10) : ff;
  }

  // ---- the document side --------------------------------------------------------------------

  function controlAt(node) {
    let n = node && node.nodeType === 1 ? node : node && node.parentElement;
    while (n && n.nodeType === 1) {
      if (n.hasAttribute('data-tavlen-sdt-pr') || n.hasAttribute('data-tavlen-field-form')) return n;
      if (n.id === 'flow') return null;
      n = n.parentElement;
    }
    return null;
  }

  function showText(span, text) {
    const doc = span.ownerDocument;
    const walker = doc.createTreeWalker(span, 4);
    const nodes = [];
    for (let t = walker.nextNode(); t; t = walker.nextNode()) nodes.push(t);
    if (!nodes.length) { span.textContent = text; return; }
    nodes[0].data = text;
    for (const t of nodes.slice(1)) t.data = '';
  }

  function apply(span, value) {
    if (!span || !span.getAttribute) return false;
    const form = span.getAttribute('data-tavlen-field-form');
    if (form !== null) {
      const k = formKind(span.getAttribute('data-tavlen-field-code'));
      if (k === 'formcheck') {
        const on = value === true || value === false ? value : !formChecked(form);
        span.setAttribute('data-tavlen-field-form', setFormChecked(form, on));
        showText(span, on ? '\u2612' : '\u2610');
        return true;
      }
      if (k === 'formdrop') {
        const index = formEntries(form).indexOf(value);
        if (typeof value !== 'string' || index < 0) return false;
        span.setAttribute('data-tavlen-field-form', setFormResult(form, index));
        showText(span, value);
        return true;
      }
      return false;
    }
    const pr = span.getAttribute('data-tavlen-sdt-pr');
    const k = kind(pr);
    if (k === 'checkbox') {
      const on = value === true || value === false ? value : !isChecked(pr);
      const next = setChecked(pr, on);
      span.setAttribute('data-tavlen-sdt-pr', next);
      showText(span, boxText(next, on));
      return true;
    }
    if (k === 'dropdown' || k === 'combo') {
      if (typeof value !== 'string' || !value) return false;
      if (k === 'dropdown' && !items(pr).some((i) => i.text === value)) return false;
      span.setAttribute('data-tavlen-sdt-pr', clearPlaceholder(pr));
      showText(span, value);
      return true;
    }
    if (k === 'date') {
      const dated = setDate(pr, value);
      if (dated === null) return false;
      const docLang = span.ownerDocument && span.ownerDocument.documentElement ? span.ownerDocument.documentElement.getAttribute('lang') : '';
      span.setAttribute('data-tavlen-sdt-pr', clearPlaceholder(dated));
      showText(span, formatDate(value, dateFormat(pr), langOf(pr, docLang)));
      return true;
    }
    return false;
  }

  // ---- the chooser --------------------------------------------------------------------------

  function popupOf(doc) { return doc && doc.getElementById(POPUP); }

  function closePopup(doc, restore) {
    const box = popupOf(doc);
    if (!box) return;
    const saved = box._tavlenSelection;
    if (box._tavlenOutside) doc.removeEventListener('mousedown', box._tavlenOutside, true);
    box.remove();
    if (restore && saved) {
      try {
        if (doc.defaultView) doc.defaultView.focus();
        const sel = doc.getSelection();
        sel.removeAllRanges();
        sel.addRange(saved);
      } catch (e) { /* the range's nodes left the document: the caret stays where it is */ }
    }
  }

  function openPopup(doc, span) {
    closePopup(doc, false);
    const box = doc.createElement('div');
    box.id = POPUP;
    box.setAttribute('data-tavlen-generated', 'control-popup');
    box.setAttribute('contenteditable', 'false');
    box.setAttribute('role', 'listbox');
    const r = span.getBoundingClientRect();
    const b = doc.body.getBoundingClientRect();
    box.style.cssText = 'position:absolute;left:' + (r.left - b.left) + 'px;top:' + (r.bottom - b.top + 2) + 'px;z-index:50;' +
      'background:#fff;color:#111;border:1px solid #9ca3af;border-radius:4px;box-shadow:0 2px 8px rgba(0,0,0,.25);' +
      'font:13px system-ui,sans-serif;min-width:140px;max-height:240px;overflow:auto;padding:2px';
    const sel = doc.getSelection();
    box._tavlenSelection = sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null;
    box._tavlenOutside = (e) => { if (!box.contains(e.target)) closePopup(doc, false); };
    doc.addEventListener('mousedown', box._tavlenOutside, true);
    doc.body.appendChild(box);
    return box;
  }

  function activeItem(box, index) {
    const options = Array.from(box.querySelectorAll('[role="option"]'));
    if (!options.length) return -1;
    const k = Math.max(0, Math.min(options.length - 1, index));
    options.forEach((o, i) => {
      o.setAttribute('aria-selected', i === k ? 'true' : 'false');
      o.style.background = i === k ? '#dbeafe' : '';
    });
    if (options[k].scrollIntoView) options[k].scrollIntoView({ block: 'nearest' });
    box._tavlenActive = k;
    return k;
  }

  function chooser(doc, span, texts, change) {
    const box = openPopup(doc, span);
    texts.forEach((text, i) => {
      const o = doc.createElement('div');
      o.setAttribute('role', 'option');
      o.style.cssText = 'padding:3px 8px;white-space:nowrap;cursor:default';
      o.textContent = text; // a file's item: text, never markup
      o.addEventListener('mouseenter', () => activeItem(box, i));
      o.addEventListener('mousedown', (e) => { e.preventDefault(); change(text); closePopup(doc, true); });
      box.appendChild(o);
    });
    box._tavlenChoose = () => { const k = box._tavlenActive; if (k >= 0) { change(texts[k]); closePopup(doc, true); } };
    activeItem(box, 0);
    return box;
  }

  function dateChooser(doc, span, change) {
    const box = openPopup(doc, span);
    const input = doc.createElement('input');
    input.type = 'date';
    input.value = dateOf(span.getAttribute('data-tavlen-sdt-pr'));
    input.style.cssText = 'font:inherit;margin:2px';
    const take = () => { if (validDate(input.value)) { change(input.value); closePopup(doc, true); return true; } return false; };
    input.addEventListener('change', take);
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); if (!take()) closePopup(doc, true); }
      if (e.key === 'Escape') { e.preventDefault(); closePopup(doc, true); }
    });
    box.appendChild(input);
    setTimeout(() => input.focus(), 0);
    return box;
  }

  function step(span, value, done, before) {
    if (typeof before === 'function') before(span);
    const changed = apply(span, value);
    if (changed && typeof done === 'function') done(span);
    return changed;
  }

  function activate(doc, span, done, before) {
    const form = span.getAttribute('data-tavlen-field-form');
    if (form !== null) {
      const k = formKind(span.getAttribute('data-tavlen-field-code'));
      if (k === 'formcheck') { step(span, undefined, done, before); return true; }
      if (k === 'formdrop') {
        const entries = formEntries(form);
        if (!entries.length) return false;
        chooser(doc, span, entries, (v) => step(span, v, done, before));
        return true;
      }
      return false;
    }
    const pr = span.getAttribute('data-tavlen-sdt-pr');
    const k = kind(pr);
    if (k === 'checkbox') { step(span, undefined, done, before); return true; }
    if (k === 'dropdown' || k === 'combo') {
      const texts = items(pr).map((i) => i.text);
      if (!texts.length) return false;
      chooser(doc, span, texts, (v) => step(span, v, done, before));
      return true;
    }
    if (k === 'date') { dateChooser(doc, span, (v) => step(span, v, done, before)); return true; }
    return false;
  }

  function click(doc, target, done, before) {
    const span = controlAt(target);
    if (!span) return false;
    return activate(doc, span, done, before);
  }

  function selectionControl(sel) {
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    const a = controlAt(r.startContainer), b = controlAt(r.endContainer);
    return a && a === b ? a : null;
  }

  function controlsOf(doc) {
    const flow = doc.getElementById('flow') || doc.body;
    return Array.from(flow.querySelectorAll('[data-tavlen-sdt-pr], [data-tavlen-field-form]'))
      .filter((el) => !el.closest('[data-tavlen-generated]'));
  }

  function moveToControl(doc, span, by) {
    const list = controlsOf(doc);
    let target;
    if (!span) target = by > 0 ? list[0] : list[list.length - 1];
    else {
      const at = list.indexOf(span);
      target = at < 0 ? undefined : list[at + by];
    }
    if (!target) return false;
    const sel = doc.getSelection();
    const r = doc.createRange();
    const form = target.getAttribute('data-tavlen-field-form');
    const k = form !== null ? formKind(target.getAttribute('data-tavlen-field-code')) : kind(target.getAttribute('data-tavlen-sdt-pr'));
    const walker = doc.createTreeWalker(target, 4);
    const first = walker.nextNode();
    if (!first || ['other', 'combo', 'formtext'].includes(k)) r.selectNodeContents(target);
    else r.setStart(first, 0);
    sel.removeAllRanges();
    sel.addRange(r);
    if (target.scrollIntoView) target.scrollIntoView({ block: 'nearest' });
    return true;
  }

  function key(doc, e, done, before) {
    const box = popupOf(doc);
    if (box) {
      if (!box.querySelector('[role="option"]')) return false;
      const k = box._tavlenActive || 0;
      const n = box.querySelectorAll('[role="option"]').length;
      if (e.key === 'ArrowDown') { activeItem(box, k + 1); return true; }
      if (e.key === 'ArrowUp') { activeItem(box, k - 1); return true; }
      if (e.key === 'Home') { activeItem(box, 0); return true; }
      if (e.key === 'End') { activeItem(box, n - 1); return true; }
      if (e.key === 'Enter' || e.key === ' ') { box._tavlenChoose(); return true; }
      if (e.key === 'Escape' || e.key === 'Tab') { closePopup(doc, true); return true; }
      return false;
    }
    if (e.ctrlKey || e.metaKey) return false;
    const sel = doc.getSelection();
    if (!sel || !sel.rangeCount) return false;
    const span = selectionControl(sel);
    if (!span) return false;
    if (e.key === 'Tab' && !e.altKey) return moveToControl(doc, span, e.shiftKey ? -1 : 1);
    if (e.shiftKey) return false;
    const form = span.getAttribute('data-tavlen-field-form');
    const k = form !== null ? formKind(span.getAttribute('data-tavlen-field-code')) : kind(span.getAttribute('data-tavlen-sdt-pr'));
    if ((k === 'checkbox' || k === 'formcheck') && e.key === ' ' && !e.altKey) { step(span, undefined, done, before); return true; }
    if (['dropdown', 'date', 'formdrop'].includes(k) && e.key === 'Enter' && !e.altKey) return activate(doc, span, done, before);
    if (['dropdown', 'date', 'formdrop', 'combo'].includes(k) && e.key === 'ArrowDown' && e.altKey) return activate(doc, span, done, before);
    return false;
  }

  function refusesTyping(sel) {
    const span = selectionControl(sel);
    if (!span) return false;
    const form = span.getAttribute('data-tavlen-field-form');
    if (form !== null) return formKind(span.getAttribute('data-tavlen-field-code')) !== 'formtext';
    return !takesTyping(span.getAttribute('data-tavlen-sdt-pr'));
  }

  function lockRefuses(sel) {
    const span = selectionControl(sel);
    if (!span) return true;
    const form = span.getAttribute('data-tavlen-field-form');
    if (form !== null) return formKind(span.getAttribute('data-tavlen-field-code')) !== 'formtext';
    return !takesTyping(span.getAttribute('data-tavlen-sdt-pr'));
  }

  function lockKey(doc, e) {
    if (e.key !== 'Tab' || e.ctrlKey || e.metaKey || e.altKey) return false;
    const sel = doc.getSelection();
    const span = sel && sel.rangeCount ? controlAt(sel.getRangeAt(0).startContainer) : null;
    moveToControl(doc, span, e.shiftKey ? -1 : 1);
    return true;
  }

  const TavlenControls = Object.freeze({
    POPUP, click, key, apply, closePopup, controlAt, refusesTyping, lockRefuses, lockKey,
    formKind, formChecked, setFormChecked, formEntries, setFormResult, kind, takesTyping, glyph, isChecked, setChecked,
    boxText, items, clearPlaceholder, dateOf, dateFormat, formatDate, langOf, setDate,
  });
  root.TavlenControls = TavlenControls;
  if (typeof module === 'object' && module.exports) module.exports = TavlenControls;
})(typeof window !== 'undefined' ? window : globalThis);
