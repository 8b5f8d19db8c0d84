#!/usr/bin/env bash
# Fails when the committed generated tables differ from what their generators
# make now, and when the glyph data breaks its property table.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0

check() {  # generator, committed file
  local out="$tmp/$(basename "$2")"
  if ! python3 "$root/$1" "$out"; then
    echo "FAIL: $1 did not run" >&2
    status=1
    return
  fi
  if cmp -s "$out" "$root/$2"; then
    echo "ok: $2 is up to date"
  else
    echo "FAIL: $2 differs from what $1 writes now; regenerate it with: python3 $1 $2" >&2
    diff "$root/$2" "$out" | head -5 >&2 || true
    status=1
  fi
}

check tools/make_builtin_font.py screen/builtin_font.inc
check tools/make_glyph_data.py fonts/glyph_data.inc

if python3 "$root/tools/check_glyph_table.py" "$root/fonts/glyph_data.inc" "$root/screen/builtin_font.inc" > "$tmp/table.txt"; then
  echo "ok: the glyph data holds every statement of its property table"
else
  cat "$tmp/table.txt" >&2
  echo "FAIL: the glyph data breaks its property table (tools/check_glyph_table.py)" >&2
  status=1
fi
exit $status
