#!/usr/bin/env bash
# Median start-up time of the Release build under Xvfb, from process start to the page's
# first script and first command reply (bench/startup.mjs says how it is measured):
#   ./bench/startup.sh [RUNS] [--warm] [--steps]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build/release"
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^TAVLEN_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_BENCH=ON >/dev/null
fi
cmake --build "$build" -j 8 --target startup_probe >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$here/startup.mjs" "$@" "$build/bench/startup_probe"
