#!/bin/sh
# The behaviour arena from outside: vqstage scenario runs it twice with seed 1 (equal traces) and
# once with seed 2 (another trace). In the seed-1 trace no enemy targets the player dummy before
# 1000 ms; the patrol grunt shows "Patrol" and passes its route points 2, 3, 0, 1 before it fights;
# the companion shows "Converted"; every enemy type reaches "Attack"; the dummy loses hit points
# and an enemy dies.
# Usage: check-behaviour-arena.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-1800}"
run() { "$vqstage" --data "$fixture/data" scenario stages/test/behaviour-arena.xml --seed "$1" --frames "$frames" 2>/dev/null; }
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME". The patrol grunt is the
# stage's last actor: the grunt with the highest reference number.
patrol=$(echo "$a" | awk '$2 == "actors/test/grunt.xml" { print $1 }' | sort -n | tail -1)
echo "$a" | awk -v patrol="$patrol" '
    function near(x, y, px, py) { return (x - px) * (x - px) + (y - py) * (y - py) < 75 * 75 }
    /^frame/ { t = $4 }
    $2 == "actors/arena-player.xml" { player = $1; if ($6 < 400) hurt = 1 }
    $2 ~ /^actors\/test\// && $2 !~ /companion/ {
        if (player != "" && $8 == player && t < 1000) early = 1
        if ($12 == "Attack") attacked[$2] = 1
        if ($6 <= 0) died = 1
    }
    $2 ~ /companion/ && $12 == "Converted" { converted = 1 }
    $2 == "actors/test/grunt.xml" && $1 == patrol && !fought {
        split($4, p, ",")
        if ($12 == "Patrol") patrolled = 1
        if ($12 == "Attack") fought = 1
        # Route points 0..3 at (1050,150) (1290,150) (1290,330) (1050,330); expected order 2 3 0 1.
        want = order[step]
        if (step < 4 && near(p[1], p[2], rx[want], ry[want])) step++
    }
    BEGIN { rx[0] = 1050; ry[0] = 150; rx[1] = 1290; ry[1] = 150; rx[2] = 1290; ry[2] = 330; rx[3] = 1050; ry[3] = 330
            order[0] = 2; order[1] = 3; order[2] = 0; order[3] = 1; step = 0 }
    END {
        bad = 0
        if (early) { print "an enemy targeted the player before 1000 ms"; bad = 1 }
        if (!patrolled) { print "the patrol grunt never showed Patrol"; bad = 1 }
        if (step < 4) { print "the patrol grunt passed only " step " of the route points 2, 3, 0, 1"; bad = 1 }
        if (!converted) { print "the companion never showed Converted"; bad = 1 }
        n = split("grunt grunt-knife sniper grenadier riot", kinds, " ")
        for (i = 1; i <= n; ++i)
            if (!attacked["actors/test/" kinds[i] ".xml"]) { print kinds[i] " never reached Attack"; bad = 1 }
        if (!hurt) { print "the player dummy never lost hit points"; bad = 1 }
        if (!died) { print "no enemy died"; bad = 1 }
        exit bad
    }'
