#!/usr/bin/env bash
# Installs everything Tirilo needs to build, run and test on Debian 12.
# Idempotent and non-interactive: packages already present are skipped, so a
# second run costs a few seconds. Used by both README commands and by .ci/run.
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config dpkg-dev file
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-translations-l10n libpulse-dev
  libsimpleini-dev libx11-dev libxfixes-dev libxcb1-dev
  # fonts nearest to the designed faces
  fonts-liberation fonts-dejavu-core fonts-comic-neue
  # opening the help page and the maker's web page
  xdg-utils
  # tests: unit framework, fuzzing, X server, window manager, tray host, input,
  # screenshots, audio server and measurement, clock control
  libgtest-dev libgmock-dev clang libclang-rt-14-dev
  xvfb xauth x11-utils openbox trayer xdotool imagemagick
  pulseaudio pulseaudio-utils sox faketime dbus dbus-x11
  # a mock login manager for the sleep inhibitor
  python3-dbusmock
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
