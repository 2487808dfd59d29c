#!/bin/sh
# From outside: runs kvorn in an X server of its own, waits for the probe program's test card
# and reads the red rectangle back from the Kvorn window (window coordinates) with xwd; the game
# is ended as soon as a dump shows it.
# Exit 77 (skipped) while the renderer cannot make the front end's shaders and buffers.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# rectangle_shown DUMP LOG [quiet]: red at the rectangle's logged centre, not just left of it.
# "... red centre at window (X, Y), outside at (X2, Y2)."
rectangle_shown() {
    points=$(grep -o "red centre at window ([0-9]*, [0-9]*), outside at ([0-9]*, [0-9]*)" "$2" | head -n 1 |
             tr -cs "0-9" " ")
    dump="$1" quiet="${3:-}"
    set -- $points
    [ $# -eq 4 ] || { [ -n "$quiet" ] || echo "no card position logged"; return 1; }
    inside=$(python3 "$here/xwd_pixel.py" "$dump" "$1" "$2") || return 1
    outside=$(python3 "$here/xwd_pixel.py" "$dump" "$3" "$4") || return 1
    [ -n "$quiet" ] || echo "($1,$2): $inside; ($3,$4): $outside"
    [ "$inside" = "255 0 0" ] || { [ -n "$quiet" ] || echo "the red rectangle is not there"; return 1; }
    [ "$outside" != "255 0 0" ] || { [ -n "$quiet" ] || echo "red outside the rectangle"; return 1; }
}

if [ "${2:-}" = "--drive" ]; then
    # Inside the X server: run the game until a window dump shows the card.
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --size 640x480 --probe /dev/null
    dump_card() {
        log=$(find "$work/state" -name "*.log" | head -n 1)
        # Nothing to wait for without the front end's shaders (skipped below).
        grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log" && return 0
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$work/card.xwd" &&
            rectangle_shown "$work/card.xwd" "$log" quiet
    }
    # The frame that logged the line may reach the window a frame later.
    kvorn_wait_line "Probe program: test card drawn" && kvorn_until 60 dump_card
    kvorn_stop
    exit $?
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped: the renderer does not make the built-in shader programs yet"
    exit 77
fi
if grep -q "Vulkan Renderer error" "$log" "$work/out.txt"; then
    echo "the renderer reported an error:"
    grep "Vulkan Renderer error" "$log" "$work/out.txt"
    exit 1
fi
grep -q "Probe program: test card drawn" "$log" || { echo "the card was not drawn"; exit 1; }
[ -s "$work/card.xwd" ] || { echo "no Kvorn window found"; exit 1; }
rectangle_shown "$work/card.xwd" "$log"
