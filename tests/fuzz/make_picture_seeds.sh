#!/usr/bin/env bash
# Writes small seed pictures of every format LoadImage reads (and of the ones it
# refuses) into the load_save_bmp corpus, with ImageMagick, libjpeg-turbo's
# tools and Python.
set -euo pipefail
out=${1:-$(dirname "$0")/corpus/load_save_bmp}
convert=/usr/bin/convert  # ImageMagick itself
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base="$work/base.png"
# A small picture with colour, a gradient and a half-transparent corner.
"$convert" -size 16x12 gradient:red-blue \( -size 16x12 gradient:white-black -rotate 90 -resize 16x12! \) \
  -compose multiply -composite \( -size 16x12 xc:white -fill 'rgba(0,0,0,0.5)' -draw 'rectangle 0,0 5,4' \) \
  -compose copy-opacity -composite "$base"
c() { "$convert" "$base" "$@"; }
c -define png:color-type=6 -depth 16 "$out/rgba16.png"
c -define png:color-type=4 -colorspace gray "$out/grey_alpha.png"
c -colors 12 -define png:color-type=3 "$out/palette_trns.png"
c -alpha off -colorspace gray -depth 16 -define png:color-type=0 "$out/grey16.png"
c -alpha off -colorspace gray -depth 2 -define png:color-type=0 "$out/grey2.png"
c -interlace PNG "$out/interlaced.png"
c -alpha off -depth 16 -interlace PNG -define png:color-type=2 "$out/rgb16_interlaced.png"
c -alpha off -quality 80 -sampling-factor 4:2:0 "$out/yuv420.jpg"
c -alpha off -quality 90 -sampling-factor 4:2:2 "$out/yuv422.jpg"
c -alpha off -quality 95 -sampling-factor 4:4:4 -interlace JPEG "$out/progressive.jpg"
c -alpha off -colorspace gray "$out/grey.jpg"
c -alpha off -colorspace cmyk "$out/cmyk.jpg"
c -alpha off -colorspace cmyk -interlace JPEG "$out/cmyk_progressive.jpg"
c -alpha off ppm:- | cjpeg -arithmetic -quality 85 >"$out/arithmetic.jpg"
c -alpha off ppm:- | cjpeg -arithmetic -progressive -quality 85 >"$out/arithmetic_progressive.jpg"
"$convert" -delay 10 "$base" \( "$base" -negate \) \( "$base" -rotate 180 \) -loop 0 "$out/frames.gif"
c -alpha off -colors 16 -compress RLE bmp3:"$out/rle8.bmp"
c -alpha off -define bmp:subtype=RGB565 "$out/bitfields565.bmp"
c "$out/transparent.gif"
c -alpha off "$out/rgb24.bmp"
c -define bmp:format=bmp3 -colors 16 -alpha off "$out/palette4.bmp"
c -alpha on "$out/argb32.bmp"
c -alpha off -compress RLE "$out/rle.tga"
c -alpha on "$out/rgba.tga"
c -alpha off -colors 16 -compress RLE -type palette "$out/rle_palette.tga"
c -alpha on "$out/layers.psd"
c -alpha off -depth 8 -compress RLE "$out/rle.psd"
c -alpha off -depth 8 -compress None "$out/raw.psd"
c -alpha off -colorspace gray "$out/grey8.pgm"
c -alpha off "$out/rgb8.ppm"
python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
# A top-down BMP: 24 bits, negative height.
w, h = 5, 3
pixels = b"".join(bytes(b for x in range(w) for b in (x * 40, y * 80, 200)) + b"\0" for y in range(h))
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, -h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(f"{out}/top_down.bmp", "wb").write(header + info + pixels)
# "BM" whose size field is not the file size.
open(f"{out}/size_field_differs.bmp", "wb").write(header[:2] + struct.pack("<I", 9999) + header[6:] + info + pixels)
# Refused: 16-bit PGM, and a Radiance HDR whose RLE run is short.
open(f"{out}/grey16.pgm", "wb").write(b"P5\n4 3\n65535\n" + bytes(range(24)))
open(f"{out}/short_run.hdr", "wb").write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n" + bytes([2, 2, 0, 8, 0x81]))
# An animated PNG of two 4x3 frames (the first is the picture).
import zlib
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
def rows(shade):
    return zlib.compress(b"".join(b"\0" + bytes(v for x in range(4) for v in (x * 60, y * 80, shade, 200 + x))
                                  for y in range(3)))
fctl = lambda seq: struct.pack(">IIIIIHHBB", seq, 4, 3, 0, 0, 1, 10, 0, 0)
apng = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 6, 0, 0, 0))
apng += chunk(b"acTL", struct.pack(">II", 2, 0)) + chunk(b"fcTL", fctl(0)) + chunk(b"IDAT", rows(30))
apng += chunk(b"fcTL", fctl(1)) + chunk(b"fdAT", struct.pack(">I", 2) + rows(220)) + chunk(b"IEND", b"")
open(f"{out}/animated.png", "wb").write(apng)
# Cut short: a BMP of its header alone, a PPM of its header alone, and an RLE
# TGA whose packets run out.
open(f"{out}/cut_header_only.bmp", "wb").write(header + info)
open(f"{out}/cut_header_only.ppm", "wb").write(b"P6\n64 64\n255\n")
rle = open(f"{out}/rle.tga", "rb").read()
open(f"{out}/cut_rle.tga", "wb").write(rle[: len(rle) // 2])
PY
