#!/usr/bin/env bash
# A Word file with 20 MB of parts the editor keeps without showing (custom XML) and a
# 100-page body: the program's import -> JSON crossing -> export beside python-docx
# opening and saving the same file, in the same run. Each figure is the median of REPS
# runs; the program's peak memory (maximum resident size) is set beside the package's
# unpacked size. Prints the load average before and after: the machine may be shared.
#
# Needs a Release build of the library (default build/release) and python3-docx.
# Usage: bench/keep_roundtrip.sh [-b BUILD] [-r REPS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
reps=5
while getopts "b:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    r) reps=$OPTARG ;;
    *) exit 2 ;;
  esac
done
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c 'import docx' 2>/dev/null || { echo "missing python3-docx"; exit 2; }
work=$(mktemp -d /tmp/tavlen-keep-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j 6 --target quelt_docx >/dev/null
python3 tests/corpus/driver_link.py tests/corpus/keep_model.cpp "$work/keep_model" "$build"

"$py" bench/make_word_doc.py "$work/body.docx" 100
# Ten custom XML items of 2 MB each, with their relationships and content type.
"$py" - "$work/body.docx" "$work/kept.docx" <<'PY'
import random, sys, zipfile
src, dst = sys.argv[1:3]
rnd = random.Random(7)
words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split()
with zipfile.ZipFile(src) as z:
    parts = {n: z.read(n) for n in z.namelist()}
rels = parts["word/_rels/document.xml.rels"].decode()
types = parts["[Content_Types].xml"].decode()
for i in range(1, 11):
    body = []
    size = 0
    while size < 2_000_000:
        w = " ".join(rnd.choice(words) for _ in range(12))
        line = '<entry n="%d">%s</entry>' % (rnd.randrange(10**9), w)
        body.append(line)
        size += len(line)
    parts["customXml/item%d.xml" % i] = ('<?xml version="1.0"?><data xmlns="urn:bench">' + "".join(body) + "</data>").encode()
    rels = rels.replace("</Relationships>", '<Relationship Id="rIdX%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml" Target="../customXml/item%d.xml"/></Relationships>' % (i, i))
parts["word/_rels/document.xml.rels"] = rels.encode()
if 'Extension="xml"' not in types:
    types = types.replace("</Types>", '<Default Extension="xml" ContentType="application/xml"/></Types>')
parts["[Content_Types].xml"] = types.encode()
with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
PY
file="$work/kept.docx"
unpacked=$("$py" -c 'import sys,zipfile;print(sum(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))' "$file")
kept=$("$py" -c 'import sys,zipfile;print(sum(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist() if i.filename.startswith("customXml/")))' "$file")

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
timed() {  # seconds of one run of the command
  local start end
  start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
ours=$(for _ in $(seq "$reps"); do timed "$work/keep_model" "$file" "$work/m.json" "$work/out.docx"; done | median)
theirs=$(for _ in $(seq "$reps"); do timed "$py" -c 'import sys, docx; docx.Document(sys.argv[1]).save(sys.argv[2])' "$file" "$work/py.docx"; done | median)
peak=$(/usr/bin/time -f %M "$work/keep_model" "$file" "$work/m.json" "$work/out.docx" 2>&1 >/dev/null | tail -1)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
"$py" - "$file" "$work/out.docx" <<'PY'
import sys, zipfile, hashlib
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
same = all(hashlib.sha256(a.read(n)).digest() == hashlib.sha256(b.read(n)).digest() for n in a.namelist() if n.startswith("customXml/"))
print("kept parts byte-identical in the written file: %s" % same)
PY
printf 'package %s bytes unpacked, %s of them kept custom XML\n' "$unpacked" "$kept"
printf 'import -> export (median of %d): %.3f s; python-docx open + save: %.3f s; ratio %.2fx\n' \
  "$reps" "$ours" "$theirs" "$(echo "$theirs / $ours" | bc -l)"
printf 'peak memory %s KiB = %.2fx the unpacked size\n' "$peak" "$(echo "$peak * 1024 / $unpacked" | bc -l)"
