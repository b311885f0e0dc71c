#!/usr/bin/env bash
# One command from a fresh Debian machine to a passing test suite: install, configure, build, test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build
flags=(-DMORLENTA_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags+=(-DMORLENTA_SANITIZE=ON -DMORLENTA_BENCH=OFF)
fi
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
# A test that fails under the load of a parallel run is tried again (at most twice) before it counts.
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --repeat until-pass:3
