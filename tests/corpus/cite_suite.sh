#!/usr/bin/env bash
# The CSL test suite's fixtures through the host's processor adapter and citeproc-js under node,
# same run: pass rate per category, RTF modes apart, a time limit per fixture and side, and the
# fixtures node passes and the host does not. Outside ./test.sh; needs the benchmark build
# (cmake -DTAVLEN_BENCH=ON, target cite_engine_lines) and quelt-cite/engine's node modules.
#   tests/corpus/cite_suite.sh [--limit-ms N] [--only SUBSTRING] [--json FILE]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
shared="${TAVLEN_SHARED:-$root/../shared}"
bin="${CITE_ENGINE_LINES_BIN:-$root/build/release/bench/cite_engine_lines}"
suite="$shared/corpus/csl-test-suite/humans"
[ -d "$suite" ] || { echo "no CSL test suite at $suite (set TAVLEN_SHARED)" >&2; exit 2; }
[ -x "$bin" ] || { echo "no $bin: build with -DTAVLEN_BENCH=ON, target cite_engine_lines" >&2; exit 2; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
node "$here/cite_suite.mjs" "$suite" "$bin" "$@"
