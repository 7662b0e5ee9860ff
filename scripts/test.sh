#!/usr/bin/env bash
# Installs what Tirilo needs, checks the format of the lines changed on this
# branch, builds it with warnings as errors and runs every
# test: the fuzz targets for a bounded time first, then the whole CTest suite,
# then the suite again under the address sanitizer and the sound threads under
# the thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests

# The lines changed on this branch keep the repo's format.
scripts/check-format.sh

export LC_ALL=C.UTF-8
jobs=$(nproc)

# The suite must leave the machine's font caches as it found them (a program
# with faked file times once made fontconfig rewrite them, and every later
# start rescanned all faces).
font_caches() {
    find /var/cache/fontconfig "${XDG_CACHE_HOME:-$HOME/.cache}/fontconfig" -type f \
        -printf '%p %s %T@\n' 2>/dev/null | sort || true
}
fc-cache >/dev/null 2>&1 || true
caches_before=$(font_caches)
check_font_caches() {
    if [[ "$(font_caches)" != "$caches_before" ]]; then
        echo "test.sh: the tests changed the machine's font caches:" >&2
        diff <(echo "$caches_before") <(font_caches) >&2 || true
        exit 1
    fi
}

# Nor may it leave a process of its own behind (a bus, an audio or X server,
# a window manager, the program): whatever its helpers do not end is
# handed to init.
# Zombies are left out: they have ended, and not every init reaps at once.
orphans() { ps -o pid=,stat= --ppid 1 | awk '$2 !~ /^Z/ { print $1 }' | sort; }
orphans_before=$(orphans)
# This run and its callers: handed to init meanwhile when started in the
# background, and no leftovers of the tests.
ancestors() {
    local pid=$$
    while [[ "$pid" -gt 1 ]]; do
        echo "$pid"
        pid=$(ps -o ppid= -p "$pid" | tr -d ' ') || break
    done
}
check_orphans() {
    local left=""
    for _ in $(seq 50); do
        left=$(comm -13 <(echo "$orphans_before") <(orphans) |
            { grep -vxF -f <(ancestors) || true; } |
            while read -r pid; do
                ps -o pid=,args= -p "$pid" || true
            done)
        [[ -z "$left" ]] && return 0
        sleep 0.1
    done
    echo "test.sh: the tests left processes behind:" >&2
    echo "$left" >&2
    exit 1
}

# The Windows build goes on beside the Linux stages, at the lowest priority:
# cross-building Qt for Windows the first time takes about an hour of one
# core, and the Linux tests wait much of their time on real clocks. That its
# load falls on them is no harm: they hold with two busy loops per core.
windows_log=$(mktemp)
# A group of its own, so that a stage failing here ends all of it.
setsid nice -n 19 scripts/build-windows.sh all >"$windows_log" 2>&1 &
windows_build=$!
stop_windows_build() {
    kill -TERM -- "-$windows_build" 2>/dev/null || true
    rm -f "$windows_log"
}
trap stop_windows_build EXIT

# libFuzzer needs clang; the fuzz targets get a build folder of their own.
CXX=clang++ scripts/build.sh build-fuzz -DTIRILO_WERROR=ON -DTIRILO_BUILD_FUZZ=ON \
    -DTIRILO_FUZZ_ONLY=ON
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"

scripts/build.sh build -DTIRILO_WERROR=ON -DTIRILO_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

# The sanitizer builds use g++ like the one above, but without -Werror: the
# instrumentation makes it warn falsely inside libstdc++'s own headers.
# Suppressions cover the uninstrumented system libraries only.
sanitizers=$PWD/tests/sanitizers

# The whole suite with address, leak and undefined-behaviour checks; the
# desktop tests run the instrumented program. They preload libfaketime ahead
# of the sanitizer's runtime, hence verify_asan_link_order=0.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
scripts/build.sh build-asan -DTIRILO_SANITIZE=address
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

# The chord thread, the speaker and the sound run under the thread sanitizer:
# every unit test of the sound and window programs, the soak and the tests
# with a real sound server. die_after_fork=0: the sink recorder starts parec with
# QProcess, after which the sanitizer would end the test program at its next
# thread start.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$sanitizers/tsan.supp
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIRILO_SANITIZE=thread \
    >/dev/null
cmake --build build-tsan --target sound_tests sound_real_tests sound_server_loss_tests ui_tests \
    soak_tests
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 300 \
    -R '\.|^sound_(real|server_loss|without_server)$'

# The Windows stage: the build begun at the start, then its tests under Wine.
if ! wait "$windows_build"; then
    echo "test.sh: the Windows build failed:" >&2
    tail -n 40 "$windows_log" >&2
    exit 1
fi
grep -E '^build-windows: (Qt .* built in|building)' "$windows_log" || true
scripts/test-windows.sh

check_font_caches
check_orphans
