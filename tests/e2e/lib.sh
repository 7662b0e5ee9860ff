# Helpers for the desktop tests: a private home for the program, a window
# manager, waiting for windows with a deadline.
set -euo pipefail

work=$(mktemp -d)
cleanup() {
    local pids
    pids=$(jobs -p)
    [ -n "$pids" ] && kill $pids 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
ini="$XDG_CONFIG_HOME/tirilo.ini"

start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && return 0
        sleep 0.1
    done
    echo "window manager did not start" >&2
    return 1
}

# wait_window REGEX [SECONDS]: prints the id of the visible window whose title
# matches.
wait_window() {
    timeout "${2:-20}" xdotool search --sync --onlyvisible --name "$1" | head -n1
}

# wait_exit PID [SECONDS]: sets exit_code to the process's exit code, or 124
# when it hangs (then it is killed). Not for use in $(...): only this shell
# can wait for its children.
wait_exit() {
    local pid=$1 deadline=$((SECONDS + ${2:-20}))
    while kill -0 "$pid" 2>/dev/null; do
        if ((SECONDS > deadline)); then
            kill -9 "$pid"
            wait "$pid" || true
            exit_code=124
            return
        fi
        sleep 0.1
    done
    exit_code=0
    wait "$pid" || exit_code=$?
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

screenshot() {
    import -window root "$1" 2>/dev/null || true
}
