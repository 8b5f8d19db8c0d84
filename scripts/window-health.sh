#!/usr/bin/env bash
# Runs the showcase under a private Xvfb, 10 s in delayed mode, then ROUNDS
# (default 3) rounds of 10 s in benchmark mode, each followed by the headless
# compose-only frame benchmark while the window is stopped (SIGSTOP), so the
# two alternate and never compete. Prints, for the program's own threads (not
# Mesa's llvmpipe-N workers): per cent of one core and voluntary context
# switches per second; in delayed mode also wake-ups per presented frame.
# Frames are counted with a perf uprobe at PresentFrame's address from the
# symbol table, so a Release build without debug information counts them too
# (needs root). Installs Xvfb, xdotool and perf when they are missing.
#   bash scripts/window-health.sh [BUILD_DIR]     (default build; build-bench is Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe=$build/bin/brevolandis
bench=$build/bin/brevolandis_bench
seconds=${SECONDS_PER_MODE:-10}
rounds=${ROUNDS:-3}
[ -x "$exe" ] || { echo "window-health: $exe is not built" >&2; exit 1; }

bash scripts/setup-debian.sh program xvfb x11-utils xdotool linux-perf

display=
for n in $(seq 170 199); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "window-health: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
group=health$$
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  perf probe -q -d "$group:*" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# PresentFrame() by its address in the symbol table: no debug information needed.
probe=no
address=$(nm -C --defined-only "$exe" 2>/dev/null | awk '$3 == "PresentFrame()" && !seen++ {print "0x" $1}')
if [ -n "$address" ] && perf probe -q -x "$exe" --add "$group:present=$address" >/dev/null 2>&1; then probe=yes; fi
[ "$probe" = yes ] || echo "window-health: no uprobe at PresentFrame (${address:-not in the symbol table}); frames not counted" >&2

"$exe" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
  xdotool search --name '^Brevolandis' >/dev/null 2>&1 && break
  sleep 0.1
done
window=$(xdotool search --name '^Brevolandis' | head -1)
sleep 2  # past loading and the first frames

ticks=$(getconf CLK_TCK)
# Sums utime+stime (ticks) and voluntary switches over the program's own threads.
sample() {
  local cpu=0 switches=0 t comm
  for t in /proc/"$pid"/task/*; do
    comm=$(cat "$t/comm" 2>/dev/null) || continue
    case $comm in llvmpipe-*) continue ;; esac
    read -r -a f < <(sed 's/.*) //' "$t/stat")
    cpu=$((cpu + f[11] + f[12]))
    switches=$((switches + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")))
  done
  echo "$cpu $switches"
}

# One line per own thread: tid, name, ticks, voluntary switches.
threads() {
  local t comm
  for t in /proc/"$pid"/task/*; do
    comm=$(cat "$t/comm" 2>/dev/null) || continue
    case $comm in llvmpipe-*) continue ;; esac
    read -r -a f < <(sed 's/.*) //' "$t/stat")
    echo "${t##*/} $comm $((f[11] + f[12])) $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}

measure() {  # mode name
  local before after frames= tb ta t0 t1 elapsed
  before=$(sample)
  tb=$(threads)
  t0=$(date +%s.%N)
  if [ "$probe" = yes ]; then
    frames=$(perf stat -x, -e "$group:present" -p "$pid" sleep "$seconds" 2>&1 >/dev/null | awk -F, '/present/ {print $1}')
  else
    sleep "$seconds"
  fi
  after=$(sample)
  ta=$(threads)
  t1=$(date +%s.%N)
  # CPU and switches over the real time between the samples (perf's own start
  # makes that longer than the counting window); frames over the window.
  elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')
  # Per thread, as "tid name: cpu %, switches/s".
  join <(echo "$tb" | sort) <(echo "$ta" | sort) | awk '$6 - $3 > 0 || $7 - $4 > 0' | awk -v t="$elapsed" -v hz="$ticks" '{
    printf "    thread %s %-14s %5.1f %%, %6.1f switches/s\n", $1, $2, ($6 - $3) / hz / t * 100, ($7 - $4) / t }'
  set -- $before $after
  awk -v mode="$1_" -v c0="$1" -v s0="$2" -v c1="$3" -v s1="$4" -v t="$elapsed" -v w="$seconds" -v hz="$ticks" \
      -v frames="${frames:-}" -v name="$MODE" 'BEGIN {
    cpu = (c1 - c0) / hz / t * 100; wakes = (s1 - s0) / t
    printf "%-9s own threads: %5.1f %% of one core, %6.1f voluntary switches/s", name, cpu, wakes
    if (frames != "") printf ", %7.1f frames/s, %5.2f switches per frame", frames / w, wakes / (frames > 0 ? frames / w : 1)
    printf "\n"
  }'
  [ -n "$frames" ] && echo "$frames" > "/tmp/window-health.$$.$MODE" || true
}

compose_fps() {  # the headless compose-only frame rate, frames per second
  DISPLAY= "$bench" --benchmark_filter='^BM_ShowcaseFrame(/|$)' --benchmark_min_time=2 2>/dev/null |
    awk '/^BM_ShowcaseFrame/ {for (i = 1; i <= NF; ++i) if ($i == "ms" || $i == "us") {v = $(i-1); u = $i; break}
         print (u == "ms" ? 1000 / v : 1000000 / v); exit}'
}

echo "window-health: $exe on Xvfb $display, $seconds s per mode, $rounds rounds of benchmark mode and headless"
MODE=delayed measure
xdotool key --window "$window" b 2>/dev/null
sleep 1
ratios=()
for round in $(seq "$rounds"); do
  MODE=benchmark measure
  window_fps=
  if [ -f "/tmp/window-health.$$.benchmark" ]; then
    window_fps=$(awk -v t="$seconds" '{print $1 / t}' "/tmp/window-health.$$.benchmark")
    rm -f /tmp/window-health.$$.*
  fi
  if [ -x "$bench" ] && [ -n "$window_fps" ]; then
    kill -STOP "$pid"
    compose=$(compose_fps)
    kill -CONT "$pid"
    sleep 1  # the window back in its stride
    [ -n "$compose" ] || { echo "window-health: the frame benchmark gave no time" >&2; continue; }
    ratio=$(awk -v w="$window_fps" -v c="$compose" 'BEGIN {print w / c}')
    ratios+=("$ratio")
    awk -v n="$round" -v w="$window_fps" -v c="$compose" -v r="$ratio" 'BEGIN {
      printf "  round %d: headless compose only %.1f frames/s; window in benchmark mode %.1f frames/s = %.2f of it\n", n, c, w, r }'
  fi
done
xdotool key --window "$window" Escape 2>/dev/null
wait "$pid" && status=0 || status=$?
pid=
echo "exit status after Esc: $status"
if ((${#ratios[@]})); then
  printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR] = $1} END {
    printf "window / headless, median of %d rounds: %.2f (%.2f to %.2f)\n", NR, (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
fi
