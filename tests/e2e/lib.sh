# Helpers for the desktop tests: a private home for the program, a window
# manager, waiting for windows with a deadline.
set -euo pipefail

work=$(mktemp -d)
cleanup() {
    local pids
    pids=$(jobs -p)
    [ -n "$pids" ] && kill $pids 2>/dev/null || true
    # A session bus of our own, started for the window manager.
    [ -n "${own_bus:-}" ] && kill "$own_bus" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
# A runtime folder of our own, unless the audio server of with-audio.sh lives
# in the one given (which is private to that call already).
if [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi
export QT_QPA_PLATFORM=xcb
# A program run with libfaketime sees the files' real times: with faked
# ones, fontconfig would take the machine's font cache for stale and, run as
# root, write it anew, so every later start would rescan all faces.
export NO_FAKE_STAT=1
ini="$XDG_CONFIG_HOME/tirilo.ini"

# start_window_manager [openbox|mutter]: openbox by default; mutter is
# GNOME's, which honours a window's hints strictly (and its session has no
# notification area). It wants a session bus: one of our own where none is
# given.
start_window_manager() {
    # A window manager announces itself before it manages clients; a window
    # mapped in between can stay unmapped for good. The client list comes
    # once it manages them. A start that shows no list in time is tried
    # again.
    local attempt wm name=${1:-openbox} command patience=50
    case $name in
    openbox) command=(openbox --sm-disable) ;;
    mutter)
        if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
            eval "$(dbus-launch --sh-syntax)"
            own_bus=$DBUS_SESSION_BUS_PID
        fi
        command=(mutter --x11 --replace --sm-disable)
        # It takes several seconds to start on a loaded machine.
        patience=300
        ;;
    *)
        echo "unknown window manager $name" >&2
        return 1
        ;;
    esac
    for attempt in 1 2 3; do
        "${command[@]}" >>"$work/$name.log" 2>&1 &
        wm=$!
        for _ in $(seq "$patience"); do
            if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '(WINDOW)'; then
                return 0
            fi
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.1
        done
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
    done
    echo "window manager did not start:" >&2
    cat "$work/$name.log" >&2
    return 1
}

# wait_window REGEX [SECONDS]: prints the id of the visible window whose title
# matches.
# A window that goes away while xdotool looks through the tree ends that
# search with an X error; the next one is made.
wait_window() {
    local deadline=$((SECONDS + ${2:-20})) id
    while ((SECONDS <= deadline)); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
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
    # What was on the screen instead, by title.
    xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null |
        sed 's/^/  visible: /' >&2 || true
    [ -n "${shots:-}" ] && screenshot "$shots/failure.png"
    [ -s "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
    exit 1
}

screenshot() {
    import -window root "$1" 2>/dev/null || true
}

# The program's scale (QT_SCALE_FACTOR, a whole number): its pixels are
# that many of the X server's.
scale=${QT_SCALE_FACTOR:-1}

# client_origin WID: sets ox, oy to the screen position of the window's
# client area below its menu bar (the window is 122 pixels high below it).
client_origin() {
    # xwininfo, not xdotool: under a reparenting window manager xdotool
    # counts the frame into the position.
    local info
    info=$(xwininfo -id "$1")
    ox=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    oy=$(($(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info") +
        $(sed -n 's/.*Height: *//p' <<<"$info") - 122 * scale))
}

# Centres of the controls, in client coordinates of the main window.
declare -A control=(
    [EditStd]="76 65" [EditMin]="114 65" [EditInStd]="76 98" [EditInMin]="114 98"
    [SpeedButton1]="180 66" [SpeedButton2]="180 98"
)

# at NAME: the screen position of a control's centre, as "x y".
at() {
    local c=(${control[$1]})
    echo "$((ox + c[0] * scale)) $((oy + c[1] * scale))"
}

click_on() { # NAME [REPEAT]
    local target
    target=$(at "$1")
    # A --sync move waits for the pointer to move: where it is already there
    # it would wait in vain.
    if [ "$(pointer)" != "$target" ]; then
        xdotool mousemove --sync $target
    fi
    xdotool click --repeat "${2:-1}" --delay 80 1
}

pointer() { # prints "x y"
    eval "$(xdotool getmouselocation --shell)"
    echo "$X $Y"
}

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS > deadline)) && return 1
        sleep 0.1
    done
}

planned() { sed -n 's/^PlanWeckzeit=//p' "$ini"; }

# before_alarm TEXT SPAN: the moment SPAN ("2 minutes") before an alarm
# recorded as TEXT (dd.mm.yyyy hh:mm:ss), in the form libfaketime takes.
before_alarm() {
    date -d "$(sed 's/^\(..\)\.\(..\)\.\(....\)/\3-\2-\1/' <<<"$1") $2 ago" '+%F %T'
}

# press_return_on WID: presses Enter in a box until it has gone; a key sent
# while the window manager is still handing the focus over can get lost.
press_return_on() {
    local attempt
    for attempt in 1 2 3 4 5; do
        xdotool windowactivate --sync "$1" key --clearmodifiers Return 2>/dev/null || true
        for _ in $(seq 10); do
            xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
            xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
            sleep 0.1
        done
    done
    return 1
}

# wait_pointer_at SECONDS NAME...: until the pointer rests on the centre of
# one of the controls; the window's place ($main) is read afresh, as the
# window manager may have moved it.
wait_pointer_at() {
    local deadline=$((SECONDS + $1)) name here
    shift
    while ((SECONDS <= deadline)); do
        client_origin "$main" 2>/dev/null || true
        here=$(pointer)
        for name in "$@"; do
            [ "$here" = "$(at "$name")" ] && return 0
        done
        sleep 0.05
    done
    return 1
}

# moved_to X Y: sends the pointer there and prints where it is then, as
# "x y". One connection makes both requests, so the answer comes after the
# move, confined or not.
moved_to() {
    local X Y SCREEN WINDOW
    eval "$(xdotool mousemove "$1" "$2" getmouselocation --shell)"
    echo "$X $Y"
}

# pointer_held: the pointer, sent to the screen's corner, stays in the window.
pointer_held() {
    local px py
    read -r px py <<<"$(moved_to 0 0)"
    ((px >= ox && py >= oy))
}

# pointer_free: the pointer, sent to the screen's corner, gets there.
pointer_free() { [ "$(moved_to 0 0)" = "0 0" ]; }

# reaches X Y: the pointer, sent there, gets there.
reaches() { [ "$(moved_to "$1" "$2")" = "$1 $2" ]; }

# look_of NAME: a fingerprint of the pixels around a control's centre.
look_of() {
    local c
    read -r -a c <<<"$(at "$1")"
    import -window root -crop "24x24+$((c[0] - 12))+$((c[1] - 12))" rgb:- 2>/dev/null | md5sum
}

# look_changed NAME FINGERPRINT: the control no longer looks as it did.
look_changed() { [ "$(look_of "$1")" != "$2" ]; }

# enter_alarm: the double-click on the empty minutes field, and the wait
# until the alarm button it offers shows itself enabled.
enter_alarm() {
    local before
    before=$(look_of SpeedButton1)
    click_on EditMin 2
    wait_for 5 look_changed SpeedButton1 "$before" || fail "the entry offered no alarm button"
}
