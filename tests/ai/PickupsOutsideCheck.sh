#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets "Intro"
# play stages/test/pickups.xml (the stage has no entry point: the hero starts at (100, 100)). A
# window dump shows the credits lying 144 south-east of him at (207, 196), beyond the 112 within
# which the hero draws small items to him. D held (about 1 s) walks him screen-right (about (0.96, 0.29)
# in the world), past the credits 60 to his side: they fly to him and he collects them (the stage
# script prints their death), and he stops beside the hacker box at (330, 150) (when the machine is
# slow he is walked on to (250, 150)). A second dump shows floor where the credits lay (each dump's
# own screen place of it: the camera follows the hero; a quiet stretch of floor, matched the same
# way, stays the same). A press of E uses the hacker box: its relay fires (the stage script prints
# "OnSentHack"). The hero then walks into "mission_exit" (90 around (150, 300), open after 5 s: the
# stage has no goals); the profile saved at the mission's end counts the use: USED_hacker-box.xml
# 1. The script names actors by reference numbers the game gives in its own order: the exit marker
# first, then the actors it makes in the stage's order; the markers of `vqstage` (the player dummy,
# the walkers and their post, whose AIs the game has not) are not made, so the credits are 2, the
# hacker box 3 and its relay 4.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

credits_x=207
credits_y=196

# The screen place of the world point (X, Y) while the hero stands at (HX, HY): he shows at
# (640, 357), the camera turned and scaled about the floor (as in DoorsOutsideCheck).
screen_of() {
    awk -v x="$1" -v y="$2" -v hx="$3" -v hy="$4" 'BEGIN {
        dx = x - hx; dy = y - hy
        printf "%d,%d\n", 640 + 1.123 * dx + 0.48 * dy, 357 - 0.343 * dx + 1.06 * dy }'
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_play_traced "$run" "$kvorn" stages/test/pickups.xml --developer || exit 1
    status=0
    kvorn_stage_sleep 4
    echo "the hero at $(kvorn_hero_at) sees the credits"
    # shellcheck disable=SC2046
    screen_of $credits_x $credits_y $(kvorn_hero_at) > "$run/credits1.txt"
    # shellcheck disable=SC2046
    screen_of 60 200 $(kvorn_hero_at) > "$run/floor1.txt"
    xwd -silent -id "$kvorn_window" > "$run/before.xwd" || status=1
    if kvorn_log_has "OnActorDeath 2"; then
        echo "the credits went before the walk"
        status=1
    fi
    # D is held until he has them (about a second unless the machine is slow).
    [ $status -eq 0 ] &&
        { kvorn_hold_until "OnActorDeath 2" 60 d || { echo "the credits were not collected"; status=1; }; }
    kvorn_stage_sleep 2
    echo "the hero at $(kvorn_hero_at) after D"
    # shellcheck disable=SC2046
    screen_of $credits_x $credits_y $(kvorn_hero_at) > "$run/credits2.txt"
    # shellcheck disable=SC2046
    screen_of 60 200 $(kvorn_hero_at) > "$run/floor2.txt"
    [ $status -eq 0 ] && { xwd -silent -id "$kvorn_window" > "$run/after.xwd" || status=1; }
    [ $status -eq 0 ] && { kvorn_walk_to 250 150 || status=1; }
    echo "the hero at $(kvorn_hero_at) stands beside the hacker box"
    if [ $status -eq 0 ]; then
        xdotool key e
        kvorn_wait_line "OnSentHack 4" 90 || { echo "the hacker box's relay did not fire"; status=1; }
    fi
    # In the "mission_exit" the hero departs: the mission ends and saves the profile (ending the
    # game alone only waits for a save under way).
    # The walk may end early: the hero departs as soon as he is within 90 of its centre.
    [ $status -eq 0 ] && { kvorn_walk_to 150 300 || echo "(the walk to the exit's centre ended at $(kvorn_hero_at))"; }
    [ $status -eq 0 ] && { kvorn_wait_line "Mission '' won" 90 || status=1; }
    [ $status -eq 0 ] && { kvorn_until 10 grep -q "USED_hacker-box.xml" "$run/game/profiles/0.xml" || status=1; }
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/pickups.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
find "$run/game" -name "*.log" -type f -exec grep -h "OnSentHack\|OnActorDeath\|OnUsedByActor" {} +
echo "the credits on the screen: $(cat "$run/credits1.txt") before, $(cat "$run/credits2.txt") after"
status=0
echo "the credits' place:"
python3 "$here/xwd_box_differs.py" "$run/before.xwd" "$run/after.xwd" 15 60 \
    "$(cat "$run/credits1.txt")/$(cat "$run/credits2.txt")" || { echo "the credits' place did not change"; status=1; }
echo "a quiet stretch of floor:"
python3 "$here/xwd_box_differs.py" "$run/before.xwd" "$run/after.xwd" 15 -30 \
    "$(cat "$run/floor1.txt")/$(cat "$run/floor2.txt")" ||
    { echo "the floor away from the credits changed: the places do not match"; status=1; }
grep -q 'id="USED_hacker-box.xml"[^>]*"1"' "$run/game/profiles/0.xml" ||
    { echo "the saved profile has no USED_hacker-box.xml 1:"; grep -i "used_" "$run/game/profiles/0.xml"; status=1; }
kvorn_no_refused_actors "$work" || status=1
exit $status
