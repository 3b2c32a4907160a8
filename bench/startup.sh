#!/usr/bin/env bash
# Median start-up time of the Release build under Xvfb against a bare GTK + WebKitGTK window,
# interleaved (bench/startup.mjs says how it is measured):
#   ./bench/startup.sh [RUNS] [--open] [--warm] [--steps]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build/release"
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^TAVLEN_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_BENCH=ON >/dev/null
fi
cmake --build "$build" -j 4 --target startup_probe startup_anchor tavlen >/dev/null
runs=10
if [ $# -gt 0 ] && [[ "$1" != --* ]]; then runs="$1"; shift; fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$here/startup.mjs" "$runs" "$build" "$@"
