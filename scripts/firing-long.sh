#!/usr/bin/env bash
# The long firing run: the real program, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, fires its alarm hundreds of times on a private
# X server (Xvfb, Openbox, a tray host) with real sound on a private
# PulseAudio null sink, its wall clock run fast by libfaketime in
# TZ=Europe/Berlin across the spring and the autumn clock change. Each run
# puts a planned alarm into tirilo.ini, starts the program shortly before
# it, closes the take-over report and arms the alarm with Ctrl+A; the window
# stays, goes to the tray (Ctrl+I) or, without a tray host, is minimised.
# Once the alarm has fired the run checks that the program lives on, stops
# the alarm by a click on the stop button at once, after a Ctrl+B in the
# middle of the sound (refused) or after letting it ring, and ends the
# program with Ctrl+B.
#
# Crashes are kept: core files land in the run's folder (ulimit -c
# unlimited; core_pattern "core"), sanitizer reports in files of their own.
# Prints a line per run and a summary; exits 1 when a run crashed, ended
# with an error or left a sanitizer report.
#
#   FIRING_RUNS   runs (default 300)
#   FIRING_SEED   seed of the scenario choice (default: the time)
#   FIRING_RATE   speed of the fast clock (default x30)
#   FIRING_BLOCK  runs in a row with the window open, in the tray or
#                 minimised without a tray host (default 10)
#   FIRING_BUILD  the sanitizer build folder (default build-asan; built or
#                 brought up to date for the program alone)
#   FIRING_LOG    where the runs that failed and the summary are kept
#                 (default $FIRING_BUILD/firing-<date>)
set -euo pipefail
# libfaketime leaves the files' times real: fontconfig must not take the
# machine's font cache for stale and write it anew.
export NO_FAKE_STAT=1

if [[ "${1:-}" != --inner ]]; then
    cd "$(dirname "$0")/.."
    build=${FIRING_BUILD:-build-asan}
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        nice -n 10 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTIRILO_SANITIZE=address >/dev/null
    fi
    grep -q '^TIRILO_SANITIZE:STRING=address$' "$build/CMakeCache.txt" || {
        echo "firing-long.sh: $build is not an address-sanitizer build" >&2
        exit 1
    }
    nice -n 10 cmake --build "$build" --target tirilo >/dev/null
    export FIRING_APP=$PWD/$build/bin/tirilo
    export FIRING_ROLL=$PWD/resources/sounds/tirilo.wav
    export FIRING_LOG=${FIRING_LOG:-$PWD/$build/firing-$(date +%Y%m%d-%H%M%S)}
    mkdir -p "$FIRING_LOG"
    echo "firing-long.sh: runs and reports in $FIRING_LOG"
    exec nice -n 10 scripts/with-audio.sh xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        "$PWD/scripts/firing-long.sh" --inner
fi

source "$(dirname "$0")/../tests/e2e/lib.sh"
app=$FIRING_APP
logdir=$FIRING_LOG
runs=${FIRING_RUNS:-300}
rate=${FIRING_RATE:-x30}
block=${FIRING_BLOCK:-10}
speed=${rate#x}
seed=${FIRING_SEED:-$(date +%s)}
RANDOM=$seed
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)
sanitizers=$(cd "$(dirname "$0")/../tests/sanitizers" && pwd)
export TZ=Europe/Berlin LC_ALL=C.UTF-8
export LSAN_OPTIONS=suppressions=$sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ulimit -c unlimited
start_window_manager

tray_pid=""
tray_host() { # on|off
    if [[ $1 = on && -z "$tray_pid" ]]; then
        trayer --edge bottom --align right --SetDockType true --widthtype pixel --width 64 \
            --height 32 >/dev/null 2>&1 &
        tray_pid=$!
        wait_for 10 sh -c 'xdotool search --name ^panel$ >/dev/null 2>&1' || fail "no tray host"
    elif [[ $1 = off && -n "$tray_pid" ]]; then
        kill "$tray_pid" 2>/dev/null || true
        wait "$tray_pid" 2>/dev/null || true
        tray_pid=""
    fi
}

# The clock changes: the last Sundays of March and of October.
spring=(2026-03-29 2027-03-28)
autumn=(2026-10-25 2027-10-31)

# scenario: sets change, day, alarm (local text as tirilo.ini holds it),
# alarm_epoch (when it fires), start_epoch (the program's first moment).
# The moments are written with their zone, as the autumn hour 02:xx comes
# twice.
epoch() { date -d "$1" +%s; }
scenario() {
    local pick=$((RANDOM % 12)) sec=$((RANDOM % 60)) min
    if ((pick < 6)); then
        change=spring day=${spring[RANDOM % 2]}
    else
        change=autumn day=${autumn[RANDOM % 2]}
    fi
    case $pick in
    0 | 1) # fires in the last minute before the clock jumps ahead
        kind=before alarm="01:59:$(printf %02d $sec)"
        alarm_epoch=$(epoch "$day $alarm CET") ;;
    2 | 3) # a moment that does not exist: fires at the jump
        min=$((RANDOM % 60))
        kind=gap alarm="02:$(printf %02d $min):$(printf %02d $sec)"
        alarm_epoch=$(epoch "$day 03:00:00 CEST") ;;
    4 | 5) # the first minutes after the jump
        kind=after alarm="03:0$((RANDOM % 2)):$(printf %02d $sec)"
        alarm_epoch=$(epoch "$day $alarm CEST") ;;
    6 | 7 | 8) # fires in the last minute before the clock goes back an hour
        kind=before alarm="02:59:$(printf %02d $sec)"
        alarm_epoch=$(epoch "$day $alarm CEST") ;;
    9 | 10) # the first 02:xx of the doubled hour, before the change
        kind=first alarm="02:5$((RANDOM % 10)):$(printf %02d $sec)"
        alarm_epoch=$(epoch "$day $alarm CEST") ;;
    11) # after the change: the wall clock goes back first and waits an hour
        kind=after alarm="03:00:$(printf %02d $sec)"
        alarm_epoch=$(epoch "$day $alarm CET") ;;
    esac
    # Time enough to close the report and arm: at least five real seconds.
    start_epoch=$((alarm_epoch - 5 * speed - RANDOM % (3 * speed)))
    if [[ $kind = after && $change = autumn ]]; then
        start_epoch=$(epoch "$day 02:58:30 CEST")
    fi
    alarm="$(date -d "$day" +%d.%m.%Y) $alarm"
}

write_ini() { # PLANNED SOUNDLOOPS SPEAKERLOOPS
    cat >"$ini" <<EOF
[TIRILO]
DATUM=01.01.2026
[Frequenzen]
F1=440
F2=523
F3=659
F4=880
[Dauer]
D1=150
D2=100
D3=125
D4=200
[PCSpeaker]
P=1
[Sound]
S=1
[MaxInStunden]
Max=11
[Crashdaten]
PlanWeckzeit=$1
[Loops]
Speakerloop=$3
SoundLoop=$2
EOF
}

# The sink's loudest sample recorded in a run from a byte offset on.
loud_since() {
    tail -c +"$(($2 + 1))" "$1" | sox -t raw -r 8000 -e signed -b 16 -c 1 - -n stat 2>&1 |
        sed -n 's/^Maximum amplitude: *//p'
}

cp "$FIRING_ROLL" "$XDG_CONFIG_HOME/tirilo.wav"
summary=$logdir/runs.tsv
printf 'run\tchange\tkind\talarm\ttray\tmonotonic\tstop\tfired\tsound\toutcome\n' >"$summary"
fired_count=0 heard_count=0 crash_count=0 error_count=0 unarmed_count=0
started=$SECONDS
echo "seed $seed, $runs runs, clock $rate"

for ((run = 1; run <= runs; run++)); do
    scenario
    # Blocks of runs with the window left open, hidden to the tray, and
    # hidden without a tray host (minimised).
    case $(((run - 1) / block % 3)) in
    0) tray=window; tray_host on ;;
    1) tray=tray; tray_host on ;;
    2) tray=minimised; tray_host off ;;
    esac
    # Half the runs with timers on the real clock (the sound at its speed),
    # half with the monotonic clock run fast as well.
    monotonic=$((RANDOM % 2 ? 1 : 0))
    stops=(click quit ring)
    stop=${stops[RANDOM % 3]}
    dir=$logdir/run-$run
    mkdir -p "$dir"
    write_ini "$alarm" $((1 + RANDOM % 3)) $((1 + RANDOM % 30))
    parec --device=testsink.monitor --format=s16le --rate=8000 --channels=1 --raw \
        --latency-msec=10 "$dir/rec.raw" &
    rec=$!
    wait_for 10 test -s "$dir/rec.raw" || fail "recording does not start"

    : >"$work/app.log"
    env_fast=()
    ((monotonic)) || env_fast=(FAKETIME_DONT_FAKE_MONOTONIC=1)
    (cd "$dir" && exec env LD_PRELOAD="$libfaketime" FAKETIME_FMT=%s \
        FAKETIME="@$start_epoch $rate" "${env_fast[@]}" \
        ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:verify_asan_link_order=0:abort_on_error=1:disable_coredump=0:log_path="$dir/asan" \
        "$app" >>"$work/app.log" 2>&1) &
    pid=$!

    fired=no sound=- outcome="" quit_sent=0
    died() { ! kill -0 "$pid" 2>/dev/null; }
    if box=$(wait_window '^Noch nicht verpa' 30); then
        press_return_on "$box" || true
        main=$(wait_window '^Tirilo \.\.\.$' 10) || main=""
    else
        main=""
    fi
    # Arming writes the planned alarm again: emptied here, it shows the arming.
    if [[ -n "$main" ]]; then
        sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=/' "$ini"
        for _ in 1 2 3; do
            xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+a 2>/dev/null || true
            wait_for 3 grep -qx "PlanWeckzeit=$alarm" "$ini" && break
        done
        grep -qx "PlanWeckzeit=$alarm" "$ini" || main=""
    fi
    if [[ -z "$main" ]]; then
        outcome=unarmed
    else
        if [[ $tray != window ]]; then
            xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+i 2>/dev/null || true
        fi
        xdotool mousemove 5 5
        # Until the window is in front with the pointer on the stop button,
        # or the program has died.
        wait_s=$(((alarm_epoch - start_epoch) / speed + 20))
        before=$(stat -c %s "$dir/rec.raw")
        deadline=$((SECONDS + wait_s))
        while ! died; do
            if xwininfo -id "$main" 2>/dev/null | grep -q IsViewable; then
                client_origin "$main" 2>/dev/null || true
                # On the stop button while the alarm sounds, on the clear
                # button once its sounds have ended: the sounds may be over
                # between two looks.
                here=$(pointer)
                if [[ $here = "$(at SpeedButton1)" || $here = "$(at SpeedButton2)" ]]; then
                    [[ $fired = late ]] || fired=yes
                    [[ $here = "$(at SpeedButton2)" ]] && fired=$fired-ended
                    break
                fi
            fi
            if ((SECONDS > deadline)); then
                # With timers on the real clock the ticks lie a second of
                # real time, many seconds of the fast clock, apart: an alarm
                # in the last of them before the clock goes back is passed
                # over, and the wall clock reaches it again an hour later.
                [[ $change = autumn && $fired = no ]] || {
                    fired=no
                    break
                }
                fired=late
                deadline=$((SECONDS + 3600 / speed + 20))
            fi
            sleep 0.05
        done
        died && fired=no
        if [[ $fired != no ]]; then
            fired_count=$((fired_count + 1))
            # The crash once came within half a second of the firing.
            sleep "0.$((RANDOM % 10))"
            case $stop in
            click) sleep 0.5; died || xdotool click 1; sleep $((1 + RANDOM % 3)) ;;
            ring) sleep $((2 + RANDOM % 4)); died || xdotool click 1; sleep 1 ;;
            quit) # refused while the alarm sounds; the program must live on
                # (once its sounds are over, the Ctrl+B ends it in order)
                quit_sent=1
                died || xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b \
                    2>/dev/null || true
                sleep 1
                died || xdotool click 1 ;;
            esac
            level=$(loud_since "$dir/rec.raw" "$before")
            sound=${level:-0}
            awk "BEGIN { exit !(${sound} > 0.05) }" && heard_count=$((heard_count + 1))
            died && outcome=died
        elif died; then
            outcome=died
        else
            outcome=unfired
            screenshot "$dir/unfired.png"
            { echo "pointer $(pointer), alarm button $(at SpeedButton1)"; xwininfo -id "$main"; } \
                >"$dir/unfired.txt" 2>&1 || true
        fi
    fi
    # The orderly end: Ctrl+B is refused while the button is down (the drum
    # roll in progress plays to its end after the stop), so it is pressed
    # again; a last click on the alarm button stops or disarms what is left.
    terminated=0
    if [[ $outcome != died ]]; then
        for attempt in 1 2 3 4 5 6 7 8; do
            died && break
            # A window still hidden in the tray or minimised takes no keys.
            if ((attempt == 3)) && [[ $outcome = unfired ]] &&
                ! xwininfo -id "$main" 2>/dev/null | grep -q IsViewable; then
                kill -TERM "$pid" 2>/dev/null || true
                terminated=1
                wait_for 5 died || true
                break
            fi
            if ((attempt == 5)) && [[ -n "$main" ]]; then
                client_origin "$main" 2>/dev/null && click_on SpeedButton1 2>/dev/null || true
            fi
            for w in $(xdotool search --onlyvisible --name '^(Noch|Leider) ' 2>/dev/null || true); do
                press_return_on "$w" || true
            done
            for w in $(xdotool search --onlyvisible --name '^Tirilo ' 2>/dev/null || true); do
                xdotool windowactivate --sync "$w" key --clearmodifiers ctrl+b 2>/dev/null || true
            done
            wait_for 2 died || true
        done
        died || screenshot "$dir/screen.png"
    fi
    wait_exit "$pid" 20
    kill "$rec" 2>/dev/null || true
    wait "$rec" 2>/dev/null || true
    report=$(cat "$dir"/asan.* 2>/dev/null | grep -m1 -oE '(ERROR: [A-Za-z]+Sanitizer: [^ ]+|runtime error: .*)' ||
        true)
    if [[ $outcome = died ]] && ((quit_sent && exit_code == 0)) &&
        [[ -z "$report" ]]; then
        outcome=ok
    elif ((terminated)) && [[ -z "$report" ]]; then
        outcome="unfired (ended with SIGTERM, exit $exit_code)"
    elif [[ $outcome = died ]] || { ((exit_code >= 128)) && [[ $report != *LeakSanitizer* ]]; }; then
        outcome="crash (exit $exit_code${report:+; $report})"
        crash_count=$((crash_count + 1))
    elif ((exit_code == 124)); then
        outcome="hang at the end (killed)"
        error_count=$((error_count + 1))
    elif [[ -n "$report" ]] || ((exit_code != 0)); then
        outcome="error (exit $exit_code${report:+; $report})"
        error_count=$((error_count + 1))
    elif [[ -z "$outcome" ]]; then
        outcome=ok
    fi
    [[ $outcome = unarmed || $outcome = unfired* ]] && unarmed_count=$((unarmed_count + 1))
    # A leak is reported at the end, and the report says all there is: the
    # core its abort leaves (hundreds of megabytes) is not kept.
    if [[ $report = *LeakSanitizer* && $outcome = error* ]]; then
        rm -f "$dir"/core*
    fi
    printf '%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$change" "$kind" "$alarm" "$tray" \
        "$monotonic" "$stop" "$fired" "$sound" "$outcome" | tee -a "$summary"
    rm -f "$dir/rec.raw"
    if [[ $outcome = ok ]]; then
        rm -rf "$dir"
    else
        cp "$work/app.log" "$dir/app.log"
    fi
done
tray_host off

minutes=$(((SECONDS - started) / 60))
echo
echo "$runs runs in $minutes min (seed $seed, clock $rate): $fired_count firings seen," \
    "$heard_count with sound on the recording; $crash_count crashes, $error_count ended" \
    "with an error or a sanitizer report, $unarmed_count not armed or not fired"
for dir in "$logdir"/run-*; do
    [[ -d "$dir" ]] || continue
    echo "--- $(basename "$dir"):"
    ls "$dir"
    cat "$dir"/asan.* 2>/dev/null | head -60 || true
    for core in "$dir"/core*; do
        [[ -f "$core" ]] || continue
        gdb -q -batch -ex bt "$app" "$core" 2>/dev/null | tail -30 || true
    done
done
echo "table: $summary"
((crash_count + error_count == 0))
