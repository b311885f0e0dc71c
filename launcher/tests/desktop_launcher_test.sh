#!/usr/bin/env bash
# The launcher on a desktop (Xvfb): its splash shows in a window of its own until the main
# program's window is up, and when the main program is missing the error box shows in that window
# until the user closes it; the launcher then ends with exit code 1.
# Usage: desktop_launcher_test.sh LAUNCHER MAIN_STUB RUN_FOLDER HELPER
set -euo pipefail
launcher=$1 stub=$2 run=$3 helper=$4
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/app"
cp "$launcher" "$run/splash.bmp" "$home/app/"
export MORLENTA_APP_PATH=$home/app MORLENTA_REGISTRY=$home/registry MORLENTA_DOCUMENTS=$home/docs
export MORLENTA_STORAGE_CARDS= XDG_RUNTIME_DIR=$home MORLENTA_INSTANCE_NAMESPACE=launcher-desktop
unset MORLENTA_BACKEND
cat >"$home/session.sh" <<INNER
set -eu
# Waits for a window of the process; prints its id.
window_of() {
  for _ in \$(seq 100); do
    w=\$(xdotool search --pid "\$1" 2>/dev/null | head -n 1) && [ -n "\$w" ] && { echo "\$w"; return 0; }
    sleep 0.05
  done
  return 1
}

# The splash: the main program takes its time to make its window.
cp "$stub" "$home/app/Morlenta"
MAIN_STUB_DELAY_MS=2500 "$home/app/MorlentaCommands" >"$home/splash.txt" 2>&1 &
pid=\$!
window_of \$pid >/dev/null || { echo "no launcher window for the splash"; kill \$pid; exit 1; }
sleep 0.5
kill -0 \$pid 2>/dev/null || { echo "the splash ended before the main window came"; exit 1; }
wait \$pid || { echo "splash run: exit code \$?"; cat "$home/splash.txt"; exit 1; }

# The main program missing: the box waits for the user.
rm "$home/app/Morlenta"
"$home/app/MorlentaCommands" >"$home/box.txt" 2>&1 &
pid=\$!
window=\$(window_of \$pid) || { echo "no launcher window for the box"; kill \$pid; exit 1; }
sleep 1
kill -0 \$pid 2>/dev/null || { echo "the launcher ended without waiting for its box"; cat "$home/box.txt"; exit 1; }
colours=\$(python3 "$helper" colours "\$window")
[ "\$colours" -ge 4 ] || { echo "the window shows no box"; kill \$pid; exit 1; }
python3 "$helper" close "\$window"
for _ in \$(seq 100); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
if kill -0 \$pid 2>/dev/null; then echo "still running after the close"; kill \$pid; exit 1; fi
code=0
wait \$pid || code=\$?
[ \$code -eq 1 ] || { echo "box run: exit code \$code"; cat "$home/box.txt"; exit 1; }
grep -q "Morlenta cannot be started" "$home/box.txt" || { echo "no line on the terminal"; exit 1; }
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$home/session.sh"
echo "splash and box shown"
