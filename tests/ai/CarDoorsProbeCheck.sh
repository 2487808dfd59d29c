#!/bin/sh
# From outside: kvorn in an X server of its own runs the probe with the game's "stage" verb on
# stages/test/civilian-yard.xml (from the user folder, its hostage made a bystander and its entry
# point moved to the far corner: a hostage or a player by the car keeps the doors open), logs the window place of the marker "car_doors" (the police car's
# middle) and captures frames 40 and 200. With no mission the level time is the stage's clock: the
# car's doors stand open through its first second and have shut by frame 200, so the square around
# the car differs between the two captures, while the square around "east_gate", where nothing
# moves, does not.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work" "$work/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 220 --user-dir "$work/user" --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 120 || exit 1
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
mkdir -p "$work/user"
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
sed -e 's/ key_BOOLEAN_can_be_rescued="true"//' -e 's/id="entry_point" ref_number="1" x="180" y="480"/id="entry_point" ref_number="1" x="1200" y="840"/' \
    "$work/res/base/stages/test/civilian-yard.xml" > "$work/user/yard.xml"
if grep -q can_be_rescued "$work/user/yard.xml" || ! grep -q 'x="1200" y="840"' "$work/user/yard.xml"; then
    echo "the yard's hostage or entry point is not where the check expects it"
    exit 1
fi
{
    echo "1 stage user://yard.xml"
    echo "2 mark car_doors"
    echo "2 mark east_gate"
    echo "40 capture $work/open.png"
    echo "200 capture $work/shut.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work" -name "*.log" | head -n 1)
place() { sed -n "s/.*Probe program: marker '$1' at \([0-9]*\),\([0-9]*\)\$/\1 \2/p" "$log" | head -n 1; }
car=$(place car_doors)
gate=$(place east_gate)
[ -n "$car" ] && [ -n "$gate" ] || { echo "no marker places in the log"; exit 1; }
[ -s "$work/open.png" ] && [ -s "$work/shut.png" ] || { echo "no captures"; exit 1; }
status=0
python3 "$here/png_box_differs.py" "$work/open.png" "$work/shut.png" $car 30 4 || { echo "the car's doors did not move"; status=1; }
python3 "$here/png_box_differs.py" "$work/open.png" "$work/shut.png" $gate 30 -1 || { echo "the east gate changed"; status=1; }
kvorn_no_refused_actors "$work" || status=1
exit $status
