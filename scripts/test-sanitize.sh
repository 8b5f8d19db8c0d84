#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR) and runs the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ASAN_BUILD_DIR:-build-asan}
# The benchmarks are not run here: leave them out.
BUILD_DIR=$build bash scripts/build.sh -DBREVOLANDIS_SANITIZE=ON -DBREVOLANDIS_BUILD_TESTS=ON -DBREVOLANDIS_BUILD_BENCHMARKS=OFF
# A report ends the process with a failure (undefined behaviour does not recover).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
