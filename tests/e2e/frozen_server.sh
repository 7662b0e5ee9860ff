#!/usr/bin/env bash
# The sound server stops answering (frozen, as a stalled output or a wedged
# server does) while the program starts, at a refused step, at the alarm and
# during a sound test: the window comes and answers every time, the alarm
# holds the pointer and a click ends it; killed and started again, the server
# plays the next sound test. Run under with-audio.sh and xvfb-run.
app=$1
source "$(dirname "$0")/lib.sh"
shots=${2:-.}/screenshots/frozen-server
mkdir -p "$shots"

server=${TIRILO_AUDIO_SERVER_PID:?runs under with-audio.sh}
freeze() { kill -STOP "$server"; }
thaw() { kill -CONT "$server" 2>/dev/null || true; }
# A test that fails must not leave the server frozen for the script that
# ends it.
trap 'thaw; cleanup' EXIT

# The main window made the active one, within five seconds. Not with
# windowactivate --sync: that waits in vain (for fifteen seconds a call) for
# a window that a box of ours keeps from becoming active.
activate() {
    xdotool windowactivate "$main" 2>/dev/null || true
    wait_for 5 main_active
}
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
key() {
    activate || fail "the window does not become active; shown: $(shown_boxes)"
    xdotool key --clearmodifiers "$1"
}
# The visible windows of ours other than the main window, with their texts
# as far as the window manager knows them.
shown_boxes() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$w" = "$main" ] || printf '%s ' "$(xdotool getwindowname "$w" 2>/dev/null)"
    done
}

start_window_manager

# As many chords as may be set (a first start keeps the values it reads,
# then writes its defaults). The fast clock shortens the chord thread's
# sleeps as well: 255 chords ring for about two and a half seconds here,
# which keeps the alarm sounding while the instrumented program still opens
# its drum roll (the chords ending first would end the run at once).
printf '[Loops]\nSpeakerloop=255\n' >"$ini"

# The start: the window shows while the server does not answer.
freeze
start_program --at "2026-12-16 10:03:27" --real-timers
wait_main "" 15 || fail "no window while the sound server is frozen"
thaw

# A refused step: its error sound waits on nobody; the entry and the arming
# that follow it are done at once.
enter_alarm
freeze
xdotool mousemove --sync $(at EditStd) click --repeat 3 --delay 150 3
arm '^16.12.2026 ' ||
    fail "the window did not answer after a refused step"
alive || fail "the program died"

# The alarm, with the server still frozen: the window comes, the pointer is
# put on the alarm button and held; the stop click frees it, and the end of
# the run puts it on the clear button.
# A slow machine may take until the alarm over the steps above: the pointer,
# put on the button and held already, then stays in the window when sent away.
on_button_or_held() {
    wait_pointer_at 0 SpeedButton1 || in_window $(pointer)
}
off_button() { [ "$(pointer)" != "$(at SpeedButton1)" ]; }
pointer_away
wait_for 3 off_button || true # or put back on it by the alarm at once
wait_for 30 on_button_or_held || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
pointer_held || fail "pointer left the window: $(pointer)"
stop
wait_for 3 pointer_free || fail "pointer still held after the stop click: $(pointer)"
wait_pointer_at 20 SpeedButton2 || fail "the alarm did not end: pointer at $(pointer)"
alive || fail "the program died"
thaw

# A sound test, frozen, and stopped. The fields still hold the alarm time,
# so the test's end puts the pointer back on the alarm button: that shows
# the stop has been taken. Only then is the server killed and started
# again, as a user would; a server lost while the program has not yet seen
# the stop is lost by a running test, which reports it in a box (and the
# box would take the stop click). The window answers throughout, and the
# next test is heard.
freeze
key ctrl+u
wait_pointer_at 5 SpeedButton1 || fail "the sound test did not start: pointer at $(pointer)"
stop
pointer_away
# The frozen drum roll is given up after the server's start limit.
wait_pointer_at 15 SpeedButton1 ||
    fail "the stop did not end the sound test: pointer at $(pointer); shown: $(shown_boxes)"
alive || fail "the program died"
kill -KILL "$server"
server=$("$TIRILO_AUDIO_START_SERVER") || fail "the sound server did not start again"
start_recording || fail "recording does not start"
# A test asked for while the first still ends is not started: ask again.
for _ in $(seq 20); do
    alive || fail "the program died"
    key ctrl+u
    wait_for 1 loud_since 0 && break
done
loud_since 0 || fail "no sound test heard from the server started again"
screenshot "$shots/after-restart.png"

# The end is refused while the test still sounds: asked until it is over.
# (A stop click here could come after the test's end and arm the alarm.)
for _ in $(seq 30); do
    alive || break
    if activate; then
        xdotool key --clearmodifiers ctrl+b
    elif alive && xdotool getwindowname "$main" >/dev/null 2>&1; then
        fail "the window does not become active; shown: $(shown_boxes)"
    else
        break # ending
    fi
    sleep 1
done
wait_exit "$pid" 5
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
