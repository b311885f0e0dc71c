#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 30) on its
# seed corpus in fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMORLENTA_FUZZ=ON -DMORLENTA_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"
for src in fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  # Compiled skins are build products, never committed: the build's own skins seed the skin reader.
  if [ "$name" = fuzz_skin ]; then
    find build-fuzz/run -name '*.skin' -exec cp {} "$work"/ \;
  fi
  echo "== $name for ${seconds}s"
  build-fuzz/fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work"
  rm -rf "$work"
done
