#!/usr/bin/env bash
# One copy per user whatever stands in the runtime folder: with the folder
# missing, unwritable, a file, or a folder or a link in the lock's place, a
# second copy is still refused ("Tirilo ... ist bereits aktiv!", exit code 0)
# and leaves the settings file, with the first copy's planned alarm, as it
# was. Where no lock can be made at all the start says so and ends with exit
# code 1 without touching the settings file, not even on a first run.
#
#   single_copy.sh PROGRAM
here=$(dirname "$0")
source "$here/lib.sh"
app=$1
shots=${2:-.}/screenshots
mkdir -p "$shots"

# A root in a container passes every permission check; without its
# capabilities it meets a folder's mode like any user.
ordinary=()
if [ "$(id -u)" = 0 ]; then
    ordinary=(setpriv --bounding-set=-all --inh-caps=-all)
fi

start_window_manager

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
    "${ordinary[@]}" "$app" >>"$work/app.log" 2>&1 &
    first=$!
    main=$(wait_window '^Tirilo \.\.\.$') || fail "$kind: the first copy showed no window"
    # The record of an armed alarm that the refused copy must leave alone.
    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=24.12.2030 07:00:00/' "$ini"
    cp "$ini" "$work/before.ini"

    "${ordinary[@]}" "$app" >>"$work/app.log" 2>&1 &
    second=$!
    box=$(wait_window '^Information$') || fail "$kind: the second copy was not refused"
    press_return_on "$box" || fail "$kind: the box did not close"
    wait_exit "$second"
    [ "$exit_code" = 0 ] || fail "$kind: the refused copy ended with $exit_code"
    cmp -s "$ini" "$work/before.ini" || fail "$kind: the refused copy changed tirilo.ini"
    kill -0 "$first" || fail "$kind: the first copy died"

    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=/' "$ini"
    xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
    wait_exit "$first"
    [ "$exit_code" = 0 ] || fail "$kind: the first copy ended with $exit_code"
    [ ! -e "$work/not-to-be-made" ] || fail "$kind: the lock followed a link"
    echo "ok: $kind"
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
    "${ordinary[@]}" "$app" >>"$work/app.log" 2>&1 &
    pid=$!
    box=$(wait_window '^Tirilo \.\.\.$') || fail "$run: no message without a lock"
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
