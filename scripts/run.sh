#!/usr/bin/env bash
# Sets everything up and builds, then runs the main job: the showcase window
# when a display answers, otherwise the text-layer tool on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
bin="${BUILD_DIR:-build}/bin"
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting the showcase (B toggles delayed/benchmark mode, Esc ends it)."
  exec "$bin/brevolandis"
fi
echo "No display answers: running the text-layer tool on the bundled sample."
echo "  $bin/brevolandis sample.png   (lines from $bin/textlayer.txt)"
"$bin/brevolandis" sample.png
echo "Wrote $bin/text_sample.png.bmp"
