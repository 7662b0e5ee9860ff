#!/usr/bin/env bash
# The screen changes while the alarm rings and the pointer is held: from
# 1280x800 to 640x480, which leaves the window (centred before) partly off
# the screen. The window comes wholly onto the screen again, the pointer
# resting on the stop button goes with it, and the held rectangle too: the
# whole clear button is in reach, nothing beside the window is. Runs its own
# X server with the dummy video driver, whose screen size xrandr changes
# (Xvfb's cannot shrink). Run under with-audio.sh.
#
#   screen_change.sh PROGRAM
app=$1
xorg=/usr/lib/xorg/Xorg
[ -x "$xorg" ] || xorg=$(command -v Xorg)

# A free display and an X server of our own on it; lib.sh's cleanup ends it
# with the other jobs.
source "$(dirname "$0")/lib.sh"
cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x800" 83.50 1280 1352 1480 1680 800 803 809 831
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x800" "640x480"
        Virtual 1280 800
    EndSubSection
EndSection
CONF
for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    "$xorg" ":$n" -config "$work/xorg.conf" -configdir "$work" -noreset -nolisten tcp \
        -logfile "$work/xorg.log" >"$work/xorg.out" 2>&1 &
    export DISPLAY=":$n"
    if wait_for 20 xdpyinfo >/dev/null 2>&1; then
        break
    fi
    unset DISPLAY
done
[ -n "${DISPLAY:-}" ] || {
    cat "$work/xorg.out" >&2
    fail "no X server with the dummy driver"
}
[ "$(xdotool getdisplaygeometry)" = "1280 800" ] || fail "the screen is not 1280x800"

start_window_manager

# Chords enough to ring until the stop click.
printf '[Loops]\nSpeakerloop=255\n' >"$ini"
start_program --at "2026-12-16 10:03:27" --real-timers
wait_main || fail "no main window"
enter_alarm
arm '^16.12.2026 ' || fail "not armed"
pointer_away
fire_wait 40 || fail "the alarm did not fire on the alarm button: $(pointer)"
pointer_held || fail "the pointer is not held at the alarm: $(pointer)"

xrandr -s 640x480 || fail "xrandr could not change the screen"
[ "$(xdotool getdisplaygeometry)" = "640 480" ] || fail "the screen did not change"

# wholly_on_screen: the window with its frame lies within 640x480.
wholly_on_screen() {
    framed_geometry_of "$main" &&
        ((fx >= 0 && fy >= 0 && fx + fw <= 640 && fy + fh <= 480))
}
wait_for 10 wholly_on_screen || fail "the window is not wholly on the screen: $(xwininfo -id "$main" | grep -E 'Absolute|Width|Height' | tr -s ' \n' ' ')"
fire_wait 10 || fail "the pointer did not follow the stop button: $(pointer), button at $(at SpeedButton1)"
client_origin "$main"
pointer_held || fail "the pointer left the window: $(pointer)"
in_reach SpeedButton2 || fail "clear button corner $out_of_reach out of reach: pointer at $(pointer)"
echo "ok: the window and the held pointer on the smaller screen"

stop
wait_pointer_at 30 SpeedButton2 || fail "pointer not on the clear button at the end: $(pointer)"
clear_alarm || fail "pointer still held after the clear click: $(pointer)"
quit_and_check
echo PASS
