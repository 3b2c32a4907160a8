#!/usr/bin/env bash
# Installs what is missing (first run), builds Release and starts the editor.
#   ./run.sh [FILE]                          open the editor, optionally with a document
#   ./run.sh --convert JOB --result OUT      run one conversion job
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_TESTS=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc 2>/dev/null || echo 4)" --target tavlen >/dev/null
bin="$here/build/release/src/tavlen"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" "$@"
fi
exec "$bin" "$@"
