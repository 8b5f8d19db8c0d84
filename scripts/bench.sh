#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs them on one core,
# several repetitions each, then prints the medians' summary (frame against
# memory floor, frames per second, start-up, text-layer tool against
# ImageMagick). Extra arguments go to the benchmark program, for example
#   bash scripts/bench.sh --benchmark_filter='ShowcaseFrame|MemoryFloor'
# The ratios with targets (frame against floor, a copy within one image against
# one from another) need alternating processes: scripts/bench-pairs.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBREVOLANDIS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target brevolandis_bench
bench=(build-bench/bin/brevolandis_bench --benchmark_repetitions="${REPETITIONS:-5}"
       --benchmark_report_aggregates_only=true "$@")
# One core, the last one, for the program and for convert alike.
core=$(($(nproc) - 1))
if command -v taskset >/dev/null && taskset -c "$core" true 2>/dev/null; then
  exec taskset -c "$core" "${bench[@]}"
fi
exec "${bench[@]}"
