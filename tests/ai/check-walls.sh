#!/bin/sh
# The walls stage from outside: vqstage scenario runs it twice with seed 1 (equal traces) and once
# with seed 2 (another trace). The grunt shoots the glass pane out of the wall line: two destroyed
# caps are created in its cell (health 0, headings -pi/2 and pi/2), then the pane is deleted; the
# spinner's heading follows the stage clock (one turn every 3000 ms); the behaviours' flags hold; the
# follower spawned beside the dummy "player" (its owner) keeps within 100 units of it.
# Usage: check-walls.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-1800}"
run() {
    "$vqstage" --data "$fixture/data" scenario stages/test/walls.xml --seed "$1" --frames "$frames" \
        --spawn actors/test/follower.xml@player 2>/dev/null
}
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME flags 0xF angle A",
# "create REF TYPE at X,Y angle A hp H frame F" and "delete REF frame F".
echo "$a" | awk '
    function abs(v) { return v < 0 ? -v : v }
    /^frame/ { t = $4 }
    $2 == "actors/test/wall-glass.xml" { glass = $1; glassAt = $4; flags["glass"] = $14 }
    $2 == "actors/test/spinner.xml" {
        flags["spinner"] = $14
        want = 6.2831855 * (t % 3000) / 3000; d = abs($16 - want)
        if (d > 0.001 && abs(d - 6.2831855) > 0.001) { print "spinner at " $16 " for time " t; bad = 1 }
        spun = 1
    }
    $2 == "actors/test/wall-ghost.xml" { flags["ghost"] = $14 }
    $2 == "actors/test/crate-loot.xml" { flags["crate"] = $14 }
    $2 == "actors/wall-concrete.xml" { flags["wall"] = $14 }
    $2 == "actors/arena-player.xml" { split($4, pp, ",") }
    $2 == "actors/test/follower.xml" { split($4, fp, ","); followed = 1; flags["follower"] = $14
        if ((fp[1] - pp[1]) ^ 2 + (fp[2] - pp[2]) ^ 2 > 100 * 100) { print "the follower strayed to " $4; bad = 1 } }
    $1 == "create" && $3 == "actors/wall-broken-inner.xml" && $5 == glassAt && !deleted {
        if ($9 != "0.00") { print "a cap of health " $9; bad = 1 }
        if (abs($7 + 1.5708) < 0.001) minus = 1
        else if (abs($7 - 1.5708) < 0.001) plus = 1
        else { print "a cap at heading " $7; bad = 1 }
        caps++
    }
    $1 == "delete" && $2 == glass { deleted = 1; if (caps != 2) { print caps " caps before the pane went"; bad = 1 } }
    END {
        if (!deleted) { print "the glass pane was never deleted"; bad = 1 }
        if (!minus || !plus) { print "the caps do not face both neighbours"; bad = 1 }
        if (!spun) { print "no spinner in the trace"; bad = 1 }
        if (!followed) { print "no follower in the trace"; bad = 1 }
        if (flags["follower"] != "0x809c") { print "follower flags " flags["follower"]; bad = 1 }
        # The stage adds PERMAMENT (0x8) to the actors it places.
        if (flags["glass"] != "0x903a") { print "glass flags " flags["glass"]; bad = 1 }
        if (flags["spinner"] != "0x801a") { print "spinner flags " flags["spinner"]; bad = 1 }
        if (flags["crate"] != "0x801a") { print "crate flags " flags["crate"]; bad = 1 }
        if (flags["ghost"] != "0x900a") { print "ghost wall flags " flags["ghost"]; bad = 1 }
        if (flags["wall"] != "0x901a") { print "concrete flags " flags["wall"]; bad = 1 }
        exit bad
    }'
