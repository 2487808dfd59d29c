#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets "Intro"
# play stages/test/props.xml. By the position trace ("--features TRACE_PLAYER") the hero walks to
# (200, 300), below the plane lane (y 120, 100 up): two window dumps 0.5 s apart (stage time, as
# every pause here) differ along it while a quiet stretch of floor stays the same. He walks on to (900, 560), south of the six birds
# (600 to 1200 at y 480); the trace gives the latest-placed bird's place on the screen, and from it the
# others' (the camera follows the hero, rotated: a step of 120 east along the row shows as 135 right
# and 41 up). A press of the left button (held 0.5 s) aimed beside the birds fires the pistol (the
# trace says "Player shot fired"), whose report scares the first of them and, through it, the whole
# row: dumps before the press and 8 s after differ at each bird's place (the birds have flown away,
# deleted 4 s into their flight).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The screen place of the world point (X, Y), given the screen place (SX, SY) of the world point
# (AX, AY) near it: the camera's turn and scale about the floor (z 0), DZ raising it on the screen.
screen_of() {
    awk -v x="$1" -v y="$2" -v ax="$3" -v ay="$4" -v sx="$5" -v sy="$6" -v dz="${7:-0}" 'BEGIN {
        dx = x - ax; dy = y - ay
        printf "%d,%d\n", sx + 1.123 * dx + 0.48 * dy, sy - 0.343 * dx + 1.06 * dy + dz }'
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER --seed 1
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/test/props.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    kvorn_walk_to 200 300 || { kvorn_stop; exit 1; }
    kvorn_stage_sleep 2
    # shellcheck disable=SC2046
    set -- $(kvorn_hero_at)
    # The hero shows at (640, 357); the lane's planes fly 100 above the floor (about 35 pixels up).
    screen_of 200 120 "$1" "$2" 640 357 -35 > "$run/lane.txt"
    screen_of 350 450 "$1" "$2" 640 357 > "$run/quiet.txt"
    xwd -silent -id "$kvorn_window" > "$run/lane1.xwd" && kvorn_stage_sleep 2 &&
        xwd -silent -id "$kvorn_window" > "$run/lane2.xwd" || { kvorn_stop; exit 1; }
    kvorn_walk_to 900 560 || { kvorn_stop; exit 1; }
    kvorn_stage_sleep 2
    # The latest bird the trace placed (each foe is placed every quarter second): the nearest foe
    # may be another by now, and an older line holds an older camera.
    foe=$(find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 foe 'actors/test/bird.xml'" {} + |
        tail -n 1 | sed 's/.* at (\([-0-9.]*\), \([-0-9.]*\)) screen .* feet (\([-0-9]*\), \([-0-9]*\)).*/\1 \2 \3 \4/')
    [ -n "$foe" ] || { echo "no bird traced near the hero"; kvorn_stop; exit 1; }
    echo "the hero at $(kvorn_hero_at); a bird (x y screen-x screen-y): $foe"
    : > "$run/birds.txt"
    for x in 600 720 840 960 1080 1200; do
        # shellcheck disable=SC2086
        screen_of $x 480 $foe >> "$run/birds.txt"
    done
    # Beside the row: 60 south of the third bird.
    # shellcheck disable=SC2046
    set -- $(screen_of 840 540 $foe | tr , ' ')
    xwd -silent -id "$kvorn_window" > "$run/birds1.xwd" || { kvorn_stop; exit 1; }
    # Held half a second (stage time, as the pauses below): the hero turns towards the pointer first
    # (a bare click's shot leaves along the old heading). The trace tells whether the shot left.
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.2
    xdotool mousedown 1 && kvorn_stage_sleep 2 && xdotool mouseup 1 && kvorn_stage_sleep 2
    if [ "$(kvorn_log_count "Player shot fired")" -eq 0 ]; then
        echo "no shot left:"
        find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 fire \|Player shot" {} +
        kvorn_stop
        exit 1
    fi
    kvorn_stage_sleep 32
    xwd -silent -id "$kvorn_window" > "$run/birds2.xwd" || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/props.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
status=0
echo "the lane:"
python3 "$here/xwd_box_differs.py" "$run/lane1.xwd" "$run/lane2.xwd" 60 200 "$(cat "$run/lane.txt")" ||
    { echo "nothing moved along the lane"; status=1; }
echo "a quiet stretch of floor:"
python3 "$here/xwd_box_differs.py" "$run/lane1.xwd" "$run/lane2.xwd" 40 -5 "$(cat "$run/quiet.txt")" ||
    { echo "the floor away from the lane changed: the view moved"; status=1; }
echo "the birds:"
# The birds are a few dark pixels on a dark floor, outside the light's spot: a change of 20 in a
# channel is a bird's (the quiet floor above changes by nothing at all).
# shellcheck disable=SC2046
python3 "$here/xwd_box_differs.py" --over 20 "$run/birds1.xwd" "$run/birds2.xwd" 25 12 $(cat "$run/birds.txt") ||
    { echo "a bird's place did not change"; status=1; }
kvorn_no_refused_actors "$work" || status=1
exit $status
