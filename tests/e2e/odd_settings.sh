#!/usr/bin/env bash
# Something other than a regular file of sane size as tirilo.ini (a FIFO, a
# link to /dev/zero, a file of 200 MB) neither hangs nor eats the start: the
# program says it cannot write the settings file and ends with exit code 1,
# and what stands there is left as it was. A regular file of the user's
# keeps every line the program does not write.
#
#   odd_settings.sh PROGRAM
app=$1
source "$(dirname "$0")/lib.sh"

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
    start_program
    wait_box '^Tirilo \.\.\.$' || fail "$kind: no message"
    press_return_on "$box" || fail "$kind: the message did not close"
    wait_exit "$pid"
    [ "$exit_code" = 1 ] || fail "$kind: the start ended with $exit_code"
    [ "$(stat -c '%F %s %Y %i' "$ini")" = "$before" ] || fail "$kind: tirilo.ini was changed"
    echo "ok: $kind"
done

# A file of the user's with lines the program does not write: a key given
# twice (the first one counts), a line without "=", comments, the last one
# without a line end. A start and an orderly end leave it byte for byte.
rm -f "$ini"
printf '[TIRILO]\nDATUM=01.01.2020\n; meine Notizen\n[Loops]\nSpeakerloop=3\nSoundLoop=2\n''Speakerloop=7\nohne Gleichheitszeichen\n[PCSpeaker]\nP=1\n[Sound]\nS=0\n''[Crashdaten]\nPlanWeckzeit=\n\n; Ende' >"$ini"
cp "$ini" "$work/kept.before"
start_program
wait_main || fail "kept: no main window"
quit_and_check "kept: the end gave"
cmp "$ini" "$work/kept.before" || fail "kept: tirilo.ini changed: $(cat -A "$ini")"
echo "ok: kept"
echo "PASS"
