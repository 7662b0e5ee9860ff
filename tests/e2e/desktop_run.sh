#!/usr/bin/env bash
# The whole alarm on a desktop: the installed program under a window
# manager, a tray host and an audio server whose output is recorded, driven
# only from outside with a clock that runs sixty times as fast. Run under
# with-audio.sh and xvfb-run.
source "$(dirname "$0")/lib.sh"
build=$1
shots="$build/screenshots/desktop"
mkdir -p "$shots"

cmake --install "$build" --prefix "$work/inst" >/dev/null || fail "install failed"
app="$work/inst/bin/tirilo"
[ -f "$work/inst/share/tirilo/tirilo.wav" ] || fail "drum roll not installed"
[ -f "$work/inst/share/applications/de.tirilo.Tirilo.desktop" ] || fail "no menu entry"

start_window_manager
start_tray_host || fail "no tray host"

# The sink's monitor, recorded from before the program starts.
start_recording || fail "recording does not start"

# Timers keep real time; only the wall clock runs fast, so the sound is
# played at its true speed.
start_program --at "2026-12-16 10:03:27" --real-timers
wait_main || fail "no main window"
[ -f "$ini" ] || fail "first start did not create tirilo.ini"
enter_alarm
arm '^16.12.2026 10:1' || fail "arming wrote no planned alarm"
screenshot "$shots/armed.png"

# To the tray and back with a click on the icon.
hide || fail "window not hidden"
tray=$(xdotool search --name '^panel$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$tray")"
screenshot "$shots/in-tray.png"
# The icon sits at the right end of the panel.
xdotool mousemove --sync $((X + WIDTH - 14)) $((Y + HEIGHT / 2)) click 1
wait_for 5 viewable "$main" || fail "the icon did not bring the window back"
client_origin "$main" # the window manager may place it anew: read again at the firing
pointer_away

# The alarm: the window in front, the pointer held on the alarm button,
# sound on the sink.
before=$(recorded)
# On the alarm button while it sounds, on the clear button once it has ended:
# under the fast clock a run can be over between two looks.
fire_wait 40 SpeedButton1 SpeedButton2 || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
wait_for 3 pointer_held || fail "pointer left the window: $(pointer)"
wait_for 5 loud_since "$before" || fail "no sound recorded at the alarm (peak $(loudness_since "$before"))"

# The stop click ends the alarm once the drum roll in progress has played to
# its end, and the pointer goes to the clear button; its click frees it.
stop
wait_pointer_at 10 SpeedButton2 || fail "the alarm did not end after the stop: pointer at $(pointer)"
clear_alarm || fail "pointer still held after the clear click: $(pointer)"
screenshot "$shots/cleared.png"

# Armed again and killed: the next start takes the alarm over. The alarm
# that has rung stays on record until this arming writes the new one; a kill
# before that write would leave the old one, long missed.
rung=$(planned)
planned_anew() { [ -n "$(planned)" ] && [ "$(planned)" != "$rung" ]; }
enter_alarm
click_on SpeedButton1
wait_for 5 planned_anew || fail "second arming wrote nothing over '$rung'"
kill_program
# Back a quarter of an hour before the planned alarm: under the fast clock a
# start that takes a few seconds would otherwise find it missed.
start_program --at "$(before_alarm "$(planned)" "15 minutes")" --real-timers
wait_box '^Noch nicht verpa' || fail "no take-over report"
report=$box
screenshot "$shots/taken-over.png"

# A second copy is refused while this one runs.
start_program --var second --log /dev/null
wait_box '^Information$' || fail "second copy showed no message"
# Above the running copy's always-on-top window, not hidden beneath it.
kept_above() { xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
wait_for 5 kept_above || fail "the second copy's message is not kept above other windows"
press_return_on "$box" || fail "message did not close"
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "refused copy ended with $exit_code"

press_return_on "$report" || fail "the report did not close"
wait_main || fail "no main window after the report"
quit_and_check
echo PASS
