#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (address and undefined-behaviour sanitizers) and
# runs each for a set time, starting from its seed corpus in fuzz/corpus/<name>/. New inputs
# go to $FUZZ_CORPUS/<name>/ (default <BUILD>/corpus) and stay for the next run; an input that
# fails a harness is written to <BUILD>/artifacts/ and ends the run with an error.
#   tools/fuzz.sh [BUILD] [SECONDS PER HARNESS] [JOBS] [HARNESS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
shift $(( $# < 3 ? $# : 3 ))
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(code128 draw component_file csv options gs1 package report_file sqlite)

# Inputs longer than this are cut: each harness's input holds what one call can take.
declare -A max_len=([code128]=1024 [draw]=1024 [component_file]=16384 [csv]=16384
                    [options]=2048 [gs1]=512 [package]=256 [report_file]=16384 [sqlite]=32768)

# Debian's clang 14 (tools/install-deps.sh test), unless CC and CXX say otherwise.
cc=${CC:-$(command -v clang-14 || command -v clang || echo clang)}
cxx=${CXX:-$(command -v clang++-14 || command -v clang++ || echo clang++)}
CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DBARCD_FUZZ=ON -DBARCD_BUILD_TESTS=OFF -DBARCD_BUILD_BENCH=OFF >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

build=$(cd "$build" && pwd)
corpora=${FUZZ_CORPUS:-$build/corpus}
mkdir -p "$build/artifacts" "$corpora"
corpora=$(cd "$corpora" && pwd)
# Allocation stacks unwound the fast way, with the suppressions that needs (fuzz/lsan.supp).
cat "$root/tests/lsan.supp" "$root/fuzz/lsan.supp" >"$build/lsan.supp"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$build/lsan.supp:print_suppressions=0"

summary=()
failed=0
for h in "${harnesses[@]}"; do
  corpus="$corpora/$h"
  log="$build/fuzz_$h.log"
  mkdir -p "$corpus"
  echo "== fuzz_$h for ${seconds}s"
  status=0
  "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -max_len="${max_len[$h]:-4096}" \
    -rss_limit_mb=3072 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$h-" "$corpus" "$root/fuzz/corpus/$h" >"$log" 2>&1 ||
    status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -E 'runtime error|ERROR|property broken|^  |Test unit written' "$log" | head -n 20 || true
    summary+=("fuzz_$h: FAILED after ${runs:-?} runs (log: $log)")
  else
    summary+=("fuzz_$h: ${runs:-?} runs in ${took:-?} s, no failure")
  fi
done
printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: a harness failed; its input is in $build/artifacts/ (keep it as a seed in" \
       "fuzz/corpus/<name>/ and a test once fixed)" >&2
  exit 1
fi
