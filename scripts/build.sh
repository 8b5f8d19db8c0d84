#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Arguments go to the
# configure step; $TARGETS (blank-separated) builds only those targets.
# The progress is one line that keeps being rewritten on a terminal, a line
# every tenth of the way otherwise; warnings and errors show in full.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
targets=()
for target in ${TARGETS:-}; do targets+=(--target "$target"); done

compact() {
  local tty=0 columns=80
  if [[ -t 1 ]]; then
    tty=1
    columns=$(tput cols 2>/dev/null || echo 80)
  fi
  awk -v tty="$tty" -v columns="$columns" '
    /^\[ *[0-9]+%\] Built target / || /^Scanning dependencies/ || /^Consolidate compiler/ { next }
    /^\[ *[0-9]+%\] / {
      match($0, /[0-9]+%/)
      percent = substr($0, RSTART, RLENGTH - 1) + 0
      step = $0
      sub(/^\[ *[0-9]+%\] /, "", step)
      if (sub(/^Building (CXX|C) object /, "", step)) {
        sub(/CMakeFiles\/[^\/]*\.dir\//, "", step)
        sub(/\.o$/, "", step)
      }
      line = sprintf("[%3d%%] %s", percent, step)
      if (tty) {
        printf "\r\033[K%s", substr(line, 1, columns - 1)
        fflush()
        open = 1
      } else if (percent >= milestone) {
        print line
        milestone = (int(percent / 10) + 1) * 10
      }
      next
    }
    {
      if (open) { printf "\n"; open = 0 }
      print
      fflush()
    }
    END { if (open) printf "\r\033[K" }
  '
}

echo "Building in $build/${TARGETS:+ ($TARGETS)}"
cmake --build "$build" -j "$(nproc)" "${targets[@]}" 2>&1 | compact
echo "Built."
