#!/usr/bin/env bash
# Builds Tirilo for 64-bit Windows on Debian 12 with MinGW-w64, and packs it:
#   scripts/build-windows.sh [all|qt|googletest|tirilo|package]   (all when not given)
#     qt       Qt for Windows, cross-built from Debian's own qt6-base source
#              into a cache outside the checkout, reused while it matches
#     googletest  GoogleTest for Windows from Debian's source, in the cache
#     tirilo   the program and its tests in build-windows/
#     package  tirilo-<version>-win64.zip and tirilo-<version>-win64-setup.exe
#              in build-windows/
# Environment: TIRILO_WIN_CACHE (the cache; ${XDG_CACHE_HOME:-~/.cache}/tirilo-win),
# TIRILO_WIN_JOBS (parallel jobs of the Qt build; the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
step="${1:-all}"
case "$step" in
all | qt | googletest | tirilo | package) ;;
*)
    echo "usage: $0 [all|qt|googletest|tirilo|package]" >&2
    exit 2
    ;;
esac

say() { echo "build-windows: $*"; }

cache="${TIRILO_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tirilo-win}"
jobs="${TIRILO_WIN_JOBS:-$(nproc)}"
triplet=x86_64-w64-mingw32

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# ---------------------------------------------------------------- packages
packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools cmake ninja-build dpkg-dev
    qt6-base-dev qt6-base-dev-tools nsis zip
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} > 0)); then
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
    $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Windows Qt is the host's Qt version: its tools build for both.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed -E 's/[+~-].*//')

# ---------------------------------------------------------------- toolchain
# The POSIX-threads flavour of MinGW: std::thread and std::mutex need it.
mkdir -p "$cache"
toolchain="$cache/mingw-w64-x86_64.cmake"
toolchain_text="# MinGW-w64 for 64-bit Windows, POSIX threads (written by build-windows.sh)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(PKG_CONFIG_EXECUTABLE $triplet-pkg-config CACHE FILEPATH \"\")
set(CMAKE_CROSSCOMPILING_EMULATOR \"\")
"
if [ ! -f "$toolchain" ] || [ "$(cat "$toolchain")" != "$(printf '%s' "$toolchain_text")" ]; then
    printf '%s' "$toolchain_text" >"$toolchain"
fi

# ---------------------------------------------------------------- Qt
# Only what the program and its tests use: Core, Gui, Widgets, Test, the
# windows platform plugin and the windowsvista style, as DLLs. Moc, rcc and
# uic come from the host's Qt of the same version.
qt_options=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON
    -DFEATURE_style_windowsvista=ON
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_jpeg=OFF
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_openssl=OFF -DFEATURE_sql_sqlite=OFF
    -DFEATURE_printer=OFF -DFEATURE_sessionmanager=OFF
    -DFEATURE_androiddeployqt=OFF -DFEATURE_macdeployqt=OFF -DFEATURE_windeployqt=OFF
)
# Qt 6.4.2's windows plugin asks for the DirectWrite font database, which Gui
# compiles only together with Direct2D; with Direct2D off, the plugin must not
# ask for it either.
qt_patch_file=src/plugins/platforms/windows/qwindowsintegration.cpp
qt_patch_sed='s/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/'
qt_key=$( (
    echo "$qt_version"
    printf '%s\n' "${qt_options[@]}"
    echo "$qt_patch_file $qt_patch_sed"
    echo "$toolchain_text"
) | sha256sum | cut -c1-12)
qt_prefix="$cache/qt-$qt_version-$qt_key"

# Debian's own source of a package, through a sources list of our own (the
# machine's apt configuration stays as it is), from the server the machine
# already uses for bookworm main. Prints the unpacked folder.
fetch_source() {
    local package=$1 version=$2
    local src="$cache/src"
    local done="$src/.complete-$package-$version"
    if [ ! -f "$done" ]; then
        local uri
        uri=$( (
            grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
            grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
                sed -E 's/^deb (\[[^]]*\] )?//' | awk '{print $1}'
        ) | grep -v -- '-security' | head -n1) || true
        if [ -z "$uri" ]; then
            echo "build-windows: no package server for bookworm in the apt sources" >&2
            exit 1
        fi
        mkdir -p "$src/apt/lists/partial" "$src/apt/cache/archives/partial" \
            "$src/apt/etc/preferences.d"
        echo "deb-src $uri bookworm main" >"$src/apt/etc/tirilo-src.list"
        local aptopts=(
            -o "Dir::Etc::SourceList=$src/apt/etc/tirilo-src.list"
            -o "Dir::Etc::SourceParts=-" -o "Dir::Etc::PreferencesParts=$src/apt/etc/preferences.d"
            -o "Dir::State::Lists=$src/apt/lists" -o "Dir::Cache=$src/apt/cache"
            -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root"
        )
        say "fetching Debian's $package $version source" >&2
        find "$src" -maxdepth 1 -name "${package}[-_]*" -exec rm -rf {} +
        apt-get "${aptopts[@]}" update -qq >&2
        (cd "$src" && apt-get "${aptopts[@]}" source -qq "$package=$version" >/dev/null 2>&1)
        touch "$done"
    fi
    local dir
    dir=$(find "$src" -maxdepth 1 -type d -name "$package-${version%%-*}" | head -n1)
    if [ -z "$dir" ]; then
        echo "build-windows: the source of $package $version is not in $src" >&2
        exit 1
    fi
    echo "$dir"
}

build_qt() {
    if [ -f "$qt_prefix/.complete" ]; then
        say "Qt $qt_version for Windows ready in $qt_prefix"
        return
    fi
    # The very version of the host's Qt, whose moc, rcc and uic build it.
    local src
    src=$(fetch_source qt6-base "$(dpkg-query -W -f='${source:Version}' qt6-base-dev)")
    local build="$cache/build-qt-$qt_key"
    if ! grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$src/$qt_patch_file"; then
        say "patching $qt_patch_file: DirectWrite's font database only with Direct2D"
        sed -i "$qt_patch_sed" "$src/$qt_patch_file"
    fi
    # Debian's source leaves out the header of the Wintab tablet interface,
    # which the windows plugin needs for tablet events: the plugin is built
    # without them (Gui keeps its own tablet events; mouse and touch are not
    # concerned). Not part of the cache's key: without it no build finishes.
    local plugin="$src/src/plugins/platforms/windows"
    if [ ! -f "$src/src/3rdparty/wintab/wintab.h" ] &&
        grep -q '^#if QT_CONFIG(tabletevent)$' "$plugin/qwindowscontext.cpp"; then
        say "patching the windows plugin: no Wintab tablets (no wintab.h in Debian's source)"
        sed -i 's/^#if QT_CONFIG(tabletevent)$/#if 0 \/* no wintab.h *\//' \
            "$plugin/qwindowscontext.cpp" "$plugin/qwindowspointerhandler.cpp" \
            "$plugin/qwindowspointerhandler.h"
        sed -i 's/^qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION QT_FEATURE_tabletevent$/qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION QT_FEATURE_tabletevent AND EXISTS "${QtBase_SOURCE_DIR}\/src\/3rdparty\/wintab\/wintab.h"/' \
            "$plugin/CMakeLists.txt"
    fi
    local start=$SECONDS
    say "configuring Qt $qt_version for Windows (log: $build.log)"
    mkdir -p "$build"
    nice -n 19 cmake -S "$src" -B "$build" "${qt_options[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" >"$build.log" 2>&1 ||
        {
            tail -n 30 "$build.log" >&2
            exit 1
        }
    say "building Qt $qt_version for Windows with $jobs jobs: about 35 min on two idle cores"
    nice -n 19 cmake --build "$build" --parallel "$jobs" >>"$build.log" 2>&1 || {
        tail -n 30 "$build.log" >&2
        exit 1
    }
    cmake --install "$build" >>"$build.log" 2>&1
    touch "$qt_prefix/.complete"
    rm -rf "$build"
    say "Qt $qt_version for Windows built in $((SECONDS - start)) s into $qt_prefix"
}


# ---------------------------------------------------------------- GoogleTest
# Debian's googletest source, built with the same compiler for the tests.
gtest_version=$(apt-cache show --no-all-versions googletest 2>/dev/null |
    awk '/^Version:/ {print $2; exit}')
gtest_version=${gtest_version:-1.12.1-0.2}
gtest_key=$( (
    echo "$gtest_version"
    echo "$toolchain_text"
) | sha256sum | cut -c1-12)
gtest_prefix="$cache/googletest-${gtest_version%%-*}-$gtest_key"

build_gtest() {
    if [ -f "$gtest_prefix/.complete" ]; then
        return
    fi
    local src build="$cache/build-googletest-$gtest_key"
    src=$(fetch_source googletest "$gtest_version")
    say "building GoogleTest ${gtest_version%%-*} for Windows (log: $build.log)"
    rm -rf "$build"
    {
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
            -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF &&
            nice -n 19 cmake --build "$build" --parallel "$jobs" &&
            cmake --install "$build"
    } >"$build.log" 2>&1 || {
        tail -n 30 "$build.log" >&2
        exit 1
    }
    touch "$gtest_prefix/.complete"
    rm -rf "$build"
}

# ---------------------------------------------------------------- Tirilo
build="$root/build-windows"
# The toolchain of the program's build: the compiler's, with Qt and
# GoogleTest for Windows as further roots of the search.
build_toolchain() {
    mkdir -p "$build"
    cat >"$build/toolchain.cmake.new" <<TOOLCHAIN
include("$toolchain")
list(APPEND CMAKE_FIND_ROOT_PATH "$qt_prefix" "$gtest_prefix")
# Each root is itself a prefix: its lib/cmake holds the packages.
list(APPEND CMAKE_PREFIX_PATH /)
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
TOOLCHAIN
    if ! cmp -s "$build/toolchain.cmake.new" "$build/toolchain.cmake"; then
        mv "$build/toolchain.cmake.new" "$build/toolchain.cmake"
        rm -f "$build/CMakeCache.txt"
    else
        rm "$build/toolchain.cmake.new"
    fi
}

build_tirilo() {
    build_gtest
    build_toolchain
    say "building Tirilo for Windows in build-windows/"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$build/toolchain.cmake" \
        -DTIRILO_BUILD_TESTS=ON -DTIRILO_WERROR=ON >/dev/null
    cmake --build "$build"
}

package() {
    say "packing tirilo-*-win64.zip and tirilo-*-win64-setup.exe"
    (cd "$build" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
    rm -rf "$build/_CPack_Packages"
    ls -l "$build"/tirilo-*-win64.zip "$build"/tirilo-*-win64-setup.exe
}

case "$step" in
qt) build_qt ;;
googletest) build_gtest ;;
tirilo)
    build_qt
    build_tirilo
    ;;
package) package ;;
all)
    build_qt
    build_tirilo
    package
    ;;
esac
