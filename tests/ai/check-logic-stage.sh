#!/bin/sh
# The logic devices' stage from outside: vqstage scenario runs it twice with seed 1 (equal traces) and
# once with seed 2 (another trace), the area killer hacked on at frame 120. In trace order: the
# stopwatch stops at "Time\n3.00" (within 0.02) and signals once, the relay fires once, the wall and the
# light go 0.1 s later, explosions 1 and 2 follow 1 s apart, then the watchdog shows "0/3" and starts
# its sound source once; every strike of the area killer beeps where it later explodes.
# Usage: check-logic-stage.sh VQSTAGE [FRAMES]
vqstage="$1"
frames="${2:-900}"
run() { "$vqstage" scenario stages/test/logic.xml --seed "$1" --frames "$frames" --hack 120:area_killer 2>/dev/null; }
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
printf "%s\n" "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Lines: "  REF TYPE at X,Y ..." (every 30 frames), "frame F: text REF TEXT", "frame F: command FROM -> TO
# NAME VALUE", "frame F: explosion REF at X,Y radius R damage D", "frame F: sound REF NAME at X,Y kind K",
# "frame F: remove REF by REF".
printf "%s\n" "$a" | awk '
    function abs(v) { return v < 0 ? -v : v }
    $2 == "actors/test/logic/stopwatch.xml" { watch = $1 }
    $2 == "actors/test/logic/relay.xml" { relay = $1 }
    $2 == "actors/test/logic/explosive.xml" { charges[$1] = 1 }
    $2 == "actors/test/logic/watchdog.xml" { dog = $1 }
    $2 == "actors/test/logic/area-killer.xml" { killer = $1 }
    $1 == "frame" && $3 == "command" { sends[$4]++; sendFrame[$4] = sendFrame[$4] ? sendFrame[$4] : $2 + 0
        if ($7 == "TriggerStart") { triggers++; triggerFrame = $2 + 0 } }
    $1 == "frame" && $3 == "remove" { removed++; removeFrame = $2 + 0; removeBy = $6 }
    $1 == "frame" && $3 == "explosion" {
        f = $2 + 0
        if ($7 != "radius" || $9 != "damage") { print "bad explosion line " $0; bad = 1 }
        if ($8 == "200.0" && $10 == "100.0") { if (!first) first = f; else if (!second) second = f; else { print "a third charge"; bad = 1 } }
        else if ($8 == "120.0" && $10 == "80.0") { strikes++; if (!(($6) in beeped)) { print "a strike at " $6 " exploded without a beep"; bad = 1 } }
        else { print "an explosion of radius " $8 " damage " $10; bad = 1 }
    }
    $1 == "frame" && $3 == "sound" && $5 == "sfx/proximity_mine_beep" { beeped[$7] = 1; if ($9 != "5") { print "beep kind " $9; bad = 1 } }
    $1 == "frame" && $3 == "text" && $5 == "0/3" { dogFrame = $2 + 0 }
    END {
        if (!watch || !relay || !dog || !killer) { print "devices missing from the trace"; bad = 1 }
        if (sends[watch] != 2) { print "the stopwatch sent " sends[watch] " commands"; bad = 1 }
        if (sends[relay] != 1) { print "the relay sent " sends[relay] " commands"; bad = 1 }
        if (removed != 2) { print removed " objects removed"; bad = 1 }
        if (removeFrame - sendFrame[relay] != 6) { print "removed " removeFrame - sendFrame[relay] " frames after the relay"; bad = 1 }
        if (second - first < 59 || second - first > 61) { print "explosions at " first " and " second; bad = 1 }
        if (!(sendFrame[relay] < removeFrame && removeFrame < first && first < second && second <= dogFrame)) {
            print "out of order: relay " sendFrame[relay] " removal " removeFrame " explosions " first ", " second " watchdog " dogFrame; bad = 1 }
        if (triggers != 1 || triggerFrame != dogFrame) { print triggers " sound starts at " triggerFrame; bad = 1 }
        if (strikes < 1) { print "no strikes"; bad = 1 }
        exit bad
    }' || exit 1
# The stopwatch stopped at 3.00 (+-0.02): its text once it signalled (it holds the measured time).
t=$(printf "%s\n" "$a" | awk -v w="$(printf "%s\n" "$a" | awk '$2 == "actors/test/logic/stopwatch.xml" { print $1; exit }')" \
    '$1 == "frame" && $3 == "command" && $4 == w { sent = 1 } sent && $1 == "frame" && $3 == "text" && $4 == w { print $5; exit }')
v=${t#Time?n}
awk -v v="$v" 'BEGIN { d = v - 3.0; if (d < 0) d = -d; exit !(v != "" && d <= 0.02) }' || { echo "the stopwatch stopped at '$t'"; exit 1; }
echo "logic stage: ok"
