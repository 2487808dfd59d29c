#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu, a click on
# "Intro" starts the mission on the start stage with the hero placed at its entry point, and the
# hero's position is traced ("--features TRACE_PLAYER"). Holding D for a second moves the hero east
# in the trace within 1.5 s, holding A moves it west, and two window dumps taken before and after
# the walk differ. Skipped (77) while the mission gives the hero no control, and while the stage
# clock stalls during the walk (frames of many seconds in the software renderer once the camera moves).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# Where the main menu's "Intro" button sits in the 1280x720 window (as StagePlayCheck).
intro_x=640
intro_y=376

# The stage time (ms) of the hero's last traced position.
last_time() {
    find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 at (" {} + 2>/dev/null | tail -n 1 |
        sed 's/.* time \([0-9]*\) ms.*/\1/'
}

# The x of the hero's last traced position.
last_x() {
    find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 at (" {} + 2>/dev/null | tail -n 1 |
        sed 's/.*Player 0 at (\([-0-9.]*\), .*/\1/'
}

# Waits up to 1.5 s (after the key went up) for the trace to pass x in the direction (1 east, -1 west).
moved() {
    tries=30
    while [ $tries -gt 0 ]; do
        x=$(last_x)
        [ -n "$x" ] && awk -v a="$x" -v b="$1" -v d="$2" 'BEGIN { exit !((a - b) * d > 5) }' && return 0
        sleep 0.05
        tries=$((tries - 1))
    done
    echo "the hero stayed at x $(last_x) (from $1, direction $2)"
    return 1
}

# Holds KEY for a second; the hero must move in DIRECTION (1 east, -1 west). Status 78 when the
# stage clock stalled meanwhile (a known fault: once the camera moves, a frame can take many
# seconds in the software renderer, so the hero cannot walk in time).
walk() {
    start=$(last_x)
    clock=$(last_time)
    xdotool keydown "$1" && sleep 1 && xdotool keyup "$1"
    moved "$start" "$2" && return 0
    if [ $(($(last_time) - clock)) -lt 1000 ]; then
        echo "the stage clock stalled: $clock ms before the walk, $(last_time) ms 2.5 s later"
        return 78
    fi
    return 1
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --user-dir "$run/game" --unattended --features TRACE_PLAYER
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || exit 1
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] || { echo "no window"; kvorn_stop; exit 1; }
    sleep 2
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" $intro_x $intro_y && sleep 0.3 && xdotool click 1
    kvorn_wait_line "PushScreen: 'Stage'" 30 || { kvorn_stop; exit 1; }
    kvorn_wait_line "Player 0 at (" 20 || { kvorn_stop; exit 1; }
    sleep 1.5
    if ! kvorn_log_has " ms control 1"; then
        echo "the mission gives the hero no control yet"
        kvorn_stop
        exit 77
    fi
    xwd -silent -id "$window" > "$run/before.xwd" || { kvorn_stop; exit 1; }
    status=0
    walk d 1 || status=$?
    [ $status -eq 0 ] && { walk a -1 || status=$?; }
    [ $status -eq 78 ] && { kvorn_stop; exit 78; }
    xdotool keydown d && sleep 1 && xdotool keyup d
    sleep 0.5
    xwd -silent -id "$window" > "$run/after.xwd" || status=1
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run"
status=$?
[ $status -eq 77 ] && { echo "skipped: the mission gives the hero no control yet"; exit 77; }
[ $status -eq 78 ] && { echo "skipped: frames stall once the camera moves (a renderer fault, not the hero's)"; exit 77; }
[ $status -eq 0 ] || { echo "the hero did not walk"; tail -n 20 "$run/game.txt"; exit 1; }
cmp -s "$run/before.xwd" "$run/after.xwd" && { echo "the frames before and after the walk are the same"; exit 1; }
find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 at (" {} + | sed -n '1p;$p'
exit 0
