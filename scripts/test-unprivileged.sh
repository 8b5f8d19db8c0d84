#!/usr/bin/env bash
# Runs the end-to-end tests (and the file and BMP tests) again as a user who is
# not root, whom file modes bind: root may write where nobody else may. Needs
# root and a finished build; scripts/test.sh calls it. The built programs are
# copied into a folder of that user's, as the build folder may be out of its reach.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
user=${UNPRIVILEGED_USER:-brevolandis-test}
if [ "$(id -u)" -ne 0 ]; then
  echo "test-unprivileged.sh: needs root (it runs the tests as another user)" >&2
  exit 1
fi
id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
tree=$(mktemp -d /tmp/brevolandis-unprivileged-XXXXXX)
trap 'rm -rf "$tree"' EXIT
programs=(cli_tests robust_tests bmp_tests screen_tests)
mkdir -p "$tree/bin" "$tree/src/app" "$tree/tmp"
# The program with its frame files and sample, and the test programs.
find "$build/bin" -maxdepth 1 -type f ! -name '*_tests' ! -name '*_bench' -exec cp -p {} "$tree/bin/" \;
for program in "${programs[@]}"; do cp -p "$build/bin/$program" "$tree/bin/"; done
cp -pr app/sample "$tree/src/app/"
chown -R "$user:" "$tree"
chmod 0755 "$tree"
# The screen tests are those of the numbered files; the other screen tests
# need no user of their own.
filter() { [ "$1" = screen_tests ] && echo '--gtest_filter=*Files*:*ReadLine*:*OpenErrors*' || true; }
pids=()
for program in "${programs[@]}"; do
  setpriv --reuid="$user" --regid="$user" --clear-groups \
    env HOME="$tree" TEST_TMPDIR="$tree/tmp" BREVOLANDIS_TEST_RUN_DIR="$tree/bin" \
    BREVOLANDIS_TEST_SOURCE_DIR="$tree/src" "$tree/bin/$program" $(filter "$program") --gtest_brief=1 \
    >"$tree/$program.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!programs[@]}"; do
  if wait "${pids[$i]}"; then
    echo "as $user: ${programs[$i]} passed"
  else
    status=1
    echo "as $user: ${programs[$i]} FAILED:"
    cat "$tree/${programs[$i]}.log"
  fi
done
exit "$status"
