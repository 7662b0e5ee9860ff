#!/usr/bin/env bash
# First start creates the settings file and shows the window; a second copy
# is refused with its message and exit code 0 and leaves the file alone;
# "Beenden" ends the program with the changeable settings written back.
# With both sound sources off, the start first says so and the caption is
# "Mirilo ...".
here=$(dirname "$0")
source "$here/lib.sh"
app=$1
shots=${2:-.}/screenshots
mkdir -p "$shots"

start_window_manager

# Qt names each library it loads: the program's own pictures and the menu
# bar's arrows load no image-format plugin.
QT_DEBUG_PLUGINS=1 "$app" 2>"$work/plugins.log" &
first=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "main window did not appear"
if grep 'imageformats/.*loaded library' "$work/plugins.log"; then
    fail "image-format plugins loaded at the start"
fi
[ -f "$ini" ] || fail "first start did not create tirilo.ini"
grep -q '^DATUM=' "$ini" || fail "first run marker missing"
screenshot "$shots/main-window.png"
cp "$ini" "$work/before.ini"

"$app" &
second=$!
box=$(wait_window '^Information$') || fail "second copy showed no message"
screenshot "$shots/second-copy.png"
press_return_on "$box" || fail "the box did not close"
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "refused copy ended with $exit_code"
cmp -s "$ini" "$work/before.ini" || fail "refused copy changed tirilo.ini"
kill -0 "$first" || fail "first copy died"

# A planned alarm left in the file by a crash must not survive the orderly end.
sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=/' "$ini"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$first"
[ "$exit_code" = 0 ] || fail "orderly end gave exit code $exit_code"
for line in 'Speakerloop=1' 'SoundLoop=1' 'P=1' 'PlanWeckzeit='; do
    grep -qx "$line" "$ini" || fail "missing '$line' after the end"
done
grep -qx 'S=[01]' "$ini" || fail "S not written"

# Both sources off: the message first, then the window as "Mirilo ...".
sed -i 's/^P=.*/P=0/; s/^S=.*/S=0/' "$ini"
"$app" &
third=$!
box=$(wait_window '^Information$') || fail "no message with all sounds off"
press_return_on "$box" || fail "the box did not close"
main=$(wait_window '^Mirilo \.\.\.$') || fail "caption is not Mirilo"
screenshot "$shots/mirilo.png"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$third"
[ "$exit_code" = 0 ] || fail "third start ended with $exit_code"
echo "PASS"
