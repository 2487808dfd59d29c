#!/bin/sh
# The spider arena from outside: vqstage scenario runs it twice with seed 1 (equal traces) and once with
# seed 2 (another trace). In the seed-1 trace every mini spider shows MiniSpiderChase and MiniSpiderAttack,
# the player dummy loses hit points, the spideroids' distinct reference numbers are 2 plus 2 for each
# placed one that died (its clones), and the Spiderbot shows SpiderbotAttack, two separate SpiderbotAOE
# frenzies and SpiderbotShake, and is gone from 60 frames after its first SpiderbotShake line (vqstage's
# sounds are silent, so its shake lasts the default second).
# Usage: check-spider-arena.sh VQSTAGE [FRAMES]
vqstage="$1"
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
frames="${2:-3600}"
run() { "$vqstage" --data "$fixture/data" scenario stages/test/spider-arena.xml --seed "$1" --frames "$frames" 2>/dev/null; }
a=$(run 1) || { echo "vqstage failed"; exit 1; }
b=$(run 1) || { echo "vqstage failed"; exit 1; }
c=$(run 2) || { echo "vqstage failed"; exit 1; }
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
[ "$a" != "$c" ] || { echo "seed 2 repeats seed 1"; exit 1; }
echo "$a" | grep -q "^frame $frames " || { echo "the run stopped early"; exit 1; }
# Trace lines: "  REF TYPE at X,Y hp HP target REF shots N action NAME", every 30 frames.
echo "$a" | awk -v last="$frames" '
    /^frame/ { f = $2; first = (first == "" ? f : first) }
    $2 == "actors/test/player-dummy.xml" && $6 < 5000 { hurt = 1 }
    $2 == "actors/test/mini-spider.xml" {
        minis[$1] = 1
        if ($12 == "MiniSpiderChase") chased[$1] = 1
        if ($12 == "MiniSpiderAttack") lunged[$1] = 1
    }
    $2 == "actors/test/spideroid.xml" {
        roids[$1] = 1
        if (f == first) placed[$1] = 1
        seen[$1] = f
        if ($6 <= 0) dead[$1] = 1
    }
    $2 == "actors/test/spiderbot-blow.xml" {
        bot = 1; botSeen = f
        if ($12 == "SpiderbotAttack") attacked = 1
        if ($12 == "SpiderbotAOE" && previous != "SpiderbotAOE") frenzies++
        if ($12 == "SpiderbotShake" && shake == "") shake = f
        previous = $12
    }
    END {
        bad = 0
        for (m in minis) {
            if (!chased[m]) { print "mini spider " m " never showed MiniSpiderChase"; bad = 1 }
            if (!lunged[m]) { print "mini spider " m " never showed MiniSpiderAttack"; bad = 1 }
        }
        if (length(minis) != 6) { print "the trace shows " length(minis) " mini spiders, not 6"; bad = 1 }
        if (!hurt) { print "the player dummy never lost hit points"; bad = 1 }
        died = 0
        for (r in placed) if (dead[r] || seen[r] < last) died++
        n = length(roids)
        if (n != 2 + 2 * died) { print n " spideroids for " died " placed ones that died"; bad = 1 }
        if (!bot) { print "no Spiderbot in the trace"; bad = 1 }
        if (!attacked) { print "the Spiderbot never showed SpiderbotAttack"; bad = 1 }
        if (frenzies < 2) { print "the Spiderbot showed " frenzies + 0 " SpiderbotAOE frenzies, not 2"; bad = 1 }
        if (shake == "") { print "the Spiderbot never showed SpiderbotShake"; bad = 1 }
        else if (botSeen >= shake + 60) { print "the Spiderbot is still listed at frame " botSeen; bad = 1 }
        exit bad
    }'
