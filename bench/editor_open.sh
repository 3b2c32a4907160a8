#!/usr/bin/env bash
# Median time from process start to an editable new document and to an opened 100-page
# package, Release binary under Xvfb: ./bench/editor_open.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmake --build "$here/../build/release" --target tavlen >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/editor_open.mjs" "${1:-10}" "$here/../build/release/src/tavlen"
