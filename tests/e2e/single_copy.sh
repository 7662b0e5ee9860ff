#!/usr/bin/env bash
# One copy per user whatever stands in the runtime folder: with the folder
# missing, unwritable, a file, or a folder or a link in the lock's place, a
# second copy is still refused ("Tirilo ... ist bereits aktiv!", exit code 0)
# above every window and leaves the settings file, with the first copy's
# planned alarm, as it was; the first copy, armed and out of sight in the
# taskbar or the tray, is not told and stays where it is.
# Where no lock can be made at all the start says so and ends with exit
# code 1 without touching the settings file, not even on a first run.
#
#   single_copy.sh PROGRAM
app=$1
source "$(dirname "$0")/lib.sh"
shots=${2:-.}/screenshots
mkdir -p "$shots"

# A root in a container passes every permission check; without its
# capabilities it meets a folder's mode like any user.
ordinary=()
if [ "$(id -u)" = 0 ]; then
    ordinary=(setpriv --bounding-set=-all --inh-caps=-all)
fi

start_window_manager

# stacked_above WID: the windows stacked above the given one, by title.
stacked_above() {
    local id seen=""
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*#//; s/,/ /g'); do
        if [ -n "$seen" ]; then
            xdotool getwindowname "$id" 2>/dev/null || echo "$id"
        fi
        [ "$((id))" = "$1" ] && seen=1
    done
    [ -n "$seen" ] || echo "(the window is not in the stacking list)"
}
# refused_above CASE [PREFIX...]: a second copy started is refused with its
# message above every window, and ends with exit code 0 once it is closed.
refused_above() {
    local case=$1 above
    shift
    start_program --var second "$@"
    wait_box '^Information$' || fail "$case: the second copy was not refused"
    above=$(stacked_above "$box")
    [ -z "$above" ] || fail "$case: the message is not above every window; above it: $above"
    screenshot "$shots/second-copy-$case.png"
    press_return_on "$box" || fail "$case: the box did not close"
    wait_exit "$second"
    [ "$exit_code" = 0 ] || fail "$case: the refused copy ended with $exit_code"
}
# runtime_as KIND: a fresh runtime folder as the case has it.
runtime_as() {
    local dir="$work/run-$1"
    case $1 in
    missing) ;;
    unwritable) mkdir -m 500 "$dir" ;;
    file) : >"$dir" ;;
    lock-folder) mkdir -m 700 "$dir" && mkdir "$dir/tirilo.lock" ;;
    lock-link) mkdir -m 700 "$dir" && ln -s "$work/not-to-be-made" "$dir/tirilo.lock" ;;
    esac
    export XDG_RUNTIME_DIR=$dir
}

for kind in missing unwritable file lock-folder lock-link; do
    runtime_as "$kind"
    start_program "${ordinary[@]}"
    wait_main || fail "$kind: the first copy showed no window"
    # The record of an armed alarm that the refused copy must leave alone.
    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=24.12.2030 07:00:00/' "$ini"
    cp "$ini" "$work/before.ini"

    refused_above "$kind" "${ordinary[@]}"
    cmp -s "$ini" "$work/before.ini" || fail "$kind: the refused copy changed tirilo.ini"
    alive || fail "$kind: the first copy died"

    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=/' "$ini"
    quit_and_check "$kind: the first copy ended with"
    [ ! -e "$work/not-to-be-made" ] || fail "$kind: the lock followed a link"
    echo "ok: $kind"
done

# Started again while the first copy is armed and out of sight, minimised
# to the taskbar (no tray host) or hidden to the tray: the first copy is
# not told. Its window stays out of sight while the second copy's message
# is shown above every window and after it has ended, the alarm stays
# armed as it was, and nothing listens beside the lock.
export XDG_RUNTIME_DIR="$work/run-private"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for hidden in taskbar tray; do
    if [ "$hidden" = tray ]; then
        start_tray_host || fail "no tray host"
    fi
    start_program
    wait_main || fail "$hidden: the first copy showed no window"
    enter_alarm
    arm '^..' || fail "$hidden: not armed"
    hide || fail "$hidden: the armed window was not hidden"
    cp "$ini" "$work/before.ini"

    refused_above "$hidden"
    # Whatever the refused copy might have sent went out before its message
    # was shown, long before the message was found and closed.
    ! viewable "$main" ||
        fail "$hidden: the first copy's window came out of the $hidden"
    alive || fail "$hidden: the first copy died"
    cmp -s "$ini" "$work/before.ini" || fail "$hidden: the alarm did not stay armed as it was"
    [ -z "$(find "$XDG_RUNTIME_DIR" -type s)" ] ||
        fail "$hidden: something listens in the runtime folder: $(find "$XDG_RUNTIME_DIR" -type s)"
    echo "ok: left alone in the $hidden"

    # The armed copy cannot be ended from outside but by a signal; its
    # planned alarm is emptied so the next start finds none.
    kill_program
    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=/' "$ini"
done

# No lock anywhere: a file in the runtime folder's place (a missing one the
# toolkit would make) and a folder in the lock's place beside the settings.
# Once with a planned alarm on record, once on a first run.
rm -rf "$work/run-file"
runtime_as file
rm -f "$XDG_CONFIG_HOME/tirilo.lock"
mkdir "$XDG_CONFIG_HOME/tirilo.lock"
sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=24.12.2030 07:00:00/' "$ini"
cp "$ini" "$work/before.ini"
for run in record first-run; do
    if [ "$run" = first-run ]; then
        rm "$ini"
    fi
    start_program "${ordinary[@]}"
    wait_box '^Tirilo \.\.\.$' || fail "$run: no message without a lock"
    screenshot "$shots/no-lock.png"
    press_return_on "$box" || fail "$run: the message did not close"
    wait_exit "$pid"
    [ "$exit_code" = 1 ] || fail "$run: a start without a lock ended with $exit_code"
    if [ "$run" = first-run ]; then
        [ ! -e "$ini" ] || fail "a start without a lock made tirilo.ini"
    else
        cmp -s "$ini" "$work/before.ini" || fail "a start without a lock changed tirilo.ini"
    fi
    echo "ok: no lock, $run"
done
echo "PASS"
