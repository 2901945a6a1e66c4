#!/usr/bin/env bash
# Runs a command on a private D-Bus session with an unlocked gnome-keyring of its own, in a temporary
# home, so that no real keyring is ever touched. Both end with the session.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  exec env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY dbus-run-session -- bash "$0" --inside "$@"
fi
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The daemon needs at least one byte of password on stdin to create and unlock the login keyring without a prompt.
eval "$(echo "" | gnome-keyring-daemon --unlock --components=secrets)"
# Until the daemon owns its name: a call before would have the bus start a second, locked keyring.
deadline=$((SECONDS + 120))
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  if [ "$SECONDS" -ge "$deadline" ]; then echo "with-keyring: the keyring did not take its name within 120 s" >&2; exit 1; fi
  sleep 0.05
done
"$@"
