#!/usr/bin/env bash
# Speed and memory figures; each benchmark prints its own lines.
set -uo pipefail
cd "$(dirname "$0")/.."
export LARKSPUR_OWN_XVFB=1
for b in tests/bench/*.bench.mjs; do
  [ -e "$b" ] || continue
  bash scripts/with-display.sh node "$b"
done
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  bash scripts/with-display.sh "$b"
done
