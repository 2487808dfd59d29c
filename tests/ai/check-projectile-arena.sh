#!/bin/sh
# The projectile arena from outside: vqstage scenario runs it twice with seed 1 (equal traces) and
# once with seed 2 (another trace); the run reaches its last frame and the player dummy loses hit points;
# the live projectile counts by AI name show every kind the shooters fire and never pass 64.
# Usage: check-projectile-arena.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-1200}"
run() { "$vqstage" --data "$fixture/data" scenario stages/test/projectile-arena.xml --seed "$1" --frames "$frames" 2>/dev/null; }
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME".
echo "$a" | awk '$2 == "actors/test/player-dummy.xml" && $6 < 5000 { hurt = 1 }
    END { if (!hurt) print "the player dummy never lost hit points"; exit !hurt }'
# Tally lines: "  projectiles AI N AI N ..." (the most alive at once since the last trace frame).
echo "$a" | awk '$1 == "projectiles" { for (i = 2; i < NF; i += 2) { seen[$i] = 1; if ($(i + 1) > 64) { print $i " reached " $(i + 1); bad = 1 } } }
    END {
        n = split("Bullet CVBullet HeatSeekingMissile Missile PlasmaBall ConvertEnemyBullet ExplosiveBolt LauncherGrenade StunGrenade FlameGrenade GasGrenade", kinds, " ")
        for (i = 1; i <= n; ++i) if (!seen[kinds[i]]) { print "no " kinds[i] " in the projectile counts"; bad = 1 }
        exit bad
    }'
