#!/usr/bin/env bash
# Runs a command with an X display: the one we have, or a fresh Xvfb (with -noreset, so that pointer
# state survives between clients). Also gives it its own D-Bus session unless told otherwise.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] || [ "${LARKSPUR_OWN_XVFB:-0}" = 1 ]; then
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -noreset -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
fi
if [ "${LARKSPUR_NO_DBUS:-0}" = 1 ] || [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  "$@"
else
  dbus-run-session -- "$@"
fi
