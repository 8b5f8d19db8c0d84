#!/usr/bin/env bash
# Start-up time of the showcase against a bare FreeGLUT window of its canvas
# size that draws one frame (bench/bare_window.cpp), under one private Xvfb:
# milliseconds from exec until a window of that size is mapped, timed by
# bench/startup_watch.cpp, alternating bare and showcase PAIRS times (default
# 15); prints every pair, the medians and their ratio. Installs Xvfb and
# builds the three programs when they are missing. With a second build folder
# (another version's build), its showcase is timed in each round too.
#   bash scripts/start-up.sh [BUILD_DIR [OTHER_BUILD_DIR]]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
other=${2:+$(cd "$2" && pwd)}
pairs=${PAIRS:-15}
width=${WIDTH:-1432}
height=${HEIGHT:-688}

bash scripts/setup-debian.sh program xvfb x11-utils
bin=$build/bin
if [ ! -x "$bin/brevolandis" ] || [ ! -x "$bin/bare_window" ] || [ ! -x "$bin/startup_watch" ]; then
  BUILD_DIR=$build TARGETS="brevolandis frames bare_window startup_watch" bash scripts/build.sh -DBREVOLANDIS_BUILD_BENCHMARKS=ON
fi

display=
for n in $(seq 140 169); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "start-up: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Each runs beside its frame files, as the showcase must.
bin=$(cd "$bin" && pwd)
cd "$bin"
echo "start-up: $bin/brevolandis against bare_window $width x $height on Xvfb $display, $pairs pairs (ms)"
[ -z "$other" ] || echo "  other: $other/bin/brevolandis"
bare=() showcase=() others=()
for i in $(seq "$pairs"); do
  b=$(./startup_watch "$width" "$height" -- ./bare_window "$width" "$height")
  s=$(./startup_watch "$width" "$height" -- ./brevolandis)
  bare+=("$b") showcase+=("$s")
  line=$(printf '  pair %2d: bare %7.1f  showcase %7.1f  ratio %.2f' "$i" "$b" "$s" "$(awk -v a="$s" -v b="$b" 'BEGIN {print a / b}')")
  if [ -n "$other" ]; then
    o=$(cd "$other/bin" && "$bin/startup_watch" "$width" "$height" -- ./brevolandis)
    others+=("$o")
    line+=$(printf '  other %7.1f  ratio %.2f' "$o" "$(awk -v a="$o" -v b="$b" 'BEGIN {print a / b}')")
  fi
  echo "$line"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mb=$(median "${bare[@]}")
ms=$(median "${showcase[@]}")
awk -v b="$mb" -v s="$ms" 'BEGIN {printf "median: bare %.1f ms, showcase %.1f ms, ratio %.2f\n", b, s, s / b}'
if [ -n "$other" ]; then
  mo=$(median "${others[@]}")
  awk -v b="$mb" -v o="$mo" 'BEGIN {printf "median: other showcase %.1f ms, ratio %.2f\n", o, o / b}'
fi
