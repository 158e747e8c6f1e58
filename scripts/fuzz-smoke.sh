#!/usr/bin/env bash
# Runs every fuzz target of a clang build for a short fixed time, starting from
# its seed corpus in fuzz/corpus/<target>/ (the seeds are only read). Fails
# when a target crashes, leaks, times out or finds an input it aborts on, or
# when a target or its seeds are missing; the input is kept in the scratch
# folder and its path printed.
# The mutations start from a fixed seed (FUZZ_SEED, 1) and Qt's hashes are
# fixed, so a run is the same sequence of inputs each time: a slower machine
# runs a shorter part of it, and the run fails only for a change of the code,
# never by chance. Longer runs with other seeds are for finding new faults.
#   scripts/fuzz-smoke.sh [build dir (build-asan)] [seconds per target (15)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
seconds=${2:-15}
jobs=${FUZZ_JOBS:-2}

targets=()
for source in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumor-fuzz.XXXXXX")
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export QT_HASH_SEED=0
seed=${FUZZ_SEED:-1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Font caches that the font library keeps until the process ends are no leak of ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}

run_one() {
  local target=$1 exe="$build/fuzz/$1" seeds="fuzz/corpus/$1" work="$scratch/$1"
  if [ ! -x "$exe" ]; then
    echo "FAIL $target: $exe was not built (configure the build with clang++)"
    return 1
  fi
  if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
    echo "FAIL $target: no seeds in $seeds"
    return 1
  fi
  mkdir -p "$work/corpus"
  # New inputs go to the scratch corpus, so the tree stays as it is.
  if "$exe" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
       -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    echo "ok   $target ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$work/log" | grep -Eo '[0-9]+$' || echo '?') runs)"
  else
    echo "FAIL $target: see $work/log"
    tail -n 40 "$work/log"
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null || true
    return 1
  fi
}
export -f run_one
export build seconds scratch seed

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
echo "fuzz smoke: ${#targets[@]} targets, ${seconds} s each, all passed"
rm -rf "$scratch"
