/* LayoutStamp: what a document's layout depended on, recorded in its manifest at every save and
   compared after it is laid out again on opening: the editor's own layout rules (a digest of the
   stylesheet and the page plan they give for fixed inputs), the browser engine, the page setup, the
   fonts that rendered, and where each page began. Advisory only: it repairs and refuses nothing. */
(function (root) {
  'use strict';

  const SAMPLE = 'Handgloves ABC 123 iIlL1 mmm';
  const ABSENT_FAMILY = 'MorsundNoSuchFamily';
  const CANONICAL_PAGE = Object.freeze({ size: 'A4', orientation: 'portrait', margins: Object.freeze([25, 25, 25, 25]) });
  const CANONICAL_CONTENT_HEIGHT = 1000;
  const CANONICAL_BLOCKS = Object.freeze([
    { height: 400 }, { height: 600 }, { height: 1 }, { height: 1400, breakable: true }, { height: 900, breakable: false },
    { height: 100 }, { height: 100, keepWithNext: true }, { height: 300 },
  ].map((b) => Object.freeze(Object.assign({ breakable: false, keepWithNext: false, floatHeight: 0 }, b))));
  const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'system-ui', 'cursive', 'fantasy']);

  function rulesetInputs() {
    const T = root.TavlenDoc;
    const P = root.Paginate;
    const css = T.documentStylesheet({ size: CANONICAL_PAGE.size, orientation: CANONICAL_PAGE.orientation, margins: CANONICAL_PAGE.margins.slice() });
    const plan = JSON.stringify(P.planPages(CANONICAL_BLOCKS.map((b) => Object.assign({}, b)), CANONICAL_CONTENT_HEIGHT));
    return { css, plan };
  }

  function noDigest() {
    const e = new Error('no crypto.subtle here, so a layout stamp cannot be computed');
    e.code = 'NO_DIGEST';
    return e;
  }

  async function sha256Hex(text) {
    const c = root.crypto;
    if (!c || !c.subtle || typeof c.subtle.digest !== 'function') throw noDigest();
    const bytes = new TextEncoder().encode(text);
    const buf = await c.subtle.digest('SHA-256', bytes);
    return Array.from(new Uint8Array(buf)).map((b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function ruleset() {
    const { css, plan } = rulesetInputs();
    return sha256Hex(css + '\u0000' + plan);
  }

  function engine() { return (root.navigator && root.navigator.userAgent) || ''; }

  function familiesOf(stack) {
    return String(stack || '').split(',').map((n) => n.trim().replace(/^(['"])(.*)\1$/, '$2')).filter(Boolean);
  }

  function canvasWidth() {
    const d = root.document;
    const canvas = d && d.createElement ? d.createElement('canvas') : null;
    const ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null;
    if (!ctx) return null;
    return (family) => { ctx.font = '40px "' + family + '"'; return ctx.measureText(SAMPLE).width; };
  }

  function resolvedFace(stack, measure) {
    const width = measure || canvasWidth();
    const round = (v) => Math.round(v * 100) / 100;
    const absent = width ? round(width(ABSENT_FAMILY)) : null;
    for (const name of familiesOf(stack)) {
      if (GENERIC.has(name.toLowerCase()) || /^ui-/i.test(name)) return name;
      if (width && round(width(name)) !== absent) return name;
    }
    return '';
  }

  async function stamp(page, options) {
    const o = options || {};
    const p = page || {};
    const fonts = [];
    for (const role of Object.keys(o.stacks || {})) {
      fonts.push({ role, requested: o.stacks[role], resolved: resolvedFace(o.stacks[role], o.measure), embedded: false });
    }
    const out = { fonts, sample: SAMPLE, at: new Date().toISOString(), engine: engine(), ruleset: await ruleset() };
    if (Array.isArray(o.pageStarts)) out.pages = o.pageStarts.slice();
    out.page = {
      size: typeof p.size === 'string' && p.size ? p.size : 'A4',
      orientation: typeof p.orientation === 'string' && p.orientation ? p.orientation : 'portrait',
      margins: Array.isArray(p.margins) ? p.margins.slice() : [25, 25, 25, 25],
    };
    return out;
  }

  function engineText(e) {
    if (e && typeof e === 'object') return ((e.name || '') + ' ' + (e.version || '')).trim();
    return typeof e === 'string' ? e : '';
  }

  function pageText(p) {
    const x = p || {};
    return [x.size || 'A4', x.orientation || 'portrait', (Array.isArray(x.margins) ? x.margins : [25, 25, 25, 25]).join('/')].join(' ');
  }

  function compare(saved, now) {
    const out = [];
    if (!saved || !now || typeof saved !== 'object' || typeof now !== 'object') return out;
    if (typeof saved.ruleset === 'string' && typeof now.ruleset === 'string' && saved.ruleset && now.ruleset && saved.ruleset !== now.ruleset) {
      out.push({ what: 'the layout rules', was: saved.ruleset.slice(0, 12), is: now.ruleset.slice(0, 12) });
    }
    const ea = engineText(saved.engine), eb = engineText(now.engine);
    if (ea && eb && ea !== eb) out.push({ what: 'the browser engine', was: ea, is: eb });
    if (saved.page && now.page) {
      const a = pageText(saved.page), b = pageText(now.page);
      if (a !== b) out.push({ what: 'the page setup', was: a, is: b });
    }
    const fresh = new Map((Array.isArray(now.fonts) ? now.fonts : []).map((f) => [f && f.role, f]));
    for (const f of Array.isArray(saved.fonts) ? saved.fonts : []) {
      const g = f && fresh.get(f.role);
      if (g && f.resolved && g.resolved && f.resolved !== g.resolved) out.push({ what: 'the ' + f.role + ' font', was: f.resolved, is: g.resolved });
    }
    if (Array.isArray(saved.pages) && Array.isArray(now.pages)) {
      if (saved.pages.length !== now.pages.length) out.push({ what: 'the number of pages', was: saved.pages.length, is: now.pages.length });
      else {
        const moved = saved.pages.filter((id, i) => id !== now.pages[i]).length;
        if (moved) out.push({ what: 'where ' + moved + (moved === 1 ? ' page breaks' : ' pages break'), was: 'as saved', is: 'differently now' });
      }
    }
    return out;
  }

  const LayoutStamp = {
    SAMPLE, ABSENT_FAMILY, CANONICAL_PAGE, CANONICAL_BLOCKS, CANONICAL_CONTENT_HEIGHT,
    stamp, compare, ruleset, rulesetInputs, engine, resolvedFace, familiesOf,
  };
  root.LayoutStamp = LayoutStamp;
  if (typeof module === 'object' && module.exports) module.exports = LayoutStamp;
})(typeof window !== 'undefined' ? window : globalThis);
