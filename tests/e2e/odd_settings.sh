#!/usr/bin/env bash
# Something other than a regular file of sane size as tirilo.ini (a FIFO, a
# link to /dev/zero, a file of 200 MB) neither hangs nor eats the start: the
# program says it cannot write the settings file and ends with exit code 1,
# and what stands there is left as it was.
#
#   odd_settings.sh PROGRAM
here=$(dirname "$0")
source "$here/lib.sh"
app=$1

start_window_manager

for kind in fifo dev-zero huge; do
    rm -f "$ini"
    case $kind in
    fifo) mkfifo "$ini" ;;
    dev-zero) ln -s /dev/zero "$ini" ;;
    huge)
        printf '[TIRILO]\nDATUM=01.01.2020\n' >"$ini"
        truncate -s 200M "$ini"
        ;;
    esac
    before=$(stat -c '%F %s %Y %i' "$ini")
    "$app" >>"$work/app.log" 2>&1 &
    pid=$!
    box=$(wait_window '^Tirilo \.\.\.$') || fail "$kind: no message"
    press_return_on "$box" || fail "$kind: the message did not close"
    wait_exit "$pid"
    [ "$exit_code" = 1 ] || fail "$kind: the start ended with $exit_code"
    [ "$(stat -c '%F %s %Y %i' "$ini")" = "$before" ] || fail "$kind: tirilo.ini was changed"
    echo "ok: $kind"
done
echo "PASS"
