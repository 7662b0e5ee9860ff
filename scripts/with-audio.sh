#!/usr/bin/env bash
# Runs a command against a PulseAudio server of its own whose only sink, and
# so the default one, is the null sink "testsink". Whatever the command plays
# can be recorded from testsink.monitor. The server is private to this call
# (its own runtime folder), so several calls may run side by side, and it is
# gone again when the script returns with the command's exit code.
#
#   scripts/with-audio.sh COMMAND [ARGS...]
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tirilo-audio.XXXXXX") || exit 1
chmod 700 "$dir"
server=""

cleanup() {
    # A test may have started a server of its own in place of the first.
    [ -s "$dir/server.pid" ] && server=$(cat "$dir/server.pid")
    if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
        pactl exit >/dev/null 2>&1 || kill "$server" 2>/dev/null
        # A server that does not leave within two seconds is not waited for.
        for _ in $(seq 20); do
            kill -0 "$server" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Qt connects to the server once per process and never again, so the server
# must answer before the command starts. The socket lives in the private
# runtime folder; state and cookie stay there too, not in the home folder.
export XDG_RUNTIME_DIR=$dir
export PULSE_STATE_PATH=$dir/state
export PULSE_COOKIE=$dir/cookie
unset PULSE_SERVER PULSE_SINK PULSE_SOURCE

# -n: no default.pa, only the two modules named here. As root PulseAudio
# warns that it is meant for users, but runs. Without daemonising we know the
# process to end; no D-Bus or realtime scheduling is needed for a null sink.
# The command that starts the server is also left in the runtime folder, for
# tests that kill the server and start it again as a user would: it starts
# one in the background, waits until it answers and prints its process id.
cat >"$dir/start-server" <<'EOS'
#!/usr/bin/env bash
pulseaudio --daemonize=no -n --use-pid-file=no --exit-idle-time=-1 \
    --realtime=no --high-priority=no --log-target=file:"$XDG_RUNTIME_DIR/server.log" \
    --load="module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0" \
    --load="module-null-sink sink_name=testsink" \
    </dev/null >/dev/null 2>&1 &
server=$!
echo "$server" >"$XDG_RUNTIME_DIR/server.pid"
for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
        pactl set-default-sink testsink >/dev/null
        echo "$server"
        exit 0
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
exit 1
EOS
chmod +x "$dir/start-server"
export TIRILO_AUDIO_START_SERVER=$dir/start-server

if ! server=$("$dir/start-server"); then
    echo "with-audio.sh: the PulseAudio server did not start" >&2
    cat "$dir/server.log" >&2 2>/dev/null
    exit 1
fi
# For tests that take the server away in the middle of their work.
export TIRILO_AUDIO_SERVER_PID=$server

"$@"
