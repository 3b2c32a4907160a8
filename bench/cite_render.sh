#!/usr/bin/env bash
# 200 citations of 100 works with a reference list, APA and IEEE: the host's render
# (build/release/bench/cite_render_bench, -DTAVLEN_BENCH=ON) beside citeproc-js under node, same run.
#   bench/cite_render.sh            prints each side's figures with the load average
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
bin="${CITE_RENDER_BIN:-$root/build/release/bench/cite_render_bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# 100 works (same author and year for some, many authors, particles, page ranges, DOIs, no date),
# cited 200 times in groups of one to three.
node -e '
const works = [];
const fam = ["Smith", "Jones", "van der Berg", "García", "Nguyen", "O\u2019Brien", "de la Cruz", "Müller"];
for (let i = 0; i < 100; i++) {
  const n = 1 + (i % 5);
  const author = Array.from({ length: n }, (_, k) => ({ family: fam[(i + k) % fam.length], given: "A" + String.fromCharCode(65 + k) }));
  const item = { type: i % 3 ? "article-journal" : "book", title: "Study number " + i + " of rivers & lakes", author,
    "container-title": "Journal of Water " + (i % 7), volume: String(1 + i % 20), page: (10 + i) + "-" + (20 + i), publisher: "Press " + (i % 4) };
  if (i % 9) item.issued = { "date-parts": [[2000 + (i % 12)]] };
  if (i % 2) item.DOI = "10.1000/x" + i;
  works.push(["w" + String(i).padStart(3, "0"), item]);
}
const groups = [];
for (let g = 0, k = 0; g < 200; g++) {
  const size = 1 + (g % 3) === 3 ? 2 : 1 + (g % 3);
  const grp = [];
  for (let j = 0; j < size; j++) grp.push((k++ * 37) % 100);
  groups.push([...new Set(grp)]);
}
require("fs").writeFileSync(process.argv[1], JSON.stringify({ works, groups }));
' "$work/items.json"
styles=/usr/share/citation-style-language/styles
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
echo "host (JavaScriptCore):"
CITE_RENDER_ITEMS="$work/items.json" "$bin" apa ieee
echo "node $(node --version) (V8):"
node "$here/cite_render_node.mjs" "$work/items.json" "$styles/apa.csl" "$styles/ieee.csl"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
