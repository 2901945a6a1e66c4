#!/usr/bin/env bash
# Starts the app; with no display it starts a virtual one (and says how to look at it).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/larkspur-automation
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display; starting the app on a virtual one (Xvfb)."
fi
exec bash scripts/with-display.sh "$bin" "$@"
