#!/usr/bin/env bash
# Builds everything with the sanitizers in a build folder of its own and runs the whole test
# suite there. Any sanitizer report fails the run, also one from a program a test runs and
# whose exit the test would take for an ordinary failure: reports go to files, which must stay
# empty.
#   tools/sanitize.sh [BUILD] [SANITIZERS] [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-asan}
sanitizers=${2:-address,undefined,float-cast-overflow}
jobs=${3:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBARCD_SANITIZE="$sanitizers" \
  -DBARCD_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

logs=$(cd "$build" && pwd)/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
# Full stacks for every allocation (fast_unwind_on_malloc=0), so the leak suppressions can
# name the library functions that keep their caches.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:suppressions=$root/tests/asan.supp:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" || status=$?
if [ -n "$(ls -A "$logs")" ]; then
  echo "== sanitizer reports:" >&2
  for f in "$logs"/*; do
    echo "-- $f" >&2
    cat "$f" >&2
  done
  status=1
fi
[ "$status" -eq 0 ] && echo "sanitize: every test passed under $sanitizers, no reports"
exit "$status"
