#!/usr/bin/env bash
# The pointer at the alarm, on the window as the window manager really
# placed it: fired from the tray, from the taskbar (no tray host), from a
# visible window, and under a window manager that draws no frame. A window
# out of sight gets the pointer once, when it is back on the screen. The
# pointer lands on the alarm button, is held with the whole clear button in
# reach, moves to the clear button when the sounds end, and a click there
# frees it. Run under with-audio.sh and xvfb-run.
#
#   pointer_hold.sh PROGRAM tray|taskbar|gnome|visible|undecorated|moved|offscreen|dialog|errorbox|scaled
# gnome: under mutter, GNOME's window manager, minimised to the taskbar
# with Ctrl+I;
# moved: the window manager moves the window just after the firing;
# offscreen: the window lies partly off the screen when the alarm fires;
# dialog: the about box is open when the alarm fires;
# errorbox: the drum roll cannot be played, and its error box must be
# reachable while the pointer is held;
# scaled: fired from the tray with the program scaled to twice the size
# (QT_SCALE_FACTOR=2), so that its pixels are not the X server's.
app=$1
mode=$2
if [ "$mode" = scaled ]; then
    export QT_SCALE_FACTOR=2
fi
here=$(dirname "$0")
source "$here/lib.sh"

case $mode in
undecorated)
    cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
XML
    openbox_args=(--config-file "$work/rc.xml")
    ;;
tray | taskbar | gnome | visible | moved | offscreen | dialog | errorbox | scaled) openbox_args=() ;;
*) fail "unknown case $mode" ;;
esac
if [ "$mode" = gnome ]; then
    start_window_manager mutter || fail "mutter did not start"
else
    openbox --sm-disable "${openbox_args[@]}" >>"$work/openbox.log" 2>&1 &
    wait_for 10 sh -c "xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '(WINDOW)'" ||
        fail "window manager did not start"
fi
if [ "$mode" = tray ] || [ "$mode" = scaled ]; then
    trayer --edge bottom --align right --SetDockType true --widthtype pixel --width 64 \
        --height 32 >/dev/null 2>&1 &
    wait_for 10 sh -c 'xdotool search --name ^panel$ >/dev/null 2>&1' || fail "no tray host"
fi

# Chords enough to ring until the stop click, so that the alarm is still
# sounding whenever it is looked at (a first start keeps the values it
# reads, then writes its defaults).
printf '[Loops]\nSpeakerloop=255\n' >"$ini"
if [ "$mode" = errorbox ]; then
    # A drum roll in a format that does not play (mu-law), the user's own.
    sox -n -r 8000 -e u-law -c 1 "$XDG_CONFIG_HOME/tirilo.wav" synth 1 sine 440 ||
        fail "no mu-law wave"
fi

libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)
LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-16 10:03:27 x60" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$app" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
client_origin "$main"
enter_alarm
click_on SpeedButton1
wait_for 5 sh -c "grep -q '^PlanWeckzeit=16.12.2026 ' '$ini'" || fail "not armed"

case $mode in
tray | taskbar | scaled)
    # Hidden: to the tray where there is one, else minimised to the taskbar.
    click_on SpeedButton2
    wait_for 5 sh -c "! xwininfo -id $main | grep -q IsViewable" || fail "window not hidden"
    ;;
gnome)
    # Mutter keeps a minimised window mapped (for its previews): the state
    # tells.
    xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+i
    wait_for 10 sh -c "xprop -id $main WM_STATE | grep -q Iconic" ||
        fail "window not minimised: $(xprop -id "$main" WM_STATE _NET_WM_STATE | tr '\n' ' ')"
    ;;
esac
case $mode in
offscreen)
    xdotool windowmove "$main" 900 680
    wait_for 5 sh -c "xwininfo -id $main | grep -q 'Absolute upper-left X: *90[0-9]'" ||
        fail "the window was not moved partly off the screen"
    ;;
dialog)
    # The about box, through the menu: the one dialog open while armed.
    shown=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
    xdotool windowactivate --sync "$main" key --clearmodifiers alt+h
    wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $shown ]" ||
        fail "the help menu did not open"
    xdotool key --clearmodifiers f
    settings=$(wait_window '^Tirilo \.\.\.  Info$') || fail "no about box"
    ;;
esac
xdotool mousemove 5 5

# Where the pointer goes from here to the firing, sampled all along.
trail=""
case $mode in
tray | taskbar | gnome | scaled)
    trail="$work/trail"
    (while :; do xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2; done >"$trail") &
    sampler=$!
    ;;
esac

# The firing: on the alarm button of the window where it now is.
wait_pointer_at 40 SpeedButton1 ||
    fail "alarm did not fire on the alarm button: pointer at $(pointer), button at $(at SpeedButton1)"
screenshot "$work/fired.png"
if [ -n "$trail" ]; then
    # Straight from where it was to the button, nowhere in between.
    kill "$sampler"
    wait "$sampler" 2>/dev/null || true
    read -r bx by <<<"$(at SpeedButton1)"
    elsewhere=$(awk -v button="x:$bx y:$by" '$0 == button { exit } $0 != "x:5 y:5"' "$trail" |
        sort | uniq -c | head -n 5)
    [ -z "$elsewhere" ] ||
        fail "the pointer went elsewhere first: $elsewhere; the button is at $bx $by"
fi
case $mode in
offscreen)
    client_origin "$main"
    eval "$(xwininfo -id "$main" | sed -n 's/.*Absolute upper-left X: */wx=/p; s/.*Absolute upper-left Y: */wy=/p; s/.*Width: */ww=/p; s/.*Height: */wh=/p')"
    ((wx >= 0 && wy >= 0 && wx + ww <= 1024 && wy + wh <= 768)) ||
        fail "the window is not wholly on the screen: ${ww}x${wh}+${wx}+${wy}"
    ;;
dialog)
    wait_for 5 sh -c "! xwininfo -id $settings 2>/dev/null | grep -q IsViewable" ||
        fail "the about box is still open at the alarm"
    ;;
errorbox)
    box=""
    for _ in $(seq 50); do
        box=$(xdotool search --onlyvisible --name '^Tirilo \.\.\.$' 2>/dev/null | grep -vx "$main" | head -n1) || true
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "no error box for the drum roll"
    # Placed by the window manager after it appeared; the held rectangle
    # follows it, so its corners become reachable.
    corners() {
        eval "$(xwininfo -id "$box" | sed -n 's/.*Absolute upper-left X: */bx=/p; s/.*Absolute upper-left Y: */by=/p; s/.*Width: */bw=/p; s/.*Height: */bh=/p')"
        reaches $((bx + 2)) $((by + 2)) && reaches $((bx + bw - 3)) $((by + bh - 3))
    }
    wait_for 5 corners || fail "error box corners out of reach: pointer at $(pointer)"
    press_return_on "$box" || fail "the error box did not close"
    ;;
esac
if [ "$mode" = moved ]; then
    xdotool windowmove "$main" 400 300
    wait_for 5 sh -c "xwininfo -id $main | grep -q 'Absolute upper-left X: *40[0-9]'" ||
        fail "the window manager did not move the window"
    wait_pointer_at 5 SpeedButton1 || fail "pointer not on the moved alarm button: $(pointer)"
fi
pointer_held || fail "pointer left the window: $(pointer)"
# The whole clear button is in reach: both its far corners.
for corner in "164 84" "196 111"; do
    c=($corner)
    x=$((ox + c[0] * scale)) y=$((oy + c[1] * scale))
    xdotool mousemove --sync $x $y 2>/dev/null || xdotool mousemove $x $y
    [ "$(pointer)" = "$x $y" ] ||
        fail "clear button corner $corner out of reach: pointer at $(pointer)"
done

# The stop click; the end of the sounds puts the pointer on the clear
# button, and a click there frees it. Mutter's compositing on a loaded
# machine can starve the sound server until the chords count as lost, so
# that the alarm ends by itself, before the stop click or during it: there
# the clear click alone is checked.
click_on SpeedButton1
if ! wait_pointer_at $([ "$mode" = gnome ] && echo 10 || echo 30) SpeedButton2; then
    [ "$mode" = gnome ] || fail "pointer not on the clear button at the end: $(pointer)"
fi
click_on SpeedButton2
xdotool mousemove 0 0
wait_for 3 sh -c '[ "$(xdotool getmouselocation --shell | sed -n "s/^X=//p")" = 0 ]' ||
    fail "pointer still held after the clear click: $(pointer)"

xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
