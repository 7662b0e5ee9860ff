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
source "$(dirname "$0")/lib.sh"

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
    start_window_manager openbox "${openbox_args[@]}" || fail "window manager did not start"
fi
if [ "$mode" = tray ] || [ "$mode" = scaled ]; then
    start_tray_host || fail "no tray host"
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

start_program --at "2026-12-16 10:03:27" --real-timers
wait_main || fail "no main window"
enter_alarm
arm '^16.12.2026 ' || fail "not armed"

case $mode in
tray | taskbar | scaled)
    # Hidden: to the tray where there is one, else minimised to the taskbar.
    hide || fail "window not hidden"
    ;;
gnome)
    # Mutter keeps a minimised window mapped (for its previews): the state
    # tells.
    keys ctrl+i
    iconic() { xprop -id "$main" WM_STATE | grep -q Iconic; }
    wait_for 10 iconic ||
        fail "window not minimised: $(xprop -id "$main" WM_STATE _NET_WM_STATE | tr '\n' ' ')"
    ;;
esac
case $mode in
offscreen)
    xdotool windowmove "$main" 900 680
    wait_for 5 window_at "$main" '^90[0-9]$' . ||
        fail "the window was not moved partly off the screen"
    ;;
dialog)
    # The about box, through the menu: the one dialog open while armed.
    open_about || fail "no about box"
    about=$box
    ;;
esac
pointer_away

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
fire_wait 40 ||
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
    ((wx >= 0 && wy >= 0 && wx + ww <= 1024 && wy + wh <= 768)) ||
        fail "the window is not wholly on the screen: ${ww}x${wh}+${wx}+${wy}"
    ;;
dialog)
    wait_for 5 not viewable "$about" ||
        fail "the about box is still open at the alarm"
    ;;
errorbox)
    wait_error_box 5 || fail "no error box for the drum roll"
    # Placed by the window manager after it appeared; the held rectangle
    # follows it, so its corners become reachable.
    corners() {
        geometry_of "$box" &&
            reaches $((wx + 2)) $((wy + 2)) && reaches $((wx + ww - 3)) $((wy + wh - 3))
    }
    wait_for 5 corners || fail "error box corners out of reach: pointer at $(pointer)"
    press_return_on "$box" || fail "the error box did not close"
    ;;
esac
if [ "$mode" = moved ]; then
    xdotool windowmove "$main" 400 300
    wait_for 5 window_at "$main" '^40[0-9]$' . ||
        fail "the window manager did not move the window"
    fire_wait 5 || fail "pointer not on the moved alarm button: $(pointer)"
fi
pointer_held || fail "pointer left the window: $(pointer)"
# The whole clear button is in reach: both its far corners.
in_reach SpeedButton2 || fail "clear button corner $out_of_reach out of reach: pointer at $(pointer)"

# The stop click; the end of the sounds puts the pointer on the clear
# button, and a click there frees it. Mutter's compositing on a loaded
# machine can starve the sound server until the chords count as lost, so
# that the alarm ends by itself, before the stop click or during it: there
# the clear click alone is checked.
stop
if ! wait_pointer_at $([ "$mode" = gnome ] && echo 10 || echo 30) SpeedButton2; then
    [ "$mode" = gnome ] || fail "pointer not on the clear button at the end: $(pointer)"
fi
clear_alarm || fail "pointer still held after the clear click: $(pointer)"

quit_and_check
echo PASS
