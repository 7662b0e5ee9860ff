#!/usr/bin/env bash
# The sound server stops answering (frozen, as a stalled output or a wedged
# server does) while the program starts, at a refused step, at the alarm and
# during a sound test: the window comes and answers every time, the alarm
# holds the pointer and a click ends it; killed and started again, the server
# plays the next sound test. Run under with-audio.sh and xvfb-run.
here=$(dirname "$0")
source "$here/lib.sh"
app=$1
shots=${2:-.}/screenshots/frozen-server
mkdir -p "$shots"

server=${TIRILO_AUDIO_SERVER_PID:?runs under with-audio.sh}
freeze() { kill -STOP "$server"; }
thaw() { kill -CONT "$server" 2>/dev/null || true; }
# A test that fails must not leave the server frozen for the script that
# ends it.
trap 'thaw; cleanup' EXIT

libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)
start_at() {
    # Timers keep real time; only the wall clock runs fast.
    LD_PRELOAD="$libfaketime" FAKETIME="@$1 x60" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        "$app" >>"$work/app.log" 2>&1 &
    pid=$!
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the program died"; }
# The main window made the active one, within five seconds. Not with
# windowactivate --sync: that waits in vain (for fifteen seconds a call) for
# a window that a box of ours keeps from becoming active.
activate() {
    xdotool windowactivate "$main" 2>/dev/null || true
    wait_for 5 sh -c '[ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]' - "$main"
}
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
start_at "2026-12-16 10:03:27"
main=$(wait_window '^Tirilo \.\.\.$' 15) || fail "no window while the sound server is frozen"
thaw
client_origin "$main"

# A refused step: its error sound waits on nobody; the entry and the arming
# that follow it are done at once.
enter_alarm
freeze
xdotool mousemove --sync $(at EditStd) click --repeat 3 --delay 150 3
click_on SpeedButton1
wait_for 5 sh -c "grep -q '^PlanWeckzeit=16.12.2026 ' '$ini'" ||
    fail "the window did not answer after a refused step"
alive

# The alarm, with the server still frozen: the window comes, the pointer is
# put on the alarm button and held; the stop click frees it, and the end of
# the run puts it on the clear button.
# A slow machine may take until the alarm over the steps above: the pointer,
# put on the button and held already, then stays in the window when sent away.
on_button_or_held() {
    wait_pointer_at 0 SpeedButton1 && return 0
    local px py
    read -r px py <<<"$(pointer)"
    ((px >= ox && py >= oy))
}
off_button() { [ "$(pointer)" != "$(at SpeedButton1)" ]; }
xdotool mousemove 5 5
wait_for 3 off_button || true # or put back on it by the alarm at once
wait_for 30 on_button_or_held || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
pointer_held || fail "pointer left the window: $(pointer)"
click_on SpeedButton1
xdotool mousemove 0 0
wait_for 3 sh -c '[ "$(xdotool getmouselocation --shell | sed -n "s/^X=//p")" = 0 ]' ||
    fail "pointer still held after the stop click: $(pointer)"
wait_pointer_at 20 SpeedButton2 || fail "the alarm did not end: pointer at $(pointer)"
alive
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
click_on SpeedButton1
xdotool mousemove 5 5
# The frozen drum roll is given up after the server's start limit.
wait_pointer_at 15 SpeedButton1 ||
    fail "the stop did not end the sound test: pointer at $(pointer); shown: $(shown_boxes)"
alive
kill -KILL "$server"
server=$("$TIRILO_AUDIO_START_SERVER") || fail "the sound server did not start again"
parec --device=testsink.monitor --format=s16le --rate=44100 --channels=1 --raw \
    --latency-msec=10 "$work/rec.raw" &
wait_for 10 test -s "$work/rec.raw" || fail "recording does not start"
heard() {
    local peak
    peak=$(sox -t raw -r 44100 -e signed -b 16 -c 1 "$work/rec.raw" -n stat 2>&1 |
        sed -n 's/^Maximum amplitude: *//p')
    awk "BEGIN { exit !(${peak:-0} > 0.05) }"
}
# A test asked for while the first still ends is not started: ask again.
for _ in $(seq 20); do
    alive
    key ctrl+u
    wait_for 1 heard && break
done
heard || fail "no sound test heard from the server started again"
screenshot "$shots/after-restart.png"

# The end is refused while the test still sounds: asked until it is over.
# (A stop click here could come after the test's end and arm the alarm.)
for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    if activate; then
        xdotool key --clearmodifiers ctrl+b
    elif kill -0 "$pid" 2>/dev/null && xdotool getwindowname "$main" >/dev/null 2>&1; then
        fail "the window does not become active; shown: $(shown_boxes)"
    else
        break # ending
    fi
    sleep 1
done
wait_exit "$pid" 5
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
