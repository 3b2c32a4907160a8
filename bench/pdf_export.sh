#!/usr/bin/env bash
# Export PDF of a 100-page document from the editor beside LibreOffice and beside Chromium
# alone, median of RUNS (5): ./bench/pdf_export.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmake --build "$here/../build/release" --target tavlen >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/pdf_export.mjs" "${1:-5}" "$here/../build/release/src/tavlen"
