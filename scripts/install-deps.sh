#!/usr/bin/env bash
# Installs the Debian 12 packages Tirilo needs to build and run; with --tests
# also the tools of the test suite. Idempotent and non-interactive: packages
# already present are skipped, so a second run costs a second.
#   scripts/install-deps.sh           build and run (scripts/run.sh)
#   scripts/install-deps.sh --tests   build, run and test (scripts/test.sh, CI)
set -euo pipefail

with_tests=false
case "${1:-}" in
"") ;;
--tests) with_tests=true ;;
*)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

packages=(
  # build, and the Debian package from it
  cmake g++ ninja-build pkg-config dpkg-dev file
  qt6-base-dev qt6-base-dev-tools libpulse-dev
  libxcb1-dev libpng-dev
  # run: the German texts of Qt's own boxes, Qt on a pure Wayland desktop
  qt6-translations-l10n qt6-wayland
  # fonts nearest to the designed faces
  fonts-liberation fonts-dejavu-core fonts-comic-neue fonts-wine
  # opening the help page and the maker's web page
  xdg-utils
)
test_packages=(
  # unit framework, fuzzing, X headers of the window tests and benchmarks
  libgtest-dev libgmock-dev clang libclang-rt-14-dev libx11-dev libxfixes-dev
  # the format check of changed lines
  clang-format-14 git
  # X server, window manager, tray host, input, screenshots
  xvfb xauth x11-utils openbox trayer xdotool imagemagick
  # GNOME's window manager; an X server whose screen xrandr can resize
  mutter xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # audio server and measurement, clock control, session bus
  pulseaudio pulseaudio-utils sox faketime dbus dbus-x11
  # a mock login manager for the sleep inhibitor
  python3-dbusmock
  # the package and desktop checks: Debian policy, menu entry, app-store
  # metadata, a headless Wayland compositor, a session's autostart (dex,
  # GLib's gio launch, systemd's autostart generator)
  lintian desktop-file-utils appstream weston dex libglib2.0-bin systemd
  # the Windows build and its tests: MinGW-w64, the installer, Wine
  g++-mingw-w64-x86-64-posix mingw-w64-tools nsis zip wine wine64
)
if $with_tests; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi
echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
