#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the generators need;
# with the argument "program" only those that the program's build and
# scripts/run.sh need, and any packages named after it.
set -euo pipefail
program=(
  cmake g++ make pkg-config
  freeglut3-dev libglew-dev libgl-dev libgl1-mesa-dri libx11-dev libstb-dev libgif-dev
  x11-utils
  libpng-dev libturbojpeg0-dev
)
others=(
  python3 libspng-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  console-data console-setup-linux fonts-spleen xfonts-base xfonts-terminus xfonts-terminus-oblique xfonts-shinonome xfonts-efont-unicode xfonts-efont-unicode-ib
  xvfb xauth xdotool x11-apps imagemagick libjpeg-turbo-progs linux-perf openbox
  clang-16 libclang-rt-16-dev clang-format-16 time
  passwd util-linux
)
case ${1:-all} in
  program) packages=("${program[@]}" "${@:2}") ;;
  all) packages=("${program[@]}" "${others[@]}") ;;
  *) echo "usage: setup-debian.sh [program [package ...]]" >&2; exit 2 ;;
esac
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
