#!/usr/bin/env bash
# The settings dialog and the about box open in the middle of the desktop,
# whatever the place of the main window (here moved towards the bottom left
# corner), framed by a real window manager.
#
#   dialog_placement.sh PROGRAM
app=$1
source "$(dirname "$0")/lib.sh"

start_window_manager

start_program
wait_main || fail "no main window"
xdotool windowmove "$main" 40 520
wait_for 5 window_at "$main" . '^5[2-9][0-9]$' ||
    fail "the window manager did not move the window"

read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"

# centre_of WID: the centre of the window with its frame, as "x y".
centre_of() {
    framed_geometry_of "$1"
    echo "$((fx + fw / 2)) $((fy + fh / 2))"
}

# in_the_middle WID: the window's centre is the screen's, to the pixel that
# halving an odd size can cost.
in_the_middle() {
    local cx cy
    read -r cx cy <<<"$(centre_of "$1")"
    ((cx - screen_w / 2 <= 1 && screen_w / 2 - cx <= 1 &&
        cy - screen_h / 2 <= 1 && screen_h / 2 - cy <= 1))
}

for dialog in settings about; do
    case $dialog in
    settings)
        keys ctrl+e
        wait_box '^ Einstellungen$' || fail "no settings dialog"
        ;;
    about)
        open_about || fail "no about box"
        ;;
    esac
    wait_for 5 in_the_middle "$box" ||
        fail "the $dialog dialog is centred at $(centre_of "$box"), not on the ${screen_w}x$screen_h screen"
    press_return_on "$box" || fail "the $dialog dialog did not close"
    wait_main || fail "the main window did not come back"
    echo "ok: $dialog"
done

quit_and_check
echo PASS
