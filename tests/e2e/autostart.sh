#!/usr/bin/env bash
# An armed alarm survives the end of the session: arming places an autostart
# entry; the program and its session are killed; a new session runs the
# autostart entries as a desktop's login does (dex), which brings the
# program back with the take-over report; disarming removes the entry, and
# so does the orderly end. A link or a file of the user's under the entry's
# name is never written or removed.
app=$1
source "$(dirname "$0")/lib.sh"
entry="$XDG_CONFIG_HOME/autostart/tirilo-wecker.desktop"
# The session's own folders only: no entry of the machine's takes part.
export XDG_CONFIG_DIRS="$work/xdg"
mkdir -p "$XDG_CONFIG_DIRS"

start_window_manager
start_program
wait_main || fail "no main window"
[ -e "$entry" ] && fail "an autostart entry before arming"
enter_alarm
click_on SpeedButton1
wait_for 5 test -s "$entry" || fail "arming placed no autostart entry"
alarm=$(planned)
[ -n "$alarm" ] || fail "arming wrote no planned alarm"
grep -qx "Exec=$app" "$entry" || fail "the entry does not start the program: $(cat "$entry")"

# The power goes: the program and the session's window manager die at once.
kill -9 "$pid" $(pgrep -x -P $$ openbox)
wait 2>/dev/null || true
[ -s "$entry" ] || fail "the autostart entry did not survive"

# The next login.
start_window_manager
dex --autostart >>"$work/app.log" 2>&1 || fail "dex could not run the autostart entries"
wait_box '^Noch nicht verpa' || fail "no take-over report at the next login"
pid=$(xdotool getwindowpid "$box")
press_return_on "$box" || fail "the box did not close"
wait_main || fail "no main window after the report"

# Armed again, then disarmed: the entry comes and goes with it.
arm "^$alarm\$" || fail "the taken-over alarm is not armed"
wait_for 5 test -s "$entry" || fail "arming again placed no autostart entry"
click_on SpeedButton1
wait_for 5 test ! -e "$entry" || fail "disarming left the autostart entry"
ls -A "$XDG_CONFIG_HOME/autostart" | grep -q . && fail "other files in the autostart folder"

quit
wait_for 20 not alive "$pid" || fail "the program did not end"

# The name is ours alone. A link under it to a file of the user's: arming
# says that the entry cannot be written and stays armed; neither the link
# nor the file it points to is touched, neither then nor at the end.
mine="$work/mine.desktop"
printf '[Desktop Entry]\nType=Application\nName=Mein\nExec=true\n' >"$mine"
cp "$mine" "$work/mine.before"
ln -s "$mine" "$entry"
start_program
wait_main || fail "no main window with the link in place"
enter_alarm
click_on SpeedButton1
wait_error_box || fail "arming over a link reported nothing"
press_return_on "$box" || fail "the error box did not close"
[ -n "$(planned)" ] || fail "the alarm is not armed after the report"
[ -L "$entry" ] && [ "$(readlink "$entry")" = "$mine" ] || fail "the link was replaced"
cmp -s "$mine" "$work/mine.before" || fail "arming wrote through the link: $(cat "$mine")"
disarm || fail "not disarmed"
quit_and_check "the end with the link in place gave"
[ -L "$entry" ] && cmp -s "$mine" "$work/mine.before" || fail "the end touched the link"

# A file of the user's under the name, and a run that arms nothing: the end
# leaves it.
rm "$entry"
cp "$mine" "$entry"
start_program
wait_main || fail "no main window with a file of the user's in place"
quit_and_check "the end with the user's file gave"
cmp -s "$entry" "$work/mine.before" || fail "the end removed or changed the user's file"
echo PASS
