#!/bin/sh
# From outside: kvorn, in an X server of its own, starts the game rules as the loader does (probe
# verb "game"), loads the start stage, runs the game's timeline processor on the timeline's "Intro"
# event (a mission of the map MAIN) and places player 0 as a level start does. The game's log shows
# the mission set up with the loadout's weapon (nothing equipped: the ion rifle) and the player at
# the stage's entry point (480, 300), carrying that weapon.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
kvorn_home
export ALSOFT_DRIVERS=null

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
' "$kvorn" "$work" "$here" || { echo "the game run failed"; tail -n 30 "$work/out.txt"; exit 1; }

log=$(find "$work/state" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log"; exit 1; }
python3 "$here/../framework/log_order_check.py" "$log" \
    "Probe program: timeline event 'Intro' processed; current mission 'stages/start.xml'." \
    "Player 0 placed at 'entry_point': (480.0, 300.0) angle 0.00, actor 'actors/player.xml'." \
    "Probe program: player 0 carries 'weapons/assault_rifle-ion.xml'." || { tail -n 40 "$log"; exit 1; }
grep -qF "Mission 'stages/start.xml' of map 'MAIN' set up at difficulty 0: weapon 'weapons/assault_rifle-ion.xml', ability '', role 'KVORN'." "$log" ||
    { echo "the mission was not set up with the ion rifle"; grep -F "set up" "$log"; exit 1; }
echo "mission set up from the timeline; player 0 at the entry point with the ion rifle"
