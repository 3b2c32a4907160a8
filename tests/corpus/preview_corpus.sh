#!/usr/bin/env bash
# Every picture of ../shared/corpus/metafiles through the preview renderer under
# AddressSanitizer and UndefinedBehaviorSanitizer (optimised, as shipped): a crash stops the run; the per-file
# outcome table goes to tests/corpus/results/preview_outcomes.tsv and a summary to the
# terminal (files over one second are listed).
# Usage: tests/corpus/preview_corpus.sh [build-folder]   (default build/preview-asan)
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/preview-asan}
out=$build/preview-corpus
mkdir -p "$out/files"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLEN_SANITIZE=ON -DTAVLEN_APP=OFF -DTAVLEN_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target quelt_docx >/dev/null || exit 2
python3 tests/corpus/driver_link.py tests/corpus/preview_corpus.cpp "$out/preview_corpus" "$build" \
  -g -fsanitize=address,undefined -fno-sanitize-recover=undefined || exit 2

shared=${TAVLEN_SHARED:-../shared}
[ -d "$shared" ] || shared=../../shared  # a worktree one level further down
corpus=$shared/corpus/metafiles
table=tests/corpus/results/preview_outcomes.tsv
mapfile -d '' files < <(find "$corpus" -type f \( -iname '*.emf' -o -iname '*.wmf' -o -iname '*.tif' -o -iname '*.tiff' \) -print0 | sort -z)
{
  printf 'file\toutcome\twhy none\tms (ASan)\tinput bytes\toutput bytes\n'
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 "$out/preview_corpus" -o "$out/files" "${files[@]}" | sed "s#^$corpus/##"
} > "$table"
status=${PIPESTATUS[0]}
lines=$(($(wc -l < "$table") - 1))
echo "files: ${#files[@]}, rows: $lines"
[ "$lines" -eq "${#files[@]}" ] || { echo "the run ended early (a crash?)"; exit 1; }
awk -F'\t' 'NR>1 { n[$2]++; if ($2=="none") why[$3]++; if ($4 > 1000) slow = slow "\n  " $1 " " $4 " ms" }
  END { for (k in n) print k ": " n[k]; for (k in why) print "  none, " k ": " why[k]; print "over 1 s:" (slow ? slow : " none") }' "$table"
