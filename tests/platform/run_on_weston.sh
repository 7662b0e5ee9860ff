#!/usr/bin/env bash
# Runs a test program on Qt's Wayland platform, on a headless Weston of its
# own, with no X server in sight.
source "$(dirname "$0")/../e2e/lib.sh"
unset DISPLAY
weston --backend=headless-backend.so --socket=tirilo-wayland --idle-time=0 --no-config \
    >"$work/weston.log" 2>&1 &
if ! wait_for 20 test -S "$XDG_RUNTIME_DIR/tirilo-wayland"; then
    cat "$work/weston.log" >&2
    fail "weston did not start"
fi
export WAYLAND_DISPLAY=tirilo-wayland QT_QPA_PLATFORM=wayland
"$@"
