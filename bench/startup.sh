#!/usr/bin/env bash
# Median start-up time of the Release binary under Xvfb: ./bench/startup.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmake --build "$here/../build/release" --target tavlen >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$here/startup.mjs" "${1:-10}" "$here/../build/release/src/tavlen"
