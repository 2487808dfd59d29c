#!/bin/sh
# Two soldiers of the test combat AI fight on stages/render-fight.xml. The trace is the same twice;
# at the end both have walked, recoiled and fired; exactly one has died, with its death effects
# (a gib variant that made particles), its chosen death animation, a blood pool and a frozen pose;
# and the log holds no error and no warning beyond the notices of subsystems still to come.
vqstage="$1"
# The stage is a fixture, laid over the shipped data.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
log="$work/log.txt"
sh "$(dirname "$0")/../../tests/support/fixture-data.sh" "$work/data" || exit 1
a=$("$vqstage" --data "$work/data" --log "$log" scenario stages/render-fight.xml --seed 1 --frames 600) || exit 1
b=$("$vqstage" --data "$work/data" --log /dev/null scenario stages/render-fight.xml --seed 1 --frames 600) || exit 1
[ "$a" = "$b" ] || { echo "the two traces differ"; exit 1; }
echo "$a" | grep -q '^frame 600 ' || { echo "the run stopped early"; exit 1; }
reports=$(grep -E '\[(WARNING|ERROR)\]' "$log" | grep -v -e 'waits for its subsystem' -e 'are not available yet')
[ -z "$reports" ] || { echo "the log reports:"; echo "$reports"; exit 1; }
echo "$a" | awk '
    /^frame/ { last = ($2 == 600) }
    /^death/ { deaths++; if ($6 > 0) effects = 1 }
    last && /actors\/soldier/ { soldiers++; if ($10 > 0) fired++ }
    last && /humanoid/ {
        if ($3 > 0) walked++
        if ($5 > 0) recoiled++
        if ($11 != "-") { dead++; if ($13 == 1 && $15 == 1) settled = 1 }
    }
    END {
        if (soldiers != 2) print "expected two soldiers, found " soldiers
        if (fired != 2) print "not both soldiers fired"
        if (walked != 2) print "not both soldiers walked"
        if (recoiled != 2) print "not both soldiers recoiled"
        if (deaths != 1 || dead != 1) print "expected one death with its animation, found " deaths " and " dead
        if (!effects) print "the death made no effects"
        if (!settled) print "the dead soldier left no blood pool or kept moving"
        exit (soldiers != 2 || fired != 2 || walked != 2 || recoiled != 2 || deaths != 1 || dead != 1 || !effects ||
              !settled)
    }'
