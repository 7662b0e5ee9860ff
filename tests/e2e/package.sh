#!/usr/bin/env bash
# The Debian package: built by CPack, it holds the program, its data, the
# menu entry and the icons, names its dependencies, and the program in it
# starts and finds its files.
here=$(dirname "$0")
source "$here/lib.sh"
build=$1

(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/pkg/tirilo_*_*.deb | head -n1)
[ -f "$deb" ] || fail "no package"
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/tirilo usr/share/tirilo/tirilo.wav usr/share/tirilo/tirilo.html \
    usr/share/applications/de.tirilo.Tirilo.desktop \
    usr/share/icons/hicolor/48x48/apps/de.tirilo.Tirilo.png; do
    grep -q "\./$file\$" <<<"$contents" || fail "package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libpulse0 fonts-liberation; do
    grep -q "$dep" <<<"$depends" || fail "package does not depend on $dep"
done
desktop-file-validate "$here/../../resources/de.tirilo.Tirilo.desktop" 2>/dev/null ||
    ! command -v desktop-file-validate >/dev/null || fail "the menu entry is not valid"

dpkg-deb -x "$deb" "$work/root"
start_window_manager
"$work/root/usr/bin/tirilo" >>"$work/app.log" 2>&1 &
pid=$!
main=$(wait_window '^Tirilo \.\.\.$') || fail "the packaged program shows no window"
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+b
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "the packaged program ended with $exit_code"
echo PASS
