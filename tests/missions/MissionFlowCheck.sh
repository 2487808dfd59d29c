#!/bin/sh
# From outside, kvorn in an X server of its own (1280x720) plays the drill unattended. The game runs
# on a copy of the data folder (links to the real files) whose timeline lets the main menu's "Intro"
# set up and start the drill (stages/sample/m1-drill.xml of the map MAIN) instead of the start
# stage. Nobody touches the hero: it waits at the entry point, which lies inside the mission exit,
# so once the survival goal is completed the exit opens under it, the departure starts and the
# mission is won. The log shows the level loaded, the goal completed, the mission won and its
# result sent to the mission-over screen; after the game has ended (status 0) the profile file
# holds the drill's medals.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"


if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended --developer
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/sample/m1-drill.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "Mission 'stages/sample/m1-drill.xml' won after " 120 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'KvornMissionOver'" 90 || { kvorn_stop; exit 1; }
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
data=$(cd "$here/../../data" && pwd)

kvorn_intro_data "$data" "$work/run/res" stages/sample/m1-drill.xml || exit 1

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work/run" ||
    { echo "the game run failed"; tail -n 30 "$work/run/game.txt"; exit 1; }
log=$(find "$work/run/game" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log of the game run"; exit 1; }
status=0
python3 "$here/../framework/log_order_check.py" "$log" \
    "Mission 'stages/sample/m1-drill.xml' of map 'MAIN' set up at difficulty 0" \
    "Loading level 'stages/sample/m1-drill.xml'" \
    "Mission 'stages/sample/m1-drill.xml' targets: 0 enemies" \
    "Mission 'stages/sample/m1-drill.xml': departure after " \
    "Mission 'stages/sample/m1-drill.xml' won after " \
    "Screen message to 'KvornMissionOver': 'MissionResultMainObjectiveCompleted' = 'true'" \
    "PushScreen: 'KvornMissionOver'" \
    "Medal 'SURVIVE_X_SECONDS=5' of 'stages/sample/m1-drill.xml' earned at difficulty 0." || status=1
grep -qx "kvorn status 0" "$work/run/status.txt" || { echo "kvorn ended with $(cat "$work/run/status.txt")"; status=1; }
profile=$(grep -l "stages/sample/m1-drill.xml" "$work"/run/game/profiles/*.xml 2>/dev/null | head -n 1)
[ -n "$profile" ] || { echo "no profile file holds the drill"; ls -R "$work/run/game"; exit 1; }
grep -q 'medals="SURVIVE_X_SECONDS=5' "$profile" || { echo "the profile lacks the drill's survival medal"; status=1; }
grep -q 'times_won_DIFFICULTY_0="1"' "$profile" || { echo "the profile does not count the drill won once"; status=1; }
[ $status -eq 0 ] && echo "the drill: loaded, goal completed, won, result sent, medals in the profile, exit 0"
exit $status
