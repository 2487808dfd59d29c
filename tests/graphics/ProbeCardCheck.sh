#!/bin/sh
# From outside: runs kvorn in an X server of its own, waits for the probe program's test card
# and reads the red rectangle back from the Kvorn window (window coordinates) with xwd.
# Exit 77 (skipped) while the renderer cannot make the front end's shaders and buffers.
set -u
kvorn="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    "$0" --frames 600 --size 640x480 > "$1/out.txt" 2>&1 &
    pid=$!
    i=0
    while [ $i -lt 300 ]; do
        log=$(find "$1/state" -name "*.log" 2>/dev/null | head -n 1)
        if [ -n "$log" ] && grep -q "Probe program: test card drawn" "$log"; then break; fi
        sleep 0.05
        i=$((i + 1))
    done
    sleep 0.2
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then xwd -silent -id "$window" > "$1/card.xwd"; fi
    wait $pid
' "$kvorn" "$work"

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
# "... red centre at window (X, Y), outside at (X2, Y2)."
points=$(grep -o "red centre at window ([0-9]*, [0-9]*), outside at ([0-9]*, [0-9]*)" "$log" | head -n 1 | tr -cs "0-9" " ")
set -- $points
[ $# -eq 4 ] || { echo "no card position logged"; exit 1; }
pixel="$(dirname "$0")/xwd_pixel.py"
inside=$(python3 "$pixel" "$work/card.xwd" "$1" "$2") || exit 1
outside=$(python3 "$pixel" "$work/card.xwd" "$3" "$4") || exit 1
echo "($1,$2): $inside; ($3,$4): $outside"
[ "$inside" = "255 0 0" ] || { echo "the red rectangle is not there"; exit 1; }
[ "$outside" != "255 0 0" ] || { echo "red outside the rectangle"; exit 1; }
exit 0
