#!/usr/bin/env bash
# Installs what the build and the tests need, only when it is missing. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libfmt-dev libicu-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev libatspi2.0-dev
  libx11-dev libxtst-dev libxi-dev libxfixes-dev libxkbcommon-dev
  libbrotli-dev libssl-dev libcurl4-openssl-dev libsecret-1-dev nlohmann-json3-dev
  xvfb xauth x11-utils xdotool imagemagick dbus dbus-x11 gnome-keyring libsecret-tools openbox dunst
  webkit2gtk-driver chromium minisign curl tzdata xdg-utils fonts-nanum
  nodejs npm
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from outside Debian on a developer machine; a working pair is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
filtered=()
for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done

if [ "${#filtered[@]}" -gt 0 ]; then
  echo "install: Debian packages: ${filtered[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${filtered[@]}"
fi

# npm packages, from the lock file, only when the lock changed since the last install.
stamp=node_modules/.lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
