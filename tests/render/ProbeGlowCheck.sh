#!/bin/sh
# From outside: kvorn in an X server of its own draws the turret with the probe's "model" verb and
# captures frame 60. Its hull is dark metal with a glowing spot: of the pixels the model covers,
# under 15 % are at the glow colour as a glow map added over the whole hull drew it (255, 155, 115:
# the metal with the full red glow on top, within 60). The probe's colour bars stay left of x 380.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --frames 80 --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 90 || exit 1
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
{
    echo "1 model models/turret/turret.xml"
    echo "60 capture $work/out.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }
result=$(python3 "$here/png_colour_share.py" "$work/out.png" 380 0 1280 720 255,155,115 60) || exit 1
echo "turret hull: $result"
set -- $result
[ "$2" -ge 5000 ] || { echo "the turret covers only $2 pixels"; exit 1; }
[ $(( $4 * 100 )) -lt $(( $2 * 15 )) ] || { echo "$4 of $2 hull pixels glow: the glow covers the hull"; exit 1; }
exit 0
