#!/bin/sh
# The civilian yard from outside: vqstage scenario runs it twice with seed 1 (equal traces) and once
# with seed 2 (another trace); the player dummy uses the hostage at frame 30 and moves into the
# observer's radius at frame 600. In the seed-1 trace the hostage shows "RunToExit", is rescued once
# and leaves near "east_gate" (1320,480); the cowering bystander flees once the shooter has fired;
# the story player plays at frame 600 (the observer's signal) and the observer has sent one signal.
# Usage: check-civilian-yard.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-1200}"
run() {
    "$vqstage" --data "$fixture/data" scenario stages/test/civilian-yard.xml --seed "$1" --frames "$frames" --use 30:player:hostage \
        --move 600:player:1180,260 2>/dev/null
}
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME"; "  rescued REF";
# "  story REF play"; "    signals N" after a logic device's line.
echo "$a" | awk '
    /^frame [0-9]+ time/ { frame = $2; if (frame == 30) first = 1; else first = 0 }
    /^frame 600: player moved/ { moved = 1; next }
    moved && /^  story [0-9]+ play$/ { played++; moved = 0; next }
    /^frame/ { moved = 0 }
    /^  rescued / { rescued++; who = $2 }
    first && $2 == "actors/test/civilian.xml" {
        split($4, p, ",")
        if (p[1] < 400) hostage = $1
        if (p[1] > 700 && p[1] < 740 && p[2] < 300) cowering = $1
    }
    $2 == "actors/test/shooter.xml" && $10 > 0 { fired = 1 }
    $2 == "actors/test/civilian.xml" && $1 == hostage {
        if ($12 == "RunToExit") ran = 1
        last = $4
    }
    $2 == "actors/test/civilian.xml" && $1 == cowering && $12 == "Flee" && fired { fled = 1 }
    $2 == "actors/test/observer.xml" { observer = 1; next }
    observer && /^    signals/ { signals = $2; observer = 0 }
    END {
        bad = 0
        if (!ran) { print "the hostage never showed RunToExit"; bad = 1 }
        if (rescued != 1 || who != hostage) { print "rescued " rescued " times (" who "), not the hostage " hostage " once"; bad = 1 }
        split(last, q, ",")
        if ((q[1] - 1320) * (q[1] - 1320) + (q[2] - 480) * (q[2] - 480) > 150 * 150) {
            print "the hostage was last seen at " last ", not near east_gate"; bad = 1
        }
        if (!fled) { print "the cowering bystander never fled from the shots"; bad = 1 }
        if (played != 1) { print "the story player played " played " times at frame 600"; bad = 1 }
        if (signals != 1) { print "the observer sent " signals " signals"; bad = 1 }
        exit bad
    }'
