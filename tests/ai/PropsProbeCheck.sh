#!/bin/sh
# From outside: kvorn in an X server of its own runs the probe with the game's "stage" verb on
# stages/test/props.xml, logs the window places of the markers "lane_mid" (on the plane lane) and
# "quiet" (where nothing moves) and captures frames 40 and 70: planes fly along the lane, so the
# square around "lane_mid" differs between the captures, while the square around "quiet" does not.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work" "$work/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 90 --user-dir "$work/user" --probe "$work/probe.txt"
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
{
    echo "1 stage stages/test/props.xml"
    echo "2 mark lane_mid"
    echo "2 mark quiet"
    echo "40 capture $work/first.png"
    echo "70 capture $work/second.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work" -name "*.log" | head -n 1)
place() { sed -n "s/.*Probe program: marker '$1' at \([0-9]*\),\([0-9]*\)\$/\1 \2/p" "$log" | head -n 1; }
lane=$(place lane_mid)
quiet=$(place quiet)
[ -n "$lane" ] && [ -n "$quiet" ] || { echo "no marker places in the log"; exit 1; }
[ -s "$work/first.png" ] && [ -s "$work/second.png" ] || { echo "no captures"; exit 1; }
status=0
python3 "$here/png_box_differs.py" "$work/first.png" "$work/second.png" $lane 40 2 || { echo "nothing moved on the lane"; status=1; }
python3 "$here/png_box_differs.py" "$work/first.png" "$work/second.png" $quiet 30 -1 || { echo "the quiet place changed"; status=1; }
kvorn_no_refused_actors "$work" || status=1
exit $status
