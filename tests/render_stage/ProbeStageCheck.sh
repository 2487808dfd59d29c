#!/bin/sh
# From outside: kvorn in an X server of its own, with the Khronos validation layer on, runs the
# probe with the game's "stage" verb on stages/render-lighting.xml (a red shadowing point light, a
# wall, crates and a dummy; a test stage: the shipped data with tests/fixtures/data laid over it),
# logs the probe markers' window places with the "mark" verb and captures frame 150. In the window
# dump and in the captured PNG alike: the light reddens the floor under it and leaves green and blue
# as in the dark; behind the wall the floor is as dark as away from the light; the dummy's blob
# darkens the floor beside it. Two more runs load the stage from the user folder changed once each:
# with the light's shadows off the floor behind the wall is lit, with the dummy 100 above the floor
# its blob has faded. The validation log stays empty. Verbs without their word, a missing stage and
# a missing marker are refused with their log lines.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
. "$here/ProbeCheckSupport.sh"

# The runs: name and the stage the "stage" verb loads.
runs="shadows:stages/render-lighting.xml open:user://open.xml high:user://high.xml"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    for run in $runs; do
        name=${run%%:*}
        dir="$work/$name"
        kvorn_start "$dir" "$dir/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 180 --user-dir "$dir/user" \
            --probe "$dir/probe.txt"
        kvorn_wait_line "Probe program: first Draw" 90 || exit 1
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] || { echo "$name: no Kvorn window"; exit 1; }
        kvorn_wait_line "Probe program: captured" 90 || exit 1
        kvorn_dump_frozen "$window" "$dir/window.xwd" || { echo "$name: no window dump"; exit 1; }
        wait "$kvorn_pid" || { echo "$name: the game exited with $?"; exit 1; }
    done
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
probe_validation_layer "$work"

sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
lighting="$work/res/base/stages/render-lighting.xml"
for run in $runs; do
    name=${run%%:*}
    mkdir -p "$work/$name/user"
    {
        # Refused first: no path, a stage that is not there, no marker name, a marker not there.
        echo "1 stage"
        echo "1 stage stages/none.xml"
        echo "1 mark"
        echo "1 stage ${run#*:}"
        echo "150 mark nowhere"
        for marker in lit_probe dark_probe shadow_probe blob_probe; do echo "150 mark $marker"; done
        echo "150 capture $work/$name/out.png"
    } > "$work/$name/probe.txt"
done
sed 's/cast_shadows="true"/cast_shadows="false"/' "$lighting" > "$work/open/user/open.xml"
sed 's|type="actors/dummy.xml" x="200" y="600"|& z="-100"|' "$lighting" > "$work/high/user/high.xml"
grep -q 'cast_shadows="false"' "$work/open/user/open.xml" && grep -q 'dummy.xml" x="200" y="600" z="-100"' \
    "$work/high/user/high.xml" || { echo "the stage's light or dummy is not where the check expects it"; exit 1; }

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work"/*/out.txt; exit 1; }

status=0
fail() {
    echo "$1"
    status=1
}

# "r g b" of a marker of a run in its window dump (window) or capture (capture).
colour() {
    if [ "$2" = window ]; then picture="$work/$1/window.xwd"; else picture="$work/$1/out.png"; fi
    probe_colour "$(find "$work/$1" -name "*.log" | head -n 1)" "$picture" "$3"
}


for picture in window capture; do
    dark=$(colour shadows $picture dark_probe)
    lit=$(colour shadows $picture lit_probe)
    shadow=$(colour shadows $picture shadow_probe)
    blob=$(colour shadows $picture blob_probe)
    echo "$picture: dark $dark, lit $lit, behind the wall $shadow, beside the dummy $blob"
    echo "$dark $lit" | awk '{ exit !($4 >= 180 && $5 - $2 <= 4 && $2 - $5 <= 4 && $6 - $3 <= 4 && $3 - $6 <= 4) }' ||
        fail "$picture: the light's floor is not red enough or not only red"
    probe_near "$shadow" "$dark" || fail "$picture: the floor behind the wall is not as dark as away from the light"
    echo "$blob $dark" | awk '{ exit !($1 + $2 + $3 < $4 + $5 + $6 - 6) }' ||
        fail "$picture: the dummy's blob does not darken the floor"

    dark=$(colour open $picture dark_probe)
    shadow=$(colour open $picture shadow_probe)
    echo "$picture, shadows off: dark $dark, behind the wall $shadow"
    echo "$shadow $dark" | awk '{ exit !($1 >= $4 + 40) }' || fail "$picture: without shadows the wall still shades"

    dark=$(colour high $picture dark_probe)
    blob=$(colour high $picture blob_probe)
    echo "$picture, dummy 100 up: dark $dark, beside the dummy $blob"
    probe_near "$blob" "$dark" || fail "$picture: the blob of a dummy 100 above the floor has not faded"
done

log=$(find "$work/shadows" -name "*.log" | head -n 1)
for line in "Probe program: stage needs PATH." "Probe program: stage 'stages/none.xml' did not load." \
    "Probe program: mark needs NAME." "Probe program: marker 'nowhere' not found"; do
    grep -qF "$line" "$log" || fail "no '$line' in the log"
done

if [ -s "$work/validation.txt" ]; then
    fail "the validation layer reported:"
    head -n 20 "$work/validation.txt"
fi
exit $status
