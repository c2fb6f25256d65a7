#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for SECONDS (default 60) on a
# copy of its seed corpus in fuzz/corpus/TARGET (with the tokens of
# fuzz/dict/TARGET.dict where there is one), printing the runs each made.
# With --corpus instead of SECONDS each target runs its seed inputs once (the
# check ./test.sh makes). Exits non-zero on any crash, hang, leak or sanitizer
# report; what caused one is kept in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=time
seconds=60
case "${1:-}" in
  --corpus) mode=corpus ;;
  '') ;;
  *[!0-9]* | 0)
    echo "usage: $0 [SECONDS | --corpus]" >&2
    exit 2
    ;;
  *) seconds=$1 ;;
esac

./scripts/install-deps.sh

build=build/fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELT_FUZZ=ON "${launcher[@]}" >/dev/null
# Only the targets and what they link: the core and the simulator.
cmake --build "$build" -j"$(nproc)" --target fuzz_all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings=$build/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$findings"
mkdir -p "$findings"

failed=()
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  binary=$build/fuzz/fuzz_$target
  log=$findings/$target.log
  options=(-timeout=10 -print_final_stats=1 -artifact_prefix="$findings/$target-")
  if [ -f "fuzz/dict/$target.dict" ]; then
    options+=(-dict="fuzz/dict/$target.dict")
  fi
  if [ "$mode" = corpus ]; then
    status=0
    "$binary" "${options[@]}" -runs=0 "$corpus" >"$log" 2>&1 || status=$?
  else
    # The fuzzer adds what it finds to the copy, never to the seeds.
    cp -r "$corpus" "$work/$target"
    status=0
    "$binary" "${options[@]}" -max_total_time="$seconds" "$work/$target" >"$log" 2>&1 || status=$?
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ] || grep -qE '^(==[0-9]+==ERROR|SUMMARY: (Address|Undefined|Leak)Sanitizer)|runtime error:' "$log"; then
    failed+=("$target")
    printf '%-14s FAILED after %s runs (see %s)\n' "$target" "${runs:-?}" "$log"
  else
    printf '%-14s %s runs\n' "$target" "${runs:-?}"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
