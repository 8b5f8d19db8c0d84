#!/usr/bin/env bash
# Ratios of benchmarks that are only meaningful side by side, measured in
# alternating processes pinned to one core (A B A B ..., PAIRS pairs, default
# 7): each pair gives one ratio, and the median of those ratios is compared
# with its target. On a shared machine the load changes from second to second;
# alternating keeps both sides of a pair under about the same load.
#   showcase frame / memory floor           at most 1.4
#   PutImage within one image / from another at most 2   (8 x 8 inside 4000 x 3000)
# Prints every pair, the medians, the load average before and after, and a
# verdict per target; exits 1 when a target is missed. CORE picks the core
# (default the last one); SKIP_BUILD=1 uses build-bench/ as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${SKIP_BUILD:-0}" != 1 ]]; then
  bash scripts/setup-debian.sh
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBREVOLANDIS_BUILD_BENCHMARKS=ON >/dev/null
  cmake --build build-bench -j "$(nproc)" --target brevolandis_bench >/dev/null
fi
bench=build-bench/bin/brevolandis_bench
pairs=${PAIRS:-7}
core=${CORE:-$(($(nproc) - 1))}
pin=()
if command -v taskset >/dev/null && taskset -c "$core" true 2>/dev/null; then pin=(taskset -c "$core"); fi

# The real time of one benchmark in a process of its own, in nanoseconds.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run_one() {
  "${pin[@]}" "$bench" --benchmark_filter="^$1(/|\$)" --benchmark_min_time="${MIN_TIME:-0.3}" \
    --benchmark_out="$out" --benchmark_out_format=csv >/dev/null 2>&1 || true
  awk -F, -v name="\"$1" 'index($1, name "/") == 1 || $1 == name "\"" {
      u = $5; gsub(/"/, "", u); f = (u == "ns") ? 1 : (u == "us") ? 1e3 : (u == "ms") ? 1e6 : 1e9
      if ($3 > 0) printf "%.1f\n", $3 * f; exit }' "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; pinned to core $core"
check() {
  local a=$1 b=$2 target=$3 ratios=() ta tb
  for ((i = 1; i <= pairs; i++)); do
    ta=$(run_one "$a")
    tb=$(run_one "$b")
    if [[ -z "$ta" || -z "$tb" ]]; then
      echo "$a or $b gave no time (is the frames target built?)" >&2
      exit 1
    fi
    ratios+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { printf "%.3f", x / y }')")
    printf '  pair %d: %-26s %12.1f ns  %-26s %12.1f ns  ratio %s\n' "$i" "$a" "$ta" "$b" "$tb" "${ratios[-1]}"
  done
  local m
  m=$(printf '%s\n' "${ratios[@]}" | median)
  if awk -v m="$m" -v t="$target" 'BEGIN { exit !(m <= t) }'; then
    echo "$a / $b: median $m of $pairs pairs (target at most $target): met"
  else
    echo "$a / $b: median $m of $pairs pairs (target at most $target): MISSED"
    status=1
  fi
}
check BM_ShowcaseFrame BM_MemoryFloor 1.4
check BM_PutImageWithin BM_PutImageBetween 2
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
