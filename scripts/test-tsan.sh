#!/usr/bin/env bash
# Builds the window tests with ThreadSanitizer into build-tsan/ (or
# $TSAN_BUILD_DIR) and runs them under Xvfb; Mesa's and Xlib's own threads and
# locks are suppressed (scripts/tsan-mesa.supp), the screen layer stays checked.
# Every process's reports go to $TSAN_BUILD_DIR/tsan.*; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TSAN_BUILD_DIR:-build-tsan}
BUILD_DIR=$build TARGETS="window_tests" bash scripts/build.sh -DBREVOLANDIS_BUILD_TESTS=ON \
  -DBREVOLANDIS_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
rm -f "$build"/tsan.*
TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-mesa.supp log_path=$PWD/$build/tsan report_signal_unsafe=0" \
  "$build/bin/window_tests" "$@"
if compgen -G "$build/tsan.*" >/dev/null; then
  echo "ThreadSanitizer reports:" >&2
  cat "$build"/tsan.* >&2
  exit 1
fi
