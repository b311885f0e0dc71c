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
# A fresh machine often runs its own updates first: wait for the package manager's lock (up to
# five minutes) rather than fail at once.
lock_wait=(-o DPkg::Lock::Timeout=300)
echo "install-deps.sh: installing ${missing[*]}" >&2
if command -v fuser >/dev/null &&
   fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock >/dev/null 2>&1; then
  echo "install-deps.sh: another package manager holds its lock; waiting for it (up to 5 minutes)..." >&2
else
  echo "install-deps.sh: should another package manager hold its lock, this waits for it (up to 5 minutes)" >&2
fi
# The option covers dpkg's lock; the package lists' lock (held by another "apt-get update") is
# waited for here, as long.
for attempt in $(seq 60); do
  if out=$("${sudo[@]}" apt-get "${lock_wait[@]}" update -qq 2>&1); then break; fi
  if ! grep -q 'Could not get lock' <<<"$out" || [ "$attempt" -eq 60 ]; then
    echo "$out" >&2
    exit 1
  fi
  [ "$attempt" -eq 1 ] && echo "install-deps.sh: waiting for the package lists' lock..." >&2
  sleep 5
done
"${sudo[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
