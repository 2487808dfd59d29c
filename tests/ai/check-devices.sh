#!/bin/sh
# The devices stage from outside: vqstage scenario runs it twice with seed 1 (equal traces). A shot
# of 150 arms barrel_1, which blows up 2 s later; the player hacks terminal_1, whose hack arms
# barrel_2 (health 49), which blows up 2 s after; barrel_3, deleted while alive, dies once where it
# stood; the triggered cask's sleeper becomes solid within 2.7 s.
# Usage: check-devices.sh VQSTAGE
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
run() {
    "$vqstage" --developer --data "$fixture/data" scenario stages/test/devices.xml --seed 1 --frames 900 --damage 30:barrel_1:1:150 \
        --use 30:player:terminal_1 --command 60:cask_1:trigger:1 --delete 90:barrel_3
}
a=$(run 2>/dev/null) || { echo "vqstage failed"; exit 1; }
b=$(run 2>/dev/null) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
# The stage script prints what it hears on the log (print() needs developer mode: --developer): terminal_1 (ref 5) sent its hack.
run 2>&1 >/dev/null | grep -q "OnSentHack 5\$" || { echo "the stage script did not hear terminal_1's hack"; exit 1; }
echo "$a" | grep -q "^frame 900 " || { echo "the run stopped early"; exit 1; }
# Trace lines: "frame F time T", "  REF TYPE at X,Y hp HP ... flags 0xF angle A", "kill REF at X,Y time T".
# A frame lasts 16.5 ms of stage time; barrels are refs 2, 3, 4, the sleeper is ref 7.
echo "$a" | awk '
    function frameOf(t) { return t / 16.5 }
    /^frame [0-9]+ time/ { t = $4 }
    # A reference number is free again once its actor is deleted: only the first life counts.
    $1 == "kill" && !($2 in gone) { kills[$2]++; killTime[$2] = $6; killAt[$2] = $4 }
    $1 == "delete" { gone[$2] = 1 }
    $1 == "3" && $5 == "hp" && $6 == "49.00" && !hacked { hacked = t }
    $1 == "7" && $2 == "actors/test/grunt-sleeper.xml" {
        f = $14; if (index("13579bdf", substr(f, length(f) - 1, 1)) && !solid) solid = t
    }
    END {
        d = frameOf(killTime[2]) - 30
        if (kills[2] != 1 || d < 120 || d > 122) { print "barrel_1 killed " kills[2] " times, " d " frames after the hit"; bad = 1 }
        if (!hacked) { print "barrel_2 never got the hack"; bad = 1 }
        if (kills[3] != 1 || killTime[3] - hacked < 1900 || killTime[3] - hacked > 2100) {
            print "barrel_2 killed " kills[3] " times, " (killTime[3] - hacked) " ms after the hack"; bad = 1
        }
        if (kills[4] != 1 || killAt[4] != "900.0,180.0") { print "barrel_3 killed " kills[4] " times at " killAt[4]; bad = 1 }
        if (!solid || solid > 990 + 2700) { print "the sleeper became solid at " solid " ms"; bad = 1 }
        exit bad
    }' || exit 1
echo "devices: ok"
