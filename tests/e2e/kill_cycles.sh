#!/usr/bin/env bash
# The planned alarm survives any crash: the running program is armed and
# disarmed again and again and killed with SIGKILL at random moments, right
# after a click, while the click's write may be under way. After every kill
# the settings file parses and its planned alarm is either empty or the
# armed one whole; the next start takes exactly that alarm over (arming it
# writes the same text again) or, with none on record, reports nothing.
#
#   kill_cycles.sh PROGRAM [CYCLES]
here=$(dirname "$0")
source "$here/lib.sh"
app=$1
cycles=${2:-200}
start_window_manager

start() {
    "$app" >>"$work/app.log" 2>&1 &
    pid=$!
}

# Every line a section, a key with its value, a comment or empty; the planned
# alarm empty or a whole date-time text.
check_file() {
    local bad
    bad=$(grep -nvE '^(\[[^]]+\]|[^=[;]+=.*|;.*|)$' "$ini" || true)
    [ -z "$bad" ] || fail "the settings file does not parse after a kill: $bad"
    grep -qiE '^PlanWeckzeit=([0-3][0-9]\.[01][0-9]\.[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9])?$' "$ini" ||
        fail "planned alarm torn: '$(planned)'"
}

# The main window after a start, with whatever report the record asks for.
come_up() {
    local expected=$1 box
    if [ -n "$expected" ]; then
        box=$(wait_window '^Noch nicht verpa') ||
            fail "no take-over report for '$expected'"
        press_return_on "$box" || fail "the report did not close"
    fi
    main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
    client_origin "$main"
    if [ -z "$expected" ] && xdotool search --onlyvisible --name 'verpa' >/dev/null 2>&1; then
        fail "a report with no alarm on record"
    fi
}

# An alarm some hours ahead, so that none fires while the test runs.
enter_alarm() {
    click_on EditMin 2
    click_on EditStd 2
    click_on EditStd 2
    click_on EditStd 2
}

start
come_up ""
enter_alarm
kills=0
takeovers=0
empties=0
done_cycles=0
while ((done_cycles < cycles)); do
    # A few clicks on the alarm button, each arming or disarming, then one
    # more and a kill right after it: it may land before, during or after
    # that click's write.
    clicks=$((RANDOM % 8))
    for _ in $(seq $clicks); do
        click_on SpeedButton1
    done
    click_on SpeedButton1
    sleep "0.$(printf '%03d' $((RANDOM % 150)))"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    kills=$((kills + 1))
    done_cycles=$((done_cycles + (clicks + 2) / 2))

    check_file
    expected=$(planned)
    start
    come_up "$expected"
    if [ -n "$expected" ]; then
        # Taken over: arming it writes exactly the same alarm again.
        click_on SpeedButton1
        wait_for 5 sh -c "grep -qx 'PlanWeckzeit=$expected' '$ini'" ||
            fail "taken over '$expected', armed '$(planned)'"
        click_on SpeedButton1
        wait_for 5 sh -c "grep -qx 'PlanWeckzeit=' '$ini'" || fail "disarming left '$(planned)'"
        takeovers=$((takeovers + 1))
    else
        empties=$((empties + 1))
        # The entry may be empty (a first start or a cleared one): make one.
        enter_alarm
    fi
done

xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "end gave $exit_code"
check_file
[ -z "$(planned)" ] || fail "orderly end left the planned alarm"
echo "PASS: $done_cycles arm/disarm cycles, $kills kills: $takeovers alarms taken over, $empties starts with none on record"
