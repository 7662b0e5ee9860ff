#!/usr/bin/env bash
# An armed alarm survives the end of the session: arming places an autostart
# entry; the program and its session are killed; a new session runs the
# autostart entries as a desktop's login does (dex), which brings the
# program back with the take-over report; disarming removes the entry, and
# so does the orderly end. A link or a file of the user's under the entry's
# name is never written or removed.
here=$(dirname "$0")
source "$here/lib.sh"
app=$1
entry="$XDG_CONFIG_HOME/autostart/tirilo-wecker.desktop"
# The session's own folders only: no entry of the machine's takes part.
export XDG_CONFIG_DIRS="$work/xdg"
mkdir -p "$XDG_CONFIG_DIRS"

start_window_manager
"$app" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window"
client_origin "$main"
[ -e "$entry" ] && fail "an autostart entry before arming"
click_on EditMin 2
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
box=$(wait_window '^Noch nicht verpa') || fail "no take-over report at the next login"
pid=$(xdotool getwindowpid "$box")
press_return_on "$box" || fail "the box did not close"
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window after the report"
client_origin "$main"

# Armed again, then disarmed: the entry comes and goes with it.
click_on SpeedButton1
wait_for 5 sh -c "grep -qx 'PlanWeckzeit=$alarm' '$ini'" || fail "the taken-over alarm is not armed"
wait_for 5 test -s "$entry" || fail "arming again placed no autostart entry"
click_on SpeedButton1
wait_for 5 sh -c "[ ! -e '$entry' ]" || fail "disarming left the autostart entry"
ls -A "$XDG_CONFIG_HOME/autostart" | grep -q . && fail "other files in the autostart folder"

xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_for 20 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end"

# The name is ours alone. A link under it to a file of the user's: arming
# says that the entry cannot be written and stays armed; neither the link
# nor the file it points to is touched, neither then nor at the end.
mine="$work/mine.desktop"
printf '[Desktop Entry]\nType=Application\nName=Mein\nExec=true\n' >"$mine"
cp "$mine" "$work/mine.before"
ln -s "$mine" "$entry"
"$app" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window with the link in place"
client_origin "$main"
click_on EditMin 2
click_on SpeedButton1
box=""
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Tirilo \.\.\.$' 2>/dev/null | grep -vx "$main" | head -n1) || true
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "arming over a link reported nothing"
press_return_on "$box" || fail "the error box did not close"
[ -n "$(planned)" ] || fail "the alarm is not armed after the report"
[ -L "$entry" ] && [ "$(readlink "$entry")" = "$mine" ] || fail "the link was replaced"
cmp -s "$mine" "$work/mine.before" || fail "arming wrote through the link: $(cat "$mine")"
click_on SpeedButton1
wait_for 5 sh -c "[ -z \"\$(sed -n 's/^PlanWeckzeit=//p' '$ini')\" ]" || fail "not disarmed"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "the end with the link in place gave $exit_code"
[ -L "$entry" ] && cmp -s "$mine" "$work/mine.before" || fail "the end touched the link"

# A file of the user's under the name, and a run that arms nothing: the end
# leaves it.
rm "$entry"
cp "$mine" "$entry"
"$app" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "no main window with a file of the user's in place"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "the end with the user's file gave $exit_code"
cmp -s "$entry" "$work/mine.before" || fail "the end removed or changed the user's file"
echo PASS
