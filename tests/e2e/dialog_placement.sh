#!/usr/bin/env bash
# The settings dialog and the about box open in the middle of the desktop,
# whatever the place of the main window (here moved towards the bottom left
# corner), framed by a real window manager.
#
#   dialog_placement.sh PROGRAM
here=$(dirname "$0")
source "$here/lib.sh"
app=$1

start_window_manager

"$app" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
xdotool windowmove "$main" 40 520
wait_for 5 sh -c "xwininfo -id $main | grep -q 'Absolute upper-left Y: *5[2-9][0-9]'" ||
    fail "the window manager did not move the window"

read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"

# centre_of WID: the centre of the window with its frame, as "x y".
centre_of() {
    local info left right top bottom
    info=$(xwininfo -id "$1")
    read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *//p' | tr -d ',')"
    local x y w h
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    echo "$(((x - ${left:-0}) + (w + ${left:-0} + ${right:-0}) / 2))" \
        "$(((y - ${top:-0}) + (h + ${top:-0} + ${bottom:-0}) / 2))"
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
        xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+e
        box=$(wait_window '^ Einstellungen$') || fail "no settings dialog"
        ;;
    about)
        xdotool windowactivate --sync "$main" key --clearmodifiers alt+h
        wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt 1 ]" ||
            fail "the help menu did not open"
        xdotool key --clearmodifiers f
        box=$(wait_window '^Tirilo \.\.\.  Info$') || fail "no about box"
        ;;
    esac
    wait_for 5 in_the_middle "$box" ||
        fail "the $dialog dialog is centred at $(centre_of "$box"), not on the ${screen_w}x$screen_h screen"
    press_return_on "$box" || fail "the $dialog dialog did not close"
    main=$(wait_window '^Tirilo \.\.\.$') || fail "the main window did not come back"
    echo "ok: $dialog"
done

xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
