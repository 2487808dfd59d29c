#!/bin/sh
# From outside: kvorn in an X server of its own draws data/base/gfx/probe-card.png (four flat
# quadrants) through the bitmap loader; xwd of the Kvorn window must show the card 1:1 with each
# quadrant's exact colour.
set -u
kvorn="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
echo "1 bitmap gfx/probe-card 400 200" > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x1200x24" sh -c '
    "$0" --frames 600 --size 1280x720 --probe "$1/probe.txt" > "$1/out.txt" 2>&1 &
    pid=$!
    i=0
    while [ $i -lt 300 ]; do
        log=$(find "$1/state" -name "*.log" 2>/dev/null | head -n 1)
        if [ -n "$log" ] && grep -q "Probe program: bitmap drawn at window" "$log"; then break; fi
        sleep 0.05
        i=$((i + 1))
    done
    sleep 0.3
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then xwd -silent -id "$window" > "$1/card.xwd"; fi
    wait $pid
' "$kvorn" "$work"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
grep -q "Probe program: bitmap 'gfx/probe-card' 128x96, state 3." "$log" || {
    echo "the card did not load:"; grep -i "bitmap\|image" "$log"; exit 1; }
[ -s "$work/card.xwd" ] || { echo "no Kvorn window found"; exit 1; }
points=$(grep -o "bitmap drawn at window ([0-9]*, [0-9]*)-([0-9]*, [0-9]*)" "$log" | head -n 1 | tr -cs "0-9" " ")
set -- $points
[ $# -eq 4 ] || { echo "no card position logged"; exit 1; }
left=$1 top=$2 right=$3 bottom=$4
[ $((right - left)) -eq 128 ] && [ $((bottom - top)) -eq 96 ] || { echo "not drawn 1:1: $points"; exit 1; }
pixel="$(dirname "$0")/xwd_pixel.py"
status=0
# Each quadrant at its corners (one pixel in) and centre: red, green / blue, white.
for probe in "0 0 255 0 0" "63 47 255 0 0" "64 0 0 255 0" "127 47 0 255 0" "0 48 0 0 255" "63 95 0 0 255" \
             "64 48 255 255 255" "127 95 255 255 255" "32 24 255 0 0" "96 72 255 255 255"; do
    set -- $probe
    got=$(python3 "$pixel" "$work/card.xwd" $((left + $1)) $((top + $2))) || exit 1
    if [ "$got" != "$3 $4 $5" ]; then echo "card pixel ($1, $2): $got, expected $3 $4 $5"; status=1; fi
done
outside=$(python3 "$pixel" "$work/card.xwd" $((left - 1)) $((top + 10))) || exit 1
[ "$outside" != "255 0 0" ] || { echo "red outside the card"; status=1; }
[ $status -eq 0 ] && echo "card shown 1:1 at ($left, $top)"
exit $status
