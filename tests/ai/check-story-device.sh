#!/bin/sh
# The shipped story device from outside: vqstage scenario runs stages/test/story-device.xml (a player,
# a story device holding "SAMPLE_BRIEFING" and a bystander) for 60 frames. The device loads its
# sequence at the start; the bystander's use at frame 10 plays nothing; each of the player's uses,
# at frames 20 and 30, plays one node.
# Usage: check-story-device.sh VQSTAGE
set -u
vqstage="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$work/data" || exit 1
trace=$("$vqstage" --data "$work/data" scenario stages/test/story-device.xml --seed 1 --frames 60 \
    --use 10:bystander:briefing --use 20:player:briefing --use 30:player:briefing 2>/dev/null) ||
    { echo "vqstage failed"; exit 1; }
printf "%s\n" "$trace" | grep -q "^frame 60 " || { echo "the run stopped early"; exit 1; }
# Lines: "  story REF load NAME", "frame F: USER uses TARGET", "  story REF play".
printf "%s\n" "$trace" | awk '
    $1 == "story" && $3 == "load" { loads[$4]++ }
    $1 == "frame" && $3 == "bystander" { user = "bystander" }
    $1 == "frame" && $3 == "player" { user = "player" }
    $1 == "story" && $3 == "play" { plays[user]++ }
    END {
        if (loads["SAMPLE_BRIEFING"] != 1) { print "the device loaded SAMPLE_BRIEFING " loads["SAMPLE_BRIEFING"] + 0 " times"; bad = 1 }
        if (plays["bystander"] + 0 != 0) { print "the bystander'"'"'s use played " plays["bystander"] " nodes"; bad = 1 }
        if (plays["player"] + 0 != 2) { print "two uses by the player played " plays["player"] + 0 " nodes"; bad = 1 }
        exit bad
    }'
