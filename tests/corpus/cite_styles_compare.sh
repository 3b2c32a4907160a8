#!/usr/bin/env bash
# The 32 built-in styles: the host's cite render and citeproc-js under node, given the same style
# text (the "apa" change applied) and the same works cited in the same sequence, must give equal
# plain citations and reference-list entries. Outside ./test.sh; needs the benchmark build
# (cmake -DTAVLEN_BENCH=ON, target cite_render_bench).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="${CITE_RENDER_BIN:-$root/build/release/bench/cite_render_bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# About twenty works: same author and year, more than three authors, particles, page ranges,
# a DOI, no date; cited in a fixed sequence of groups.
cat > "$work/items.json" <<'JSON'
{"works":[
["a1",{"type":"article-journal","title":"Rivers of the north","author":[{"family":"Smith","given":"Jo"}],"issued":{"date-parts":[[2020]]},"container-title":"Water","volume":"4","page":"10-20","DOI":"10.1000/a1"}],
["a2",{"type":"article-journal","title":"Lakes of the south","author":[{"family":"Smith","given":"Jo"}],"issued":{"date-parts":[[2020]]},"container-title":"Water","volume":"5","page":"1-9"}],
["a3",{"type":"book","title":"Hills","author":[{"family":"Brown","given":"Bo"},{"family":"Green","given":"Cy"},{"family":"White","given":"Di"},{"family":"Black","given":"Ed"}],"issued":{"date-parts":[[2019]]},"publisher":"Hill Press","publisher-place":"Oslo"}],
["a4",{"type":"book","title":"Dutch water","author":[{"family":"Berg","given":"Anna","non-dropping-particle":"van den"}],"issued":{"date-parts":[[2018]]},"publisher":"Delta"}],
["a5",{"type":"chapter","title":"On tides","author":[{"family":"Fontaine","given":"Jean","dropping-particle":"de la"}],"editor":[{"family":"Ng","given":"Lee"}],"container-title":"Coasts","page":"101-134","issued":{"date-parts":[[2017]]},"publisher":"Sea Books"}],
["a6",{"type":"webpage","title":"Flood maps","author":[{"literal":"National Water Office"}],"URL":"https://example.org/floods"}],
["a7",{"type":"article-journal","title":"Streams","author":[{"family":"Jones","given":"Al"},{"family":"Smith","given":"Jo"},{"family":"Lee","given":"Kim"}],"issued":{"date-parts":[[2021,3]]},"container-title":"Hydrology","volume":"12","issue":"2","page":"200-215","DOI":"10.1000/a7"}],
["a8",{"type":"thesis","title":"Groundwater","author":[{"family":"Olsen","given":"Per"}],"issued":{"date-parts":[[2015]]},"publisher":"University of Bergen","genre":"PhD thesis"}],
["a9",{"type":"report","title":"Annual water report","author":[{"family":"Kaur","given":"Simran"}],"issued":{"date-parts":[[2022]]},"publisher":"Ministry"}],
["a10",{"type":"article-journal","title":"Estuaries","author":[{"family":"Smith","given":"Ann"}],"issued":{"date-parts":[[2020]]},"container-title":"Coasts","page":"5-6"}],
["a11",{"type":"book","title":"Deltas","author":[{"family":"Jones","given":"Al"}],"issued":{"date-parts":[[2016]]},"publisher":"Delta"}],
["a12",{"type":"article-journal","title":"Ice","author":[{"family":"Nguyen","given":"Van"},{"family":"Tran","given":"Thi"}],"issued":{"date-parts":[[2014]]},"container-title":"Glaciers","page":"77"}],
["a13",{"type":"book","title":"Rain","author":[{"family":"García","given":"Luis"}],"issued":{"date-parts":[[2013]]},"publisher":"Nube"}],
["a14",{"type":"article-journal","title":"Snow","author":[{"family":"Müller","given":"Eva"}],"issued":{"date-parts":[[2012]]},"container-title":"Alpine","page":"1000-1012"}],
["a15",{"type":"paper-conference","title":"Wells","author":[{"family":"Okafor","given":"Chi"}],"issued":{"date-parts":[[2011]]},"container-title":"Proceedings of Water","page":"33-40"}],
["a16",{"type":"book","title":"Springs","author":[{"family":"Brown","given":"Bo"}],"issued":{"date-parts":[[2019]]},"publisher":"Hill Press"}],
["a17",{"type":"article-journal","title":"Marsh","author":[{"family":"Lund","given":"Ola"}],"container-title":"Wetlands","page":"3-4"}],
["a18",{"type":"article-journal","title":"Fjords","author":[{"family":"Haugen","given":"Kari"}],"issued":{"date-parts":[[2010]]},"container-title":"Nordic","DOI":"10.1000/a18"}],
["a19",{"type":"book","title":"Canals","author":[{"family":"Rossi","given":"Marco"}],"issued":{"date-parts":[[2009]]},"publisher":"Venezia"}],
["a20",{"type":"article-journal","title":"Dams","author":[{"family":"Ali","given":"Omar"}],"issued":{"date-parts":[[2008]]},"container-title":"Structures","page":"45-60"}]
],
"groups":[[0],[1],[2,3],[4],[5],[6,0],[7],[8],[9],[10],[11,12],[13],[14],[15],[16],[17],[18],[19],[0],[2],[6]]}
JSON
CITE_RENDER_ITEMS="$work/items.json" "$bin" --dump > "$work/host.jsonl"
node - "$work/items.json" "$work/host.jsonl" "$root/quelt-cite/engine" <<'NODE'
const fs = require('fs');
const path = require('path');
const [items, hostFile, engine] = process.argv.slice(2);
const CSL = require(path.join(engine, 'node_modules', 'citeproc'));
const TavlenCite = new Function(fs.readFileSync(path.join(engine, 'adapter.js'), 'utf8') + '; return TavlenCite;')();
TavlenCite.setup(CSL);
const L = '/usr/share/citation-style-language/locales/';
for (const f of fs.readdirSync(L)) if (/^locales-.*\.xml$/.test(f)) TavlenCite.addLocale(f.slice(8, -4), fs.readFileSync(L + f, 'utf8'));
const doc = JSON.parse(fs.readFileSync(items, 'utf8'));
const works = doc.works.map(([id, item]) => Object.assign({}, item, { id }));
const clusters = doc.groups.map((g) => g.map((index) => ({ index })));
const tidy = (s) => { s = s.trim(); for (const [a, b] of [[',)', ')'], [',.', '.'], ['  ', ' ']]) while (s.includes(a)) s = s.split(a).join(b); return s; };
let pass = 0, fail = 0;
for (const line of fs.readFileSync(hostFile, 'utf8').split('\n').filter(Boolean)) {
  const host = JSON.parse(line);
  const r = JSON.parse(TavlenCite.render(JSON.stringify({ style: host.text, items: works, clusters, html: false })));
  const entries = (r.bibliography || []).map((e) => tidy(e.margin !== null ? e.margin + ' ' + e.rest : e.rest));
  const same = !r.error && JSON.stringify(r.citations) === JSON.stringify(host.citations) && JSON.stringify(entries) === JSON.stringify(host.entries);
  if (same) pass++; else { fail++; console.log('differs: ' + host.style + (r.error ? ' (' + r.error + ')' : '')); }
}
console.log(pass + ' passed, ' + fail + ' failed');
process.exit(fail ? 1 : 0);
NODE
