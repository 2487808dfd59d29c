#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets "Intro"
# play stages/test/devices.xml (the stage has no entry point: the hero starts at (100, 100)). By the
# position trace ("--features TRACE_PLAYER") the hero walks to a spot south of barrel_2 (600, 180),
# where the camera, which follows him, shows it (a window dump), then beside terminal_1 (360, 540),
# whose target is barrel_2; holding E for 1.5 s (stage time) hacks it: the stage script prints "OnSentHack" for
# the terminal and, within 4 s, "OnActorDeath" for barrel_2, which blew up. Back at the first spot a
# second dump shows no barrel where the first showed barrel_2. The script names actors by their
# reference numbers, given in the stage's order to the actors the game makes: its first actor (the
# marker player of `vqstage`, whose AI the game has not) is not made, so barrel_2 is 2 and
# terminal_1 is 4 here.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

view_x=560
view_y=260

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/test/devices.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    status=0
    kvorn_walk_to $view_x $view_y || status=1
    echo "the hero at $(kvorn_hero_at) sees barrel_2"
    [ $status -eq 0 ] && { xwd -silent -id "$kvorn_window" > "$run/before.xwd" || status=1; }
    [ $status -eq 0 ] && { kvorn_walk_to 330 480 || status=1; }
    if [ $status -eq 0 ]; then
        echo "the hero at $(kvorn_hero_at) holds E beside terminal_1"
        kvorn_hold 1.5 e
        kvorn_wait_line "OnSentHack 4" 90 || status=1
    fi
    # barrel_2 dies 2 s after the hack; the walk back takes about as long.
    [ $status -eq 0 ] && { kvorn_wait_line "OnActorDeath 2" 90 || status=1; }
    [ $status -eq 0 ] && { kvorn_walk_to $view_x $view_y || status=1; }
    echo "the hero at $(kvorn_hero_at) looks again"
    kvorn_stage_sleep 2
    [ $status -eq 0 ] && { xwd -silent -id "$kvorn_window" > "$run/after.xwd" || status=1; }
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/devices.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
kvorn_no_refused_actors "$work" || exit 1
find "$run/game" -name "*.log" -type f -exec grep -h "OnSentHack\|OnActorDeath" {} +
# The camera follows the hero (within 20 of the spot both times): barrel_2 shows about (710, 250).
python3 "$here/xwd_barrel_gone.py" "$run/before.xwd" "$run/after.xwd" 710 250 90
