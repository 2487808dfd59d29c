#!/bin/sh
# The turret arena from outside: vqstage scenario runs it with the player's companion drone twice
# with seed 1 (equal traces) and once with seed 2 (another trace). In the seed-1 run the auto
# turret's top actions pass Wait, Open, Attack, Close and Wait in that order, its first shot sends
# one "hack" to the linked grunt at the first shot (a second when it alerts on the player), and every
# kamikaze dies.
# Usage: check-turret-arena.sh VQSTAGE [FRAMES]
vqstage="$1"
frames="${2:-1800}"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
sh "$(dirname "$0")/../support/fixture-data.sh" "$dir/data" || exit 1
run() {
    "$vqstage" --data "$dir/data" --log "$dir/log-$1-$2" scenario stages/test/turret-arena.xml --seed "$1" --frames "$frames" \
        --spawn companion-drone@player
}
a=$(run 1 a) || { echo "vqstage failed"; exit 1; }
b=$(run 1 b) || { echo "vqstage failed"; exit 1; }
c=$(run 2 c) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
echo "$a" | grep -q " actors/companion-drone.xml " || { echo "the companion drone was not spawned"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME"; "death REF ..." when one dies.
grunt=$(echo "$a" | awk '$2 == "actors/test/grunt.xml" { print $1; exit }')
# The turret's first shot sends its links "hack" once; alerting on a player (a spotted target) sends
# them "hack" again through the base's alert links, so the grunt gets one or, when the turret turns
# to the player, two.
hacks=$(grep -c "\"hack\" to actor $grunt\\." "$dir/log-1-a")
case "$hacks" in 1 | 2) ;; *) echo "the grunt got $hacks \"hack\" signals, not one or two"; exit 1 ;; esac
echo "$a" | awk '
    $2 == "actors/test/auto-turret.xml" && $12 != last { last = $12; if ($12 == want[step]) step++ }
    $2 == "actors/test/kamikaze.xml" { kamikaze[$1] = 1 }
    $1 == "death" { dead[$2] = 1 }
    BEGIN { split("Wait Open Attack Close Wait", want, " "); step = 1 }
    END {
        bad = 0
        if (step < 6) { print "the auto turret passed only " step - 1 " of Wait, Open, Attack, Close, Wait"; bad = 1 }
        n = 0
        for (k in kamikaze) { ++n; if (!dead[k]) { print "kamikaze " k " never died"; bad = 1 } }
        if (n < 2) { print "the arena shows " n " kamikazes"; bad = 1 }
        exit bad
    }'
