/* DocSanitise: reads an opened document part against the vocabulary the editor writes. What runs,
   loads or navigates is removed whoever wrote it (whatever markers the part carries); an element
   the editor does not write is unwrapped; attributes and classes it does not write are dropped;
   and every removal is counted. A part that needs nothing removed comes back as the same string. */
(function (root) {
  'use strict';

  const XHTML_NS = 'http://www.w3.org/1999/xhtml';
  const SVG_NS = 'http://www.w3.org/2000/svg';

  const REMOVE = new Set(['SCRIPT', 'IFRAME', 'FRAME', 'FRAMESET', 'OBJECT', 'EMBED', 'APPLET', 'FORM', 'INPUT',
    'BUTTON', 'SELECT', 'TEXTAREA', 'BASE', 'LINK', 'NOSCRIPT', 'TEMPLATE', 'AUDIO', 'VIDEO', 'SOURCE', 'TRACK',
    'CANVAS', 'MAP', 'AREA', 'PORTAL', 'DIALOG']);
  const SVG_TAGS = new Set(['svg', 'g', 'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'defs',
    'lineargradient', 'radialgradient', 'stop', 'text', 'tspan', 'title', 'desc']);
  const SVG_ATTRS = new Set(['viewbox', 'preserveaspectratio', 'xmlns', 'xmlns:xlink', 'version', 'width', 'height',
    'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'fx', 'fy', 'fr', 'd', 'points', 'transform',
    'fill', 'fill-opacity', 'fill-rule', 'clip-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-linecap',
    'stroke-linejoin', 'stroke-miterlimit', 'stroke-dasharray', 'stroke-dashoffset', 'opacity', 'offset',
    'stop-color', 'stop-opacity', 'gradientunits', 'gradienttransform', 'spreadmethod', 'id', 'class', 'style',
    'role', 'focusable', 'color', 'visibility', 'display', 'shape-rendering', 'vector-effect', 'paint-order',
    'text-anchor', 'dominant-baseline', 'alignment-baseline', 'font-family', 'font-size', 'font-weight',
    'font-style', 'font-variant', 'letter-spacing', 'word-spacing', 'text-decoration', 'dx', 'dy', 'rotate',
    'textlength', 'lengthadjust', 'lang', 'xml:space']);
  const ALWAYS_NAMES = new Set(['srcdoc', 'formaction', 'ping', 'xlink:href', 'action', 'background', 'poster', 'data']);
  const HARMLESS = new Set(['title', 'lang', 'target', 'rel', 'name', 'type', 'scope', 'dir']);
  const CODE_URL = /^\s*(javascript|vbscript|livescript|mocha):/i;
  const DATA_URL = /^\s*data:/i;
  const DATA_PICTURE = /^\s*data:image\/(png|jpeg|jpg|gif|webp|bmp|avif|svg\+xml|x-emf|x-wmf|tiff|vnd\.ms-photo)[;,]/i;
  const SAME_DOC_HREF = /^\s*#[A-Za-z0-9_:.-]+\s*$/;
  const KEPT_LINK = /^(https?:|mailto:|tel:|#.)/i;
  const PART_START = /^\s*(<!doctype|<html|<head|<meta|<style|<title|<!--)/i;

  // The addresses of a srcset, read as a browser reads them: each candidate's address runs to
  // the next white space, and its descriptors to the next comma outside parentheses.
  function srcsetUrls(value) {
    const out = [];
    let i = 0;
    while (i < value.length) {
      while (i < value.length && /[\s,]/.test(value[i])) i++;
      if (i >= value.length) break;
      let j = i;
      while (j < value.length && !/\s/.test(value[j])) j++;
      const token = value.slice(i, j);
      out.push(token.replace(/,+$/, ''));
      i = j;
      if (/,$/.test(token)) continue;
      let depth = 0;
      for (; i < value.length; i++) {
        const c = value[i];
        if (c === '(') depth++;
        else if (c === ')') depth = Math.max(0, depth - 1);
        else if (c === ',' && depth === 0) { i++; break; }
      }
    }
    return out;
  }

  // A source is part of the package only as data, a blob, or a relative path that never climbs
  // above the package. Everything else is read as a browser would read it from a hosted copy or a
  // file: a scheme, a rooted path and a host ("/\host" and "\/host" are "//host" to it), a drive.
  function insidePackage(url) {
    const u = url.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
    if (/^(data|blob):/i.test(u)) return true;
    if (/^[a-z][a-z0-9+.-]*:/i.test(u)) return false;
    const path = u.split(/[?#]/)[0];
    if (/^[\/\\]/.test(path) || /^[a-z]\|/i.test(path)) return false;
    let depth = 1; // the parts sit one folder down, in "content/": "../assets/x" is the package's own
    for (const segment of path.split(/[\/\\]/)) {
      const s = segment.replace(/%2e/gi, '.');
      if (s === '..') { if (--depth < 0) return false; }
      else if (s !== '.' && s !== '') depth++;
    }
    return true;
  }

  // Inside the program the page's policy blocks these, but a saved part opened in a browser
  // would fetch them (a tracking pixel), so they never stay in a document.
  function fetchesSource(name, url) {
    if (name === 'src') return !insidePackage(url);
    if (name === 'srcset') return srcsetUrls(url).some((u) => !insidePackage(u) || (DATA_URL.test(u) && !DATA_PICTURE.test(u)));
    return false;
  }

  function isAlways(name) { return /^on[a-z]+$/i.test(name) || ALWAYS_NAMES.has(name); }

  // ---- style values -----------------------------------------------------------------------------

  // Splits at ";" outside parentheses and quotes, so a data URL keeps its own ";".
  function declarations(value) {
    const out = [];
    let depth = 0, quote = '', start = 0;
    for (let i = 0; i < value.length; i++) {
      const c = value[i];
      if (quote) { if (c === quote) quote = ''; continue; }
      if (c === '"' || c === "'") quote = c;
      else if (c === '(') depth++;
      else if (c === ')') { if (depth > 0) depth--; }
      else if (c === ';' && depth === 0) { out.push(value.slice(start, i)); start = i + 1; }
    }
    out.push(value.slice(start));
    return out.filter((d) => d.trim() !== '');
  }

  function urlsReachOut(text) {
    const re = /url\s*\(\s*(['"]?)\s*([^)'"]*)/gi;
    let m;
    while ((m = re.exec(text))) {
      const v = m[2].trim().toLowerCase();
      if (!(v.startsWith('#') || v.startsWith('data:image/'))) return true;
    }
    return false;
  }

  function dangerousDeclaration(d) {
    return /expression\s*\(/i.test(d) || /behavior\s*:/i.test(d) || /-moz-binding/i.test(d) ||
      /@import/i.test(d) || /javascript:/i.test(d) || urlsReachOut(d);
  }

  function reachesOut(value) {
    return /expression\s*\(/i.test(value) || /@import/i.test(value) || /javascript:/i.test(value) ||
      /vbscript:/i.test(value) || urlsReachOut(value);
  }

  function scrubStyle(el, report) {
    const value = el.getAttribute('style');
    if (value === null) return;
    const kept = [];
    let dropped = false;
    for (const d of declarations(value)) {
      if (dangerousDeclaration(d)) {
        dropped = true;
        const colon = d.indexOf(':');
        report('style ' + (colon >= 0 ? d.slice(0, colon) : d).trim().toLowerCase());
      } else {
        kept.push(d.trim());
      }
    }
    if (!dropped) return;
    if (kept.length) el.setAttribute('style', kept.join('; '));
    else el.removeAttribute('style');
  }

  function filterClasses(el, classes, report) {
    const value = el.getAttribute('class');
    if (value === null) return;
    const names = value.split(/\s+/).filter(Boolean);
    const kept = [];
    let removed = false;
    for (const c of names) {
      if (classes.has(c)) kept.push(c);
      else { removed = true; report('class ' + c); }
    }
    if (!removed) return;
    if (kept.length) el.setAttribute('class', kept.join(' '));
    else el.removeAttribute('class');
  }

  // ---- sweeping ---------------------------------------------------------------------------------

  function sweepSvgAttributes(el, vocab, report) {
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      if (name === 'href' || name === 'xlink:href') {
        if (!SAME_DOC_HREF.test(attr.value)) { el.removeAttribute(attr.name); report('attribute ' + name + ' that leaves the document'); }
      } else if (name.startsWith('on') || isAlways(name)) {
        el.removeAttribute(attr.name); report('attribute ' + name);
      } else if (name === 'style') {
        scrubStyle(el, report);
      } else if (name === 'class') {
        if (vocab) filterClasses(el, vocab.classes, report);
      } else if (!(SVG_ATTRS.has(name) || name.startsWith('data-') || name.startsWith('aria-'))) {
        el.removeAttribute(attr.name); report('attribute ' + name);
      } else if (reachesOut(attr.value)) {
        el.removeAttribute(attr.name); report('attribute ' + name + ' that fetches');
      }
    }
  }

  function sweepAttributes(el, vocab, scrubOnly, report) {
    for (const attr of Array.from(el.attributes)) {
      if (!el.hasAttribute(attr.name)) continue;
      const name = attr.name.toLowerCase();
      if (isAlways(name)) { el.removeAttribute(attr.name); report('attribute ' + name); continue; }
      // A browser drops tabs and line breaks inside a URL's scheme, so they are dropped here too.
      const url = attr.value.replace(/[\t\n\r]/g, '');
      if ((name === 'href' || name === 'src') && (CODE_URL.test(url) || (DATA_URL.test(url) && !DATA_PICTURE.test(url)))) {
        el.removeAttribute(attr.name); report('attribute ' + name + ' that runs code'); continue;
      }
      if (fetchesSource(name, url)) { el.removeAttribute(attr.name); report('attribute ' + name + ' that fetches'); continue; }
      // A link in a document goes to the web, to mail, to a phone, to a place in the document or
      // to picture data; an address of any other kind (a local file, another program's scheme) is dropped.
      if (name === 'href' && el.namespaceURI === XHTML_NS && !KEPT_LINK.test(url.trim()) && !DATA_PICTURE.test(url)) {
        el.removeAttribute(attr.name); report('link address'); continue;
      }
      if (name === 'style') { scrubStyle(el, report); continue; }
      if (scrubOnly || !vocab) continue;
      if (name === 'class') { filterClasses(el, vocab.classes, report); continue; }
      if (vocab.attrs.has(name) || HARMLESS.has(name) || vocab.attrPrefixes.some((p) => name.startsWith(p))) continue;
      el.removeAttribute(attr.name);
      report('attribute ' + name);
    }
  }

  function inGenerated(el, vocab) {
    if (!vocab || !vocab.ignoreInside) return false;
    try { return !!el.closest(vocab.ignoreInside); } catch (e) { return false; }
  }

  function unwrap(el) {
    const parent = el.parentNode;
    while (el.firstChild) parent.insertBefore(el.firstChild, el);
    parent.removeChild(el);
  }

  // One element of a sweep, `generated` telling whether it stands inside generated content.
  // `keep` marks elements that are never removed (the flow and its ancestors). Answers 'gone'
  // when the element went with everything in it, 'unwrap' when it is to give way to its
  // children (its own children are swept first), and null when it stays.
  function sweepOne(el, vocab, scrubOnly, report, keep, generated) {
    if (el.namespaceURI === SVG_NS && !generated) {
      const local = el.localName.toLowerCase();
      if (!SVG_TAGS.has(local)) { el.remove(); report('<' + local + '>'); return 'gone'; }
      sweepSvgAttributes(el, vocab, report);
      return null;
    }
    const foreign = el.namespaceURI !== XHTML_NS && el.namespaceURI !== SVG_NS;
    if (!keep && (REMOVE.has(el.tagName.toUpperCase()) || (foreign && !generated))) {
      el.remove();
      report('<' + el.localName.toLowerCase() + '>');
      return 'gone';
    }
    const scrub = scrubOnly || generated;
    if (!keep && !scrub && vocab) {
      const tag = el.localName.toLowerCase();
      if (!vocab.tags.has(tag) && el.id !== 'flow') {
        report('<' + tag + '>');
        return 'unwrap';
      }
    }
    sweepAttributes(el, vocab, scrub, report);
    return null;
  }

  // Every element under `rootEl` in document order, each with whether it stands inside
  // generated content, in one pass: a walk up the tree for each element would make a deeply
  // nested part quadratic. Elements to unwrap give way once the walk is over, the deepest first,
  // so that nested ones move only their own children and never the whole depth below them.
  // `stop` leaves the inside of an element unswept (the element itself is swept).
  function walk(rootEl, vocab, sweepIt, stop) {
    const selector = vocab && vocab.ignoreInside;
    const marks = (el) => {
      if (!selector) return false;
      try { return el.matches(selector); } catch (e) { return false; }
    };
    const stack = [];
    const unwraps = [];
    const push = (parent, generated) => {
      for (let c = parent.lastElementChild; c; c = c.previousElementSibling) stack.push(c, generated);
    };
    push(rootEl, inGenerated(rootEl, vocab));
    while (stack.length) {
      const outer = stack.pop();
      const el = stack.pop();
      const generated = outer || marks(el);
      const fate = sweepIt(el, generated);
      if (fate === 'gone') continue;
      if (fate === 'unwrap') unwraps.push(el);
      if (!(stop && stop(el))) push(el, generated);
    }
    for (let k = unwraps.length - 1; k >= 0; k--) unwrap(unwraps[k]);
  }

  function sweep(rootEl, vocab, scrubOnly, report, keepSet) {
    walk(rootEl, vocab, (el, generated) => sweepOne(el, vocab, scrubOnly, report, keepSet && keepSet.has(el), generated));
  }

  function sweepEnvelope(doc, report) {
    if (doc.head) {
      for (const el of Array.from(doc.head.querySelectorAll('*'))) {
        if (!doc.head.contains(el)) continue;
        const tag = el.localName.toLowerCase();
        if (tag === 'meta') {
          const eq = el.getAttribute('http-equiv');
          if (eq !== null && eq !== '') { el.remove(); report('<meta http-equiv>'); }
        } else if (tag !== 'style' && tag !== 'title') {
          el.remove();
          report('<' + tag + '>');
        }
      }
    }
    for (const el of [doc.documentElement, doc.body]) {
      if (!el) continue;
      for (const attr of Array.from(el.attributes)) {
        const name = attr.name.toLowerCase();
        if (isAlways(name)) { el.removeAttribute(attr.name); report('attribute ' + name); }
      }
    }
  }

  // ---- vocabulary ---------------------------------------------------------------------------------

  function normalise(vocabulary) {
    if (!vocabulary) return null;
    const set = (v) => new Set(Array.from(v || []).map(String));
    return {
      tags: new Set(Array.from(vocabulary.tags || []).map((t) => String(t).toLowerCase())),
      classes: set(vocabulary.classes),
      attrs: new Set(Array.from(vocabulary.attrs || []).map((t) => String(t).toLowerCase())),
      attrPrefixes: Array.from(vocabulary.attrPrefixes || []).map((t) => String(t).toLowerCase()),
      ignoreInside: Array.isArray(vocabulary.ignoreInside) ? vocabulary.ignoreInside.join(', ') : (vocabulary.ignoreInside || ''),
    };
  }

  function withOwnClasses(vocab, doc) {
    if (!vocab) return null;
    const classes = new Set(vocab.classes);
    for (const style of Array.from(doc.querySelectorAll('style'))) {
      const re = /\.(-?[A-Za-z_][A-Za-z0-9_-]*)/g;
      let m;
      while ((m = re.exec(style.textContent || ''))) classes.add(m[1]);
    }
    return Object.assign({}, vocab, { classes });
  }

  // ---- results ------------------------------------------------------------------------------------

  function counter() {
    const counts = new Map();
    const report = (item) => counts.set(item, (counts.get(item) || 0) + 1);
    const list = () => Array.from(counts, ([item, count]) => ({ item, count }))
      .sort((a, b) => (b.count - a.count) || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
    return { report, list };
  }

  function parser() {
    const P = root.DOMParser;
    if (!P) throw new Error('no HTML parser here');
    return new P();
  }

  function isStandards(doc) { return doc.compatMode === 'CSS1Compat'; }

  function clean(html, vocabulary) {
    html = String(html);
    const doc = parser().parseFromString(html, 'text/html');
    const c = counter();
    sweepEnvelope(doc, c.report);
    const flow = doc.getElementById('flow');
    const vocab = withOwnClasses(normalise(vocabulary), doc);
    if (flow && doc.body && doc.body.contains(flow)) {
      sweep(flow, vocab, false, c.report, null);
      const keep = new Set();
      for (let el = flow; el && el !== doc.body; el = el.parentElement) keep.add(el);
      // Everything of the body outside the flow is generated furniture or the envelope: only
      // what runs or loads goes; the flow and what encloses it are never removed.
      walk(doc.body, vocab, (el, generated) => sweepOne(el, vocab, true, c.report, keep.has(el), generated), (el) => el === flow);
    } else if (doc.body) {
      sweep(doc.body, vocab, false, c.report, null);
    }
    const removed = c.list();
    if (!removed.length) return { html, removed, changed: false };
    const out = (isStandards(doc) ? '<!DOCTYPE html>' : '') + doc.documentElement.outerHTML;
    return { html: out, removed, changed: true };
  }

  function cleanFragment(html, vocabulary) {
    html = String(html);
    const doc = parser().parseFromString('<!doctype html><body>' + html, 'text/html');
    const c = counter();
    sweep(doc.body, normalise(vocabulary), false, c.report, null);
    const removed = c.list();
    if (!removed.length) return { html, removed, changed: false };
    return { html: doc.body.innerHTML, removed, changed: true };
  }

  function cleanPart(html, vocabulary) {
    return PART_START.test(String(html)) ? clean(html, vocabulary) : cleanFragment(html, vocabulary);
  }

  function sentence(removed) {
    if (!removed || !removed.length) return '';
    const shown = removed.slice(0, 6).map((r) => r.item + (r.count > 1 ? ' (' + r.count + ')' : ''));
    let text = shown.join(', ');
    if (removed.length > 6) text += ', and ' + (removed.length - 6) + ' more';
    return 'This file had markup that Tavlen does not write, and it was taken out when it was opened: ' + text + '. The file on disk is unchanged until you save.';
  }

  // Adds up removal lists of several parts by item, in the order of a single list.
  function sum(lists) {
    const c = new Map();
    for (const list of lists) for (const r of list || []) c.set(r.item, (c.get(r.item) || 0) + r.count);
    return Array.from(c, ([item, count]) => ({ item, count }))
      .sort((a, b) => (b.count - a.count) || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
  }

  const DocSanitise = { clean, cleanFragment, cleanPart, sentence, sum };
  root.DocSanitise = DocSanitise;
  if (typeof module === 'object' && module.exports) module.exports = DocSanitise;
})(typeof window !== 'undefined' ? window : globalThis);
