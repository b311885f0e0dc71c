#!/usr/bin/env bash
# Installs the Debian packages Morlenta builds and tests with; does nothing when they are present.
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libagg-dev
  libpng-dev libjpeg-dev libgif-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libpugixml-dev libsdl2-dev librsvg2-bin
  socat gpsbabel libxml2-utils unzip python3
  xvfb xauth xdotool
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
