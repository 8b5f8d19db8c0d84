#!/usr/bin/env bash
# Fails when a C++ source or header differs from the layout .clang-format gives
# it (clang-format-16, the formatter of the fuzz compiler's release).
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-16}
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --style=file --dry-run -Werror
