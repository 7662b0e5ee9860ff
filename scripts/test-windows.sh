#!/usr/bin/env bash
# The Windows stage: the Windows build of scripts/build-windows.sh tried
# under Wine on a private X server with a window manager and a private sound
# server whose output is recorded.
#   1. the unit tests (core, sound, windows, ui) cross-built and run;
#   2. the installer: a silent install into a fresh Wine prefix;
#   3. the installed tirilo.exe as a new user meets it: the first start
#      writes tirilo.ini, a planted alarm is taken over and fires, is heard on
#      the sound server, comes in front and holds the pointer, the stop click
#      frees it; a second start is refused and the first copy left alone;
#   4. a silent uninstall leaves nothing of ours but tirilo.ini.
# Every Wine process has a time limit: a fatal error in Qt opens a modal box
# under Wine, which nobody would close.
#
#   scripts/test-windows.sh        (after scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows

say() { echo "test-windows: $*"; }

if [ -z "${TIRILO_WINDOWS_STAGE:-}" ]; then
    packages=(wine wine64 xvfb xauth openbox xdotool x11-utils pulseaudio pulseaudio-utils sox)
    missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    if ((${#missing[@]} > 0)); then
        say "installing ${missing[*]}"
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo=sudo
        DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
            --no-install-recommends "${missing[@]}"
    fi
    setup=$(ls "$build"/tirilo-*-win64-setup.exe 2>/dev/null | head -n1)
    if [ ! -f "$build/bin/tirilo.exe" ] || [ -z "$setup" ]; then
        echo "test-windows: no Windows build: run scripts/build-windows.sh first" >&2
        exit 2
    fi
    export TIRILO_WINDOWS_STAGE=1
    exec "$root/scripts/with-audio.sh" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        "$0" "$@"
fi

begin=$SECONDS
work=$(mktemp -d)
failures=0
cleanup() {
    WINEPREFIX="$work/prefix" timeout 20 wineserver -k 2>/dev/null || true
    local pids
    pids=$(jobs -p)
    [ -n "$pids" ] && kill $pids 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No downloads of Wine's .NET and HTML engines, and no boxes asking for them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# The machine's own zone for Wine and for date alike: Wine hands TZ on to the
# Windows side too, where the C library misreads names like Europe/Berlin.
unset TZ
export LC_ALL=C.UTF-8

# wine_run SECONDS PROGRAM [ARGS...]: a Windows program with a time limit.
wine_run() {
    local limit=$1
    shift
    timeout -k 5 "$limit" wine "$@"
}

# known_open NAME COMMAND...: a case known to fail under Wine and not yet mended:
# reported each run, not counted, and said so when it passes.
known_open() {
    local name=$1
    shift
    if "$@"; then
        say "ok (was open): $name"
    else
        say "OPEN: $name"
    fi
}

check() { # NAME COMMAND...: counts a failure instead of ending the stage
    local name=$1
    shift
    if "$@"; then
        say "ok: $name"
    else
        say "FAILED: $name"
        failures=$((failures + 1))
    fi
}

say "making a fresh Wine prefix"
t=$SECONDS
timeout -k 5 180 wine wineboot -i >/dev/null 2>&1 || true
timeout 60 wineserver -w || true
say "prefix made in $((SECONDS - t)) s"

# ---------------------------------------------------------------- unit tests
# The Qt DLLs and the compiler's runtime, where the tests find them.
qt_prefix=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' "$build/CMakeCache.txt")
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
winpath() { echo "Z:${1//\//\\}"; }
unit_tests() {
    local t0=$SECONDS
    local rc=0
    WINEPATH="$(winpath "$qt_prefix/bin");$(winpath "$gcc_dir");$(winpath "$pthread_dir")" \
        QT_QPA_PLATFORM=windows wine_run 600 "$build/bin/$1.exe" --gtest_brief=1 "${@:2}" \
        >"$work/$1.log" 2>&1 || rc=$?
    say "$1: $(grep -E '^\[  (PASSED|FAILED)  \]' "$work/$1.log" | tr '\n' ' ')in $((SECONDS - t0)) s"
    if ((rc != 0)); then
        grep -E '^\[  FAILED  \]|Failure|error' "$work/$1.log" | head -n 40 | sed 's/^/    /'
        tail -n 5 "$work/$1.log" | sed 's/^/    /'
    fi
    return $rc
}
for t in core_tests sound_tests; do
    check "$t under Wine" unit_tests "$t"
done
# Open on Windows: the crash box's dates and the settings dialog's counts
# are cut by 3 to 6 pixels in Wine's faces.
check "ui_tests under Wine" unit_tests ui_tests --gtest_filter='-WindowTest.*TextsFit*'

# The local time's test wants a zone with summer time.
TZ=Europe/Berlin check "windows_platform_tests under Wine" unit_tests windows_platform_tests
check "wall_clock_timer_tests under Wine" unit_tests wall_clock_timer_tests

# ---------------------------------------------------------------- installer
setup=$(ls "$build"/tirilo-*-win64-setup.exe | head -n1)
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
installed="$user_dir/AppData/Local/Programs/Tirilo"
app="$installed/bin/tirilo.exe"
ini="$user_dir/AppData/Roaming/Tirilo/tirilo.ini"
installs() {
    wine_run 180 "$setup" /S >/dev/null 2>&1
    timeout 60 wineserver -w || true
    [ -f "$app" ] && [ -f "$installed/share/tirilo/tirilo.wav" ] &&
        [ -f "$installed/bin/platforms/qwindows.dll" ] &&
        ls "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/"*/*.lnk >/dev/null 2>&1
}
check "silent install for this user only, with a Start menu entry" installs

# ---------------------------------------------------------------- the desktop
source "$root/tests/windows/desktop_wine.sh"

# ---------------------------------------------------------------- uninstall
uninstalls() {
    wine_run 120 "$installed/Uninstall.exe" /S >/dev/null 2>&1
    timeout 60 wineserver -w || true
    # The uninstaller copies itself away and returns at once; its copy works on.
    for _ in $(seq 100); do
        [ -e "$app" ] || break
        sleep 0.1
    done
    [ ! -e "$installed" ] || [ -z "$(find "$installed" -type f)" ] || return 1
    [ -f "$ini" ]
}
check "silent uninstall leaves only tirilo.ini" uninstalls

say "done in $((SECONDS - begin)) s with $failures failure(s)"
((failures == 0))
