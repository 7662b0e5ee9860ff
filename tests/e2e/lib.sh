# Helpers for the desktop tests: a private home for the program, a window
# manager, waiting for windows with a deadline, and verbs for what a user
# does (at the end of this file). A desktop test is one file of verbs:
#
#   app=$1
#   source "$(dirname "$0")/lib.sh"
#   start_window_manager
#   start_program --at "2026-12-16 10:03:27" --real-timers
#   wait_main || fail "no main window"
#   enter_alarm
#   arm '^16.12.2026 ' || fail "not armed"
#   pointer_away
#   fire_wait 40 || fail "alarm did not fire: pointer at $(pointer)"
#   stop
#   wait_pointer_at 30 SpeedButton2 || fail "the alarm did not end"
#   clear_alarm || fail "pointer still held after the clear click"
#   quit_and_check
#
# Controls are named as in the program (EditStd, SpeedButton1, ...); where
# they lie comes from controls.txt, which the window tests check against
# the real layout. Every wait looks again until its deadline: a condition
# is a command or a function, run anew at each look.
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

# start_window_manager [openbox|mutter] [ARGS...]: openbox by default (with
# the arguments given, if any); mutter is
# GNOME's, which honours a window's hints strictly (and its session has no
# notification area). It wants a session bus: one of our own where none is
# given.
start_window_manager() {
    # A window manager announces itself before it manages clients; a window
    # mapped in between can stay unmapped for good. The client list comes
    # once it manages them. A start that shows no list in time is tried
    # again.
    local attempt wm name=${1:-openbox} command patience=50
    shift || true
    case $name in
    openbox) command=(openbox --sm-disable "$@") ;;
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

# The controls of the main window, as the window test writes them from the
# real layout: control[NAME] is its centre, extent[NAME] its first and last
# pixels ("left top right bottom"), in pixels of the client area below the
# menu bar, which is control_area_height high.
declare -A control=() extent=()
read_controls() {
    local name cx cy left top right bottom
    while read -r name cx cy left top right bottom; do
        case $name in '#'* | '') continue ;; esac
        control[$name]="$cx $cy"
        extent[$name]="$left $top $right $bottom"
    done <"$1"
    read -r _ _ _ bottom <<<"${extent[area]}"
    control_area_height=$((bottom + 1))
}
read_controls "$(dirname "${BASH_SOURCE[0]}")/controls.txt"

# client_origin WID: sets ox, oy to the screen position of the window's
# client area below its menu bar, and ow to the window's width.
client_origin() {
    # xwininfo, not xdotool: under a reparenting window manager xdotool
    # counts the frame into the position.
    geometry_of "$1" || return 1
    ox=$wx ow=$ww
    oy=$((wy + wh - control_area_height * scale))
}

# geometry_of WID: sets wx, wy, ww, wh to the window's place on the screen
# and its size, without the frame.
geometry_of() {
    local info
    info=$(xwininfo -id "$1") || return 1
    wx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    wy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    ww=$(sed -n 's/.*Width: *//p' <<<"$info")
    wh=$(sed -n 's/.*Height: *//p' <<<"$info")
}

# framed_geometry_of WID: sets fx, fy, fw, fh to the window's place and
# size with the frame the window manager put around it.
framed_geometry_of() {
    local left right top bottom
    geometry_of "$1" || return 1
    read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *//p' | tr -d ',')"
    fx=$((wx - ${left:-0})) fy=$((wy - ${top:-0}))
    fw=$((ww + ${left:-0} + ${right:-0})) fh=$((wh + ${top:-0} + ${bottom:-0}))
}

# at NAME: the screen position of a control's centre, as "x y".
at() {
    local c=(${control[$1]})
    echo "$((ox + c[0] * scale)) $((oy + c[1] * scale))"
}

# in_reach NAME: the pointer, sent to a control's first and to its last
# pixel, gets there; else sets out_of_reach to the corner it did not reach,
# in the window's pixels ("left top" or "right bottom").
in_reach() {
    local b=(${extent[$1]}) corner x y
    for corner in "${b[0]} ${b[1]}" "${b[2]} ${b[3]}"; do
        read -r x y <<<"$corner"
        if ! reaches $((ox + x * scale)) $((oy + y * scale)); then
            out_of_reach=$corner
            return 1
        fi
    done
}

# window_at WID XPATTERN YPATTERN: the window's place on the screen (its
# left and top edges, without the frame) matches the two patterns.
window_at() { geometry_of "$1" && [[ $wx =~ $2 && $wy =~ $3 ]]; }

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

# wait_for SECONDS COMMAND...: until the command succeeds. The command is
# run anew at each look: a condition must be a command or a function, never
# the text of a $(...) that the call expands once.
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

# in_window X Y: the point lies right of and below the client area's top
# left corner (where a held pointer stays).
in_window() { (($1 >= ox && $2 >= oy)); }

# pointer_held: the pointer, sent to the screen's corner, stays in the window.
pointer_held() { in_window $(moved_to 0 0); }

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

# ---------------------------------------------------------------------------
# Verbs: what a user or the desktop does, with the wait for its outcome.
# Each returns non-zero where the outcome did not come in time; the script
# says what that means with `|| fail "..."`.

# app is the program the verbs start: the first argument of most scripts.
app=${app:-}
libfaketime=""

# start_program [--at TIME] [--rate R] [--real-timers] [--var NAME] [--log FILE] [PREFIX...]:
# starts $app in the background and sets pid (or NAME) to its process id.
# --at: its clock starts then ("YYYY-MM-DD hh:mm:ss") and runs R times as fast
# (x60 unless --rate says otherwise; --rate "" for its own pace), through
# the library itself rather than the faketime wrapper, so that the process
# id is the program's and a kill hits it. --real-timers: only the wall
# clock runs fast, the timers keep real time, so sounds play at their true
# speed. PREFIX: a command that runs the program (setpriv ...).
start_program() {
    local at="" rate=x60 real_timers="" var=pid log="$work/app.log"
    while (($#)); do
        case $1 in
        --at) at=$2 && shift 2 ;;
        --rate) rate=$2 && shift 2 ;;
        --real-timers) real_timers=1 && shift ;;
        --var) var=$2 && shift 2 ;;
        --log) log=$2 && shift 2 ;;
        --) shift && break ;;
        *) break ;;
        esac
    done
    local faked=()
    if [ -n "$at" ]; then
        if [ -z "$libfaketime" ]; then
            libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)
        fi
        faked=(LD_PRELOAD="$libfaketime" FAKETIME="@$at${rate:+ $rate}")
        [ -z "$real_timers" ] || faked+=(FAKETIME_DONT_FAKE_MONOTONIC=1)
    fi
    # env and the prefix replace themselves with the program: the process
    # id stays the program's.
    env "${faked[@]}" "$@" "$app" >>"$log" 2>&1 &
    printf -v "$var" %s $!
}

# kill_program: the program dies at once (SIGKILL), as in a crash.
kill_program() {
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
}

# alive: the program still runs.
alive() { kill -0 "${1:-$pid}" 2>/dev/null; }

# wait_main [CAPTION] [SECONDS]: waits for the main window (titled
# "Tirilo ..." unless CAPTION, a pattern, says otherwise), sets main to it
# and reads its client area's place (ox, oy).
wait_main() {
    main=$(wait_window "${1:-^Tirilo \.\.\.\$}" "${2:-20}") || return 1
    client_origin "$main"
}

# wait_box CAPTION [SECONDS]: sets box to the visible window so titled.
wait_box() { box=$(wait_window "$1" "${2:-20}"); }

# wait_error_box [SECONDS]: sets box to a window of ours titled like the
# main window but other than it: the standard error box.
wait_error_box() { wait_for "${1:-10}" error_box_shown; }
error_box_shown() {
    box=$(xdotool search --onlyvisible --name '^Tirilo \.\.\.$' 2>/dev/null | grep -vx "$main" | head -n1) || true
    [ -n "$box" ]
}

# viewable WID: the window is mapped and not hidden.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# not COMMAND...: the command fails (for wait_for).
not() { ! "$@"; }

# keys KEYS...: the main window made active, then the keys pressed in it.
keys() { xdotool windowactivate --sync "$main" key --clearmodifiers "$@"; }

# quit: "Beenden" by its shortcut. quit_and_check [TEXT]: and the program
# ends with exit code 0, else fails with "TEXT CODE" ("end gave" unless
# said).
quit() { keys ctrl+b; }
quit_and_check() {
    quit
    wait_exit "$pid"
    [ "$exit_code" = 0 ] || fail "${1:-end gave} $exit_code"
}

# arm [PATTERN]: the click on the alarm button, and the wait until the
# planned alarm on record matches the pattern (an extended regular
# expression; anything not empty unless said).
arm() {
    click_on SpeedButton1
    wait_for 5 planned_matches "${1:-.}"
}
# disarm: the click on the alarm button, and the wait until no alarm is on
# record.
disarm() {
    click_on SpeedButton1
    wait_for 5 planned_matches '^$'
}
planned_matches() { [[ "$(planned)" =~ $1 ]]; }

# hide: the click on the second button of an armed window, and the wait
# until the window is out of sight (in the tray or the taskbar).
hide() {
    click_on SpeedButton2
    wait_for 5 not viewable "$main"
}

# pointer_away: the pointer off the window, where a firing moves it from.
pointer_away() { xdotool mousemove 5 5; }

# fire_wait SECONDS [NAME...]: until the alarm has put the pointer on the
# alarm button (or on one of the controls named).
fire_wait() {
    local seconds=$1
    shift
    wait_pointer_at "$seconds" "${@:-SpeedButton1}"
}

# stop: the stop click on the alarm button of a ringing alarm.
stop() { click_on SpeedButton1; }

# clear_alarm: the click on the clear button at the end of an alarm, and
# the wait until the pointer is free.
clear_alarm() {
    click_on SpeedButton2
    wait_for 3 pointer_free
}

# open_about: the about box through the help menu; sets box to it.
open_about() {
    local shown
    shown=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
    keys alt+h
    wait_for 5 more_windows_than "$shown" || fail "the help menu did not open"
    xdotool key --clearmodifiers f
    wait_box '^Tirilo \.\.\.  Info$'
}
more_windows_than() { (($(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) > $1)); }

# start_tray_host: a notification area at the bottom right of the screen.
start_tray_host() {
    trayer --edge bottom --align right --SetDockType true --widthtype pixel --width 64 \
        --height 32 >/dev/null 2>&1 &
    tray_host=$!
    wait_for 10 tray_host_up
}
tray_host_up() { xprop -root _NET_SUPPORTED >/dev/null && xdotool search --name '^panel$' >/dev/null 2>&1; }

# start_recording: the sink's monitor recorded into $work/rec.raw from
# now on. Low latency: a null sink that nobody reads from promptly holds
# new streams back for up to two seconds.
start_recording() {
    parec --device=testsink.monitor --format=s16le --rate=44100 --channels=1 --raw \
        --latency-msec=10 "$work/rec.raw" &
    wait_for 10 test -s "$work/rec.raw"
}
# recorded: the bytes recorded so far.
recorded() { stat -c %s "$work/rec.raw"; }
# loudness_since BYTES: the loudest sample recorded after that offset
# (0 to 1).
loudness_since() {
    tail -c +"$(($1 + 1))" "$work/rec.raw" |
        sox -t raw -r 44100 -e signed -b 16 -c 1 - -n stat 2>&1 |
        sed -n 's/^Maximum amplitude: *//p'
}
# loud_since BYTES: something louder than a whisper recorded after that.
loud_since() {
    local peak
    peak=$(loudness_since "$1")
    awk "BEGIN { exit !(${peak:-0} > 0.05) }"
}
