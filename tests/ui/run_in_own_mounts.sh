#!/bin/sh
# Runs a test program in a mount namespace of its own, where it may mount
# files over the system's (a time zone). The program is told the namespace
# it came from, and mounts nothing unless its own is another. Where no
# namespace can be made (no privilege), it runs as it is and skips those
# tests.
outer=$(readlink /proc/self/ns/mnt)
if [ -n "$outer" ] && unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private env TIRILO_OUTER_MOUNTS="$outer" "$@"
fi
exec "$@"
