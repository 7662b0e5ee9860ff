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
here=$(dirname "$0")
app=$1
xorg=/usr/lib/xorg/Xorg
[ -x "$xorg" ] || xorg=$(command -v Xorg)

# A free display and an X server of our own on it; lib.sh's cleanup ends it
# with the other jobs.
source "$here/lib.sh"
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
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)
LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-16 10:03:27 x60" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$app" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
client_origin "$main"
enter_alarm
click_on SpeedButton1
wait_for 5 sh -c "grep -q '^PlanWeckzeit=16.12.2026 ' '$ini'" || fail "not armed"
xdotool mousemove 5 5
wait_pointer_at 40 SpeedButton1 || fail "the alarm did not fire on the alarm button: $(pointer)"
pointer_held || fail "the pointer is not held at the alarm: $(pointer)"

xrandr -s 640x480 || fail "xrandr could not change the screen"
[ "$(xdotool getdisplaygeometry)" = "640 480" ] || fail "the screen did not change"

# wholly_on_screen: the window with its frame lies within 640x480.
wholly_on_screen() {
    local info left right top bottom x y w h
    info=$(xwininfo -id "$main")
    read -r left right top bottom <<<"$(xprop -id "$main" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *//p' | tr -d ',')"
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    ((x - ${left:-0} >= 0 && y - ${top:-0} >= 0 &&
        x + w + ${right:-0} <= 640 && y + h + ${bottom:-0} <= 480))
}
wait_for 10 wholly_on_screen || fail "the window is not wholly on the screen: $(xwininfo -id "$main" | grep -E 'Absolute|Width|Height' | tr -s ' \n' ' ')"
wait_pointer_at 10 SpeedButton1 || fail "the pointer did not follow the stop button: $(pointer), button at $(at SpeedButton1)"
client_origin "$main"
pointer_held || fail "the pointer left the window: $(pointer)"
for corner in "164 84" "196 111"; do
    c=($corner)
    reaches $((ox + c[0])) $((oy + c[1])) ||
        fail "clear button corner $corner out of reach: pointer at $(pointer)"
done
echo "ok: the window and the held pointer on the smaller screen"

click_on SpeedButton1
wait_pointer_at 30 SpeedButton2 || fail "pointer not on the clear button at the end: $(pointer)"
click_on SpeedButton2
wait_for 3 pointer_free || fail "pointer still held after the clear click: $(pointer)"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
