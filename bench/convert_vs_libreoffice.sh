#!/usr/bin/env bash
# Conversion jobs beside LibreOffice's --convert-to on the same Word files (see the .py for
# what is measured and how): ./bench/convert_vs_libreoffice.sh [--runs 5] [--pages 1,20,100,300] ...
# Needs LibreOffice: apt-get install libreoffice-writer-nogui (when `which soffice` finds nothing).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ -n "${TAVLEN_BENCH_NO_BUILD:-}" ] || cmake --build "$here/../build/release" --target tavlen >/dev/null
# Its own session bus, as a desktop has: else each job starts one that outlives it.
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 "$here/convert_vs_libreoffice.py" "$@"
