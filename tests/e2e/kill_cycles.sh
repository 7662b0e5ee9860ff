#!/usr/bin/env bash
# The planned alarm survives any crash: the running program is armed and
# disarmed again and again and killed with SIGKILL at random moments, right
# after a click, while the click's write may be under way. After every kill
# the settings file parses and its planned alarm is either empty or the
# armed one whole; the next start takes exactly that alarm over (arming it
# writes the same text again) or, with none on record, reports nothing.
#
#   kill_cycles.sh PROGRAM [CYCLES]
app=$1
source "$(dirname "$0")/lib.sh"
cycles=${2:-200}
start_window_manager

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
    local expected=$1
    if [ -n "$expected" ]; then
        wait_box '^Noch nicht verpa' ||
            fail "no take-over report for '$expected'"
        press_return_on "$box" || fail "the report did not close"
    fi
    wait_main || fail "no main window"
    if [ -z "$expected" ] && xdotool search --onlyvisible --name 'verpa' >/dev/null 2>&1; then
        fail "a report with no alarm on record"
    fi
}

# An alarm some hours ahead, so that none fires while the test runs.
enter_later_alarm() {
    click_on EditMin 2
    click_on EditStd 2
    click_on EditStd 2
    click_on EditStd 2
}

start_program
come_up ""
enter_later_alarm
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
    kill_program
    kills=$((kills + 1))
    done_cycles=$((done_cycles + (clicks + 2) / 2))

    check_file
    expected=$(planned)
    start_program
    come_up "$expected"
    if [ -n "$expected" ]; then
        # Taken over: arming it writes exactly the same alarm again.
        arm "^$expected\$" || fail "taken over '$expected', armed '$(planned)'"
        disarm || fail "disarming left '$(planned)'"
        takeovers=$((takeovers + 1))
    else
        empties=$((empties + 1))
        # The entry may be empty (a first start or a cleared one): make one.
        enter_later_alarm
    fi
done

quit_and_check
check_file
[ -z "$(planned)" ] || fail "orderly end left the planned alarm"
echo "PASS: $done_cycles arm/disarm cycles, $kills kills: $takeovers alarms taken over, $empties starts with none on record"
