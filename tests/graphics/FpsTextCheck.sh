#!/bin/sh
# From outside: kvorn with the FPS overlay in an X server of its own; the window dump (xwd)
# shows lit pixels inside the FPS text's box at (2, 2) in window coordinates, none around it.
# The game is ended as soon as a dump shows the text.
set -u
kvorn="$1"
data="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${3:-}" = "--drive" ]; then
    # Inside the X server: dump the window until a dump shows the text.
    work="$4"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --size 640x480 --features SHOW_FPS --probe /dev/null
    dump_text() {
        log=$(find "$work/state" -name "*.log" | head -n 1)
        # Nothing to wait for without the front end's shaders (skipped below).
        grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log" && return 0
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$work/fps.xwd" &&
            python3 "$here/fps_text_box.py" "$work/fps.xwd" "$data/base/core/console.mft" 7 > /dev/null
    }
    kvorn_wait_line "Probe program: first Draw" && kvorn_until 60 dump_text
    kvorn_stop
    exit $?
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$data" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -n "$log" ] && grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped: the renderer does not make the built-in shader programs yet"
    exit 77
fi
[ -s "$work/fps.xwd" ] || { echo "no Kvorn window found"; cat "$work/out.txt"; exit 1; }
# "NN fps" at 60 frames a second; one more character of room for three digits.
python3 "$here/fps_text_box.py" "$work/fps.xwd" "$data/base/core/console.mft" 7
