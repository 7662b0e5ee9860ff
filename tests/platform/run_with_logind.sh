#!/usr/bin/env bash
# Runs the sleep-inhibitor test three times: on a private system bus with
# python-dbusmock's logind, on a bus without any login manager, and with no
# bus at all. The program's own system bus is never touched.
set -euo pipefail
test=$1
dir=$(mktemp -d)
pids=()
cleanup() {
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

# start_bus N: a bus of its own, its address in $address. Not to be called
# in $(...): the daemon's pid must reach this shell's list to be ended.
start_bus() {
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus$1" \
        >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        [ -S "$dir/bus$1" ] && break
        sleep 0.1
    done
    address="unix:path=$dir/bus$1"
}

# python-dbusmock is a module of Debian's Python, whichever python3 comes first.
python=/usr/bin/python3

status=0
start_bus 1
export DBUS_SYSTEM_BUS_ADDRESS=$address
"$python" -m dbusmock --system --template logind >"$dir/mock.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null |
        grep -q 'boolean true' && break
    sleep 0.1
done
echo "== with logind"
TIRILO_TEST_BUS=logind "$test" || { status=1; cat "$dir/mock.log" >&2; }

echo "== a bus without logind"
start_bus 2
DBUS_SYSTEM_BUS_ADDRESS=$address TIRILO_TEST_BUS=bare "$test" || status=1

echo "== no bus"
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/nothing" TIRILO_TEST_BUS=none "$test" || status=1
exit $status
