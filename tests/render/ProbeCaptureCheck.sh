#!/bin/sh
# From outside: kvorn in an X server of its own draws the probe card (four flat quadrants) at
# (400, 200) and the probe's "capture" verb writes the renderer's frame as a PNG; the PNG holds the
# card's colours at their places and the clear colour away from it.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --size 1280x720 --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 90
    status=$?
    kvorn_stop
    exit $status
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
printf '1 bitmap gfx/probe-card 400 200\n10 capture %s/out.png\n' "$work" > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x1200x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }
[ -s "$work/out.png" ] || { echo "no capture written"; exit 1; }
[ "$(python3 "$here/png_pixel.py" "$work/out.png" --size)" = "1280x720" ] || { echo "capture is not 1280x720"; exit 1; }
status=0
# The card's four quadrants at their places, and none of its colours away from it.
for check in "432 224 255 0 0" "496 224 0 255 0" "432 272 0 0 255" "496 272 255 255 255"; do
    set -- $check
    got=$(python3 "$here/png_pixel.py" "$work/out.png" "$1" "$2")
    if [ "$got" != "$3 $4 $5" ]; then
        echo "capture pixel ($1, $2): $got, expected $3 $4 $5"
        status=1
    fi
done
case "$(python3 "$here/png_pixel.py" "$work/out.png" 100 600)" in
    "255 0 0" | "0 255 0" | "0 0 255") echo "card colour away from the card"; status=1 ;;
esac
exit $status
