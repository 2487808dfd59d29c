#!/bin/sh
# From outside, in an X server of its own (1280x720), with a fresh user folder, as a new player: the
# main menu's Play starts the tutorial, whose first bubble (walking) is drawn; a minute of game time
# without input wins nothing and brings no second step. Then the keys and buttons the bubbles name,
# each until its step is done: W A S D, the mouse to aim, the left button, R, E at the container,
# the right button, Space; the last step opens the exit, and walking into it wins the mission. The
# hero's trace ("--features TRACE_PLAYER") guides the walks.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

tutorial="stages/mission-tutorial.xml"

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$4" "$run/game.txt" "$kvorn" --unattended --features TRACE_PLAYER
    kvorn_play_from_menu || { kvorn_stop; exit 1; }
    # A minute of the game's time without input.
    kvorn_game_sleep 60 || { kvorn_stop; exit 1; }
    echo "after a minute: $(kvorn_log_count -F "Mission '$tutorial' won") wins, $(kvorn_log_count -F "Tutorial step 2 ") second steps" \
        > "$run/idle.txt"
    # The keys the bubbles name, in their order, and the walk out.
    kvorn_play_tutorial || { kvorn_stop; exit 1; }
    kvorn_wait_line "Timeline starting event 'KvornStoryAfterFirstLevel'" 60 || { kvorn_stop; exit 1; }
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$work" ||
    { echo "the tutorial was not played through"; tail -n 30 "$run/game.txt"; exit 1; }
log=$(find "$work" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log of the game run"; exit 1; }
status=0
grep -qx "after a minute: 0 wins, 0 second steps" "$run/idle.txt" ||
    { echo "without input: $(cat "$run/idle.txt")"; status=1; }
grep "Tutorial bubble: '" "$log" | head -n 1
python3 "$here/../framework/log_order_check.py" "$log" \
    "Timeline starting event 'TutorialMission'" \
    "Mission '$tutorial' teaches 8 steps." \
    "Tutorial step 1 'Move' (MOVE) shows 'TUTORIAL_MOVE'." \
    "Tutorial bubble: '" \
    "$(kvorn_tutorial_done 1 Move)" "$(kvorn_tutorial_done 2 Aim)" "$(kvorn_tutorial_done 3 Fire)" "$(kvorn_tutorial_done 4 Reload)" \
    "$(kvorn_tutorial_done 5 Use)" "$(kvorn_tutorial_done 6 Special)" "$(kvorn_tutorial_done 7 Melee)" \
    "Tutorial step 8 'Exit' (EXIT) shows 'TUTORIAL_EXIT'." \
    "Tutorial steps done: the exit is open." \
    "Mission '$tutorial': departure after " \
    "Mission '$tutorial' won after " \
    "Timeline starting event 'KvornStoryAfterFirstLevel'" || status=1
grep -qx "kvorn status 0" "$run/status.txt" || { echo "kvorn ended with $(cat "$run/status.txt")"; status=1; }
[ $status -eq 0 ] && echo "the tutorial: first bubble, a minute idle without a win, each step by its key, the exit, won"
exit $status
