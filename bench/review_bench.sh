#!/usr/bin/env bash
# The import of comments and tracked changes beside pandoc, on the same files in the same
# run: the generated 300-page document of review_bench (5,000 threads, 5,000 changes) and
# the N largest files of ../shared/corpus/docx that have a comments part. Each pandoc
# figure (`pandoc -f docx -t json --track-changes=all`) is the median of REPS runs. Prints
# the load average before and after: the machine may be shared.
#
# Needs a Release build with -DTAVLEN_BENCH=ON (default build/release) and pandoc.
# Usage: bench/review_bench.sh [-b BUILD] [-n FILES] [-r REPS]
set -euo pipefail
cd "$(dirname "$0")/.."
count=3
. bench/corpus_bench_args.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/review_bench" --make "$work/generated.docx"
mapfile -t files < <(for f in $(find "$shared/corpus/docx" -name '*.docx'); do
  unzip -l "$f" 2>/dev/null | grep -q 'word/comments.xml' && echo "$(stat -c %s "$f") $f"; done | sort -rn | head -n "$count" | cut -d' ' -f2-)
echo "load before: $(uptime)"
for f in "$work/generated.docx" "${files[@]}"; do
  times=$(for _ in $(seq "$reps"); do
    s=$(date +%s.%N); pandoc -f docx -t json --track-changes=all "$f" > /dev/null 2>&1 || true; e=$(date +%s.%N)
    echo "($e - $s) * 1000" | bc -l; done | median)
  printf 'pandoc %s: %.1f ms\n' "$(basename "$f")" "$times"
done
TAVLEN_REVIEW_BENCH_FILES=$(IFS=:; echo "${files[*]}") "$build/bench/review_bench" --benchmark_min_time=1
echo "load after: $(uptime)"
