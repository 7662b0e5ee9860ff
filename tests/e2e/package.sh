#!/usr/bin/env bash
# The Debian package: built by CPack, it holds the program, its data, the
# menu entry, the icons, the app-store metadata, the manual page, the
# copyright and change notes; names every dependency the program loads; keeps
# Debian's policy (lintian, pedantic: no error, no warning); ships the
# binary stripped with its debug symbols in a package of their own; and the
# program in it starts and finds its files.
source "$(dirname "$0")/lib.sh"
build=$1
checks=${2:-policy} # policy, or start-only for a sanitizer build

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/tirilo_*_*.deb | head -n1)
ddeb=$(ls "$work"/pkg/tirilo-dbgsym_*_*.ddeb | head -n1)
[ -f "$deb" ] || fail "no package"
[ -f "$ddeb" ] || fail "no debug-symbol package"

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/tirilo usr/share/tirilo/tirilo.wav usr/share/tirilo/tirilo.html \
    usr/share/applications/de.tirilo.Tirilo.desktop \
    usr/share/metainfo/de.tirilo.Tirilo.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/de.tirilo.Tirilo.png \
    usr/share/doc/tirilo/copyright usr/share/doc/tirilo/changelog.gz \
    usr/share/man/man1/tirilo.1.gz; do
    grep -q "\./$file\$" <<<"$contents" || fail "package lacks $file"
done

# Besides the libraries dpkg-shlibdeps finds, what the program loads at run
# time: the German Qt texts, the Wayland platform, its fonts, the opener of
# pages.
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libpulse0 libqt6dbus6 qt6-translations-l10n qt6-wayland \
    fonts-liberation fonts-dejavu-core fonts-comic-neue fonts-wine xdg-utils; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "package does not depend on $dep: $depends"
done

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$ddeb" "$work/dbgsym"
app="$work/root/usr/bin/tirilo"

if [ "$checks" = policy ]; then
    echo "lintian --pedantic:"
    lintian --pedantic --display-info "$deb" "$ddeb" 2>&1 | grep -v '^running with root privileges' |
        tee "$work/lintian.log" || true
    grep -q '^[EW]:' "$work/lintian.log" && fail "lintian reports errors or warnings"
    [ -s "$work/lintian.log" ] || echo "  (no tags)"

    # Stripped, with the symbols apart under the binary's build id.
    readelf -S "$app" | grep -qE '\.(symtab|debug_info) ' &&
        fail "the packaged program is not stripped"
    build_id=$(readelf -n "$app" | sed -n 's/.*Build ID: //p')
    [ -n "$build_id" ] || fail "the packaged program has no build id"
    symbols="$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
    readelf -S "$symbols" 2>/dev/null | grep -q '\.debug_info ' ||
        fail "the debug-symbol package lacks the symbols of build id $build_id"
fi

# The manual page names the files the program uses.
page=$(zcat "$work/root/usr/share/man/man1/tirilo.1.gz")
for name in tirilo.ini tirilo.wav tirilo.lock tirilo.html; do
    grep -q "$name" <<<"$page" || fail "the manual page does not name $name"
done

desktop-file-validate "$work/root/usr/share/applications/de.tirilo.Tirilo.desktop" ||
    fail "the menu entry is not valid"
# The installed tree as an app store reads it: metadata, launchable, icon.
appstreamcli validate-tree --pedantic --strict --no-net "$work/root" ||
    fail "the app-store metadata of the installed tree is not valid"

start_window_manager
start_program
wait_main || fail "the packaged program shows no window"
quit_and_check "the packaged program ended with"
echo PASS
