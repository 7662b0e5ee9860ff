#!/usr/bin/env bash
# The long fuzz run, beyond the bounded one of the test command: each target
# runs for its share of executions (at least ten million in all) or until its
# time is up, on the corpus the test runs have grown. Prints each target's
# executions, time and rate. Needs the fuzz build of scripts/test.sh.
#
#   FUZZ_BUILD  the fuzz build folder (default build-fuzz)
#   FUZZ_SCALE  multiplies every target's executions and time (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
scale=${FUZZ_SCALE:-1}
bin="$build/bin"
if [[ ! -x "$bin/fuzz_integer" ]]; then
    echo "fuzz-long.sh: no fuzz targets in $bin; run scripts/test.sh first" >&2
    exit 1
fi
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# target executions seconds: the settings parser writes a file for every
# run and is slow; the two text parsers make up the bulk.
plan=(
    "fuzz_ini 1000000 600"
    "fuzz_integer 6000000 900"
    "fuzz_datetime 4000000 900"
)
total=0
printf '%-14s %12s %9s %10s\n' target executions seconds "per second"
for row in "${plan[@]}"; do
    read -r target runs seconds <<<"$row"
    corpus="$build/tests/fuzz/corpus-$target"
    mkdir -p "$corpus"
    start=$(date +%s.%N)
    "$bin/$target" -runs=$((runs * scale)) -max_total_time=$((seconds * scale)) -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "tests/fuzz/seeds/$target" \
        >"$log/$target" 2>&1 || { tail -40 "$log/$target"; exit 1; }
    end=$(date +%s.%N)
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log/$target")
    total=$((total + done_runs))
    awk -v t="$target" -v n="$done_runs" -v a="$start" -v b="$end" \
        'BEGIN { printf "%-14s %12d %9.0f %10.0f\n", t, n, b - a, n / (b - a) }'
done
echo "in all: $total executions, no finding"
