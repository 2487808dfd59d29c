#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets "Intro"
# play stages/test/civilian-yard.xml. The hero enters west of the police car, 134 from the hostage
# (south of the car), out of reach of the use key (105) and in the "mission_exit" that opens after
# 5 s; the check walks him out of it to the hostage's side by the position trace ("--features
# TRACE_PLAYER"), then a press of E rescues the hostage: it runs to "east_gate" and leaves
# ("Civilian rescued" in the log, within 30 s of stage time), and the
# profile the game saves when the hero departs through "mission_exit" afterwards holds
# "civilians_rescued" 1. Before that, holding D for 2 s (stage time) takes the hero more than 220
# from the car, whose doors shut: window dumps before and after differ around the car (found on the
# screen by its dark blue body).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended --developer \
        --features TRACE_PLAYER
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/test/civilian-yard.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    status=0
    # South-east of the hostage (300, 540), within the use key's reach (105) and, before 5 s have
    # passed, out of the "mission_exit" (150 around the entry point (180, 480)): a stage without
    # goals opens its exits after 5 s and a hero standing in one departs.
    kvorn_walk_to 340 600 || status=1
    echo "the hero at $(kvorn_hero_at) presses E"
    [ $status -eq 0 ] && { xdotool key e; kvorn_wait_stage_line "Civilian rescued" 30 || status=1; }
    if [ $status -eq 0 ]; then
        xwd -silent -id "$kvorn_window" > "$run/before.xwd" || status=1
        kvorn_hold 2 d
        echo "the hero at $(kvorn_hero_at) after D"
        awk -v x="$(kvorn_hero_at | cut -d' ' -f1)" -v y="$(kvorn_hero_at | cut -d' ' -f2)" \
            'BEGIN { exit !((x - 300) ^ 2 + (y - 480) ^ 2 > 220 ^ 2) }' ||
            { echo "the hero is not beyond 220 from the car (300, 480)"; status=1; }
        kvorn_stage_sleep 2
        xwd -silent -id "$kvorn_window" > "$run/after.xwd" || status=1
    fi
    # Back in the "mission_exit" the hero departs: the mission ends and saves the profile.
    # The walk may end early: the hero departs as soon as he stands in it.
    [ $status -eq 0 ] && { kvorn_walk_to 200 500 || echo "(the walk to the exit ended at $(kvorn_hero_at))"; }
    [ $status -eq 0 ] && { kvorn_wait_line "Mission '' won" 60 || status=1; }
    [ $status -eq 0 ] && { kvorn_until 10 grep -q "civilians_rescued" "$run/game/profiles/0.xml" || status=1; }
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/civilian-yard.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
status=0
find "$run/game" -name "*.log" -type f -exec grep -h "Civilian rescued" {} +
grep -q 'id="civilians_rescued"[^>]*"1"' "$run/game/profiles/0.xml" ||
    { echo "the saved profile has no civilians_rescued 1:"; grep civilians "$run/game/profiles/0.xml"; status=1; }
python3 "$here/xwd_car_doors.py" "$run/before.xwd" "$run/after.xwd" 10 || status=1
kvorn_no_refused_actors "$work" || status=1
exit $status
