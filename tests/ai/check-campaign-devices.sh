#!/bin/sh
# The campaign's quieter devices from outside, vqstage scenario on the shipped data:
# - the freight yard: a supply crate (by its place in the depot's corner, (60, 60)) broken by a hit of
#   150 at frame 30 drops credits there; the false walls of the bay's corner are walls nobody bumps
#   into (WALL set, SOLID clear);
# - the gate tunnel: left alone for 600 frames, neither story player plays; the stopwatch stopped
#   1 s after the start (within its target) sets off the pace message, and the act's end message
#   plays when it is signalled;
# - the pit: a training dummy takes a hit of 150 (1000 health to 850) and stands;
# - the tram depot: the revolving barrier at the hall's east end, (1740, 420), turns: a sixth of a
#   turn in 30 frames (half a second of its three), in the same place.
# Devices are found by their types and places, not by reference numbers, which the stages' other
# objects move.
# Usage: check-campaign-devices.sh VQSTAGE
vqstage="$1"
bad=0
scenario() { "$vqstage" scenario "$@" --seed 1 2>/dev/null; }

# Trace lines: "frame F time T", "  REF TYPE at X,Y hp HP ... flags 0xF angle A", "kill REF at X,Y time T",
# "create REF TYPE at X,Y ...".
yard=$(scenario stages/campaign/m02-freight-yard.xml --frames 120 --damage 30:supply_crate_1:1:150) ||
    { echo "vqstage failed on the freight yard"; exit 1; }
echo "$yard" | awk '
    function hex(text,    i, n) {
        n = 0
        for (i = 3; i <= length(text); ++i) n = n * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
        return n
    }
    # Nothing else stands or dies where the crate stands.
    $1 == "kill" && $4 == "60.0,60.0" { killed = 1 }
    $1 == "create" && $3 ~ /^actors\/credit-/ {
        if (!killed) early = 1
        split($5, p, ","); if ((p[1] - 60) ^ 2 + (p[2] - 60) ^ 2 < 120 ^ 2) credits = 1
    }
    $2 == "actors/wall-concrete-false.xml" {
        walls++
        f = hex($14)
        if (int(f / 4096) % 2 != 1 || int(f / 16) % 2 != 0) { print "a false wall has flags " $14; bad = 1 }
    }
    END {
        if (!killed) { print "the supply crate was not broken"; bad = 1 }
        if (!credits) { print "the broken supply crate dropped no credits"; bad = 1 }
        if (early) { print "credits lay in the yard before the crate broke"; bad = 1 }
        if (!walls) { print "the freight yard has no false wall"; bad = 1 }
        exit bad
    }' || bad=1

tunnel() { scenario stages/campaign/m04-gate-tunnel.xml "$@"; }
quiet=$(tunnel --frames 600) || { echo "vqstage failed on the gate tunnel"; exit 1; }
echo "$quiet" | grep -q "^  story [0-9]* load ACT1_TUNNEL_MOUTH" ||
    { echo "the act's end message is not loaded"; bad=1; }
echo "$quiet" | grep -q "^  story [0-9]* load ACT1_TUNNEL_SWIFT" || { echo "the pace message is not loaded"; bad=1; }
echo "$quiet" | grep -q "^  story [0-9]* play" && { echo "a story played with nobody at the tunnel mouth"; bad=1; }
timed=$(tunnel --frames 120 --hack 60:tunnel_stopwatch --hack 90:act_end_story) || { echo "vqstage failed"; exit 1; }
swift=$(echo "$timed" | awk '$1 == "story" && $3 == "load" && $4 == "ACT1_TUNNEL_SWIFT" { print $2 }')
mouth=$(echo "$timed" | awk '$1 == "story" && $3 == "load" && $4 == "ACT1_TUNNEL_MOUTH" { print $2 }')
echo "$timed" | grep -q "^  story $swift play" ||
    { echo "the stopwatch stopped in time set off no pace message"; bad=1; }
echo "$timed" | grep -q "^  story $mouth play" || { echo "the act's end message did not play when signalled"; bad=1; }

pit=$(scenario stages/campaign/s02-the-pit.xml --frames 60 --damage 30:warmup_dummy_1:1:150) ||
    { echo "vqstage failed on the pit"; exit 1; }
echo "$pit" | awk '
    $1 == "frame" { frame = $2 }
    $2 == "actors/training-dummy.xml" && $4 == "300.0,480.0" && frame == 60 { hp = $6 }
    END { if (hp != "850.00") { print "the training dummy has " hp " health after a hit of 150"; exit 1 } }' || bad=1
depot=$(scenario stages/campaign/m08-tram-depot.xml --frames 60) || { echo "vqstage failed on the tram depot"; exit 1; }
echo "$depot" | awk '
    $1 == "frame" { frame = $2 }
    $2 == "actors/revolving-barrier.xml" {
        if ($4 != "1740.0,420.0") { print "the revolving barrier stands at " $4; bad = 1 }
        for (i = 5; i < NF; ++i) if ($i == "angle") angle[frame] = $(i + 1)
    }
    END {
        if (!(30 in angle) || !(60 in angle)) { print "the tram depot has no revolving barrier"; exit 1 }
        turn = angle[60] - angle[30]
        if (turn < 0) turn += 6.2831853
        if (turn < 0.9 || turn > 1.2) { print "the revolving barrier turned by " turn " in 30 frames"; bad = 1 }
        exit bad
    }' || bad=1
exit $bad
