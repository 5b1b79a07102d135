#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tovik need, when any is missing.
# Uses apt-get only; nothing else is fetched from outside.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev
  libssl-dev libjpeg62-turbo-dev libbcg729-dev libasound2-dev
  libx11-dev libxtst-dev libxss-dev libcurl4-openssl-dev
  fonts-wqy-microhei
  libgtest-dev libgmock-dev xvfb xauth xdotool openbox trayer x11-utils imagemagick iproute2 python3
  dbus-daemon python3-dbus
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
