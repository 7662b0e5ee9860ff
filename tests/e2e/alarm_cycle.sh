#!/usr/bin/env bash
# The alarm in the running program, driven from outside with a clock that
# runs sixty times as fast: entry by double-click, arming, a crash while
# armed and the take-over at the next start, the firing with the pointer
# held on the alarm button, the stop click that frees it, and the missed
# report after a later start.
here=$(dirname "$0")
source "$here/lib.sh"
app=$1
shots=${2:-.}/screenshots
mkdir -p "$shots"
start_window_manager

start_at() { # "YYYY-MM-DD hh:mm:ss" [xRATE]: the program with its clock from then on
    # The library itself rather than the faketime wrapper, so that $pid is
    # the program and a kill hits it.
    LD_PRELOAD="$libfaketime" FAKETIME="@$1 ${2:-x60}" "$app" >>"$work/app.log" 2>&1 &
    pid=$!
}
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)

start_at "2026-12-16 10:03:27"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
client_origin "$main"
click_on EditMin 2
wait_for 5 test -n "$(grep -c . "$ini")" || true
click_on SpeedButton1
wait_for 5 sh -c "grep -q '^PlanWeckzeit=16.12.2026 10:1[0-9]:[0-5][0-9]$' '$ini'" ||
    fail "arming wrote no planned alarm: '$(planned)'"
alarm=$(planned)
screenshot "$shots/armed.png"

# A crash while armed: the next start, two minutes before the alarm, takes
# it over. It comes back with many chords and a clock only ten times as
# fast, so that the alarm still sounds when the stop click comes even on a
# busy machine: 255 chords last about fifteen seconds then.
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
sed -i 's/^Speakerloop=.*/Speakerloop=255/I' "$ini"
start_at "$(before_alarm "$alarm" "2 minutes")" x10
box=$(wait_window '^Noch nicht verpa') || fail "no take-over report after the crash"
screenshot "$shots/taken-over.png"
press_return_on "$box" || fail "the box did not close"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the report"
client_origin "$main"
click_on SpeedButton1
wait_for 5 sh -c "grep -qx 'PlanWeckzeit=$alarm' '$ini'" || fail "taken-over alarm not armed"
xdotool mousemove 5 5 # away from the button, so that the firing shows

# The firing: the pointer jumps to the alarm button and stays in the window.
wait_pointer_at 60 SpeedButton1 || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
wait_for 3 pointer_held || fail "pointer left the window: $(pointer)"

# The stop click frees it.
click_on SpeedButton1
wait_for 3 pointer_free || fail "pointer still held after the stop click: $(pointer)"

# Killed again before the record was emptied: a later start reports it missed.
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
start_at "2026-12-16 11:00:00"
box=$(wait_window '^Leider verpa') || fail "no missed report"
screenshot "$shots/missed.png"
press_return_on "$box" || fail "the box did not close"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the missed report"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
[ -z "$(planned)" ] || fail "orderly end left the planned alarm"
echo PASS
