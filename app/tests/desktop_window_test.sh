#!/usr/bin/env bash
# The desktop window under Xvfb: Morlenta opens it with the device screen drawn, and a close of the
# window (as a title bar's button sends it) while a dialog (the pushpin note, the right soft key F2)
# is open ends the dialog and then the program the normal way, settings written; a small window
# shows the whole device screen.
# Usage: desktop_window_test.sh PROGRAM RUN_FOLDER HELPER
set -euo pipefail
program=$1 run=$2 helper=$3
# In a sanitizer build: what the desktop's libraries keep for the life of the process is not ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp -r "$run/skins" "$run/English.lng" "$run/portal.txt" "$home/"
mkdir -p "$home/docs"
export MORLENTA_APP_PATH=$home MORLENTA_STATE_PATH=$home MORLENTA_REGISTRY=$home/registry MORLENTA_DOCUMENTS=$home/docs
printf '[HKEY_CURRENT_USER\\Software\\Ostrel]\n"Log"=dword:1\n' >"$home/registry"
export MORLENTA_STORAGE_CARDS= XDG_RUNTIME_DIR=$home MORLENTA_INSTANCE_NAMESPACE=desktop MORLENTA_BACKEND=sdl2
cat >"$home/session.sh" <<INNER
set -eu
"$program" >"$home/out.txt" 2>&1 &
pid=\$!
# Until the window shows the screen (a loaded machine may take a while): looked up anew each time,
# since a window found early may be replaced before it is drawn.
window= colours=0
for _ in \$(seq 300); do
  window=\$(xdotool search --name '^Morlenta\$' 2>/dev/null | head -n 1) || window=
  if [ -n "\$window" ]; then
    colours=\$(python3 "$helper" colours "\$window" 2>/dev/null) || colours=0
    [ "\$colours" -ge 4 ] && break
  fi
  sleep 0.1
done
echo "window \$window, \$colours colours"
[ -n "\$window" ] || { echo "no window"; kill \$pid; exit 1; }
[ "\$colours" -ge 4 ] || { echo "the window shows no screen"; kill \$pid; exit 1; }
# A small window shows the whole device screen, letterboxed: the top bar at its top edge and the
# soft keys at its bottom edge, nothing cut off.
xdotool windowsize "\$window" 300 300
sleep 1
rows=\$(python3 "$helper" rows "\$window")
echo "small window: \$rows"
set -- \$rows
[ "\$1" = 300x300 ] || { echo "the window was not made small"; kill \$pid; exit 1; }
top=\${2%@*} bottom=\${!#}
bottom=\${bottom%@*}
[ "\$top" = "\$bottom" ] && [ "\$top" != 303030 ] || { echo "the small window cuts a bar off"; kill \$pid; exit 1; }
xdotool key --window "\$window" F2
for _ in \$(seq 50); do
  [ "\$(grep -c -a 'F.o.r.m.:.:.d.o._.m.o.d.a.l.:. .3' "$home/Morlenta.txt" 2>/dev/null)" -ge 2 ] && break
  sleep 0.1
done
[ -n "\${SCREENSHOT:-}" ] && import -window root "\$SCREENSHOT" || true
python3 "$helper" close "\$window"
for _ in \$(seq 100); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
if kill -0 \$pid 2>/dev/null; then echo "still running after the close"; kill \$pid; exit 1; fi
wait \$pid || { echo "exit code \$?"; cat "$home/out.txt"; exit 1; }
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$home/session.sh"
[ -f "$home/Settings.xml" ] || { echo "no Settings.xml written"; cat "$home/out.txt"; exit 1; }
# Both loops ended through their own close: the note's and the main screen's.
closes=$(grep -c -a 'W.M._.C.L.O.S.E. .r.e.c.e.i.v.e.d' "$home/Morlenta.txt" || true)
[ "$closes" -ge 2 ] || { echo "the note was not open or not closed ($closes closes)"; exit 1; }
echo "closed cleanly"
