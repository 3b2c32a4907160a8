#!/usr/bin/env bash
# Whether a change to the Word writer changed what it writes. For every Word file under
# ../shared/corpus (docx/ and word-pdf/) the driver hashes the model's JSON, the package
# saved as opened and the package saved from the model alone; two runs (a build before
# the change and one after) are then compared.
#
#   tests/corpus/sameness.sh run [build-folder] > hashes.tsv   (default build/corpus)
#   tests/corpus/sameness.sh compare BEFORE.tsv AFTER.tsv [BEFORE-AGAIN.tsv]
#
# JOBS (default 4) files are read at once. The citation ids of a cited document are made
# afresh on each open, so its hashes differ between any two runs: given a second run of the
# same build, what differs between the two runs is counted apart.
set -uo pipefail
cd "$(dirname "$0")/../.."

case "${1:-}" in
run)
  build=${2:-build/corpus}
  # A build folder made already is used as it is configured.
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_APP=OFF -DTAVLEN_TESTS=OFF >/dev/null || exit 2
  fi
  cmake --build "$build" -j8 --target quelt_docx >/dev/null || exit 2
  driver=$build/sameness
  python3 tests/corpus/driver_link.py tests/corpus/sameness.cpp "$driver" "$build" || exit 2
  export driver
  find ../shared/corpus/docx ../shared/corpus/word-pdf -iname '*.docx' -type f | LC_ALL=C sort |
    xargs -P "${JOBS:-4}" -I{} sh -c 'printf "%s\t%s\n" "$1" "$(timeout 300 "$driver" "$1" 2>/dev/null | tr " " "\t" || echo crashed)"' _ {} |
    LC_ALL=C sort
  ;;
compare)
  [ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 compare BEFORE.tsv AFTER.tsv [BEFORE-AGAIN.tsv]"; exit 2; }
  python3 - "$2" "$3" ${4:+"$4"} <<'PY'
import sys
def load(path):
    rows = {}
    for line in open(path, encoding="utf-8"):
        cells = line.rstrip("\n").split("\t")
        rows[cells[0]] = cells[1:]
    return rows
before, after = load(sys.argv[1]), load(sys.argv[2])
again = load(sys.argv[3]) if len(sys.argv) > 3 else before
names = sorted(set(before) | set(after))
labels = ("model JSON", "saved as opened", "saved from the model")
equal, differ, known = [0, 0, 0], [[], [], []], []
for name in names:
    b, a = before.get(name, ["missing"] * 3), after.get(name, ["missing"] * 3)
    for i in range(3):
        if i < len(b) and i < len(a) and b[i] == a[i]:
            equal[i] += 1
        elif i < len(b) and b[i] != again.get(name, b)[i]:
            known.append(f"{name} ({labels[i]})")
        else:
            differ[i].append(name)
unopened = sum(1 for n in names if after.get(n, [""])[0] == "unopened")
print(f"files compared: {len(names)} (unopened: {unopened})")
for i, label in enumerate(labels):
    print(f"{label}: {equal[i]} of {len(names)} hashes equal, {len(differ[i])} differ,"
          f" {sum(1 for k in known if k.endswith(f'({label})'))} differ run to run")
    for name in differ[i]:
        print(f"  DIFFERS {name}")
for item in known:
    print(f"  differs run to run on one build: {item}")
sys.exit(1 if any(differ) else 0)
PY
  ;;
*)
  sed -n '2,12p' "$0"
  exit 2
  ;;
esac
