#!/usr/bin/env bash
# The Word round trip's speed beside other programs, on the same files in the same run.
#
# For the N files of ../shared/corpus/docx with the largest word/document.xml that the
# import reads (or the files named), and a generated 500-page document:
#   - docx_export_bench (Google Benchmark): the export alone (MB/s of the document.xml
#     written) and import -> JSON crossing -> export to a file, in process;
#   - the same round trip as a process (`docx_export_bench --roundtrip`), timed from
#     outside like the others;
#   - `pandoc -f docx -t docx` and `soffice --headless --convert-to docx` on each file
#     (LibreOffice with a warm profile of its own).
# Each outside figure is the median of REPS runs. Prints the load average before and
# after: the machine may be shared.
#
# Needs a Release build with -DTAVLEN_BENCH=ON (default build/release), pandoc and
# LibreOffice. Usage: bench/docx_roundtrip.sh [-b BUILD] [-n FILES] [-r REPS] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
count=5
. bench/corpus_bench_args.sh
shift $((OPTIND - 1))
bench=$(realpath "$build/bench/docx_export_bench")
[ -x "$bench" ] || { echo "missing $bench: build with -DTAVLEN_BENCH=ON"; exit 2; }
for tool in pandoc soffice; do command -v $tool >/dev/null || { echo "missing $tool"; exit 2; }; done
work=$(mktemp -d /tmp/tavlen-roundtrip.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ $# -gt 0 ]; then
  files=("$@")
else
  [ -d "$shared/corpus/docx" ] || { echo "SKIP: no corpus at $shared/corpus/docx"; exit 0; }
  # The largest document.xml first; only files the import reads.
  mapfile -t ranked < <(python3 - "$shared/corpus/docx" <<'PY'
import os, sys, zipfile
rows = []
for d, _, names in os.walk(sys.argv[1]):
    for n in names:
        if not n.endswith(".docx"):
            continue
        p = os.path.join(d, n)
        try:
            size = zipfile.ZipFile(p).getinfo("word/document.xml").file_size
        except Exception:
            continue
        rows.append((size, p))
for size, p in sorted(rows, reverse=True):
    print(p)
PY
)
  files=()
  for f in "${ranked[@]}"; do
    [ ${#files[@]} -ge "$count" ] && break
    "$bench" --roundtrip "$f" "$work/probe.docx" >/dev/null 2>&1 && files+=("$(realpath "$f")")
  done
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
list=$(IFS=:; echo "${files[*]}")
TAVLEN_EXPORT_BENCH_FILES=$list "$bench" --benchmark_format=json --benchmark_out="$work/bench.json" \
  --benchmark_out_format=json --benchmark_min_time=1 >/dev/null

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || echo "failed: $*" >&2; e=$(date +%s%N); echo $(((e - s) / 1000000)); }

profile="file://$work/lo-profile"
soffice -env:UserInstallation="$profile" --headless --norestore --convert-to docx --outdir "$work/warm" \
  "${files[0]}" >/dev/null 2>&1 || true

: >"$work/outside.tsv"
for f in "${files[@]}"; do
  ours=$(for _ in $(seq "$reps"); do ms "$bench" --roundtrip "$f" "$work/ours.docx"; done | median)
  pd=$(for _ in $(seq "$reps"); do ms pandoc -f docx -t docx "$f" -o "$work/pandoc.docx"; done | median)
  lo=$(for _ in $(seq "$reps"); do
    ms soffice -env:UserInstallation="$profile" --headless --norestore --convert-to docx --outdir "$work/lo" "$f"
  done | median)
  printf '%s\t%s\t%s\t%s\n' "$f" "$ours" "$pd" "$lo" >>"$work/outside.tsv"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work/bench.json" "$work/outside.tsv" <<'PY'
import json, os, sys, zipfile
# UseRealTime() adds "/real_time" to a benchmark's name.
runs = {b["name"].removesuffix("/real_time"): b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale
print("\nGenerated 500-page document:")
for name in ("BM_BuildParts", "BM_ExportInMemory", "BM_ExportToFile"):
    b = runs.get(name)
    if b:
        print(f"  {name:18} {ms(b):8.1f} ms  {b.get('bytes_per_second', 0) / 1e6:7.1f} MB/s of document.xml")
print("\nCorpus files (times in ms; outside figures are medians of whole processes):")
print(f"  {'file':44} {'docx KB':>8} {'doc.xml KB':>10} {'export':>7} {'MB/s':>6} {'trip':>7} "
      f"{'trip(p)':>7} {'pandoc':>7} {'soffice':>7} {'pandoc/trip(p)':>14} {'soffice/trip(p)':>15}")
for line in open(sys.argv[2]):
    f, ours, pd, lo = line.rstrip("\n").split("\t")
    ours, pd, lo = float(ours), float(pd), float(lo)
    export = runs.get("export_imported/" + f)
    trip = runs.get("roundtrip/" + f)
    xml_kb = zipfile.ZipFile(f).getinfo("word/document.xml").file_size / 1024
    name = os.path.relpath(f, os.path.realpath(os.environ.get("TAVLEN_SHARED", "../shared") + "/corpus/docx"))
    print(f"  {name[-44:]:44} {os.path.getsize(f) / 1024:8.0f} {xml_kb:10.0f} "
          f"{ms(export) if export else float('nan'):7.1f} {(export or {}).get('bytes_per_second', 0) / 1e6:6.1f} "
          f"{ms(trip) if trip else float('nan'):7.1f} {ours:7.0f} {pd:7.0f} {lo:7.0f} "
          f"{pd / max(ours, 1):13.1f}x {lo / max(ours, 1):14.1f}x")
PY
