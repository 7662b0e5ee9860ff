#!/usr/bin/env bash
# The whole alarm on a desktop: the installed program under a window
# manager, a tray host and an audio server whose output is recorded, driven
# only from outside with a clock that runs sixty times as fast. Run under
# with-audio.sh and xvfb-run.
here=$(dirname "$0")
source "$here/lib.sh"
build=$1
shots="$build/screenshots/desktop"
mkdir -p "$shots"

cmake --install "$build" --prefix "$work/inst" >/dev/null || fail "install failed"
app="$work/inst/bin/tirilo"
[ -f "$work/inst/share/tirilo/tirilo.wav" ] || fail "drum roll not installed"
[ -f "$work/inst/share/applications/de.tirilo.Tirilo.desktop" ] || fail "no menu entry"

start_window_manager
trayer --edge bottom --align right --SetDockType true --widthtype pixel --width 64 \
    --height 32 >/dev/null 2>&1 &
wait_for 10 sh -c 'xprop -root _NET_SUPPORTED >/dev/null && xdotool search --name ^panel$ >/dev/null 2>&1' ||
    fail "no tray host"

# The sink's monitor, recorded from before the program starts.
# Low latency: a null sink that nobody reads from promptly holds new
# streams back for up to two seconds.
parec --device=testsink.monitor --format=s16le --rate=44100 --channels=1 --raw \
    --latency-msec=10 "$work/rec.raw" &
wait_for 10 test -s "$work/rec.raw" || fail "recording does not start"
recorded() { stat -c %s "$work/rec.raw"; }
loud_since() { # BYTES: the loudest sample recorded after that offset
    tail -c +"$(($1 + 1))" "$work/rec.raw" |
        sox -t raw -r 44100 -e signed -b 16 -c 1 - -n stat 2>&1 |
        sed -n 's/^Maximum amplitude: *//p'
}

libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)
start_at() {
    # Timers keep real time; only the wall clock runs fast, so the sound is
    # played at its true speed.
    LD_PRELOAD="$libfaketime" FAKETIME="@$1 x60" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        "$app" >>"$work/app.log" 2>&1 &
    pid=$!
}

start_at "2026-12-16 10:03:27"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
[ -f "$ini" ] || fail "first start did not create tirilo.ini"
client_origin "$main"
enter_alarm
click_on SpeedButton1
wait_for 5 sh -c "grep -q '^PlanWeckzeit=16.12.2026 10:1' '$ini'" || fail "arming wrote no planned alarm"
screenshot "$shots/armed.png"

# To the tray and back with a click on the icon.
click_on SpeedButton2
wait_for 5 sh -c "! xwininfo -id $main | grep -q IsViewable" || fail "window not hidden"
tray=$(xdotool search --name '^panel$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$tray")"
screenshot "$shots/in-tray.png"
# The icon sits at the right end of the panel.
xdotool mousemove --sync $((X + WIDTH - 14)) $((Y + HEIGHT / 2)) click 1
wait_for 5 sh -c "xwininfo -id $main | grep -q IsViewable" || fail "the icon did not bring the window back"
client_origin "$main" # the window manager may place it anew: read again at the firing
xdotool mousemove 5 5

# The alarm: the window in front, the pointer held on the alarm button,
# sound on the sink.
before=$(recorded)
# On the alarm button while it sounds, on the clear button once it has ended:
# under the fast clock a run can be over between two looks.
wait_pointer_at 40 SpeedButton1 SpeedButton2 || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
wait_for 3 pointer_held || fail "pointer left the window: $(pointer)"
loud() { awk "BEGIN { exit !($(loud_since "$before") > 0.05) }"; }
wait_for 5 loud || fail "no sound recorded at the alarm (peak $(loud_since "$before"))"

# The stop click ends the alarm once the drum roll in progress has played to
# its end, and the pointer goes to the clear button; its click frees it.
click_on SpeedButton1
wait_pointer_at 10 SpeedButton2 || fail "the alarm did not end after the stop: pointer at $(pointer)"
click_on SpeedButton2
wait_for 3 pointer_free || fail "pointer still held after the clear click: $(pointer)"
screenshot "$shots/cleared.png"

# Armed again and killed: the next start takes the alarm over. The alarm
# that has rung stays on record until this arming writes the new one; a kill
# before that write would leave the old one, long missed.
rung=$(planned)
planned_anew() { [ -n "$(planned)" ] && [ "$(planned)" != "$rung" ]; }
enter_alarm
click_on SpeedButton1
wait_for 5 planned_anew || fail "second arming wrote nothing over '$rung'"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
# Back a quarter of an hour before the planned alarm: under the fast clock a
# start that takes a few seconds would otherwise find it missed.
start_at "$(before_alarm "$(planned)" "15 minutes")"
box=$(wait_window '^Noch nicht verpa') || fail "no take-over report"
screenshot "$shots/taken-over.png"

# A second copy is refused while this one runs.
"$app" >/dev/null 2>&1 &
second=$!
refused=$(wait_window '^Information$') || fail "second copy showed no message"
# Above the running copy's always-on-top window, not hidden beneath it.
wait_for 5 sh -c "xprop -id $refused _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
    fail "the second copy's message is not kept above other windows"
press_return_on "$refused" || fail "message did not close"
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "refused copy ended with $exit_code"

press_return_on "$box" || fail "the report did not close"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the report"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
