#!/bin/sh
# From outside: `kvorn --seed 1` in an X server of its own runs the renderer gallery made four
# times as wide for 600 frames twice: with the gallery moved under the probe's camera (which looks
# at the middle of the stage; the projectiles are in the window) and left at the far end (every
# actor out of view). It logs the gameplay generator's next value (the probe's "rand" verb) at
# frame 600. The two stages differ only in where the actors stand, so they load alike; drawing
# never moves the generator: both values are the same.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

runs="on away"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    for name in $runs; do
        dir="$work/$name"
        kvorn_start "$dir" "$dir/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 620 --user-dir "$dir/user" \
            --probe "$dir/probe.txt"
        kvorn_wait_line "Probe program: rand" 120 || exit 1
        wait "$kvorn_pid" || { echo "$name: the game exited with $?"; exit 1; }
    done
    exit 0
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null

# The gallery is a test stage: the shipped data with tests/fixtures/data laid over it.
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
gallery="$work/res/base/stages/render-gallery.xml"
for name in $runs; do
    mkdir -p "$work/$name/user"
    {
        echo "1 stage user://wide.xml"
        for marker in gallery_projectile gallery_projectile-plasma-bolt gallery_projectile-ion-bolt; do
            echo "600 mark $marker"
        done
        echo "600 rand"
    } > "$work/$name/probe.txt"
    # Four times as wide; for the first run the markers and actors move 1440 right, into the middle.
    python3 - "$gallery" "$work/$name/user/wide.xml" "$name" <<'PY'
import re
import sys

source, target, name = sys.argv[1:4]
text = open(source).read().replace('id="cells_width" value="16"', 'id="cells_width" value="64"')
if name == "on":
    def shift(block):
        return re.sub(r' x="(\d+)"', lambda m: ' x="%d"' % (int(m.group(1)) + 1440), block.group(0))
    text = re.sub(r'<array id="(markers|actors)">.*?</array>', shift, text, flags=re.S)
open(target, "w").write(text)
PY
    grep -q 'value="64"' "$work/$name/user/wide.xml" || { echo "the gallery's width is not where the check expects it"; exit 1; }
done

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work"/*/out.txt; exit 1; }

status=0
value() {
    log=$(find "$work/$1" -name "*.log" | head -n 1)
    sed -n 's/.*Probe program: rand \(-\{0,1\}[0-9]*\)$/\1/p' "$log" | head -n 1
}
# How many of the projectiles' markers lie inside the 1280 x 720 window.
inside() {
    log=$(find "$work/$1" -name "*.log" | head -n 1)
    sed -n "s/.*Probe program: marker 'gallery_projectile[a-z-]*' at \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\)\$/\1 \2/p" "$log" |
        awk '$1 >= 0 && $1 < 1280 && $2 >= 0 && $2 < 720 { n++ } END { print n + 0 }'
}
on=$(value on)
away=$(value away)
echo "rand at frame 600: camera on the projectiles $on, away from them $away"
[ -n "$on" ] && [ -n "$away" ] || { echo "no value logged"; exit 1; }
[ "$(inside on)" = 3 ] || { echo "the projectiles are not all in the window of the first run"; status=1; }
[ "$(inside away)" = 0 ] || { echo "some projectile is in the window of the second run"; status=1; }
[ "$on" = "$away" ] || { echo "the gameplay sequence depends on what is drawn"; status=1; }
exit $status
