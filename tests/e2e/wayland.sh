#!/usr/bin/env bash
# The program on a Wayland desktop (a headless Weston), QT_QPA_PLATFORM unset:
# - where the session also offers an X server (XWayland; here the X server
#   this runs under), the window goes there as before, silently;
# - with no X server at all, it starts on Qt's Wayland platform, says once
#   that the pointer cannot be held there, maps its main window and keeps
#   running.
app=$1
source "$(dirname "$0")/lib.sh"
unset QT_QPA_PLATFORM
x_display=$DISPLAY
unset DISPLAY

weston --backend=headless-backend.so --socket=tirilo-wayland --idle-time=0 --no-config \
    >"$work/weston.log" 2>&1 &
if ! wait_for 20 test -S "$XDG_RUNTIME_DIR/tirilo-wayland"; then
    cat "$work/weston.log" >&2
    fail "weston did not start"
fi
export WAYLAND_DISPLAY=tirilo-wayland

# With an X server: on it, as before, and no word about the pointer.
export DISPLAY=$x_display
start_window_manager
start_program
wait_main || fail "no window on the X server beside Wayland"
grep -q 'Mauszeiger' "$work/app.log" && fail "a word about the pointer on X"
quit_and_check "the program on X ended with"
unset DISPLAY

# Without an X server: on Wayland.
# The client's side of the protocol shows what the window does.
WAYLAND_DEBUG=client start_program --log "$work/wayland.log"
log() { grep -aE "$1" "$work/wayland.log"; }
shown() {
    log 'xdg_toplevel@[0-9]+\.set_title\("Tirilo \.\.\."\)' >/dev/null &&
        log '> xdg_surface@[0-9]+\.ack_configure' >/dev/null &&
        log '> wl_surface@[0-9]+\.attach\(wl_buffer@' >/dev/null
}
if ! wait_for 20 shown; then
    grep -av '^\[' "$work/wayland.log" >&2 || true
    fail "no window mapped on Wayland"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended after showing its window"
notice=$(log 'Mauszeiger') || fail "no word that the pointer cannot be held"
[ "$(wc -l <<<"$notice")" = 1 ] || fail "the notice about the pointer came more than once"
# Still running a moment later: the clock's redraws go through the compositor.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended on Wayland"
kill "$pid"
echo "platform: $notice"
echo PASS
