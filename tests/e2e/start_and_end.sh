#!/usr/bin/env bash
# First start creates the settings file and shows the window; a second copy
# is refused with its message and exit code 0 and leaves the file alone;
# "Beenden" ends the program with the changeable settings written back.
# With both sound sources off, the start first says so and the caption is
# "Mirilo ...".
app=$1
source "$(dirname "$0")/lib.sh"
shots=${2:-.}/screenshots
mkdir -p "$shots"

start_window_manager

# Qt names each library it loads: the program's own pictures and the menu
# bar's arrows load no image-format plugin.
QT_DEBUG_PLUGINS=1 start_program --log "$work/plugins.log"
wait_main || fail "main window did not appear"
if grep 'imageformats/.*loaded library' "$work/plugins.log"; then
    fail "image-format plugins loaded at the start"
fi
[ -f "$ini" ] || fail "first start did not create tirilo.ini"
grep -q '^DATUM=' "$ini" || fail "first run marker missing"
screenshot "$shots/main-window.png"
cp "$ini" "$work/before.ini"

start_program --var second
wait_box '^Information$' || fail "second copy showed no message"
screenshot "$shots/second-copy.png"
press_return_on "$box" || fail "the box did not close"
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "refused copy ended with $exit_code"
cmp -s "$ini" "$work/before.ini" || fail "refused copy changed tirilo.ini"
alive || fail "first copy died"

# A planned alarm left in the file by a crash must not survive the orderly end.
sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit=/' "$ini"
quit_and_check "orderly end gave exit code"
for line in 'Speakerloop=1' 'SoundLoop=1' 'P=1' 'PlanWeckzeit='; do
    grep -qx "$line" "$ini" || fail "missing '$line' after the end"
done
grep -qx 'S=[01]' "$ini" || fail "S not written"

# Both sources off: the message first, then the window as "Mirilo ...".
sed -i 's/^P=.*/P=0/; s/^S=.*/S=0/' "$ini"
start_program
wait_box '^Information$' || fail "no message with all sounds off"
press_return_on "$box" || fail "the box did not close"
wait_main '^Mirilo \.\.\.$' || fail "caption is not Mirilo"
screenshot "$shots/mirilo.png"
quit_and_check "third start ended with"
echo "PASS"
