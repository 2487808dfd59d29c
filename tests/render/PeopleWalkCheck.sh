#!/bin/sh
# From outside: kvorn in an X server of its own runs the probe with the game's "model" verb on the
# hero and on the riot guard, each playing its walk, and captures frames 30 and 45 of each (the
# guard loaded 49 frames after the hero: his are frames 79 and 94); then the hero standing in his
# idle clip, the same frames apart. Seen from above, the walking legs step out ahead of and behind
# the body: the two captures of each walk differ there in at least 600 pixels (legs_moved.py),
# while the idle, whose legs stand still, differs there in fewer than 40.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --frames 160 --probe "$work/probe.txt"
    kvorn_wait_line "to $work/idle-45.png" 120 || exit 1
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
{
    echo "1 model models/hero/hero.model models/hero/hero-walk.anim"
    echo "30 capture $work/hero-30.png"
    echo "45 capture $work/hero-45.png"
    echo "50 model models/soldier/soldier-riot.model models/soldier/soldier-walk-forward.anim"
    echo "79 capture $work/riot-30.png"
    echo "94 capture $work/riot-45.png"
    echo "100 model models/hero/hero.model models/hero/hero-idle.anim"
    echo "129 capture $work/idle-30.png"
    echo "144 capture $work/idle-45.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work/state" -name "*.log" | head -n 1)
grep -q "Probe program: animation .* not played" "$log" && { echo "a walk was not played:"; grep "not played" "$log"; exit 1; }
centres=$(sed -n 's/.*Probe program: model at \([0-9]*\),\([0-9]*\)$/\1,\2/p' "$log")
[ "$(echo "$centres" | wc -l)" -eq 3 ] || { echo "not three model centres logged: $centres"; exit 1; }
status=0
set -- $centres
for run in "hero:$1:600" "riot:$2:600" "idle:$3:-40"; do
    name=${run%%:*}
    rest=${run#*:}
    centre=${rest%:*}
    bound=${rest#*:}
    moved=$(python3 "$here/legs_moved.py" "$work/$name-30.png" "$work/$name-45.png" ${centre%,*} ${centre#*,}) ||
        { echo "$name: the captures cannot be compared"; status=1; continue; }
    echo "$name at $centre: $moved pixels differ at the legs between frames 30 and 45"
    if [ "$bound" -gt 0 ]; then
        [ "$moved" -ge "$bound" ] || { echo "$name: the legs did not move"; status=1; }
    else
        [ "$moved" -lt $((-bound)) ] || { echo "$name: the legs moved without a walk"; status=1; }
    fi
done
exit $status
