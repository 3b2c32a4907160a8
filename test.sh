#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the C++ unit tests in a Debug build with AddressSanitizer + UBSan;
#   2. the front-end tests (node) and the end-to-end tests of the real binary
#      (under xvfb-run) against a Release build.
# Ends with CTest's summary.
set -eo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 4)

scripts/install-deps.sh
for dir in web quelt-cite/engine; do
  [ -f "$dir/package.json" ] || continue
  (cd "$dir" && if [ -f package-lock.json ]; then npm ci --silent --no-audit --no-fund; else npm install --silent --no-audit --no-fund; fi) >/dev/null
done

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLEN_SANITIZE=ON -DTAVLEN_APP=OFF >/dev/null
cmake --build build/asan -j "$jobs"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_TESTS=ON >/dev/null
cmake --build build/release -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1
status=0
logs=$(mktemp -d)
(cd build/asan && ctest --output-on-failure -j "$jobs" -L unit) 2>&1 | tee "$logs/unit.log" || status=1
(cd build/release && ctest --output-on-failure -j 4 -L 'web|e2e') 2>&1 | tee "$logs/app.log" || status=1
grep -q "tests passed" "$logs/unit.log" || status=1

# One closing line over both runs.
passed=0; failed=0
for f in "$logs"/*.log; do
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$f" | tail -n 1 || true)
  [ -n "$line" ] || continue
  f_n=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  t_n=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
  passed=$((passed + t_n - f_n)); failed=$((failed + f_n))
done
[ "$failed" -eq 0 ] || status=1
echo
echo "tests: $passed passed, $failed failed"
exit $status
