#!/usr/bin/env bash
# Whole runs of the text-layer tool (4000 x 3000 picture, 100 lines, BMP
# written) against ImageMagick's plain conversion of the same picture,
#   convert big.png -alpha off -type TrueColor BMP3:out.bmp
# for a PNG and a JPEG. The two alternate (A B A B ...), PAIRS pairs (default
# 7); each run is timed by /usr/bin/time (wall time and peak resident memory).
# Prints the medians, their ratios, and the tool's peak memory beyond that of
# its -h run against the decoded picture plus the BMP bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${PAIRS:-7}
bash scripts/setup-debian.sh
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
convert=/usr/bin/convert  # ImageMagick's own, not another convert earlier in PATH
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "${JOBS:-3}" --target brevolandis >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build-bench/bin/brevolandis "$work/"
width=4000 height=3000
# A photo-like picture: two crossed gradients and noise (about 22 MB as PNG, 3.5 MB as JPEG).
"$convert" -size ${height}x${width} gradient:'rgb(30,40,90)'-'rgb(230,220,200)' -rotate 90 \
  \( -size ${width}x${height} gradient:'rgb(200,30,60)'-'rgb(20,180,120)' \) \
  -compose blend -define compose:args=50 -composite -attenuate 0.3 +noise Gaussian -depth 8 "$work/big.png"
"$convert" "$work/big.png" -quality 90 "$work/big.jpg"
for i in $(seq 1 100); do echo "Line $i: Brevolandis prints the text layer onto a picture"; done >"$work/textlayer.txt"

# One timed run: prints "seconds kilobytes".
timed() { /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
          cat "$work/time"; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

help_kb=$(for _ in 1 2 3; do timed "$work/brevolandis" -h; done | awk '{print $2}' | median)
bmp_bytes=$((54 + width * 3 * height))
decoded_bytes=$((width * height * 4))
echo "pairs: $pairs; -h peak: ${help_kb} KB; decoded picture ${decoded_bytes} B + BMP ${bmp_bytes} B"
for picture in big.png big.jpg; do
  : >"$work/a" && : >"$work/b"
  for _ in $(seq 1 "$pairs"); do
    timed "$work/brevolandis" "$picture" >>"$work/a"
    timed "$convert" "$work/$picture" -alpha off -type TrueColor "BMP3:$work/out.bmp" >>"$work/b"
  done
  cmp -s <(head -c 54 "$work/text_$picture.bmp" | tail -c +19 | head -c 8) <(head -c 54 "$work/out.bmp" | tail -c +19 | head -c 8) ||
    { echo "the two BMP files differ in size" >&2; exit 1; }
  a_s=$(awk '{print $1}' "$work/a" | median) b_s=$(awk '{print $1}' "$work/b" | median)
  a_kb=$(awk '{print $2}' "$work/a" | median) b_kb=$(awk '{print $2}' "$work/b" | median)
  awk -v p="$picture" -v as="$a_s" -v bs="$b_s" -v ak="$a_kb" -v bk="$b_kb" -v hk="$help_kb" \
      -v need="$((decoded_bytes + bmp_bytes))" 'BEGIN {
    printf "%s: tool %.2f s, convert %.2f s, wall ratio %.2f (target at most 0.75)\n", p, as, bs, as / bs
    printf "%s: tool %d KB, convert %d KB, memory ratio %.2f; beyond -h %.2f of picture + BMP (target at most 1.1)\n",
           p, ak, bk, ak / bk, (ak - hk) * 1024 / need }'
done
