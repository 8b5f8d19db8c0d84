#!/usr/bin/env bash
# Sets up and builds the program and what it reads (the tests, benchmarks and
# tools are left to scripts/test.sh), then runs the main job: the showcase
# window when a display answers, otherwise the text-layer tool on the bundled
# sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh program
build=${BUILD_DIR:-build}
options=()
# A first configuration leaves out the tests and benchmarks; a build folder
# that has them keeps them.
[[ -f $build/CMakeCache.txt ]] || options=(-DBREVOLANDIS_BUILD_TESTS=OFF -DBREVOLANDIS_BUILD_BENCHMARKS=OFF)
TARGETS=brevolandis bash scripts/build.sh "${options[@]}"
bin="$build/bin"
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting the showcase (B toggles delayed/benchmark mode, Esc ends it)."
  exec "$bin/brevolandis"
fi
echo "No display answers: running the text-layer tool on the bundled sample."
echo "  $bin/brevolandis sample.png   (lines from $bin/textlayer.txt)"
"$bin/brevolandis" sample.png
echo "Wrote $bin/text_sample.png.bmp"
