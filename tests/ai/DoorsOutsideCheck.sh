#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets "Intro"
# play stages/test/doors.xml, whose hero enters at (330, 780), south of the plain door (its marker
# "door_marker" at (330, 480) in the wall line). By the position trace ("--features TRACE_PLAYER")
# he walks to (330, 600), 120 south of the door (beyond the 72 within which it opens), where the
# camera, which follows him, shows it shut: a window dump. He walks on to (320, 515), within reach:
# the door slides open, and a second dump differs from the first at the door's place on the screen
# (each dump's own place: the camera moved with him). The check plays the stage without its grunt,
# who patrols through the same door and would fight the hero there; it asks that the door's place
# changed, and that a quiet stretch of floor (480, 700), matched the same way, stays the same (the
# places are the right ones).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

door_x=330
door_y=480

# The screen place of the world point (X, Y) while the hero stands at (HX, HY): he shows at
# (640, 357), the camera turned and scaled about the floor (as in PropsOutsideCheck).
screen_of() {
    awk -v x="$1" -v y="$2" -v hx="$3" -v hy="$4" 'BEGIN {
        dx = x - hx; dy = y - hy
        printf "%d,%d\n", 640 + 1.123 * dx + 0.48 * dy, 357 - 0.343 * dx + 1.06 * dy }'
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_play_traced "$run" "$kvorn" stages/test/doors.xml || exit 1
    status=0
    kvorn_walk_to $door_x 600 || status=1
    kvorn_stage_sleep 2
    echo "the hero at $(kvorn_hero_at) looks at the plain door"
    # shellcheck disable=SC2046
    [ $status -eq 0 ] && screen_of $door_x $door_y $(kvorn_hero_at) > "$run/door1.txt"
    # shellcheck disable=SC2046
    [ $status -eq 0 ] && screen_of 480 700 $(kvorn_hero_at) > "$run/floor1.txt"
    [ $status -eq 0 ] && { xwd -silent -id "$kvorn_window" > "$run/before.xwd" || status=1; }
    # The grunt fighting him there may knock him back out of the door's reach (the door shuts
    # again): he walks back, up to three times.
    near=0
    for _ in 1 2 3; do
        [ $status -eq 0 ] || break
        # The door opens for anyone within 72 of its own place (300, 480); the walk stops within 20
        # of its target on each axis, so (320, 515) leaves him at most 68 from it (the marker's
        # (330, 525) once left him at (343.6, 544.1), 77.5 away, and the door shut). Along the wall
        # the frame may hold him short of the target (once at (349.4, 505), 55 from the door): what
        # counts is his distance to the door, not the walk's own tolerance.
        kvorn_walk_to 320 515 || echo "the walk stopped short"
        kvorn_stage_sleep 4
        # shellcheck disable=SC2046
        awk -v at="$(kvorn_hero_at)" 'BEGIN {
            if (split(at, p, " ") != 2) exit 1
            exit !((p[1] - 300) ^ 2 + (p[2] - 480) ^ 2 <= 68 ^ 2) }' && { near=1; break; }
        echo "the hero at $(kvorn_hero_at) is out of the door's reach"
    done
    [ "$near" = 1 ] || status=1
    echo "the hero at $(kvorn_hero_at) stands at the plain door"
    # shellcheck disable=SC2046
    [ $status -eq 0 ] && screen_of $door_x $door_y $(kvorn_hero_at) > "$run/door2.txt"
    # shellcheck disable=SC2046
    [ $status -eq 0 ] && screen_of 480 700 $(kvorn_hero_at) > "$run/floor2.txt"
    [ $status -eq 0 ] && { xwd -silent -id "$kvorn_window" > "$run/after.xwd" || status=1; }
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (without the stage
# tool's stand-ins, which the game refuses).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
# Without the stage's grunt: he fights the hero at the door, and a hero shot down before he gets
# there (a few seconds of the grunt's fire) says nothing about the door. The stage is a copy of the
# check's own (it held a stand-in).
stages="$data/base/stages/test"
[ -f "$stages/doors.xml" ] && [ ! -L "$stages/doors.xml" ] && [ ! -L "$stages" ] || { echo "no private copy of the doors stage"; exit 1; }
sed -i '/<node id="grunt" /d' "$stages/doors.xml"
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/doors.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
kvorn_no_refused_actors "$run/game" || exit 1
echo "the plain door on the screen: $(cat "$run/door1.txt") before, $(cat "$run/door2.txt") after"
status=0
echo "the plain door:"
# The leaf's slide changes some 100 of the square's 2,500 pixels (97 to 111 in runs of one build: the
# camera's angle on the frame differs with the hero's place); a shut door leaves under 10 changed.
python3 "$here/xwd_box_differs.py" "$run/before.xwd" "$run/after.xwd" 25 50 "$(cat "$run/door1.txt")/$(cat "$run/door2.txt")" ||
    { echo "the plain door's place did not change"; status=1; }
echo "a quiet stretch of floor:"
python3 "$here/xwd_box_differs.py" "$run/before.xwd" "$run/after.xwd" 25 -50 "$(cat "$run/floor1.txt")/$(cat "$run/floor2.txt")" ||
    { echo "the floor away from the door changed: the places do not match"; status=1; }
exit $status
