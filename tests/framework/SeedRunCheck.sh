#!/bin/sh
# From outside: `kvorn --seed S` seeds the gameplay generator before start-up. A probe's Lua
# script prints math.random(1000000) (each Lua state's generator is seeded from the gameplay
# generator): two runs with --seed 7 print the same number, a run with --seed 8 another, and one
# with --seed 7 --fixed-step the same as without (the fixed step draws nothing of its own).
set -u
kvorn="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
# OpenAL's null driver: PulseAudio's client library draws from rand() while it makes its cookie in
# a fresh home folder, which would move the gameplay generator of the first run.
export ALSOFT_DRIVERS=null
user="$work/data/Ostrel/Kvorn"
mkdir -p "$user"
echo 'print("Seed check: " .. math.random(1000000))' > "$user/draw.lua"
echo "2 lua user://draw.lua" > "$work/probe.txt"

# draw SEED [ARG]: the number the run with --seed SEED (and ARG) printed.
draw() {
    rm -rf "$work/state"
    xvfb-run -a -s "-screen 0 1280x720x24" "$kvorn" --frames 5 --seed "$1" --probe "$work/probe.txt" ${2:-} \
        > "$work/out-$1.txt" 2>&1 || { echo "the run with --seed $1 ${2:-} failed" >&2; cat "$work/out-$1.txt" >&2; return 1; }
    # Lua's print writes to the standard output.
    sed -n 's/.*Seed check: \([0-9]*\).*/\1/p' "$work/out-$1.txt" | head -n 1
}

first=$(draw 7) && second=$(draw 7) && other=$(draw 8) && fixed=$(draw 7 --fixed-step) || exit 1
echo "--seed 7: $first, again: $second; --seed 8: $other; --seed 7 --fixed-step: $fixed"
[ -n "$first" ] && [ "$first" = "$second" ] && [ "$first" != "$other" ] && [ "$first" = "$fixed" ]
