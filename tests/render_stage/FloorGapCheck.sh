#!/bin/sh
# From outside: kvorn in an X server of its own runs the probe's "stage" verb on the start stage
# with a grid of markers added (a copy in the check's user folder): one on every inner cell corner
# and cell centre. It logs each marker's window place at frame 60 and captures that frame. The
# ground is drawn cell against cell: at no marker does the capture show the black of the cleared
# ground texture (every channel at most 12).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
. "$here/ProbeCheckSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work" "$work/out.txt" "$kvorn" --seed 1 --frames 90 --user-dir "$work/user" --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 90 || exit 1
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
mkdir -p "$work/user"

shipped="$here/../../data/base/stages/start.xml"
width=$(sed -n 's/.*id="cells_width" value="\([0-9]*\)".*/\1/p' "$shipped")
height=$(sed -n 's/.*id="cells_height" value="\([0-9]*\)".*/\1/p' "$shipped")
[ -n "$width" ] && [ -n "$height" ] || { echo "the start stage names no size"; exit 1; }
# Corners (x * 60, y * 60) and centres (x * 60 + 30, y * 60 + 30) of the cells inside the border.
points=$(awk -v w="$width" -v h="$height" 'BEGIN {
    for (y = 1; y < h; y++) for (x = 1; x < w; x++) {
        printf "corner-%d-%d %d %d\n", x, y, x * 60, y * 60
        if (x < w - 1 && y < h - 1) printf "centre-%d-%d %d %d\n", x, y, x * 60 + 30, y * 60 + 30
    } }')
markers=$(echo "$points" | awk '{ printf " <node id=\"floor_%s\" ref_number=\"%d\" x=\"%d\" y=\"%d\" radius=\"4\" />\\n", $1, 9000 + NR, $2, $3 }')
sed "s|<array id=\"markers\">|&\\n$markers|" "$shipped" > "$work/user/floor.xml"
count=$(grep -c 'id="floor_' "$work/user/floor.xml")
[ "$count" -gt 100 ] || { echo "only $count floor markers"; exit 1; }
{
    echo "1 stage user://floor.xml"
    echo "$points" | awk '{ print "60 mark floor_" $1 }'
    echo "60 capture $work/capture.png"
} > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work" -name "*.log" | head -n 1)
places=$(sed -n "s/.*Probe program: marker 'floor_[a-z0-9-]*' at \([0-9]*\),\([0-9]*\)\$/\1 \2/p" "$log")
[ "$(echo "$places" | wc -l)" -eq "$count" ] || { echo "not every marker was placed"; exit 1; }
black=$(python3 "$here/../render/png_pixel.py" "$work/capture.png" $places | awk '$1 <= 12 && $2 <= 12 && $3 <= 12' | wc -l)
echo "$count floor points, $black black"
[ "$black" -eq 0 ] || { echo "the ground shows black gaps between cells"; exit 1; }
exit 0
