#!/bin/sh
# The logic devices' stage from outside: vqstage scenario runs it twice with seed 1 (equal traces) and
# once with seed 2 (another trace), the area killer hacked on at frame 120. In trace order: the
# stopwatch stops at "Time\n3.00" (within 0.02) and signals once, the relay fires once, the wall and the
# light go 0.1 s later, explosions 1 and 2 follow 1 s apart, then the watchdog shows "0/3" and starts
# its sound source once; every strike of the area killer beeps where it later explodes.
# Usage: check-logic-stage.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-900}"
run() { "$vqstage" --data "$fixture/data" scenario stages/test/logic.xml --seed "$1" --frames "$frames" --hack 120:area_killer 2>/dev/null; }
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
printf "%s\n" "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Lines: "  REF TYPE at X,Y ..." (every 30 frames), "text REF TEXT", "command FROM -> TO NAME VALUE frame F",
# "explosion REF at X,Y radius R damage D frame F", "sound REF NAME at X,Y kind K frame F", "remove REF by
# REF frame F". The frame is the last field.
printf "%s\n" "$a" | awk '
    $2 == "actors/test/logic/stopwatch.xml" { watch = $1 }
    $2 == "actors/test/logic/relay.xml" { relay = $1 }
    $2 == "actors/test/logic/watchdog.xml" { dog = $1 }
    $2 == "actors/test/logic/area-killer.xml" { killer = $1 }
    $1 == "command" { f = $NF + 0; sends[$2]++; if (!sendFrame[$2]) sendFrame[$2] = f
        if ($5 == "TriggerStart") { triggers++; triggerFrame = f; triggerLine = NR } }
    $1 == "remove" { removed++; removeFrame = $NF + 0 }
    $1 == "explosion" {
        f = $NF + 0
        if ($5 != "radius" || $7 != "damage") { print "bad explosion line " $0; bad = 1 }
        if ($6 == "200.0" && $8 == "100.0") { if (!first) first = f; else if (!second) second = f; else { print "a third charge"; bad = 1 } }
        else if ($6 == "120.0" && $8 == "80.0") { strikes++; if (!(($4) in beeped)) { print "a strike at " $4 " exploded without a beep"; bad = 1 } }
        else { print "an explosion of radius " $6 " damage " $8; bad = 1 }
    }
    $1 == "sound" && $3 == "sfx/proximity_mine_beep" { beeped[$5] = 1; if ($7 != "5") { print "beep kind " $7; bad = 1 } }
    $1 == "text" && $2 == dog && $3 == "0/3" { dogLine = NR }
    $1 == "text" && $2 == watch { watchText = $3; if (sends[watch] && !stopped) stopped = $3 }
    END {
        if (!watch || !relay || !dog || !killer) { print "devices missing from the trace"; bad = 1 }
        if (sends[watch] != 2) { print "the stopwatch sent " sends[watch] " commands"; bad = 1 }
        if (sends[relay] != 1) { print "the relay sent " sends[relay] " commands"; bad = 1 }
        if (removed != 2) { print removed " objects removed"; bad = 1 }
        if (removeFrame - sendFrame[relay] != 6) { print "removed " removeFrame - sendFrame[relay] " frames after the relay"; bad = 1 }
        if (second - first < 59 || second - first > 61) { print "explosions at " first " and " second; bad = 1 }
        if (!(sendFrame[watch] <= sendFrame[relay] && sendFrame[relay] < removeFrame && removeFrame < first && first < second && second <= triggerFrame)) {
            print "out of order: stopwatch " sendFrame[watch] " relay " sendFrame[relay] " removal " removeFrame " explosions " first ", " second " sound start " triggerFrame; bad = 1 }
        if (triggers != 1 || !dogLine) { print triggers " sound starts, watchdog 0/3 at line " dogLine; bad = 1 }
        if (strikes < 1) { print "no strikes"; bad = 1 }
        # The stopwatch stopped at 3.00 (+-0.02): its text once it signalled holds the measured time.
        v = stopped; sub(/^Time\\n/, "", v); d = v - 3.0; if (d < 0) d = -d
        if (v == "" || d > 0.02) { print "the stopwatch stopped at " stopped; bad = 1 }
        exit bad
    }' || exit 1
# The devices' declared parameters are saved with the stage, stored values kept; charges are drawn.
out=$(mktemp)
"$vqstage" --data "$fixture/data" roundtrip stages/test/logic.xml 2>/dev/null | grep -q "the two saves are identical" || { echo "the round trip failed"; rm -f "$out"; exit 1; }
"$vqstage" --data "$fixture/data" save stages/test/logic.xml "$out" >/dev/null 2>&1 || { echo "the save failed"; rm -f "$out"; exit 1; }
saved=$(tr -d '\n' < "$out")
rm -f "$out"
for want in 'id="timer_a"[^>]*key_FLOAT_countdown_timer="1"' 'id="timer_a"[^>]*key_BOOLEAN_can_be_stopped="false"' \
    'id="relay"[^>]*key_INTEGER_num_unique_signals_required="2"' 'id="watchdog"[^>]*key_STRING_actor_to_scan_for="actors/dummy.xml"' \
    'id="explosive_1"[^>]*key_BOOLEAN_draw_in_game="true"' 'id="area_killer"[^>]*key_BOOLEAN_active="false"'; do
    printf "%s" "$saved" | grep -q "$want" || { echo "the saved stage lacks $want"; exit 1; }
done
echo "logic stage: ok"
