#!/bin/sh
# From outside: kvorn in an X server of its own at 1280 x 720, with the Khronos validation layer on
# and the software device's thread count fixed, runs the probe with the game's "stage" verb on
# stages/render-arena.xml (tileset walls, twenty crates, a turret, three soldiers, two lights, an
# emitter; a test stage: the shipped data with tests/fixtures/data laid over it) and captures frames
# 60, 90 and 120. Each capture matches its golden in tests/fixtures/render/ (at most 2% of the
# pixels differing by more than 4 in a channel: runs were seen 0.9 to 1.02% off their goldens, from
# one run to the next). In the window dump and in the captures: under the red light the floor is
# red and keeps green and blue of the dark floor, behind the inner wall it is as dark as away from
# the lights, and the hero standing at "player_1" differs from the dark floor by more than 20. The
# validation log stays empty and the game logs no renderer error.
#   ArenaProbeCheck.sh KVORN            the check
#   ArenaProbeCheck.sh KVORN --update   writes the goldens from this run instead of comparing
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
goldens="$here/../fixtures/render"
. "$here/../support/KvornRunTestSupport.sh"
. "$here/ProbeCheckSupport.sh"

frames="60 90 120"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work" "$work/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 150 --user-dir "$work/user" \
        --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: first Draw" 90 || exit 1
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] || { echo "no Kvorn window"; exit 1; }
    kvorn_wait_line "Probe program: captured 1280 x 720 to $work/frame-120.png" 120 || exit 1
    kvorn_dump_frozen "$window" "$work/window.xwd" || { echo "no window dump"; exit 1; }
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
# The software device splits its work over this many threads; the goldens were made with it.
export LP_NUM_THREADS=2
probe_validation_layer "$work"

mkdir -p "$work/user"
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
{
    echo "1 stage stages/render-arena.xml"
    for marker in lit_probe dark_probe shadow_probe player_1; do echo "60 mark $marker"; done
    for frame in $frames; do echo "$frame capture $work/frame-$frame.png"; done
} > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }

if [ "${2:-}" = "--update" ]; then
    mkdir -p "$goldens"
    for frame in $frames; do cp "$work/frame-$frame.png" "$goldens/render-arena-$frame.png"; done
    echo "goldens written to $goldens"
    exit 0
fi

status=0
fail() {
    echo "$1"
    status=1
}

log=$(find "$work" -name "*.log" | head -n 1)

for frame in $frames; do
    result=$(python3 "$here/../render/png_compare.py" "$work/frame-$frame.png" "$goldens/render-arena-$frame.png" \
        --share 2) ||
        fail "frame $frame does not match its golden: $result"
    echo "frame $frame: $result"
done

# "r g b" of a marker in the window dump (window) or a capture (frame-N).
colour() {
    if [ "$1" = window ]; then picture="$work/window.xwd"; else picture="$work/$1.png"; fi
    probe_colour "$log" "$picture" "$2"
}


for picture in window frame-60 frame-90 frame-120; do
    dark=$(colour $picture dark_probe)
    lit=$(colour $picture lit_probe)
    shadow=$(colour $picture shadow_probe)
    hero=$(colour $picture player_1)
    echo "$picture: dark $dark, lit $lit, behind the wall $shadow, the hero $hero"
    echo "$dark $lit" | awk '{ exit !($4 >= 180 && $5 - $2 <= 4 && $2 - $5 <= 4 && $6 - $3 <= 4 && $3 - $6 <= 4) }' ||
        fail "$picture: the red light's floor is not red enough or not only red"
    probe_near "$shadow" "$dark" || fail "$picture: the floor behind the wall is not as dark as away from the lights"
    echo "$hero $dark" | awk '{ d = 0; for (i = 1; i <= 3; i++) { e = $i - $(i + 3); if (e < 0) e = -e; if (e > d) d = e }
        exit !(d > 20) }' || fail "$picture: nothing stands at player_1"
done

grep -q "Vulkan Renderer error" "$log" && fail "the game logged a renderer error"
if [ -s "$work/validation.txt" ]; then
    fail "the validation layer reported:"
    head -n 20 "$work/validation.txt"
fi
exit $status
