#!/usr/bin/env bash
# Fails when a C++ source or header differs from the layout .clang-format gives
# it (clang-format-16, the formatter of the fuzz compiler's release). In a git
# checkout the tracked files; in a source archive every one outside the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-16}
if [[ "$(git rev-parse --show-toplevel 2>/dev/null)" == "$PWD" ]]; then
  git ls-files -z '*.cpp' '*.h'
else
  find . \( -path './.*' -o -path './build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 "$format" --style=file --dry-run -Werror
