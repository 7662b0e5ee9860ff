#!/usr/bin/env bash
# Start-up time to the first shown window and memory of tirilo beside a bare
# Qt window, as medians over several runs and as ratios. Prints figures only;
# nothing here passes or fails on them.
#
#   BENCH_RUNS      counted runs per program (default 15)
#   BENCH_BUILD     build folder (default build)
#   BENCH_NO_BUILD  1: measure what is already built
#   BENCH_SOUND_RUNS  alarms and refusals for the sound latencies (default 7)
#   BENCH_DUE_RUNS    alarms on the real clock (default 20)
#
# Then the sound latencies: from the tick that fires the alarm and from a
# refused step to the first audible sample, on a private null sink; and on
# the real clock with the window's own timer, from the alarm's due second to
# the first audible sample and to the pointer on the stop button, and the
# clock's tick against the wall clock's second.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BENCH_BUILD:-build}"
runs="${BENCH_RUNS:-15}"
rounds=3
per_round=$(((runs + rounds - 1) / rounds))
bin="$build/bin"

measure() {
    local out="$1" round
    # As on a desktop: a session bus of its own (without any, D-Bus would
    # start one behind the programs' backs), a window manager and a tray host.
    source tests/e2e/lib.sh
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
        >/dev/null 2>&1 &
    wait_for 5 test -S "$work/bus" || true
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
    start_window_manager
    trayer --edge bottom --align left --SetDockType true --widthtype pixel --width 64 \
        --height 32 >/dev/null 2>&1 &
    wait_for 10 sh -c 'xdotool search --name ^panel$ >/dev/null 2>&1' || echo "bench.sh: no tray host" >&2
    # Qt must pick its platform as it would on a desktop; an inherited
    # offscreen setting would never map a window.
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    # One settings folder for all runs: the first run creates tirilo.ini,
    # the others start the way a user starts it every day.
    mkdir -p "$out/config"
    # The programs take turns in rounds, so that a slower stretch of the
    # machine falls on all of them alike. One program failing to show its
    # window still leaves the others' figures.
    for round in $(seq "$rounds"); do
        "$bin/startup_bench" --runs "$per_round" --title "bare" -- "$bin/bench_bare_window" |
            tee -a "$out/bare" || true
        "$bin/startup_bench" --runs "$per_round" --title "bare text" \
            -- "$bin/bench_bare_window" --text | tee -a "$out/text" || true
        "$bin/startup_bench" --runs "$per_round" --config "$out/config" --title "Tirilo ..." \
            -- "$bin/tirilo" | tee -a "$out/tirilo" || true
    done
}

# Runs inside the X server started below.
if [[ "${1:-}" == --measure ]]; then
    measure "$2"
    exit 0
fi

if [[ "${BENCH_NO_BUILD:-0}" != 1 ]]; then
    scripts/build.sh "$build"
fi
for program in startup_bench bench_bare_window tirilo sound_latency_bench; do
    if [[ ! -x "$bin/$program" ]]; then
        echo "bench.sh: $bin/$program is missing; build first" >&2
        exit 1
    fi
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The server does not reset when the last program of a run ends: the next run
# could otherwise find it gone for a moment ("cannot open display").
unset DBUS_SESSION_BUS_ADDRESS
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --measure "$out"

# median FILE COLUMN: the median of one figure over all counted runs.
median() {
    awk -v col="$2" '$1 == "run" { print $col }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
                                   else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }'
}

echo
echo "median of $((rounds * per_round)) runs each in $rounds rounds, Xvfb with openbox, trayer and a"
echo "session bus, settings file present"
echo "(bare text: the bare window with one label of text in the desktop's default face)"
printf '%-14s %10s %10s %10s %12s %12s %8s\n' "" "bare" "bare text" "tirilo" "tirilo/bare" "tirilo/text" "target"
# Columns of startup_bench's run lines: "run N startup MS ms pss KB kB rss KB kB peak rss KB kB".
# The targets are against the window with one label: what any program with
# text pays.
for row in "start-up ms:4:1.0" "PSS kB:7:1.15" "RSS kB:10:" "peak RSS kB:14:"; do
    IFS=: read -r label col target <<<"$row"
    bare="$(median "$out/bare" "$col")"
    text="$(median "$out/text" "$col")"
    tirilo="$(median "$out/tirilo" "$col")"
    printf '%-14s %10s %10s %10s %12s %12s %8s\n' "$label" "$bare" "$text" "$tirilo" \
        "$(ratio "$tirilo" "$bare")" "$(ratio "$tirilo" "$text")" "${target:+≤ ${target}× text}"
done

echo
# The sound bench needs no window system of its own; the sink's recording is
# its clock.
QT_QPA_PLATFORM=offscreen scripts/with-audio.sh "$bin/sound_latency_bench" "${BENCH_SOUND_RUNS:-7}" \
    "${BENCH_DUE_RUNS:-20}" 2>/dev/null

# The cost of waiting with an armed alarm: CPU time and wake-ups per thread,
# beside the bare window (IDLE_SECONDS per stretch, two stretches).
echo
BENCH_BUILD="$build" scripts/idle_bench.sh
