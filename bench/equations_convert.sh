#!/bin/bash
# Word files with one equation of 1,000, 10,000 and 30,000 runs and with 1,000 equations of
# 30 runs each, converted to .qtvn by the program's conversion job (process start to exit),
# beside LibreOffice converting the same files to ODT. Median of RUNS runs each (default 3);
# the load is printed with the figures.
#   xvfb-run -a -s "-screen 0 1600x1000x24" bench/equations_convert.sh [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${TAVLEN_BIN:-$here/../build/release/src/tavlen}
runs=${1:-3}
dir=$(mktemp -d /tmp/tavlen-equations-XXXXXX)
trap 'rm -rf "$dir"' EXIT
python3 "$here/equation_docs.py" "$dir" 1000 10000 30000

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || echo "FAILED: $*" >&2; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }

uptime
printf '%-16s %10s %10s %8s\n' file tavlen soffice ratio
for name in eq-1000 eq-10000 eq-30000 eq-1000x30; do
  ours=() theirs=()
  for _ in $(seq "$runs"); do
    rm -f "$dir/$name.qtvn" "$dir/$name.result.json"
    printf '{"version":1,"input":"%s","output":"%s","from":"docx","to":"qtvn","hidden_window":true}' \
      "$dir/$name.docx" "$dir/$name.qtvn" > "$dir/$name.job.json"
    ours+=("$(seconds "$bin" --convert "$dir/$name.job.json" --result "$dir/$name.result.json")")
    grep -q '"ok":true' "$dir/$name.result.json" || { echo "conversion failed: $(cat "$dir/$name.result.json")" >&2; exit 1; }
    theirs+=("$(seconds soffice "-env:UserInstallation=file://$dir/lo-profile" --headless --convert-to odt --outdir "$dir/lo" "$dir/$name.docx")")
  done
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%-16s %9.2fs %9.2fs %7.2fx\n' "$name" "$a" "$b" "$(echo "$b / $a" | bc -l)"
done
uptime
