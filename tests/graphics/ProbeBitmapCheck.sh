#!/bin/sh
# From outside: kvorn in an X server of its own draws data/base/gfx/probe-card.png (four flat
# quadrants) through the bitmap loader; xwd of the Kvorn window must show the card 1:1 with each
# quadrant's exact colour. The game is ended as soon as a dump shows the card.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

say() { [ -n "$quiet" ] || echo "$@"; }

# card_shown DUMP LOG [quiet]: the card 1:1 at the window place the log gives, each quadrant's
# corners (one pixel in) and centre in its colour (red, green / blue, white), no red left of it.
card_shown() {
    dump="$1" quiet="${3:-}"
    points=$(grep -o "bitmap drawn at window ([0-9]*, [0-9]*)-([0-9]*, [0-9]*)" "$2" | head -n 1 | tr -cs "0-9" " ")
    set -- $points
    [ $# -eq 4 ] || { say "no card position logged"; return 1; }
    left=$1 top=$2 right=$3 bottom=$4
    [ $((right - left)) -eq 128 ] && [ $((bottom - top)) -eq 96 ] || { say "not drawn 1:1: $points"; return 1; }
    shown=0
    for probe in "0 0 255 0 0" "63 47 255 0 0" "64 0 0 255 0" "127 47 0 255 0" "0 48 0 0 255" "63 95 0 0 255" \
                 "64 48 255 255 255" "127 95 255 255 255" "32 24 255 0 0" "96 72 255 255 255"; do
        set -- $probe
        got=$(python3 "$here/xwd_pixel.py" "$dump" $((left + $1)) $((top + $2))) || return 1
        if [ "$got" != "$3 $4 $5" ]; then say "card pixel ($1, $2): $got, expected $3 $4 $5"; shown=1; fi
    done
    outside=$(python3 "$here/xwd_pixel.py" "$dump" $((left - 1)) $((top + 10))) || return 1
    [ "$outside" != "255 0 0" ] || { say "red outside the card"; shown=1; }
    [ $shown -eq 0 ] && say "card shown 1:1 at ($left, $top)"
    return $shown
}

if [ "${2:-}" = "--drive" ]; then
    # Inside the X server: run the game until a window dump shows the card.
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --size 1280x720 --probe "$work/probe.txt"
    dump_card() {
        log=$(find "$work/state" -name "*.log" | head -n 1)
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$work/card.xwd" && card_shown "$work/card.xwd" "$log" quiet
    }
    # The frame that logged the line may reach the window a frame later.
    kvorn_wait_line "Probe program: bitmap drawn at window" && kvorn_until 60 dump_card
    kvorn_stop
    exit $?
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
echo "1 bitmap gfx/probe-card 400 200" > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x1200x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
grep -q "Probe program: bitmap 'gfx/probe-card' 128x96, state 3." "$log" || {
    echo "the card did not load:"; grep -i "bitmap\|image" "$log"; exit 1; }
[ -s "$work/card.xwd" ] || { echo "no Kvorn window found"; exit 1; }
card_shown "$work/card.xwd" "$log"
