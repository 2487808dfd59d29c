#!/bin/sh
# Logic devices linked to themselves, from outside: vqstage scenario runs stages/test/logic-self-link.xml
# for 420 frames. The charge is hacked at frames 30 and 200 and blows up once for each (a second after
# each hack), never in between; the relay, hacked at frame 60, fires once (one command, to the second
# charge, which blows up once). The log reports each device's link to itself once. Two relays linked
# to each other, the first hacked at frames 100 and 250, signal once for each hack: the first sends one
# command to the second, whose signal back is dropped (one report in all). A spawn vent that would
# spawn spawn vents is refused with one report and stays alone.
# Usage: check-logic-self-link.sh VQSTAGE
vqstage="$1"
# The test stages are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
log=$(mktemp)
trap 'rm -rf "$log" "$fixture"' EXIT
trace=$("$vqstage" --data "$fixture/data" --log "$log" scenario stages/test/logic-self-link.xml --seed 1 --frames 420 --hack 30:charge \
    --hack 200:charge --hack 60:relay --hack 100:relay_a --hack 250:relay_a 2>/dev/null) || { echo "vqstage failed"; exit 1; }
printf "%s\n" "$trace" | grep -q "^frame 420 " || { echo "the run stopped early"; exit 1; }
# Lines: "  REF TYPE at X,Y ..." (every 30 frames), "explosion REF at X,Y radius R damage D frame F",
# "command FROM -> TO NAME VALUE frame F". The charge stands at 120,360, the relay's charge at 1080,360.
printf "%s\n" "$trace" | awk '
    $2 == "actors/test/logic/explosive.xml" && $4 == "120.0,360.0" { charge = $1 }
    $2 == "actors/test/logic/explosive.xml" && $4 == "1080.0,360.0" { next_charge = $1 }
    $2 == "actors/test/logic/relay.xml" && $4 == "600.0,360.0" { relay = $1 }
    $2 == "actors/test/logic/relay.xml" && $4 == "600.0,600.0" { relay_a = $1 }
    $2 == "actors/test/logic/relay.xml" && $4 == "1080.0,600.0" { relay_b = $1 }
    $1 == "frame" && $3 == "time" { listed++ }
    $2 == "actors/spawn-vent.xml" { vents++ }
    $1 == "explosion" { blasts[$4]++; f = $NF + 0; if ($4 == "120.0,360.0") { if (!first) first = f; else second = f } }
    $1 == "command" { sends[$2]++; to[$2] = $4 }
    END {
        if (!charge || !relay || !next_charge || !relay_a || !relay_b) { print "devices missing from the trace"; bad = 1 }
        if (sends[relay_a] != 2 || to[relay_a] != relay_b) { print "the first linked relay sent " sends[relay_a] + 0 " commands for two hacks"; bad = 1 }
        if (sends[relay_b] + 0 != 0) { print "the second linked relay signalled back " sends[relay_b] " times"; bad = 1 }
        if (vents != listed) { print "the spawn vent made spawn vents: " vents " in " listed " listings"; bad = 1 }
        if (blasts["120.0,360.0"] != 2) { print "the charge blew up " blasts["120.0,360.0"] + 0 " times for two hacks"; bad = 1 }
        if (first < 89 || first > 92 || second < 259 || second > 262) { print "the charge blew up at frames " first " and " second; bad = 1 }
        if (sends[charge] + 0 != 0) { print "the charge signalled " sends[charge] " times"; bad = 1 }
        if (sends[relay] != 1 || to[relay] != next_charge) { print "the relay fired " sends[relay] + 0 " times, last to " to[relay]; bad = 1 }
        if (blasts["1080.0,360.0"] != 1) { print "the relay'"'"'s charge blew up " blasts["1080.0,360.0"] + 0 " times"; bad = 1 }
        exit bad
    }' || exit 1
for device in "'charge'" "'relay'"; do
    n=$(grep -F "Logic device $device (" "$log" | grep -cF "is linked to itself through 'self'; the link is ignored.")
    [ "$n" -eq 1 ] || { echo "the self link of $device is reported $n times"; exit 1; }
done
for report in "whose own signal led to it within one step; the signal is dropped." \
    "actor_to_spawn 'actors/spawn-vent.xml' is itself a spawner; refused."; do
    n=$(grep -cF "$report" "$log")
    [ "$n" -eq 1 ] || { echo "'$report' is reported $n times"; exit 1; }
done
echo "logic self links: ok"
