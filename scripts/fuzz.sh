#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus in fuzz/corpus/<target>.
#   scripts/fuzz.sh                   the same on every run of a commit (CI): every corpus file
#                                     replayed, then a fixed seed for a fixed number of runs
#   scripts/fuzz.sh --explore SECONDS open-ended exploration for development, SECONDS per target;
#                                     new inputs land in the work folder it names
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=
if [ "${1:-}" = "--explore" ]; then
  seconds=${2:?usage: scripts/fuzz.sh --explore SECONDS}
elif [ $# -gt 0 ]; then
  echo "usage: scripts/fuzz.sh [--explore SECONDS]" >&2
  exit 2
fi
# Fixed mutation runs per target after the replay, chosen by each target's speed (the archive
# target syncs every file it writes) so that the whole step takes about a minute and a half.
seed=1
declare -A runs=([fuzz_image_decode]=100000 [fuzz_kmz]=1000 [fuzz_language]=50000 [fuzz_nmea]=20000
                 [fuzz_skin]=2000)
fixed_addresses=(setarch "$(uname -m)" -R)
"${fixed_addresses[@]}" true 2>/dev/null || { echo "setarch -R refused: runs may differ"; fixed_addresses=(); }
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
  target=build-fuzz/fuzz/$name
  common=(-timeout=60 -rss_limit_mb=2048)
  if [ -n "$seconds" ]; then
    echo "== $name for ${seconds}s in $work"
    "$target" -max_total_time="$seconds" "${common[@]}" -print_final_stats=1 "$work"
    continue
  fi
  # The target writes the seeds it generates into its corpus folder as it starts: an empty run
  # over the work folder makes them, so that the replay has them too.
  "$target" -runs=0 "${common[@]}" "$work" >/dev/null 2>&1 || true
  mapfile -t inputs < <(find "$work" -type f | sort)
  echo "== $name: replaying ${#inputs[@]} corpus files"
  "$target" "${common[@]}" "${inputs[@]}" > "$work.replay.log" 2>&1 || { cat "$work.replay.log"; exit 1; }
  rm -f "$work.replay.log"
  n=${runs[$name]:-10000}
  echo "== $name: seed $seed, $n runs"
  # The same inputs on every run: without address randomisation (pointer values, hashes and
  # orders taken from them change the paths a run covers), and with compared values kept out of
  # the mutation dictionary (they hold the run's own temporary paths).
  "${fixed_addresses[@]}" "$target" -seed="$seed" -runs="$n" -use_cmp=0 "${common[@]}" -print_final_stats=1 "$work"
  rm -rf "$work"
done
