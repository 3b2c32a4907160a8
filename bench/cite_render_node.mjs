// The peer of cite_render_bench: citeproc-js under node with the same adapter, items, groups and
// style text (the host's two passes, plain then HTML, as one render).
//   node bench/cite_render_node.mjs ITEMS.json STYLE-FILE...
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const engine = path.join(here, '..', 'quelt-cite', 'engine');
const t0 = performance.now();
const CSL = createRequire(import.meta.url)(path.join(engine, 'node_modules', 'citeproc'));
const adapter = fs.readFileSync(path.join(engine, 'adapter.js'), 'utf8');
const TavlenCite = new Function(adapter + '; return TavlenCite;')();
TavlenCite.setup(CSL);
const LOCALES = '/usr/share/citation-style-language/locales/';
for (const f of fs.readdirSync(LOCALES)) if (/^locales-.*\.xml$/.test(f)) TavlenCite.addLocale(f.slice(8, -4), fs.readFileSync(LOCALES + f, 'utf8'));
const loadMs = performance.now() - t0;

const doc = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const items = doc.works.map(([id, item]) => Object.assign({}, item, { id }));
const clusters = doc.groups.map((g) => g.map((index) => ({ index })));
const esc = (v) => (typeof v === 'string' ? v.replace(/</g, '&lt;').replace(/>/g, '&gt;')
  : Array.isArray(v) ? v.map(esc) : v && typeof v === 'object' ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, esc(x)])) : v);
const htmlItems = items.map((it) => Object.assign(esc(it), { id: it.id }));
let first = true;
for (const file of process.argv.slice(3)) {
  const style = fs.readFileSync(file, 'utf8');
  const render = () => {
    const a = JSON.parse(TavlenCite.render(JSON.stringify({ style, items, clusters, html: false })));
    const b = JSON.parse(TavlenCite.render(JSON.stringify({ style, items: htmlItems, clusters, html: true })));
    if (a.error || b.error) throw new Error(a.error || b.error);
    return a;
  };
  const t1 = performance.now();
  const r = render();
  const firstMs = performance.now() - t1;
  const warm = [];
  for (let i = 0; i < 10; i++) { const t = performance.now(); render(); warm.push(performance.now() - t); }
  warm.sort((x, y) => x - y);
  console.log(JSON.stringify({ style: path.basename(file, '.csl'), load_ms: first ? +loadMs.toFixed(1) : 0, first_render_ms: +firstMs.toFixed(1),
    warm_median_ms: +((warm[4] + warm[5]) / 2).toFixed(1), citations: r.citations.length, entries: (r.bibliography || []).length }));
  first = false;
}
