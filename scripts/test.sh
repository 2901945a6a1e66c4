#!/usr/bin/env bash
# Every test: native unit tests, native X11 tests, UI unit tests, browser tests, whole-app tests.
#   test.sh native   the native unit and X11 tests only
#   test.sh ui       the UI unit and browser tests only
set -uo pipefail
only=${1:-all}
case "$only" in all | native | ui) ;; *) echo "test.sh: unknown set of suites: $only (all, native or ui)" >&2; exit 2 ;; esac
cd "$(dirname "$0")/.."
export LARKSPUR_OWN_XVFB=1
failed=()
step() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: ok"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}
if [ "$only" != ui ]; then
  step "native unit tests" ctest --test-dir build -L unit --no-tests=error --output-on-failure -j "$(nproc)"
  step "native X11 tests" bash scripts/with-display.sh ctest --test-dir build -L x11 --no-tests=error --output-on-failure
fi
if [ "$only" != native ]; then
  step "UI unit tests" npx vitest run --config vitest.config.ts
  step "browser tests" npx vitest run --config vitest.browser.config.ts
fi
if [ "$only" = all ]; then
  step "whole-app tests" bash scripts/with-display.sh npx vitest run --config vitest.e2e.config.ts
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "test: failed: ${failed[*]}"
  exit 1
fi
echo "test: all suites passed ($only)"
