#!/usr/bin/env bash
# Runs a command on a desktop of its own: a fresh Xvfb with the openbox window manager, a private D-Bus
# session and a temporary home with its XDG folders. All of it ends with the command.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  exec env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY dbus-run-session -- bash "$0" --inside "$@"
fi
shift
home=$(mktemp -d)
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r num <"$fifo"
rm -f "$fifo"
export DISPLAY=":$num"
export HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Programs the bus starts on demand (the notification daemon) need the display too.
dbus-update-activation-environment DISPLAY HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
# The window manager is ready once it has announced itself on the root window. A loaded machine may take
# long to start it, and windows made before then wait behind its start-up, so the tests wait for it here.
deadline=$((SECONDS + 120))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$wm" 2>/dev/null; then echo "with-desktop: openbox ended before it announced itself" >&2; exit 1; fi
  if [ "$SECONDS" -ge "$deadline" ]; then echo "with-desktop: openbox did not announce itself within 120 s" >&2; exit 1; fi
  sleep 0.05
done
"$@"
