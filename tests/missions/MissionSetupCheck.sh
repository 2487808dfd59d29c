#!/bin/sh
# From outside, two runs of kvorn, each in an X server of its own (1280x720):
# 1. The game boots to the main menu; a click on "Intro" starts the timeline's "Intro" event, a
#    mission of the map MAIN on the start stage. The game's log shows the mission set up with the
#    loadout's weapon (the new profile's equipped one), then player 0 placed at the stage's entry
#    point (480, 300) by the level start, made again there as the loadout's role and carrying that
#    same weapon, before the stage screen.
# 2. The probe starts the game rules as the loader does (verb "game"), loads the start stage, runs
#    the game's timeline processor on "Intro" and places player 0: with no profile nothing is
#    equipped, so the mission's weapon is the ion rifle, and player 0 carries it at the entry point.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"


if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --user-dir "$run/game" --unattended
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 90 || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
status=0

# 1. The game itself.
mkdir -p "$work/run"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work/run" ||
    { echo "the game run failed"; tail -n 20 "$work/run/game.txt"; exit 1; }
log=$(find "$work/run/game" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log of the game run"; exit 1; }
setup=$(grep -F "Mission 'stages/start.xml' of map 'MAIN' set up at difficulty 0: weapon '" "$log" | tail -n 1)
weapon=$(printf '%s\n' "$setup" | sed -n "s/.* weapon '\([^']*\)'.*/\1/p")
[ -n "$weapon" ] || { echo "the Intro mission was not set up with a weapon"; grep -F "set up" "$log"; exit 1; }
python3 "$here/../framework/log_order_check.py" "$log" "Timeline starting event 'Intro'" \
    "Mission 'stages/start.xml' of map 'MAIN' set up at difficulty 0: weapon '$weapon'" \
    "Player 0 placed at 'entry_point': (480.0, 300.0) angle 0.00, actor 'actors/player.xml'." \
    "Player 0 respawned at (480.0, 300.0) angle 0.00, actor 'actors/hero.xml'." \
    "Player 0 carries '$weapon'." "PushScreen: 'Stage'" || { echo "(the game run)"; status=1; }
echo "the game: Intro set up with '$weapon'; player 0 at the entry point carrying it"

# 2. The probe, without a profile.
cat > "$work/probe.txt" <<'PROBE'
1 progression
2 game
3 stage stages/start.xml
4 timeline Intro
5 player 0
PROBE
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --probe "$1/probe.txt"
    kvorn_wait_line "Probe program: player 0 carries" 120 || { kvorn_stop; exit 1; }
    kvorn_stop
' "$kvorn" "$work" "$here" || { echo "the probe run failed"; tail -n 30 "$work/out.txt"; exit 1; }
log=$(find "$work/state" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log of the probe run"; exit 1; }
python3 "$here/../framework/log_order_check.py" "$log" \
    "Mission 'stages/start.xml' of map 'MAIN' set up at difficulty 0: weapon 'weapons/assault_rifle-ion.xml'" \
    "Probe program: timeline event 'Intro' processed; current mission 'stages/start.xml'." \
    "Player 0 placed at 'entry_point': (480.0, 300.0) angle 0.00, actor 'actors/hero.xml'." \
    "Probe program: player 0 carries 'weapons/assault_rifle-ion.xml'." || { echo "(the probe run)"; status=1; }
[ $status -eq 0 ] && echo "the probe: the ion rifle when nothing is equipped; player 0 at the entry point"
exit $status
