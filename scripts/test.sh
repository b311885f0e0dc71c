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
# No retry: a test that fails once has found something (a race, or a test that waits on real time).
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
