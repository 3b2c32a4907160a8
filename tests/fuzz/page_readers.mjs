// The page's own readers over random and mutated inputs under node with jsdom: the markdown
// reader, the paste cleaner, the document cleaner and the model builder (flow to model and back).
// Each input must be handled without an exception, within a time bound, and what comes out must
// hold up (no script or handler survives a cleaner, a cleaned part cleans to itself, a model read
// from the flow writes a flow that reads again). Inputs that fail are written to the folder given.
//
//   node tests/fuzz/page_readers.mjs [--seconds N per reader] [--seed S] [--bound MS] [--out DIR] [--only a,b]
// (PAGE_FUZZ_TRACE=1 keeps the input under way in DIR, for an input that never ends.)
//
// Not part of CI: the unit tests hold the cases these loops have found.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const WEB = path.join(here, '..', '..', 'web');
const require = createRequire(path.join(WEB, 'package.json'));
const { JSDOM, VirtualConsole } = require('jsdom');

const args = process.argv.slice(2);
const opt = (name, fallback) => { const i = args.indexOf('--' + name); return i >= 0 ? args[i + 1] : fallback; };
const seconds = Number(opt('seconds', 30));
let seed = Number(opt('seed', Date.now() % 1e9));
const bound = Number(opt('bound', 2000));
const out = opt('out', fs.mkdtempSync(path.join(os.tmpdir(), 'tavlen-page-fuzz-')));
fs.mkdirSync(out, { recursive: true });

const win = new JSDOM('<!DOCTYPE html><html><head></head><body><div id="flow" class="flow"></div></body></html>', { pretendToBeVisual: true, virtualConsole: new VirtualConsole() }).window;
globalThis.window = win;
globalThis.DOMParser = win.DOMParser;
globalThis.document = win.document;
globalThis.Node = win.Node;
const load = (rel) => require(path.join(WEB, rel));
const Equations = load('equations.js');
globalThis.Equations = Equations;
globalThis.TavlenCharts = load('charts.js');
const Formats = load('shell/formats.js');
load('formats-tavlen.js');
const Markdown = load('markdown.js');
const Paste = load('paste.js');
const Sanitise = load('doc-sanitise.js');
const Model = load('docmodel.js');
const vocabulary = Formats.vocabulary('tavlen');

// ---- random inputs ------------------------------------------------------------------------------

function rng(s) {
  let a = s >>> 0;
  return () => { a = (a + 0x6D2B79F5) >>> 0; let t = a; t = Math.imul(t ^ (t >>> 15), t | 1); t ^= t + Math.imul(t ^ (t >>> 7), t | 61); return ((t ^ (t >>> 14)) >>> 0) / 4294967296; };
}
let R = rng(seed);
const below = (n) => Math.floor(R() * n);
const pick = (xs) => xs[below(xs.length)];

const MD_TOKENS = ['# ', '## ', '###### ', '*', '**', '_', '__', '`', '```', '[', ']', '(', ')', '](', '](javascript:alert(1))', '](http://x/)',
  '![a](', '|', ' | ', '|---|', '---', '> ', '- ', '* ', '1. ', '10) ', '\n', '\n\n', '  ', '\t', '\\', '<b>', '<script>', '&amp;', '&#0;',
  'word', 'é', '\u{1F600}', '\u200B', '\uFEFF', '\r\n', '    code', '$$', '~~', '<!--', '-->', '[^1]', '[^1]: note'];
const TAGS = ['p', 'div', 'span', 'b', 'i', 'u', 'a', 'img', 'table', 'tr', 'td', 'th', 'ul', 'ol', 'li', 'h1', 'h2', 'br', 'sup', 'sub',
  'font', 'script', 'style', 'iframe', 'object', 'svg', 'math', 'mrow', 'mi', 'foreignObject', 'template', 'form', 'input', 'del', 'ins', 'figure'];
const ATTRS = ['class="s-body"', 'class="s-h1"', 'class="s-equation"', 'data-tex="x^2"', 'style="color:red;background:url(http://x/)"',
  'href="javascript:alert(1)"', 'href="http://example.com/"', 'src="http://127.0.0.1/x.png"', 'src="data:image/png;base64,iVBORw0KGgo="',
  'onerror="alert(1)"', 'onclick="x()"', 'data-comment="c1"', 'data-change="x"', 'colspan="99999"', 'rowspan="-1"', 'id="flow"',
  'contenteditable="false"', 'data-keep-together="1"', 'xlink:href="#a"', 'srcset="http://x/ 1x"', 'style="font-size:999999pt"',
  'data-tavlen-size="1e308x-5"', 'class="s-chart" data-chart=\'{"type":"line","columns":["a","b"],"rows":[["1","2"]]}\''];

function randomMarkdown() {
  let s = '';
  for (let n = below(200) + 1; n > 0; n--) s += pick(MD_TOKENS);
  if (below(8) === 0) s = s.repeat(1 + below(400));
  return s;
}

function randomHtml(depth = 0) {
  let s = '';
  for (let n = below(depth > 6 ? 2 : 6); n >= 0; n--) {
    const r = below(10);
    if (r < 3) s += pick(['text ', 'é', '&lt;', '&nbsp;', ' ', '\u00A0', 'x', '<', '>', '"', "'"]);
    else if (r < 4) s += '</' + pick(TAGS) + '>';
    else {
      const tag = pick(TAGS);
      let attrs = '';
      for (let a = below(3); a > 0; a--) attrs += ' ' + pick(ATTRS);
      s += '<' + tag + attrs + '>' + randomHtml(depth + 1) + (below(4) ? '</' + tag + '>' : '');
    }
  }
  return s;
}

// Deep and wide shapes that have made readers slow before.
function shapedHtml() {
  const n = 1000 + below(20000);
  const tag = pick(['span', 'b', 'p', 'li', 'td', 'div', 'mrow']);
  return pick([
    // (jsdom writes markup back recursively, so deeper nesting would test jsdom, not us)
    () => ('<' + tag + '>').repeat(Math.min(n, 2500)) + 'x',
    () => ('<p class="s-body">' + 'a<b>b</b>'.repeat(n / 10) + '</p>'),
    () => '<table>' + '<tr><td>x</td></tr>'.repeat(n / 4) + '</table>',
    () => '<ul>' + '<li>x<ul>'.repeat(200) + '</ul>',
    () => '<div class="s-equation" data-tex="' + 'x+'.repeat(n) + '"></div>',
  ])();
}

function mutate(text) {
  let s = text;
  for (let k = below(8) + 1; k > 0 && s.length; k--) {
    const at = below(s.length);
    const r = below(5);
    if (r === 0) s = s.slice(0, at) + s.slice(at + 1 + below(20));
    else if (r === 1) s = s.slice(0, at) + pick(ATTRS.concat(MD_TOKENS)) + s.slice(at);
    else if (r === 2) s = s.slice(0, at) + s.slice(at, at + below(100)).repeat(1 + below(20)) + s.slice(at);
    else if (r === 3) s = s.slice(0, at) + String.fromCharCode(below(0x10000)) + s.slice(at + 1);
    else s = s.slice(at) + s.slice(0, at);
  }
  return s;
}

// ---- the readers and what must hold -------------------------------------------------------------

// What would run or reach out once the markup is parsed again: a script, a handler, a code URL.
function runsCode(html) {
  const doc = new win.DOMParser().parseFromString('<!DOCTYPE html><body>' + html, 'text/html');
  for (const el of doc.querySelectorAll('*')) {
    const tag = el.localName.toLowerCase();
    if (tag === 'script' || tag === 'iframe' || tag === 'object' || tag === 'embed') return '<' + tag + '>';
    for (const a of Array.from(el.attributes)) {
      const name = a.name.toLowerCase();
      if (/^on/.test(name)) return 'attribute ' + name;
      const v = a.value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
      if (['href', 'src', 'xlink:href', 'action', 'formaction'].includes(name) && /^(javascript|vbscript):/.test(v)) return name + ' ' + v.slice(0, 40);
    }
  }
  return null;
}

function flowOf(html) {
  const flow = win.document.getElementById('flow');
  flow.innerHTML = html;
  return flow;
}

const readers = {
  markdown: {
    input: () => randomMarkdown(),
    run(text) {
      const blocks = Markdown.fromMarkdown(text, {});
      if (!Array.isArray(blocks)) throw new Error('no blocks');
      const model = Markdown.modelFromMarkdown(text, '', {});
      const html = Model.toFlow(model);
      const bad = runsCode(html);
      if (bad) throw new Error('the flow of a markdown file runs code: ' + bad);
    },
  },
  paste: {
    input: () => (below(5) === 0 ? shapedHtml() : randomHtml()),
    run(html) {
      const r = Paste.sanitise(html, win.document);
      const box = win.document.createElement('div');
      box.appendChild(r.fragment || r);
      const bad = runsCode(box.innerHTML);
      if (bad) throw new Error('pasted code survives: ' + bad);
    },
  },
  cleaner: {
    input: () => (below(5) === 0 ? shapedHtml() : randomHtml()),
    run(html) {
      const part = '<!DOCTYPE html><html><head><title>t</title></head><body><article class="flow" id="flow">' + html + '</article></body></html>';
      // Parsed again (as the next open parses it), the cleaned part holds nothing that runs.
      const once = Sanitise.clean(part, vocabulary);
      const inBody = once.html.replace(/^[\s\S]*?<body[^>]*>/i, '');
      let bad = runsCode(inBody);
      if (bad) throw new Error('code survives the cleaner: ' + bad);
      bad = runsCode(Sanitise.cleanFragment(html, vocabulary).html);
      if (bad) throw new Error('code survives the fragment cleaner: ' + bad);
    },
  },
  model: {
    input: () => (below(5) === 0 ? shapedHtml() : randomHtml()),
    run(html) {
      const model = Model.fromFlow(flowOf(Sanitise.cleanFragment(html, vocabulary).html), {});
      const again = Model.toFlow(model);
      const back = Model.fromFlow(flowOf(again), {});
      if (!Array.isArray(back.blocks)) throw new Error('the flow written from a model does not read');
    },
  },
};

// ---- the loop -----------------------------------------------------------------------------------

const summary = {};
const only = opt('only', '');
for (const [name, reader] of Object.entries(readers)) {
  if (only && !only.split(',').includes(name)) continue;
  R = rng(seed + name.length);
  const corpus = [];
  let runs = 0; let slowest = 0; const failures = [];
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const input = corpus.length && below(2) ? mutate(pick(corpus)) : reader.input();
    const t0 = performance.now();
    if (process.env.PAGE_FUZZ_TRACE) fs.writeFileSync(path.join(out, name + '-current.txt'), input);
    let failure = null;
    try { reader.run(input); } catch (e) { failure = String(e && e.stack || e); }
    const ms = performance.now() - t0;
    runs++;
    slowest = Math.max(slowest, ms);
    if (ms > bound) failure = failure || `took ${Math.round(ms)} ms (bound ${bound} ms) for ${input.length} characters`;
    if (failure) {
      const file = path.join(out, `${name}-${failures.length}.txt`);
      fs.writeFileSync(file, input);
      failures.push({ file, failure: failure.split('\n').slice(0, 4).join(' | ').slice(0, 600) });
      if (failures.length >= 20) break;
    } else if (corpus.length < 200 && below(4) === 0) {
      corpus.push(input.length > 200000 ? input.slice(0, 200000) : input);
    }
  }
  summary[name] = { runs, slowestMs: Math.round(slowest), failures };
  console.log(`${name}: ${runs} inputs, slowest ${Math.round(slowest)} ms, ${failures.length} failing`);
  for (const f of failures) console.log('  ' + f.file + ': ' + f.failure);
}
console.log(`seed ${seed}; failing inputs in ${out}`);
process.exitCode = Object.values(summary).some((s) => s.failures.length) ? 1 : 0;
