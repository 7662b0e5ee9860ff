#!/bin/sh
# Mends the debug-symbol package CPack makes beside the program's: its md5sums
# must name the files relative to the root, and its documentation folder is
# the program's (a link, as Debian's own -dbgsym packages have it); the symbol
# files are data, not programs.
set -eu
ddeb=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -R "$ddeb" "$tmp/root"
chmod 0644 "$tmp"/root/usr/lib/debug/.build-id/*/*.debug
(cd "$tmp/root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
mkdir -p "$tmp/root/usr/share/doc"
ln -s tirilo "$tmp/root/usr/share/doc/tirilo-dbgsym"
dpkg-deb --root-owner-group -b "$tmp/root" "$ddeb" >/dev/null
