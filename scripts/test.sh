#!/usr/bin/env bash
# Sets everything up, builds everything (tests, benchmarks and tools too) and
# runs every test; as root, the end-to-end tests once more as a user who is
# not; then the same suite built with the sanitizers, and a short run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh -DBREVOLANDIS_BUILD_TESTS=ON -DBREVOLANDIS_BUILD_BENCHMARKS=ON
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
if [ "$(id -u)" -eq 0 ]; then bash scripts/test-unprivileged.sh; fi
bash scripts/test-sanitize.sh
bash scripts/fuzz.sh
