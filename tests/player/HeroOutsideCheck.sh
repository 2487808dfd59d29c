#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" starts the mission, on a copy of the data folder (links to the real files) whose timeline
# lets "Intro" play the hero's arena (stages/hero-arena.xml: the walled yard with an unarmed
# soldier) instead of the start stage. The hero's position, the nearest foe's place on the screen
# and the hero's kills are traced ("--features TRACE_PLAYER"). Holding D for a second moves the
# hero east in the trace within 1.5 s, holding A moves it west, two window dumps taken before and
# after a walk differ, and a press of the left button at the soldier kills him.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The last traced line of the hero that holds TEXT.
last_line() {
    find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 $1" {} + 2>/dev/null | tail -n 1
}

# The x of the hero's last traced position.
last_x() {
    last_line "at (" | sed 's/.*Player 0 at (\([-0-9.]*\), .*/\1/'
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

# Holds KEY for a second of stage time; the hero must move in DIRECTION (1 east, -1 west).
walk() {
    start=$(last_x)
    xdotool keydown "$1" && kvorn_stage_sleep 4
    xdotool keyup "$1"
    moved "$start" "$2"
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/hero-arena.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    xwd -silent -id "$window" > "$run/before.xwd" || { kvorn_stop; exit 1; }
    status=0
    walk d 1 || status=1
    [ $status -eq 0 ] && { walk a -1 || status=1; }
    [ $status -eq 0 ] && { walk d 1 || status=1; }
    kvorn_stage_sleep 2
    xwd -silent -id "$window" > "$run/after.xwd" || status=1
    # A press of the left button where the trace puts the soldier on the screen, held half a
    # second of stage time: the
    # hero turns towards the pointer first (a bare click's shot leaves along the old heading).
    # Again should a shot miss.
    if [ $status -eq 0 ]; then
        killed=1
        for attempt in 1 2 3; do
            kvorn_stage_sleep 2
            at=$(last_line "nearest foe" | sed 's/.* screen (\([-0-9]*\), \([-0-9]*\)).*/\1 \2/')
            [ -n "$at" ] || { echo "no foe in the trace"; break; }
            # shellcheck disable=SC2086
            xdotool mousemove --window "$window" $at && sleep 0.2 && xdotool mousedown 1 && kvorn_stage_sleep 2
            xdotool mouseup 1
            kvorn_wait_line "Foe 'actors/hero-arena-soldier.xml' died at (" 90 2>/dev/null && { killed=0; break; }
        done
        [ $killed -eq 0 ] || { echo "the soldier did not die (last: $(last_line "nearest foe"))"; status=1; }
    fi
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
data=$(cd "$here/../../data" && pwd)

kvorn_intro_data "$data" "$work/run/res" stages/hero-arena.xml || exit 1

run="$work/run"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run"
status=$?
[ $status -eq 0 ] || { echo "the hero's run failed"; tail -n 20 "$run/game.txt"; exit 1; }
cmp -s "$run/before.xwd" "$run/after.xwd" && { echo "the frames before and after the walk are the same"; exit 1; }
find "$run/game" -name "*.log" -type f -exec grep -h -e "Player 0 at (" -e "Foe '" {} + | sed -n '1p;$p'
exit 0
