#!/bin/sh
# The hazard arena from outside: vqstage scenario runs it twice with seed 1 (equal traces) and once
# with seed 2 (another trace). In the seed-1 trace the proximity and pressure mines go off, each
# hurting a walker near it; the shooter mine's turret runs its wait, rise, attack and descend
# actions; shock arcs appear, and none is left 300 frames after the tesla gunner's last shot.
# Usage: check-hazard-arena.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-1800}"
run() { "$vqstage" --data "$fixture/data" scenario stages/test/hazard-arena.xml --seed "$1" --frames "$frames" 2>/dev/null; }
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME", a block every 30 frames.
echo "$a" | awk -v frames="$frames" '
    function hurtNear(mine,    k, p, dx, dy) {
        for (k in walkerHp) {
            split(walkerAt[k], p, ",")
            dx = p[1] - mx[mine]; dy = p[2] - my[mine]
            if (dx * dx + dy * dy < 150 * 150 && walkerHp[k] < 150) return 1
        }
        return 0
    }
    /^frame/ {
        # A mine seen in the last block and missing from this one went off in between.
        for (m in seen) if (!(m in now) && !(m in gone)) { gone[m] = $2; pending[m] = 1 }
        delete now
        f = $2
        next
    }
    $2 == "actors/enemy-mine.xml" || $2 == "actors/test/pressure-mine.xml" {
        split($4, p, ","); mx[$2] = p[1]; my[$2] = p[2]; seen[$2] = 1; now[$2] = 1
    }
    $2 == "actors/test/walker.xml" { walkerHp[$1] = $6; walkerAt[$1] = $4 }
    $2 == "actors/mine-shooter.xml" { actions[$12] = 1 }
    $2 == "actors/test/tesla-gunner.xml" { if ($10 != shots) { shots = $10; lastShot = f } }
    $2 == "actors/ion-shock-arc.xml" { arcs = 1; lastArc = f }
    # The walkers block follows the mines in the trace: judge a pending mine after the block.
    $2 == "actors/test/post.xml" { for (m in pending) { if (hurtNear(m)) hurt[m] = 1; delete pending[m] } }
    END {
        bad = 0
        n = split("actors/enemy-mine.xml actors/test/pressure-mine.xml", mines, " ")
        for (i = 1; i <= n; ++i) {
            if (!(mines[i] in gone)) { print mines[i] " never went off"; bad = 1 }
            else if (!(mines[i] in hurt)) { print "no walker near " mines[i] " was hurt"; bad = 1 }
        }
        n = split("ShooterMineWait ShooterMineRise ShooterMineAttack ShooterMineDescend", names, " ")
        for (i = 1; i <= n; ++i) if (!(names[i] in actions)) { print "the turret never ran " names[i]; bad = 1 }
        if (!arcs) { print "no shock arc appeared"; bad = 1 }
        if (arcs && lastArc >= lastShot + 300) { print "an arc at frame " lastArc ", the last shot by " lastShot; bad = 1 }
        exit bad
    }'
