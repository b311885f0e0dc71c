#!/usr/bin/env bash
# One command from a fresh Debian machine to a running Morlenta on a demo receiver: installs what
# is missing, builds, replays data/nmea/sample.nmea in a loop on a pseudo-terminal mapped as the
# saved GPS port of a demo registry, with demo documents, storage and state folders under the
# build folder (your own registry, documents and state folder are never touched).
#   scripts/run.sh              the desktop window when there is a display, else a short headless
#                               session that prints where its screenshot and archive went
#   scripts/run.sh --headless   the headless session even with a display
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
build=${MORLENTA_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target Morlenta nmea-feeder data

demo=$root/$build/demo
mkdir -p "$demo/documents" "$demo/cards" "$demo/state"
export MORLENTA_REGISTRY=$demo/registry
export MORLENTA_DOCUMENTS=$demo/documents
export MORLENTA_STORAGE_CARDS=$demo/cards
# The demo's settings, today's track and log, apart from your own (~/.local/state/morlenta).
export MORLENTA_STATE_PATH=$demo/state
# One running demo per checkout: a demo of another checkout (or of another build folder) is
# another program, never handed this one's command line.
export MORLENTA_INSTANCE_NAMESPACE="demo-$(printf '%s' "$demo" | cksum | cut -d ' ' -f 1)"

# The receiver: the feeder prints its pseudo-terminal's path first.
feeder_out=$demo/feeder.out
: >"$feeder_out"
"$build/tools/nmea_feeder/nmea-feeder" --loop data/nmea/sample.nmea >"$feeder_out" 2>"$demo/feeder.log" &
feeder=$!
trap 'kill "$feeder" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$feeder_out" ] && break
  sleep 0.05
done
pty=$(head -n 1 "$feeder_out")
[ -n "$pty" ] || { echo "run.sh: the NMEA feeder did not start (see $demo/feeder.log)" >&2; exit 1; }

# The demo registry: the pseudo-terminal as COM4: at 4800 bit/s, the saved GPS port, the log on.
cat >"$MORLENTA_REGISTRY" <<EOF
[HKEY_CURRENT_USER\\Software\\Ostrel]
"Log"=dword:1
[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]
"port"=string:"COM4:"
"baudrate"=dword:4800
[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS\\Ports]
"COM4:"=string:"$pty"
EOF

program=$build/run/Morlenta
echo "Morlenta on the demo receiver $pty; archives go to $MORLENTA_DOCUMENTS/Morlenta"
if [ "${1:-}" != "--headless" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "F1/F2: soft keys, Esc: Back, 1/3: zoom out/in; close the window to quit (the day's archive is written)."
  MORLENTA_BACKEND=sdl2 "$program"
else
  shot=$demo/main-screen.png
  export MORLENTA_BACKEND=headless
  export MORLENTA_SESSION="fixes 5; screenshot $shot; tap btnPushpin; form FormNote; text Demo pushpin; tap btnOk; form FormMain; fixes +3; exit"
  "$program"
fi
