#!/usr/bin/env bash
# Whole runs of the text-layer tool (4000 x 3000 picture, 100 lines, BMP
# written) against the plain conversion of the same picture by its peers,
#   convert pic -alpha off -type TrueColor BMP3:out.bmp      (ImageMagick)
#   gm convert pic -type TrueColor BMP3:out.bmp              (GraphicsMagick)
# for a PNG and a JPEG. The three alternate (A B C A B C ...), ROUNDS rounds
# (default 7, at least 5); each run is timed by /usr/bin/time (wall time and
# peak resident memory). Prints the medians, the machine's load, and a verdict
# per target; exits 1 when one is missed:
#   build:   the Release build prints no warning;
#   wall:    the tool's median at most 0.8 of the faster peer's, per picture;
#   memory:  the tool's peak beyond that of its -h run at most 1.1 times the
#            decoded picture plus the BMP bytes, per picture.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-7}
((rounds >= 5)) || { echo "ROUNDS must be at least 5" >&2; exit 2; }
# The program's own packages and the two peers, nothing else.
bash scripts/setup-debian.sh program imagemagick graphicsmagick time
convert=/usr/bin/convert  # ImageMagick's own, not another convert earlier in PATH
gm=/usr/bin/gm
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
warnings=$(cmake --build build-bench -j "${JOBS:-3}" --target brevolandis 2>&1 | grep -i "warning" || true)
verdicts=() failed=0
verdict() {  # name, met (1 or 0), what
  verdicts+=("$1: $([[ $2 == 1 ]] && echo met || echo MISSED) ($3)")
  [[ $2 == 1 ]] || failed=1
}
if [[ -n $warnings ]]; then
  echo "$warnings"
  verdict build 0 "$(grep -c . <<<"$warnings") warning lines"
else
  verdict build 1 "no warnings"
fi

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
load() { cut -d' ' -f1-3 /proc/loadavg; }

help_kb=$(for _ in 1 2 3; do timed "$work/brevolandis" -h; done | awk '{print $2}' | median)
bmp_bytes=$((54 + width * 3 * height))
decoded_bytes=$((width * height * 4))
echo "rounds: $rounds; $(nproc) cores; load averages (1, 5, 15 min) at the start: $(load)"
echo "-h peak: ${help_kb} KB; decoded picture ${decoded_bytes} B + BMP ${bmp_bytes} B"
for picture in big.png big.jpg; do
  : >"$work/a" && : >"$work/b" && : >"$work/c"
  for _ in $(seq 1 "$rounds"); do
    timed "$work/brevolandis" "$picture" >>"$work/a"
    timed "$convert" "$work/$picture" -alpha off -type TrueColor "BMP3:$work/out.bmp" >>"$work/b"
    timed "$gm" convert "$work/$picture" -type TrueColor "BMP3:$work/out_gm.bmp" >>"$work/c"
  done
  for peer in out.bmp out_gm.bmp; do
    cmp -s <(head -c 26 "$work/text_$picture.bmp" | tail -c +19) <(head -c 26 "$work/$peer" | tail -c +19) ||
      { echo "$peer is not of the tool's size" >&2; exit 1; }
  done
  a_s=$(awk '{print $1}' "$work/a" | median) a_kb=$(awk '{print $2}' "$work/a" | median)
  b_s=$(awk '{print $1}' "$work/b" | median) b_kb=$(awk '{print $2}' "$work/b" | median)
  c_s=$(awk '{print $1}' "$work/c" | median) c_kb=$(awk '{print $2}' "$work/c" | median)
  read -r wall peer beyond < <(awk -v as="$a_s" -v bs="$b_s" -v cs="$c_s" -v ak="$a_kb" -v hk="$help_kb" \
      -v need="$((decoded_bytes + bmp_bytes))" 'BEGIN {
    fast = bs < cs ? bs : cs
    printf "%.2f %s %.2f\n", as / fast, (bs < cs ? "ImageMagick" : "GraphicsMagick"), (ak - hk) * 1024 / need }')
  echo "$picture: tool $a_s s $a_kb KB; ImageMagick $b_s s $b_kb KB; GraphicsMagick $c_s s $c_kb KB (medians)"
  verdict "$picture wall" "$(awk -v r="$wall" 'BEGIN {print (r <= 0.8) ? 1 : 0}')" \
    "$wall of $peer's time, target at most 0.8"
  verdict "$picture memory" "$(awk -v r="$beyond" 'BEGIN {print (r <= 1.1) ? 1 : 0}')" \
    "beyond -h $beyond of picture + BMP, target at most 1.1"
done
echo "load averages at the end: $(load)"
printf '%s\n' "${verdicts[@]}"
exit "$failed"
