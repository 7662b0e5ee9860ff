#!/usr/bin/env bash
# Takes the pictures of every window in docs/ from the real program, built in
# ./build (or the folder given), on a private X server with a window manager
# and a sound server, on a fixed clock: the main window armed (the README's
# and the app stores' picture) and with an alarm for tomorrow, the box after
# a crash in both its texts with the longest date, the settings dialog with
# the greatest counts, and the about box.
#
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != --inside ]; then
    build=$(cd "${1:-$root/build}" && pwd)
    [ -x "$build/bin/tirilo" ] || {
        echo "screenshots: no program in $build/bin (build it first)" >&2
        exit 1
    }
    exec "$root/scripts/with-audio.sh" xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        "$0" --inside "$build/bin/tirilo"
fi
app=$2
source "$root/tests/e2e/lib.sh"
docs="$root/docs"
start_window_manager
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)

# run TIME: starts the program with the clock at TIME, running at its pace.
run() {
    LD_PRELOAD="$libfaketime" FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        "$app" >>"$work/app.log" 2>&1 &
    pid=$!
}
# shoot WID NAME: the window with its frame, as docs/NAME.png.
shoot() {
    sleep 0.5 # painted, and the colon of the clock standing still
    import -frame -window "$1" "$docs/$2.png"
    echo "screenshots: docs/$2.png"
}
# end: the program ends in order.
end() {
    xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
    wait_exit "$pid"
}

# The main window armed, then the settings dialog and the about box.
printf '[Loops]\nSpeakerloop=255\nSoundLoop=255\n' >"$ini"
run "2026-12-16 10:03:27"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
client_origin "$main"
enter_alarm
click_on SpeedButton1
wait_for 5 sh -c "grep -q '^PlanWeckzeit=16.12.2026 ' '$ini'" || fail "not armed"
xdotool mousemove 0 0
shoot "$main" screenshot
click_on SpeedButton1 # disarmed again
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+e
box=$(wait_window '^ Einstellungen$') || fail "no settings dialog"
shoot "$box" settings
press_return_on "$box" || fail "the settings dialog did not close"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the settings"
xdotool windowactivate --sync "$main" key --clearmodifiers alt+h
sleep 0.3
xdotool key --clearmodifiers f
box=$(wait_window '^Tirilo \.\.\.  Info$') || fail "no about box"
shoot "$box" about
press_return_on "$box" || fail "the about box did not close"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the about box"
end

# An alarm for tomorrow.
run "2026-12-16 23:58:10"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
client_origin "$main"
enter_alarm
xdotool mousemove 0 0
shoot "$main" main-tomorrow
end

# The box after a crash: the alarm missed, and one still ahead taken over.
for case in "crash-missed 2026-12-25 Leider" "crash-taken-over 2026-12-24 Noch"; do
    read -r name day caption <<<"$case"
    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=24.12.2026 23:58:58/' "$ini"
    run "$day 20:00:00"
    box=$(wait_window "^$caption.* verpa") || fail "no box after the crash"
    shoot "$box" "$name"
    press_return_on "$box" || fail "the box after the crash did not close"
    main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the crash box"
    end
done
