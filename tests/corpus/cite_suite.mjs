// The CSL test suite's human-readable fixtures through the host's processor adapter
// (bench/cite_engine_lines) and through citeproc-js under node, in the same run.
//
//   node tests/corpus/cite_suite.mjs SUITE_DIR ENGINE_LINES_BIN [--limit-ms N] [--only SUBSTRING] [--json FILE]
//
// Each side is given the fixture's style and items. Node runs the fixture as the suite's own runner
// does (registration, CITATION-ITEMS, CITATIONS, BIBENTRIES, BIBSECTION, abbreviations); the host
// takes what its adapter takes: the items, the clusters (ids, locators, labels) and the style;
// a fixture naming no citations cites its items in the order the suite's runner does.
// Outputs are compared with RESULT after one normalisation: the host's styled spans become the
// suite's tags, entities one spelling, the ">>[n]"/"..[n]" markers of CITATIONS runs, the line
// breaks between a reference list's tags and white space before a closing div dropped. For
// CITATIONS the host renders the document the last call leaves (the citations before it, it,
// those after it). RTF modes are counted apart.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';

const args = process.argv.slice(2);
const suiteDir = args[0];
const engineBin = args[1];
const opt = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const limitMs = Number(opt('--limit-ms', '10000'));
const only = opt('--only', '');
const jsonOut = opt('--json', '');
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'quelt-cite/engine/package.json'));
const citeprocPath = require.resolve('citeproc');

// ---- fixtures

function readFixture(file) {
  const text = fs.readFileSync(file, 'utf8');
  const sections = {};
  const re = />>=+\s*([A-Z-]+)\s*=+>>\r?\n([\s\S]*?)\r?\n?<<=+\s*\1\s*=+<</g;
  for (let m; (m = re.exec(text));) sections[m[1]] = m[2];
  if (!sections.MODE || !sections.CSL) return null;
  const json = (name) => (sections[name] !== undefined && sections[name].trim() ? JSON.parse(sections[name]) : null);
  const input = json('INPUT') || [];
  input.forEach((item, i) => { if (item.id === undefined) item.id = 'ITEM-' + (i + 1); });  // as the suite's runner names them
  const rel = path.relative(suiteDir, file);
  const base = path.basename(file, '.txt');
  return {
    name: rel.replace(/\.txt$/, ''),
    category: (path.dirname(rel) !== '.' ? path.dirname(rel) + '/' : '') + base.split('_')[0],
    mode: sections.MODE.trim(),
    result: sections.RESULT || '',
    csl: sections.CSL,
    input,
    citationItems: json('CITATION-ITEMS'),
    citations: json('CITATIONS'),
    bibentries: json('BIBENTRIES'),
    bibsection: json('BIBSECTION'),
    abbreviations: json('ABBREVIATIONS'),
    options: json('OPTIONS'),
  };
}

function listFixtures(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...listFixtures(p));
    else if (entry.name.endsWith('.txt')) out.push(p);
  }
  return out.sort();
}

// ---- normalisation

const SPAN_TAGS = {
  'font-style: italic;': ['<i>', '</i>'],
  'font-style: oblique;': ['<em>', '</em>'],
  'font-style: normal;': ['<span style="font-style:normal;">', '</span>'],
  'font-variant: small-caps;': ['<span style="font-variant:small-caps;">', '</span>'],
  'font-variant: normal;': ['<span style="font-variant:normal;">', '</span>'],
  'font-weight: bold;': ['<b>', '</b>'],
  'font-weight: normal;': ['<span style="font-weight:normal;">', '</span>'],
  'text-decoration: underline;': ['<span style="text-decoration:underline;">', '</span>'],
  'text-decoration: none;': ['<span style="text-decoration:none;">', '</span>'],
  'vertical-align: super;': ['<sup>', '</sup>'],
  'vertical-align: sub;': ['<sub>', '</sub>'],
  'vertical-align: baseline;': ['<span style="baseline">', '</span>'],
};

// The host's styled spans as the suite's tags (each closing span closes what its opening became).
function suiteTags(html) {
  const stack = [];
  return html.replace(/<span style="([^"]*)">|<\/span>/g, (tag, style) => {
    if (style !== undefined) {
      const pair = SPAN_TAGS[style] || [tag, '</span>'];
      stack.push(pair[1]);
      return pair[0];
    }
    return stack.length ? stack.pop() : tag;
  });
}

function normalise(text) {
  let s = String(text)
    .replace(/&#38;|&amp;/g, '&amp;')
    .replace(/&#60;|&lt;/g, '&lt;')
    .replace(/&#62;|&gt;/g, '&gt;')
    .replace(/&#34;|&quot;/g, '"')
    .replace(/&#39;|&apos;/g, "'")
    .replace(/&#160;|&nbsp;/g, '\u00a0')
    .replace(/\u00a0 /g, '  ');
  if (s.includes('csl-bib-body')) s = s.replace(/\r?\n\s*/g, '').replace(/\s+<\/div>/g, '</div>');
  return s
    .split(/\r?\n/)
    .map((line) => line.replace(/^(?:>>|\.\.)\[\d+\]\s*/, '').trim())
    .join('\n')
    .trim();
}

// ---- node: citeproc-js as the suite's runner drives it, in a context with a time limit

const LOCALE_DIR = '/usr/share/citation-style-language/locales/';
const locales = {};
for (const f of fs.readdirSync(LOCALE_DIR)) if (/^locales-.*\.xml$/.test(f)) locales[f.slice(8, -4)] = fs.readFileSync(LOCALE_DIR + f, 'utf8');

const context = vm.createContext({ module: { exports: {} }, console: { log() {}, warn() {}, error() {} } });
context.exports = context.module.exports;
vm.runInContext(fs.readFileSync(citeprocPath, 'utf8'), context, { filename: citeprocPath });
context.LOCALES = locales;
vm.runInContext(`
var CSL = module.exports;
function runFixture(fx) {
  var byId = {}, ids = [];
  fx.input.forEach(function (item) { byId[item.id] = item; ids.push(item.id); });
  var sys = {
    retrieveLocale: function (lang) { return LOCALES[lang] || false; },
    retrieveItem: function (id) { return byId[id]; }
  };
  if (fx.abbreviations) {
    sys.getAbbreviation = function (styleID, obj, jurisdiction, category, key) {
      var set = fx.abbreviations['default'] || {};
      if (set[category] && set[category][key]) {
        if (!obj[jurisdiction]) obj[jurisdiction] = new CSL.AbbreviationSegments();
        obj[jurisdiction][category][key] = set[category][key];
      }
      return jurisdiction;
    };
  }
  var engine = new CSL.Engine(sys, fx.csl);
  if (fx.options) for (var k in fx.options) engine.opt.development_extensions[k] = fx.options[k];
  if (fx.rtf) engine.setOutputFormat('rtf');
  if (fx.bibentries) fx.bibentries.forEach(function (set) { engine.updateItems(set); });
  else if (!fx.citations) engine.updateItems(ids, fx.mode === 'bibliography-nosort');
  var out = [];
  if (fx.citations) {
    var result = [];
    fx.citations.forEach(function (c, i) {
      var r = engine.processCitationCluster(c[0], c[1], c[2]);
      if (i === fx.citations.length - 1) result = r[1];
    });
    if (fx.mode.indexOf('citation') === 0) {
      var touched = {};
      result.forEach(function (r) { touched[r[0]] = true; });
      engine.registry.citationreg.citationByIndex.forEach(function (c, i) {
        out.push((touched[i] ? '>>[' : '..[') + i + '] ' + engine.process_CitationCluster(c.sortedItems, c));
      });
    }
  } else if (fx.mode.indexOf('citation') === 0) {
    var groups = fx.citationItems || [engine.registry.reflist.map(function (r) { return { id: r.id }; })];
    ORDER = engine.registry.reflist.map(function (r) { return r.id; });
    groups.forEach(function (g) { out.push(engine.makeCitationCluster(g)); });
  }
  if (fx.mode.indexOf('bibliography') === 0) {
    if (fx.citationItems && !fx.citations) fx.citationItems.forEach(function (g) { engine.makeCitationCluster(g); });
    var bib = fx.bibsection ? engine.makeBibliography(fx.bibsection) : engine.makeBibliography();
    return bib ? bib[0].bibstart + bib[1].join('') + bib[0].bibend : '';
  }
  return out.join('\\n');
}
`, context);

function runNode(fx) {
  const t0 = performance.now();
  context.ORDER = null;
  context.FX = JSON.parse(JSON.stringify({ ...fx, mode: fx.mode.replace('-rtf', ''), rtf: fx.mode.endsWith('-rtf') }));
  try {
    const out = vm.runInContext('runFixture(FX)', context, { timeout: limitMs });
    return { out, order: context.ORDER, ms: performance.now() - t0 };
  } catch (e) {
    const timedOut = /timed out/i.test(String(e && e.message));
    return { error: timedOut ? 'time limit' : String(e && e.message ? e.message : e), ms: performance.now() - t0 };
  }
}

// ---- host: bench/cite_engine_lines, one request a line, restarted after a time limit

class Host {
  constructor(bin) { this.bin = bin; this.proc = null; }
  start() {
    this.proc = spawn(this.bin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = '';
    this.waiting = null;
    this.lines = [];
    this.proc.stdout.setEncoding('utf8');
    this.proc.stdout.on('data', (chunk) => {
      this.buffer += chunk;
      for (let nl; (nl = this.buffer.indexOf('\n')) >= 0;) {
        const line = this.buffer.slice(0, nl);
        this.buffer = this.buffer.slice(nl + 1);
        if (this.waiting) { const w = this.waiting; this.waiting = null; w(line); } else this.lines.push(line);
      }
    });
    return this.next(60000);
  }
  next(ms) {
    if (this.lines.length) return Promise.resolve(this.lines.shift());
    return new Promise((resolve) => {
      const timer = setTimeout(() => { this.waiting = null; resolve(null); }, ms);
      this.waiting = (line) => { clearTimeout(timer); resolve(line); };
    });
  }
  async ask(request) {
    if (!this.proc) await this.start();
    this.proc.stdin.write(JSON.stringify(request) + '\n');
    const line = await this.next(limitMs);
    if (line === null) {
      this.proc.kill('SIGKILL');
      this.proc = null;
      return { error: 'time limit' };
    }
    return JSON.parse(line);
  }
  stop() { if (this.proc) this.proc.stdin.end(); }
}

// `order`: the ids in the order the suite's runner cites them when the fixture names no citations
// (its reference list's order); the items, each id once (a later item of an id replaces one before).
function hostRequest(fx, order) {
  const byId = new Map();
  for (const item of fx.input) byId.set(item.id, item);
  const items = [...byId.values()];
  const cite = (c) => {
    const out = { id: c.id };
    if (c.locator !== undefined) { out.locator = String(c.locator); if (c.label) out.label = c.label; }
    return out;
  };
  let clusters;
  if (fx.citations) {
    // The document as the last call leaves it: the citations before it, it, those after it.
    const byId = new Map(fx.citations.map((c) => [c[0].citationID, c[0]]));
    const [last, pre, post] = fx.citations[fx.citations.length - 1];
    const order = [...(pre || []).map((p) => byId.get(p[0])), last, ...(post || []).map((p) => byId.get(p[0]))];
    clusters = order.filter(Boolean).map((c) => c.citationItems.map(cite));
  }
  else if (fx.citationItems) clusters = fx.citationItems.map((g) => g.map(cite));
  else if (fx.mode.startsWith('citation')) clusters = [(order || items.map((i) => i.id)).map((id) => ({ id }))];
  else if (fx.bibentries) clusters = fx.bibentries[fx.bibentries.length - 1].map((id) => [{ id }]);
  else clusters = items.map((i) => [{ id: i.id }]);
  return { style: fx.csl, items, clusters };
}

function hostOutput(fx, answer) {
  if (fx.mode.startsWith('citation')) return answer.citations.map(suiteTags).join('\n');
  if (!answer.bibliography) return '';
  const entries = answer.bibliography.map((e) => '<div class="csl-entry">' +
    (e.margin !== null ? '<div class="csl-left-margin">' + suiteTags(e.margin) + '</div><div class="csl-right-inline">' +
      suiteTags(e.rest) + '</div>' : suiteTags(e.rest)) + '</div>');
  return '<div class="csl-bib-body">' + entries.join('') + '</div>';
}

// ---- why the host differs where node passes

const TERMS = new Set(['act', 'appendix', 'article-locator', 'book', 'canon', 'chapter', 'column', 'elocation', 'equation',
  'figure', 'folio', 'issue', 'line', 'note', 'opus', 'page', 'paragraph', 'part', 'rule', 'scene', 'section',
  'sub-verbo', 'supplement', 'table', 'timestamp', 'title-locator', 'verse', 'version', 'volume']);

function causes(fx, got) {
  const cites = [...(fx.citationItems || []).flat(), ...(fx.citations || []).flatMap((c) => c[0].citationItems)];
  const out = [];
  if (cites.some((c) => c.prefix || c.suffix)) out.push('cite prefix or suffix (the host places a group\'s affixes itself; the adapter takes none)');
  if (cites.some((c) => c['suppress-author'] || c['author-only'] || c.position !== undefined))
    out.push('suppress-author, author-only or a given position (the adapter takes none)');
  if ((fx.citations || []).some((c) => c[0].properties && c[0].properties.noteIndex))
    out.push('note numbers of CITATIONS (the adapter numbers each group\'s note itself)');
  if (cites.some((c) => c.label && !TERMS.has(c.label))) out.push('a locator label outside the host\'s terms (taken as page)');
  if (/<(i|b|sc|sup|sub|span)[ >]/i.test(JSON.stringify(fx.input)))
    out.push('markup in item text (the host escapes its angle brackets, so it shows as text)');
  if (fx.bibsection) out.push('BIBSECTION (the adapter lists every cited work)');
  if (fx.abbreviations) out.push('abbreviations (the adapter has no abbreviation look-up)');
  if (normalise(fx.result).split('<div class="csl-entry">').some((e) => e.includes('<div class="csl-left-margin">') && !e.startsWith('<div class="csl-left-margin">')))
    out.push('a margin part not first in its entry (the host\'s entry has its margin only in front)');
  if (/<sup>/.test(fx.result) && /[\u00AA\u00B2\u00B3\u00B9\u00BA\u02B0-\u02B8\u02E0-\u02E4\u1D2C-\u1D61\u2070-\u207F\u2120\u2122]/.test(got || ''))
    out.push('superscript characters (the host keeps them as characters; the suite\'s format makes sup elements of them)');
  if (!out.length) out.push('rendered in one pass over all groups, where the runner cites group by group');
  return out.join('; ');
}

// ---- the run

const files = listFixtures(suiteDir).filter((f) => f.includes(only));
const host = new Host(engineBin);
const rows = [];
for (const file of files) {
  let fx;
  try { fx = readFixture(file); } catch (e) { rows.push({ name: path.relative(suiteDir, file), unread: String(e.message) }); continue; }
  if (!fx) { rows.push({ name: path.relative(suiteDir, file), unread: 'no MODE or CSL' }); continue; }
  const expected = normalise(fx.result);
  const node = runNode(fx);
  const row = { name: fx.name, category: fx.category, mode: fx.mode, nodeMs: Math.round(node.ms) };
  row.node = node.error ? 'error' : normalise(node.out) === expected ? 'pass' : 'fail';
  if (node.error) row.nodeError = node.error;
  if (fx.mode.endsWith('-rtf')) { row.host = 'rtf'; rows.push(row); continue; }
  const t0 = performance.now();
  const answer = await host.ask(hostRequest(fx, node.order));
  row.hostMs = Math.round(performance.now() - t0);
  if (answer.error) { row.host = 'error'; row.hostError = answer.error; }
  else {
    const got = normalise(hostOutput(fx, answer));
    row.host = got === expected ? 'pass' : 'fail';
    if (row.host === 'fail') { row.hostGot = got; row.expected = expected; }
  }
  if (row.node === 'pass' && row.host !== 'pass') row.cause = causes(fx, row.hostGot);
  rows.push(row);
}
host.stop();

// ---- report

const cats = new Map();
for (const r of rows.filter((r) => !r.unread)) {
  const key = r.mode.endsWith('-rtf') ? 'rtf modes: ' + r.category : r.category;
  const c = cats.get(key) || { n: 0, node: 0, host: 0 };
  c.n++; if (r.node === 'pass') c.node++; if (r.host === 'pass') c.host++;
  cats.set(key, c);
}
const pct = (a, n) => (n ? (100 * a / n).toFixed(1) : '-') + '%';
console.log('category'.padEnd(26) + 'fixtures  node          host');
let tn = 0, tnode = 0, thost = 0;
for (const [k, c] of [...cats].sort()) {
  console.log(k.padEnd(26) + String(c.n).padStart(8) + '  ' + `${c.node} ${pct(c.node, c.n)}`.padEnd(14) + `${c.host} ${pct(c.host, c.n)}`);
  if (!k.startsWith('rtf')) { tn += c.n; tnode += c.node; thost += c.host; }
}
console.log('all (RTF apart)'.padEnd(26) + String(tn).padStart(8) + '  ' + `${tnode} ${pct(tnode, tn)}`.padEnd(14) + `${thost} ${pct(thost, tn)}`);
const unread = rows.filter((r) => r.unread);
if (unread.length) console.log(`not read: ${unread.length} (${unread.map((r) => r.name + ': ' + r.unread).join('; ')})`);
const limits = rows.filter((r) => r.nodeError === 'time limit' || r.hostError === 'time limit');
console.log(`time limit ${limitMs} ms per fixture and side; reached: ${limits.map((r) => r.name).join(', ') || 'none'}`);
const exceptions = rows.filter((r) => r.node === 'pass' && r.host !== 'pass' && r.host !== 'rtf');
console.log(`node passes, host does not: ${exceptions.length}`);
const byCause = new Map();
for (const r of exceptions) byCause.set(r.cause, [...(byCause.get(r.cause) || []), r.name + (r.hostError ? ' (error: ' + r.hostError.slice(0, 100) + ')' : '')]);
for (const [cause, names] of [...byCause].sort((a, b) => b[1].length - a[1].length)) {
  console.log(`  ${names.length}: ${cause}`);
  for (const n of names) console.log('      ' + n);
}
const hostOnly = rows.filter((r) => r.host === 'pass' && r.node !== 'pass');
console.log(`host passes, node does not: ${hostOnly.length}`);
const times = (key) => rows.filter((r) => r[key] !== undefined).map((r) => r[key]).sort((a, b) => a - b);
for (const key of ['nodeMs', 'hostMs']) {
  const t = times(key);
  if (t.length) console.log(`${key === 'nodeMs' ? 'node' : 'host'}: median ${t[t.length >> 1]} ms, slowest ${t[t.length - 1]} ms per fixture`);
}
if (jsonOut) fs.writeFileSync(jsonOut, JSON.stringify(rows, null, 1));
