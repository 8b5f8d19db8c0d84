#!/usr/bin/env bash
# Draws the bundled sample picture app/sample/sample.png (640 x 400) with
# ImageMagick. Chunks with dates are left out so every run gives the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 640x400 gradient:'#1d3557-#e9c46a' \
  -fill '#2a9d8f' -stroke '#264653' -strokewidth 4 -draw 'circle 160,150 160,70' \
  -fill '#e76f51' -stroke none -draw 'rectangle 330,60 590,190' \
  -fill '#f4a261' -draw 'polygon 60,360 200,230 340,360' \
  -fill none -stroke '#ffffff' -strokewidth 3 -draw 'line 380,250 600,330' \
  -fill '#8ab17d' -stroke none -draw 'ellipse 480,300 70,40 0,360' \
  -strip -define png:exclude-chunks=date,time \
  PNG24:app/sample/sample.png
