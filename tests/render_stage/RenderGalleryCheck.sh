#!/bin/sh
# From outside: kvorn in an X server of its own, with the Khronos validation layer on, runs the
# probe's "stage" verb on stages/render-gallery.xml (one actor of every renderer, each on a marker; a
# test stage: the shipped data with tests/fixtures/data laid over it)
# and on the same stage without its actors, logs every marker's window place at frame 120 and
# captures that frame. In the capture and in the window dump alike every marker's square differs
# from the empty floor, but the "Invisible" actor's, which is the floor. A third run puts the
# shipped wooden crate in every actor's place: every marker's square must differ from that crate's
# picture, so an actor type that still draws the stand-in crate fails. The plasma and ion bolts
# are "CVBullet" projectiles at rest: their state is made, they neither fly nor run out of range.
# The lightning bolt is the game's shock arc, thrown by an ion bolt at rest with a tesla charge at
# the dummy beside it, across its marker; its strands jitter, and "--seed 1" with the fixed step
# makes them the same in every run. The capture matches the golden frame (tests/render_stage/golden,
# written again when WRITE_GOLDEN is set) in every marker's square, each on its own
# (gallery_compare.py), and outside them within 1%; the validation log stays empty.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
. "$here/ProbeCheckSupport.sh"

runs="gallery:stages/render-gallery.xml empty:user://empty.xml crates:user://crates.xml"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    for run in $runs; do
        name=${run%%:*}
        dir="$work/$name"
        kvorn_start "$dir" "$dir/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 160 --user-dir "$dir/user" \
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
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
probe_validation_layer "$work"

sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
gallery="$work/res/base/stages/render-gallery.xml"
markers=$(sed -n 's/.*id="\(gallery_[a-z-]*\)".*/\1/p' "$gallery")
for run in $runs; do
    name=${run%%:*}
    mkdir -p "$work/$name/user"
    {
        echo "1 stage ${run#*:}"
        for marker in $markers; do echo "120 mark $marker"; done
        echo "120 capture $work/$name/capture.png"
    } > "$work/$name/probe.txt"
done
# The empty floor: the same stage without its actors.
sed '/<array id="actors">/,/<\/array>/d' "$gallery" > "$work/empty/user/empty.xml"
grep -q 'gallery/' "$work/empty/user/empty.xml" && { echo "the empty stage still holds actors"; exit 1; }
# The crate's picture: the same stage with the wooden crate in every actor's place.
sed 's#type="actors/gallery/[a-z-]*\.xml"#type="actors/crate-wood.xml"#' "$gallery" > "$work/crates/user/crates.xml"
grep -q 'gallery/' "$work/crates/user/crates.xml" && { echo "the crate stage still holds gallery actors"; exit 1; }

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work"/*/out.txt; exit 1; }

status=0
python3 "$here/gallery_compare.py" "$work" ${WRITE_GOLDEN:+--write-golden} || status=1
if [ -s "$work/validation.txt" ]; then
    echo "the validation layer reported:"
    head -n 20 "$work/validation.txt"
    status=1
fi
exit $status
