#!/usr/bin/env bash
# Fails when the committed generated tables differ from what their generators
# make now, then checks the glyph data's properties when the report tool is there.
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

report="$root/../shared/tools/font_report"
if [[ -e "$report" ]]; then
  if python3 "$report" "$root/fonts/glyph_data.inc" --builtin "$root/screen/builtin_font.inc" --check > "$tmp/report.txt"; then
    echo "ok: font_report finds the glyph data within tolerance"
  else
    cat "$tmp/report.txt" >&2
    echo "FAIL: font_report finds the glyph data outside its tolerances" >&2
    status=1
  fi
else
  echo "note: $report not found; property check skipped"
fi
exit $status
