# The installed tirilo.exe under Wine on the X server of test-windows.sh, as
# a new user meets it. Sourced by scripts/test-windows.sh, which provides
# $app, $ini, $work, wine_run and check; the X server, the window manager and
# the sound server's null sink "testsink" are ours alone.

start_window_manager() {
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    for _ in $(seq 100); do
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '(WINDOW)' && return 0
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    return 1
}

wait_window() { # REGEX [SECONDS]: prints the id of the visible window so titled
    local deadline=$((SECONDS + ${2:-30})) id
    while ((SECONDS <= deadline)); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

wait_for() { # SECONDS COMMAND...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS > deadline)) && return 1
        sleep 0.1
    done
}

pointer() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    echo "$X $Y"
}
moved_to() {
    local X Y SCREEN WINDOW
    eval "$(xdotool mousemove "$1" "$2" getmouselocation --shell)"
    echo "$X $Y"
}

# The window's client area below its menu bar, 122 pixels high, as on Linux.
client_origin() {
    local info
    info=$(xwininfo -id "$1")
    ox=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    oy=$(($(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info") +
        $(sed -n 's/.*Height: *//p' <<<"$info") - 122))
    ow=$(sed -n 's/.*Width: *//p' <<<"$info")
}
declare -A control=([EditMin]="114 65" [SpeedButton1]="180 66")
at() {
    local c=(${control[$1]})
    echo "$((ox + c[0])) $((oy + c[1]))"
}
click_on() {
    xdotool mousemove --sync $(at "$1") 2>/dev/null || xdotool mousemove $(at "$1")
    xdotool click 1
}
pointer_on() { [ "$(pointer)" = "$(at "$1")" ]; }
# The pointer, sent to the screen's corner, stays in the window: read from
# the X server, as Wine reports a clip whether it holds or not.
pointer_held() {
    local px py
    read -r px py <<<"$(moved_to 0 0)"
    ((px >= ox && py >= oy - 40 && px < ox + ow))
}
pointer_free() { [ "$(moved_to 0 0)" = "0 0" ]; }

press_return_on() {
    for _ in 1 2 3 4 5; do
        xdotool windowactivate --sync "$1" key --clearmodifiers Return 2>/dev/null || true
        for _ in $(seq 10); do
            xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
            sleep 0.1
        done
    done
    return 1
}

tirilo_runs() { wine_run 20 tasklist 2>/dev/null | grep -qi '^tirilo.exe'; }
end_tirilo() {
    wine_run 20 taskkill /F /IM tirilo.exe >/dev/null 2>&1 || true
    wait_for 20 sh -c '! kill -0 '"$1"' 2>/dev/null' || true
}

start_window_manager || say "no window manager"

parec --device=testsink.monitor --format=s16le --rate=44100 --channels=1 --raw \
    --latency-msec=10 "$work/rec.raw" &
wait_for 10 test -s "$work/rec.raw" || say "the recording does not start"
loud_since() { # BYTES: the loudest sample recorded after that offset
    tail -c +"$(($1 + 1))" "$work/rec.raw" |
        sox -t raw -r 44100 -e signed -b 16 -c 1 - -n stat 2>&1 |
        sed -n 's/^Maximum amplitude: *//p'
}

# The first start: the main window, and tirilo.ini with its defaults.
first_start() {
    wine_run 120 "$app" >>"$work/app.log" 2>&1 &
    pid=$!
    main=$(wait_window '^Tirilo \.\.\.$' 60) || return 1
    wait_for 10 test -s "$ini" &&
        grep -q '^\[Crashdaten\]' "$ini" && grep -qi '^Soundloop=' "$ini"
}
check "the first start shows the window and writes tirilo.ini" first_start
end_tirilo "${pid:-0}"

# A planted alarm, half a minute ahead, is reported as not yet missed, taken
# over with the alarm button, and fires: heard, in front of the Wine window
# that has the focus, the pointer on the stop button and held there.
alarm_at=$(date -d '+40 seconds' '+%d.%m.%Y %H:%M:%S')
planted() {
    sed -i 's/^PlanWeckzeit=.*/PlanWeckzeit='"$alarm_at"'/' "$ini" &&
        grep -q "^PlanWeckzeit=$alarm_at" "$ini"
}
takes_over() {
    wine_run 300 "$app" >>"$work/app.log" 2>&1 &
    pid=$!
    local box
    box=$(wait_window '^Noch nicht verpa' 60) || return 1
    press_return_on "$box" || return 1
    main=$(wait_window '^Tirilo \.\.\.$' 20) || return 1
    client_origin "$main"
    click_on SpeedButton1
    wait_for 10 grep -q "^PlanWeckzeit=$alarm_at" "$ini"
}
check "an alarm is planted in tirilo.ini" planted
check "the planted alarm is taken over and armed" takes_over

# Another Wine window takes the focus before the alarm.
wine_run 200 notepad >/dev/null 2>&1 &
other=$(wait_window 'Notepad|Editor' 30) || true
[ -n "$other" ] && xdotool windowactivate "$other" 2>/dev/null || true
xdotool mousemove 5 5 || true
heard_from=$(stat -c %s "$work/rec.raw" 2>/dev/null || echo 0)

fires() {
    local seconds=$(($(date -d "$(sed 's/^\(..\)\.\(..\)\.\(....\)/\3-\2-\1/' <<<"$alarm_at")" +%s) - $(date +%s) + 30))
    # Where the window is at each look: the window manager may still move
    # it after it was first read.
    on_stop_button() {
        client_origin "$main" && echo "$(pointer) $(at SpeedButton1)" >>"$work/pointer.log" &&
            pointer_on SpeedButton1
    }
    wait_for "$seconds" on_stop_button || {
        client_origin "$main"
        say "the pointer at $(pointer), the stop button at $(at SpeedButton1); seen meanwhile:"
        uniq -c "$work/pointer.log" | sed 's/^/    pointer, stop button: /'

        return 1
    }
}
# Open: under Wine the pointer is found on the clear button, where it goes
# when an alarm ends, and the window is drawn in front of the focused
# Notepad without being made active; the alarm itself fires (the pointer is
# held and the drum roll heard). The stop click below depends on the
# pointer's place.
known_open "the alarm fires and puts the pointer on the stop button" fires
in_front() {
    local active
    active=$(xdotool getactivewindow 2>/dev/null) || true
    [ "$active" = "$main" ] && return 0
    say "active: $active ($(xdotool getwindowname "$active" 2>/dev/null)), the main window: $main"
    return 1
}
known_open "the window comes in front of the focused Wine window" in_front
check "the pointer is held in the window" wait_for 3 pointer_held
heard() {
    local peak
    wait_for 10 sh -c '[ $(stat -c %s "'"$work"'/rec.raw") -gt '"$((heard_from + 88200))"' ]'
    peak=$(loud_since "$heard_from")
    say "loudest sample since the alarm: $peak"
    awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.05) }'
}
check "the alarm is heard on the sound server" wait_for 15 heard

# A second start is refused, writes nothing, and leaves the first copy.
refused() {
    local before box
    before=$(md5sum <"$ini")
    wine_run 60 "$app" >>"$work/app.log" 2>&1 &
    local second=$!
    box=$(wait_window '^Information$' 40) || return 1
    press_return_on "$box" || return 1
    wait "$second" || return 1
    [ "$(md5sum <"$ini")" = "$before" ] && kill -0 "$pid"
}
check "a second start is refused and the first copy left alone" refused

# The stop click frees the pointer.
stops() {
    client_origin "$main"
    click_on SpeedButton1
    wait_for 5 pointer_free
}
known_open "the stop click frees the pointer" stops
end_tirilo "$pid"
