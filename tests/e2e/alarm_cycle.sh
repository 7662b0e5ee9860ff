#!/usr/bin/env bash
# The alarm in the running program, driven from outside with a clock that
# runs sixty times as fast: entry by double-click, arming, a crash while
# armed and the take-over at the next start, the firing with the pointer
# held on the alarm button, the stop click that frees it, and the missed
# report after a later start.
app=$1
source "$(dirname "$0")/lib.sh"
shots=${2:-.}/screenshots
mkdir -p "$shots"
start_window_manager

start_program --at "2026-12-16 10:03:27"
wait_main || fail "no main window"
enter_alarm
arm '^16.12.2026 10:1[0-9]:[0-5][0-9]$' || fail "arming wrote no planned alarm: '$(planned)'"
alarm=$(planned)
screenshot "$shots/armed.png"

# A crash while armed: the next start, two minutes before the alarm, takes
# it over. It comes back with many chords and a clock only ten times as
# fast, so that the alarm still sounds when the stop click comes even on a
# busy machine: 255 chords last about fifteen seconds then.
kill_program
sed -i 's/^Speakerloop=.*/Speakerloop=255/I' "$ini"
start_program --at "$(before_alarm "$alarm" "2 minutes")" --rate x10
wait_box '^Noch nicht verpa' || fail "no take-over report after the crash"
screenshot "$shots/taken-over.png"
press_return_on "$box" || fail "the box did not close"
wait_main || fail "no main window after the report"
arm "^$alarm\$" || fail "taken-over alarm not armed"
pointer_away # so that the firing shows

# The firing: the pointer jumps to the alarm button and stays in the window.
fire_wait 60 || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
wait_for 3 pointer_held || fail "pointer left the window: $(pointer)"

# The stop click frees it.
stop
wait_for 3 pointer_free || fail "pointer still held after the stop click: $(pointer)"

# Killed again before the record was emptied: a later start reports it missed.
kill_program
start_program --at "2026-12-16 11:00:00"
wait_box '^Leider verpa' || fail "no missed report"
screenshot "$shots/missed.png"
press_return_on "$box" || fail "the box did not close"
wait_main || fail "no main window after the missed report"
quit_and_check
[ -z "$(planned)" ] || fail "orderly end left the planned alarm"
echo PASS
