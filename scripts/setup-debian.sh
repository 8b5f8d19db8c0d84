#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the generators need.
set -euo pipefail
packages=(
  cmake g++ make pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  freeglut3-dev libglew-dev libgl-dev libgl1-mesa-dri libx11-dev libstb-dev libgif-dev
  console-data console-setup-linux fonts-spleen xfonts-base xfonts-terminus xfonts-terminus-oblique xfonts-shinonome xfonts-efont-unicode xfonts-efont-unicode-ib
  xvfb xauth xdotool x11-apps x11-utils imagemagick linux-perf
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
