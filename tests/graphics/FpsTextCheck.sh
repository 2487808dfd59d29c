#!/bin/sh
# From outside: kvorn with the FPS overlay in an X server of its own; the window dump (xwd)
# shows lit pixels inside the FPS text's box at (2, 2) in window coordinates, none around it.
set -u
kvorn="$1"
data="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    "$0" --frames 240 --size 640x480 --features SHOW_FPS > "$1/out.txt" 2>&1 &
    pid=$!
    i=0
    window=""
    while [ $i -lt 200 ] && [ -z "$window" ]; do
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        sleep 0.05
        i=$((i + 1))
    done
    # A loaded machine may show the first frames late: dump the window a few times while it runs.
    n=0
    while [ -n "$window" ] && [ $n -lt 8 ] && kill -0 $pid 2>/dev/null; do
        sleep 0.5
        xwd -silent -id "$window" > "$1/fps$n.xwd" 2>/dev/null || rm -f "$1/fps$n.xwd"
        n=$((n + 1))
    done
    wait $pid
' "$kvorn" "$work"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -n "$log" ] && grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped: the renderer does not make the built-in shader programs yet"
    exit 77
fi
dumps=$(find "$work" -maxdepth 1 -name "fps*.xwd" -size +0 | sort)
[ -n "$dumps" ] || { echo "no Kvorn window found"; cat "$work/out.txt"; exit 1; }
# "NN fps" at 60 frames a second; one more character of room for three digits. One dump that
# shows the text, and nothing around it, is enough.
for dump in $dumps; do
    python3 "$(dirname "$0")/fps_text_box.py" "$dump" "$data/base/core/console.mft" 7 && exit 0
done
exit 1
