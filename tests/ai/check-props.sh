#!/bin/sh
# Traffic, birds and props from outside: vqstage scenario runs stages/test/props.xml twice with seed 1
# (equal traces) and once with seed 2 (other traffic), with a noise beside the first bird at frame 60.
# In the seed-1 trace the six birds are all deleted between frames 300 and 360 (4.05 to 4.9 s after
# the noise at 16.5 ms a frame, seen through the trace's 30-frame blocks), the lane makes a plane
# about every 0.6 s, its planes are killed at the end of the lane and the tables' bottles are listed.
# The lane's create lines ("create REF TYPE at X,Y angle A hp H frame F") come 26 to 47 frames apart
# (delays of 0.42 to 0.78 s at 1/60 s a step) and each plane it makes is killed ("kill REF at X,Y")
# once it has covered 275 (within one step of at most 110 x 1/60 beyond).
# Usage: check-props.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-600}"
run() {
    "$vqstage" --data "$fixture/data" scenario stages/test/props.xml --seed "$1" --frames "$frames" --noise 60:580,480:0.5 2>/dev/null
}
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$(echo "$a" | grep spinner-plane)" != "$(echo "$c" | grep spinner-plane)" ] || { echo "seed 2 repeats the traffic"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
echo "$a" | awk -v frames="$frames" '
    /^frame [0-9]+ time/ { frame = $2 }
    frame == 30 && $2 == "actors/test/bird.xml" { bird[$1] = 1; birds++ }
    frame == 30 && ($2 ~ /^actors\/bottle-/ || $2 == "actors/can-explodz.xml") { bottles++ }
    /^delete / && ($2 in bird) && !($2 in gone) { gone[$2] = frame; deleted++ }
    /^create [0-9]+ actors\/spinner-plane.xml/ {
        planes++
        if (planes > 1 && ($NF - made < 26 || $NF - made > 47)) { print "planes created at frames " made " and " $NF; spacing = 1 }
        made = $NF
        split($5, c, ",")
        plane[$2] = c[1]
        born[$2] = $NF
    }
    /^kill / && ($2 in plane) {
        split($4, k, ",")
        if (k[1] - plane[$2] < 274.9 || k[1] - plane[$2] > 277) { print "plane " $2 " killed after " k[1] - plane[$2]; spacing = 1 }
        delete plane[$2]
        delete born[$2]
        killed++
    }
    /^delete / { delete plane[$2]; delete born[$2] }
    $2 == "actors/spinner-plane.xml" && $3 == "at" {
        split($4, p, ",")
        if (p[1] > far) far = p[1]
    }
    END {
        bad = 0
        if (birds != 6) { print birds " birds placed, not 6"; bad = 1 }
        if (deleted != 6) { print deleted " birds deleted, not 6"; bad = 1 }
        for (r in gone) if (gone[r] < 300 || gone[r] >= 360) { print "bird " r " deleted after frame " gone[r]; bad = 1 }
        # 600 frames are 9.9 s: 16 or 17 planes at 0.6 s on average.
        if (planes < 12 || planes > 22) { print planes " planes created"; bad = 1 }
        if (spacing) bad = 1
        # A plane takes about 2.5 to 3 s (150 to 180 frames) to fly the lane: those made more than
        # 200 frames before the end must all have been killed; later ones may still be in the air.
        for (r in plane) if (born[r] < frames - 200) { print "plane " r " made at frame " born[r] " was never killed"; bad = 1 }
        if (killed < 6) { print killed " of " planes " planes killed at the end of the lane"; bad = 1 }
        if (bottles < 1) { print "no bottles on the tables"; bad = 1 }
        # The lane starts at x 60: planes appear 25 along it and are killed once they have covered
        # 275 more (one step of at most 110 x 16.5 ms beyond), so none is ever seen past x 362.
        if (far < 300 || far > 362) { print "the farthest plane was seen at x " far; bad = 1 }
        exit bad
    }'
