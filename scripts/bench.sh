#!/usr/bin/env bash
# Start-up time to the first shown window and memory of tirilo beside a bare
# Qt window, as medians over several runs and as ratios. Prints figures only;
# nothing here passes or fails on them.
#
#   BENCH_RUNS      counted runs per program (default 15)
#   BENCH_BUILD     build folder (default build)
#   BENCH_NO_BUILD  1: measure what is already built
#   BENCH_SOUND_RUNS  alarms and refusals for the sound latencies (default 7)
#
# Then the sound latencies: from the tick that fires the alarm and from a
# refused step to the first audible sample, on a private null sink.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BENCH_BUILD:-build}"
runs="${BENCH_RUNS:-15}"
bin="$build/bin"

measure() {
    local out="$1"
    # Qt must pick its platform as it would on a desktop; an inherited
    # offscreen setting would never map a window.
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    # One program failing to show its window still leaves the other's figures.
    "$bin/startup_bench" --runs "$runs" --title "bare" -- "$bin/bench_bare_window" |
        tee "$out/bare" || true
    echo
    # One settings folder for all runs: the warm-up run creates tirilo.ini,
    # the counted runs start the way a user starts it every day.
    mkdir -p "$out/config"
    "$bin/startup_bench" --runs "$runs" --config "$out/config" --title "Tirilo ..." \
        -- "$bin/tirilo" |
        tee "$out/tirilo" || true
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

# A bare server without window manager: top-level windows are children of the
# root window, and no manager's own work lands in the start-up time. The
# server does not reset when the last program of a run ends: the next run
# could otherwise find it gone for a moment ("cannot open display").
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --measure "$out"

field() { # file key
    local value
    value="$(sed -n "s/^result .*\b$2=\([0-9.]*\).*/\1/p" "$1")"
    echo "${value:--}"
}

echo
echo "median of $runs runs each, bare Xvfb, settings file present"
printf '%-16s %12s %12s %12s\n' "" "bare" "tirilo" "tirilo/bare"
for row in "start-up ms:startup_ms" "PSS kB:pss_kb" "RSS kB:rss_kb" "peak RSS kB:maxrss_kb"; do
    label="${row%%:*}"
    key="${row##*:}"
    bare="$(field "$out/bare" "$key")"
    tirilo="$(field "$out/tirilo" "$key")"
    ratio="$(awk -v a="$tirilo" -v b="$bare" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }')"
    printf '%-16s %12s %12s %12s\n' "$label" "$bare" "$tirilo" "$ratio"
done

echo
# The sound bench needs no window system of its own; the sink's recording is
# its clock.
QT_QPA_PLATFORM=offscreen scripts/with-audio.sh "$bin/sound_latency_bench" "${BENCH_SOUND_RUNS:-7}" 2>/dev/null

# The cost of waiting with an armed alarm: CPU time and wake-ups per thread,
# beside the bare window (IDLE_SECONDS per stretch, two stretches).
echo
BENCH_BUILD="$build" scripts/idle_bench.sh
