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
key() { xdotool windowactivate --sync "$main" key --clearmodifiers "$1"; }

start_window_manager

# Chords enough to ring for half a minute (a first start keeps the values
# it reads, then writes its defaults): the alarm is still sounding whenever
# it is looked at, even on a slow machine, and a stop ends it.
printf '[Loops]\nSpeakerloop=40\n' >"$ini"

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
xdotool mousemove 5 5
wait_pointer_at 30 SpeedButton1 || fail "alarm did not fire: pointer at $(pointer)"
screenshot "$shots/fired.png"
pointer_held || fail "pointer left the window: $(pointer)"
click_on SpeedButton1
xdotool mousemove 0 0
wait_for 3 sh -c '[ "$(xdotool getmouselocation --shell | sed -n "s/^X=//p")" = 0 ]' ||
    fail "pointer still held after the stop click: $(pointer)"
wait_pointer_at 20 SpeedButton2 || fail "the alarm did not end: pointer at $(pointer)"
click_on SpeedButton2
alive
thaw

# A sound test, frozen; the server is then killed and started again, as a
# user would. The window answers throughout, and the next test is heard.
freeze
key ctrl+u
wait_pointer_at 5 SpeedButton1 || fail "the sound test did not start: pointer at $(pointer)"
click_on SpeedButton1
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
# The test is stopped like an alarm, then the program ends.
click_on SpeedButton1

# The end is refused while the test still sounds: asked until it is over.
for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    key ctrl+b 2>/dev/null || true
    sleep 1
done
wait_exit "$pid" 5
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
echo PASS
