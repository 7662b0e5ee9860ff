#!/bin/sh
# Runs a test program in a mount namespace of its own, where it may mount
# files over the system's (a time zone). Where no namespace can be made (no
# privilege), the program runs as it is and skips those tests itself.
if unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private "$@"
fi
exec "$@"
