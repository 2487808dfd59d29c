#!/bin/sh
# From outside: the pictures of three scenes bench_frames measures (the tutorial, the market street
# mission and the render arena) stay what they were. kvorn in an X server of its own at 1280 x 720,
# the software device's thread count fixed, runs the probe's "stage" verb on each and captures frame
# 60 (the warm-up bench_frames leaves out), every frame drawn. Each capture matches its golden in
# tests/fixtures/render/bench-<scene>-60.png: at most 1% of the pixels differ by more than 8 in a
# channel. Two runs of one build give the same bytes (one fixed step a frame); the tolerance is for a
# cheaper way of drawing the same picture (another order, a filter whose texels fall on the pixels),
# while a wall, floor or light gone or a blend changed moves several percent.
#   BenchScenesPictureCheck.sh KVORN            the check
#   BenchScenesPictureCheck.sh KVORN --update   writes the goldens from this run instead of comparing
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
goldens="$here/../fixtures/render"
. "$here/../support/KvornRunTestSupport.sh"

scenes="tutorial:stages/mission-tutorial.xml market-street:stages/campaign/m07-market-street.xml render-arena:stages/render-arena.xml"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    name="$4"
    kvorn_start "$work/$name" "$work/$name/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 90 \
        --user-dir "$work/$name/user" \
        --probe "$work/$name/probe.txt" --features DRAW_STILL_FRAMES
    kvorn_wait_line "Probe program: captured 1280 x 720 to $work/$name/frame-60.png" 120 || exit 1
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
# The software device splits its work over this many threads; the goldens were made with it.
export LP_NUM_THREADS=2

# The render arena is test data: the shipped data with the fixtures laid over it, as bench_frames runs.
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1

status=0
fail() {
    echo "$1"
    status=1
}

for scene in $scenes; do
    name=${scene%%:*}
    stage=${scene#*:}
    mkdir -p "$work/$name/user"
    {
        echo "1 stage $stage"
        echo "60 capture $work/$name/frame-60.png"
    } > "$work/$name/probe.txt"
    if ! xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" "$name"; then
        fail "$name: the game failed"
        cat "$work/$name/out.txt"
        continue
    fi
    if [ "${2:-}" = "--update" ]; then
        mkdir -p "$goldens"
        cp "$work/$name/frame-60.png" "$goldens/bench-$name-60.png"
        echo "$name: golden written to $goldens"
        continue
    fi
    result=$(python3 "$here/../render/png_compare.py" "$work/$name/frame-60.png" "$goldens/bench-$name-60.png" \
        --channel 8 --share 1) ||
        fail "$name: frame 60 does not match its golden: $result"
    echo "$name: $result"
    log=$(find "$work/$name" -name "*.log" | head -n 1)
    grep -q "Vulkan Renderer error" "$log" && fail "$name: the game logged a renderer error"
done
exit $status
