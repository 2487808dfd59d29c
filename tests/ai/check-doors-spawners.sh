#!/bin/sh
# The doors and spawners stages from outside: vqstage scenario runs each twice with seed 1 (equal
# traces) and once with seed 2 (another trace).
# doors.xml, with two red keycards and the player using the red door at frame 600: the grunt opens
# the plain door, the players-only door stays shut, the red door opens over a second (not yet open
# at frame 660, open from frame 690 on).
# spawners.xml, with the corridor barrier hacked on at frame 600: the hatch spawns first at frame
# 600, never more than 5 alive nor 20 in all; the friendly dummy has 550 (+-8) hit points at frame
# 660; the enemy dummy keeps 1000 and its barrier draws no beams.
# Usage: check-doors-spawners.sh VQSTAGE
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
doors() {
    "$vqstage" --data "$fixture/data" scenario stages/test/doors.xml --seed "$1" --frames 1200 --keycards 1:2 \
        --use 600:player:door_red 2>/dev/null
}
spawners() {
    "$vqstage" --data "$fixture/data" scenario stages/test/spawners.xml --seed "$1" --frames 1800 --hack 600:barrier 2>/dev/null
}
a=$(doors 1) || { echo "vqstage failed"; exit 1; }
b=$(doors 1) || { echo "vqstage failed"; exit 1; }
c=$(doors 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 door traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1 (doors)"; exit 1; }
echo "$a" | grep -q "^frame 1200 " || { echo "the doors run stopped early"; exit 1; }
# Trace lines: "frame F time T", "  REF TYPE at X,Y ..." followed by "    door open O amount A".
echo "$a" | awk '
    /^frame/ { f = $2 }
    # A door slides east from its home by up to 63 units.
    /^  [0-9]+ / { split($4, p, ","); x = p[1] + 0; y = p[2] + 0; type = $2; next }
    /^    door open/ {
        if (type == "actors/test/door.xml" && y == 480 && x >= 300 && x < 364 && $5 == "1.0000") plain = 1
        if (type == "actors/test/door.xml" && y == 480 && x >= 540 && x < 604 && $5 != "0.0000") { print "players-only door at " $5; bad = 1 }
        if (type == "actors/test/door-red.xml") {
            if (f == 660 && $5 == "1.0000") { print "the red door was open by frame 660"; bad = 1 }
            if (f >= 690 && $5 != "1.0000") { print "the red door at " $5 " at frame " f; bad = 1 }
        }
    }
    END {
        if (!plain) { print "the plain door never opened"; bad = 1 }
        exit bad
    }' || exit 1
a=$(spawners 1) || { echo "vqstage failed"; exit 1; }
b=$(spawners 1) || { echo "vqstage failed"; exit 1; }
c=$(spawners 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 spawner traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1 (spawners)"; exit 1; }
echo "$a" | grep -q "^frame 1800 " || { echo "the spawners run stopped early"; exit 1; }
echo "$a" | awk '
    function abs(v) { return v < 0 ? -v : v }
    /^frame/ { f = $2 }
    /^  [0-9]+ / { type = $2; hp = $6; barrier = type == "actors/test/barrier.xml" ? $4 : "" }
    /^  [0-9]+ / && f == 660 && type == "actors/test/dummy-friend.xml" {
        friend = 1; if (abs(hp - 550) > 8) { print "the friendly dummy has " hp; bad = 1 } }
    /^  [0-9]+ / && type == "actors/test/training-dummy.xml" && hp != "1000.00" { print "the enemy dummy has " hp; bad = 1 }
    /^    barrier beams/ && barrier == "720.0,300.0" && $3 != 0 { print "the enemy dummy'"'"'s barrier draws " $3; bad = 1 }
    /^    generator/ && type == "actors/wall-hatch.xml" {
        if ($3 > 5) { print $3 " alive"; bad = 1 }
        if ($5 > 20) { print $5 " spawned"; bad = 1 }
        if (f == 570 && $5 != 0) { print "the hatch spawned before frame 571"; bad = 1 }
        if (f == 600) { hatch = 1; if ($5 != 1) { print "the hatch had made " $5 " by frame 600"; bad = 1 } }
    }
    END {
        if (!friend) { print "no friendly dummy at frame 660"; bad = 1 }
        if (!hatch) { print "no hatch in the trace"; bad = 1 }
        exit bad
    }' || exit 1
echo "doors and spawners ok"
