#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs each for FUZZ_SECONDS (default 15) from its corpus
# in tests/fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/;
# with FUZZ_MERGE=1 the interesting ones are merged back into the kept corpus.
# Targets to run may be named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-15}
cxx=${FUZZ_CXX:-clang++-16}
cc=${FUZZ_CC:-clang-16}
targets=("$@")
((${#targets[@]})) || targets=(read_line load_save_bmp data_number put_image)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

# Inputs are written to files: keep them off the disk where there is a tmpfs.
work=$(mktemp -d "${FUZZ_TMPDIR:-/dev/shm}/brevolandis-fuzz.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
  kept="$root/tests/fuzz/corpus/$target"
  found="$build/corpus/$target"
  mkdir -p "$kept" "$found" "$build/crashes/$target"
  log="$build/$target.log"
  echo "fuzz_$target: ${seconds} s"
  if TMPDIR="$work" "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/crashes/$target/" \
      "$found" "$kept" >"$log" 2>&1; then
    grep -E "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb):" "$log" |
      sed "s/^/  /"
  else
    status=1
    echo "  fuzz_$target FAILED; the input is in $build/crashes/$target/:"
    grep -E "ERROR|broken|SUMMARY|Test unit written" "$log" | head -n 20 | sed "s/^/  /"
  fi
  if [[ ${FUZZ_MERGE:-0} == 1 ]]; then
    TMPDIR="$work" "$build/fuzz_$target" -merge=1 -max_len=65536 "$kept" "$found" >>"$log" 2>&1
  fi
done
exit $status
