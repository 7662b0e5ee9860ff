#!/usr/bin/env bash
# What tirilo costs while it waits with an armed alarm, beside a bare Qt
# window idling at the same time: CPU time per minute and wake-ups (context
# switches of all threads) per second, and which thread wakes how often.
# Prints figures only; nothing here passes or fails on them.
#
#   BENCH_BUILD   build folder (default build)
#   IDLE_SECONDS  real seconds per stretch (default 60); four stretches
#   IDLE_AUDIO    1: a private PulseAudio server with a null sink
#                 (scripts/with-audio.sh) instead of none
#
# Four stretches, each with a fresh tirilo, armed from outside like a user
# would (an alarm more than an hour ahead, so it never fires while measured)
# where the stretch says so:
#   waiting      not armed, the window shown: the clock alone;
#   armed        armed, the window shown: the clock and the countdown;
#   tray         armed and hidden to the tray host's icon (trayer), whose
#                tooltip counts down;
#   fast clock   armed and shown, with libfaketime running tirilo's clock
#                600/IDLE_SECONDS times as fast, so that ten armed minutes
#                of its clock (600 ticks) pass in IDLE_SECONDS. Its figures
#                are per minute and second of its own clock; what wakes by
#                real time is undercounted there and libfaketime's own cost
#                is counted.
# The bare window has no clock; a second bare window is woken once a second
# by a timer that does nothing, the floor of any clock's waiting. Both run
# unaccelerated through all stretches and are measured over the same real
# seconds. Targets: shown, one wake-up a second and at most 1.3 times the
# CPU of the window with a tick that does nothing; hidden in the tray, at
# most 0.05 wake-ups a second (the tooltip's countdown, once a minute).
set -euo pipefail
# libfaketime leaves the files' times real: fontconfig must not take the
# machine's font cache for stale and write it anew.
export NO_FAKE_STAT=1
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

build="${BENCH_BUILD:-build}"
seconds="${IDLE_SECONDS:-60}"
bin="$build/bin"
settle=2    # after arming, before the stretch begins
start_time="2026-12-16 10:03:27"

# snapshot PID FILE: the process's CPU ticks (all threads, ended ones too)
# and, per live thread, its context switches and time on the CPU.
snapshot() {
    local pid=$1 task counts sched comm
    {
        echo "wall $(date +%s.%N)"
        echo "cpu $(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }')"
        for task in /proc/"$pid"/task/*; do
            # A thread may end between the listing and the reading.
            counts=$(awk '/^voluntary_ctxt_switches/ { v = $2 }
                          /^nonvoluntary_ctxt_switches/ { n = $2 }
                          END { print v, n }' "$task/status" 2>/dev/null) || continue
            read -r sched _ 2>/dev/null <"$task/schedstat" || continue
            comm=$(cat "$task/comm" 2>/dev/null) || continue
            printf 'task\t%s\t%s\t%s\t%s\n' "${task##*/}" "${counts/ /$'\t'}" "$sched" "$comm"
        done
    } >"$2"
}

# arm_window WID: a double-click on the alarm's minutes enters the next full ten
# minutes or so, one on the duration's hours steps it up an hour; then the
# alarm button. The pointer leaves both windows at once, so no hover or
# tooltip is measured.
arm_window() {
    client_origin "$1"
    enter_alarm
    click_on EditInStd 2
    sleep 0.3
    click_on SpeedButton1
    xdotool mousemove 1019 763
    wait_for 5 sh -c "grep -q '^PlanWeckzeit=.' '$ini'"
}

# stretch NAME FACTOR MODE: a fresh tirilo with its clock FACTOR times as
# fast (1: the real clock, no libfaketime), armed unless MODE is waiting,
# hidden to the tray if MODE is tray; then both programs measured over the
# same IDLE_SECONDS.
stretch() {
    local name=$1 factor=$2 mode=$3 pid main
    # No planned alarm from the stretch before: the start shows no box.
    rm -f "$ini"
    if [[ "$factor" == 1 ]]; then
        "$bin/tirilo" >>"$work/app.log" 2>&1 &
    else
        LD_PRELOAD="$libfaketime" FAKETIME="@$start_time x$factor" "$bin/tirilo" \
            >>"$work/app.log" 2>&1 &
    fi
    pid=$!
    main=$(wait_window '^Tirilo \.\.\.$') || fail "no tirilo window"
    if [[ "$mode" != waiting ]]; then
        arm_window "$main" || fail "arming wrote no planned alarm"
    fi
    if [[ "$mode" == tray ]]; then
        xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+i
        wait_for 5 sh -c "! xwininfo -id $main | grep -q IsViewable" ||
            fail "the window did not go to the tray"
        xdotool mousemove 1019 763
    fi
    sleep "$settle"
    snapshot "$pid" "$out/$name.tirilo.a"
    snapshot "$bare" "$out/$name.bare.a"
    snapshot "$tick" "$out/$name.tick.a"
    sleep "$seconds"
    snapshot "$pid" "$out/$name.tirilo.b"
    snapshot "$bare" "$out/$name.bare.b"
    snapshot "$tick" "$out/$name.tick.b"
    echo "$factor" >"$out/$name.factor"
    echo "$mode" >"$out/$name.mode"
    # Still armed and not fired: a firing alarm fetches the pointer.
    if [[ "$mode" != waiting ]] && { [ -z "$(planned)" ] || [ "$(pointer)" != "1019 763" ]; }; then
        echo "idle_bench.sh: the alarm did not stay armed in the $name stretch" >&2
        echo "bad" >"$out/$name.bad"
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
}

measure() {
    out=$1
    # A session bus of our own, as on a desktop; without any, D-Bus would
    # start one behind our back and leave it running.
    if command -v dbus-daemon >/dev/null; then
        dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
            >/dev/null 2>&1 &
        wait_for 5 test -S "$work/bus" || true
    fi
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
    start_window_manager
    # A notification area for the tray stretch, as on a desktop.
    trayer --edge bottom --align left --SetDockType true --widthtype pixel --width 64 \
        --height 32 >/dev/null 2>&1 &
    wait_for 10 sh -c 'xdotool search --name ^panel$ >/dev/null 2>&1' || fail "no tray host"
    "$bin/bench_bare_window" >>"$work/bare.log" 2>&1 &
    bare=$!
    wait_window '^bare$' >/dev/null || fail "no bare window"
    "$bin/bench_bare_window" --tick >>"$work/bare.log" 2>&1 &
    tick=$!
    wait_window '^bare tick$' >/dev/null || fail "no bare window with a tick"
    stretch waiting 1 waiting
    stretch armed 1 armed
    stretch tray 1 tray
    libfaketime=""
    for candidate in /usr/lib/*/faketime/libfaketime.so.1; do
        [ -e "$candidate" ] && libfaketime=$candidate && break
    done
    if [ -n "$libfaketime" ]; then
        stretch fast "$(awk -v s="$seconds" 'BEGIN { printf "%g", 600 / s }')" armed
    else
        echo "idle_bench.sh: no libfaketime, no fast clock stretch" >&2
    fi
}

# Runs inside the X server started below.
if [[ "${1:-}" == --measure ]]; then
    source tests/e2e/lib.sh
    measure "$2"
    exit 0
fi

for program in bench_bare_window tirilo; do
    if [[ ! -x "$bin/$program" ]]; then
        echo "idle_bench.sh: $bin/$program is missing; build first" >&2
        exit 1
    fi
done
if ! awk -v s="$seconds" 'BEGIN { exit !(s > 0 && s <= 600) }'; then
    echo "idle_bench.sh: IDLE_SECONDS must be more than 0 and at most 600" >&2
    exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Qt must pick the X server started here; a runtime folder of our own, so
# no desktop's sound server takes part unless asked for.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY PULSE_SERVER DBUS_SESSION_BUS_ADDRESS
run=(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" --measure "$out")
if [[ "${IDLE_AUDIO:-0}" == 1 ]]; then
    audio="a private PulseAudio server with a null sink"
    scripts/with-audio.sh "${run[@]}"
else
    audio="no audio server"
    unset XDG_RUNTIME_DIR
    # Nor may a sound server be started for the program.
    printf 'autospawn = no\n' >"$out/client.conf"
    PULSE_CLIENTCONFIG="$out/client.conf" "${run[@]}"
fi

clk_tck=$(getconf CLK_TCK)

# figures NAME PROGRAM: from the two snapshots, the totals as one "result"
# line and per thread name one "thread" line. Threads started within the
# stretch count from zero; those that ended are left out but for a count
# (their CPU ticks stay in the process's total).
figures() {
    local factor=1
    [[ "$2" == tirilo ]] && factor=$(<"$out/$1.factor")
    awk -v factor="$factor" -v tck="$clk_tck" -F '\t' '
        FNR == 1 { file++ }
        /^wall / { split($0, w, " "); wall[file] = w[2]; next }
        /^cpu / { split($0, c, " "); cpu[file] = c[2]; next }
        file == 1 { sched0[$2] = $5; vol0[$2] = $3; invol0[$2] = $4; next }
        {
            seen[$2] = 1
            name = $6
            vol[name] += $3 - vol0[$2]
            invol[name] += $4 - invol0[$2]
            ns[name] += $5 - sched0[$2]
            count[name]++
        }
        END {
            real = wall[2] - wall[1]
            clock = real * factor
            for (tid in sched0) if (!(tid in seen)) ended++
            for (name in count) {
                switches += vol[name] + invol[name]
                voluntary += vol[name]
                total_ns += ns[name]
                printf "thread\t%s\t%d\t%d\t%d\t%.2f\t%.1f\n", name, count[name],
                    vol[name], invol[name], (vol[name] + invol[name]) / clock, ns[name] / 1e6
            }
            cpu_ms = (cpu[2] - cpu[1]) * 1000 / tck
            printf "result real_s=%.1f clock_s=%.0f cpu_per_min=%.1f sched_per_min=%.1f " \
                   "wakeups_per_s=%.2f voluntary_per_s=%.2f ended=%d\n",
                real, clock, cpu_ms * 60 / clock, total_ns / 1e6 * 60 / clock,
                switches / clock, voluntary / clock, ended
        }' "$out/$1.$2.a" "$out/$1.$2.b"
}

value() { # NAME PROGRAM KEY
    if [[ ! -s "$out/$1.$2.b" ]]; then
        echo -
        return
    fi
    figures "$1" "$2" | sed -n "s/^result .*\b$3=\([0-9.]*\).*/\1/p"
}

row() { # NAME LABEL KEY TARGET
    local bare tick tirilo ratio
    bare=$(value "$1" bare "$3")
    tick=$(value "$1" tick "$3")
    tirilo=$(value "$1" tirilo "$3")
    ratio=$(awk -v a="$tirilo" -v b="$tick" \
        'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.1f", a / b; else print "-" }')
    printf '  %-26s %7s %9s %8s %10s %10s\n' "$2" "$bare" "$tick" "$tirilo" "$ratio" "<= $4"
}

stretch_title() { # NAME
    local factor mode
    factor=$(<"$out/$1.factor")
    mode=$(<"$out/$1.mode")
    case $mode in
    waiting) mode="not armed, shown" ;;
    armed) mode="armed, shown" ;;
    tray) mode="armed, in the tray" ;;
    esac
    if [[ "$factor" == 1 ]]; then
        echo "real clock, $mode: $(value "$1" tirilo real_s) s"
    else
        echo "clock x$factor, $mode: $(value "$1" tirilo clock_s) s of tirilo's clock" \
            "in $(value "$1" tirilo real_s) s"
    fi
    [[ -e "$out/$1.bad" ]] && echo "  (the alarm did not stay armed: these figures are void)"
    return 0
}

stretches=()
for name in waiting armed tray fast; do
    [[ -s "$out/$name.tirilo.b" ]] && stretches+=("$name")
done

echo
echo "idle, beside a bare window and a bare window with a one-second tick"
echo "(Xvfb with openbox and trayer, a private session bus, $audio)"
printf '  %-26s %7s %9s %8s %10s %10s\n' "" "bare" "bare+tick" "tirilo" "/bare+tick" "target"
for name in "${stretches[@]}"; do
    stretch_title "$name"
    # Shown, a tick costs what a tick costs: the floor's CPU times 1.3 and
    # one wake-up a second. Hidden, only the tray's countdown, once a minute.
    if [[ $(<"$out/$name.mode") == tray ]]; then
        cpu_target="-" wake_target="0.05"
    else
        cpu_target="1.3x tick" wake_target="1.05"
    fi
    row "$name" "CPU ms per minute" cpu_per_min "$cpu_target"
    row "$name" "  on-CPU ms (schedstat)" sched_per_min "$cpu_target"
    row "$name" "wake-ups per second" wakeups_per_s "$wake_target"
    row "$name" "  voluntary only" voluntary_per_s "$wake_target"
done
echo "CPU ms from utime+stime in 1/$clk_tck s ticks, on-CPU ms from the threads'"
echo "schedstat; wake-ups are context switches (voluntary + involuntary) of all"
echo "threads. With the fast clock tirilo's figures are per minute and second of"
echo "its own clock, the bare windows' per real minute and second. bare+tick is"
echo "the floor: a Qt window woken once a second to do nothing. No ratio (-)"
echo "where it used no CPU or never woke."

echo
echo "per thread: context switches (voluntary/involuntary) and on-CPU ms"
printf '  %-7s %-18s %9s %8s %11s %9s\n' program thread switches "per s" "vol/invol" "CPU ms"
for name in "${stretches[@]}"; do
    stretch_title "$name"
    for program in bare tick tirilo; do
        figures "$name" "$program" | awk -F '\t' -v p="$program" '
            /^thread/ {
                n = $2 ($3 > 1 ? " (" $3 ")" : "")
                printf "%d\t  %-7s %-18s %9d %8s %11s %9s\n", $4 + $5, p, n, $4 + $5, $6, $4 "/" $5, $7
            }' | sort -t $'\t' -k1,1nr | cut -f2-
        ended=$(value "$name" "$program" ended)
        if [[ "$ended" != 0 ]]; then
            printf '  %-7s %s thread(s) ended within the stretch, not listed\n' "$program" "$ended"
        fi
    done
done
