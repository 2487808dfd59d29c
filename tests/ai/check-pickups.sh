#!/bin/sh
# The pick-ups stage from outside: vqstage scenario runs it twice with seed 1 and the player using
# the hacker box at frame 90 (equal traces). Both walkers lose hit points walking into the patches,
# each first near its own;
# the fire patch is killed 4 to 4.5 s after the start, the gas patch 6 to 6.5 s (one frame of
# slack); the hacker box sends "hack" to its relay at frame 90 (the relay signals, the stage script
# hears it); the credits with "force_lifetime" 5 are killed at frame 300 +- 1, the ones also marked
# "permanent" never; the unlock box sends a green wave every 30 frames and no yellow one. A third
# run uses the machines: the upgrade station's and the unlock box's effects are traced, and the
# unlock box's waves stop. Sanitizer reports fail the check (the sanitized build runs it too).
# Usage: check-pickups.sh VQSTAGE
vqstage="$1"
err=$(mktemp)
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$err" "$fixture"' EXIT
# The test stages and the stand-ins they place are fixtures, laid over the shipped data.
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
run() {
    "$vqstage" --developer --data "$fixture/data" scenario stages/test/pickups.xml --seed 1 --frames 900 --use 90:player:hackerbox "$@" 2>"$err" ||
        { echo "vqstage failed"; tail -n 20 "$err"; return 1; }
    if grep -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$err"; then
        echo "sanitizer report"; grep -m 5 -A 5 "Sanitizer\|runtime error:" "$err"; return 1
    fi
}
a=$(run) || exit 1
log=$(cat "$err")
b=$(run) || exit 1
[ "$a" = "$b" ] || { echo "the two seed-1 traces differ"; exit 1; }
echo "$a" | grep -q "^frame 900 " || { echo "the run stopped early"; exit 1; }
# The stage script prints what it hears on the log: the relay fired on the box's hack (the relay is
# ref 5: the exit marker takes 1).
echo "$log" | grep -q "OnSentHack 5\$" || { echo "the stage script did not hear the relay's signal"; exit 1; }
# Trace lines: "frame F time T" and "  REF TYPE at X,Y hp HP ... flags 0xF angle A" every 30 frames,
# "kill REF at X,Y time T" (T in ms of stage time, 16.5 a frame), "create REF TYPE ... frame F",
# "command FROM -> TO NAME VALUE frame F", "effect REF NAME at X,Y frame F". The actors are found by
# their types and places (the credits with "force_lifetime" 5 lie at 720,300, the permanent ones at
# 840,300), their reference numbers being the stage's.
echo "$a" | awk '
    function frameOf(t) { return t / 16.5 }
    function near(at, p,    a, b) {
        split(at, a, ","); split(patchAt[p], b, ",")
        return (a[1] - b[1]) ^ 2 + (a[2] - b[2]) ^ 2 < 90 * 90
    }
    /^frame [0-9]+ time/ { f = $2 }
    $1 == "create" { born[$2] = $NF }
    $1 == "kill" && !($2 in killTime) { killTime[$2] = $6 }
    $2 == "actors/hacker-box.xml" { box = $1 }
    $2 == "actors/test/logic/relay.xml" { relay = $1; inRelay = 1; next }
    inRelay && $1 == "signals" { signals = $2 }
    { inRelay = 0 }
    $2 == "actors/test/credits.xml" && $4 == "720.0,300.0" { fading = $1 }
    $2 == "actors/test/credits.xml" && $4 == "840.0,300.0" { permanent = $1 }
    $2 == "actors/fire.xml" || $2 == "actors/gas.xml" { patch[$1] = $2; patchAt[$1] = $4 }
    # A walker first hurt within 90 of a patch (where it stands now or stood a block before) was
    # hurt by that patch.
    $2 == "actors/test/walker.xml" {
        if (!($1 in first)) first[$1] = $6
        if ($6 < first[$1] && !($1 in hurt)) { hurt[$1] = f; hurtAt[$1] = $4; hurtFrom[$1] = was[$1] }
        was[$1] = $4
    }
    $1 == "command" && $5 == "hack" { hacks[$2 " " $4] = $NF }
    $1 == "effect" && $3 == "effects/energy-wave-green.xml" {
        if (waves && $NF - lastWave != 30) { print "green waves at frames " lastWave " and " $NF; bad = 1 }
        if (!waves && $NF != 30) { print "the first green wave came at frame " $NF; bad = 1 }
        ++waves; lastWave = $NF
    }
    $1 == "effect" && $3 == "effects/energy-wave-yellow.xml" { print "a yellow wave"; bad = 1 }
    END {
        nw = 0
        for (w in first) {
            ++nw
            if (!(w in hurt)) { print "walker " w " never lost hit points"; bad = 1 }
        }
        if (nw != 2) { print nw " walkers in the trace"; bad = 1 }
        np = 0
        for (p in patch) {
            ++np
            hurting = 0
            for (w in hurt) if (near(hurtAt[w], p) || near(hurtFrom[w], p)) hurting = 1
            if (!hurting) { print "no walker was first hurt at " patch[p] " (" p ")"; bad = 1 }
            if (!(p in killTime)) { print patch[p] " (" p ") was never killed"; bad = 1; continue }
            # Seconds alive: frames since its creation (placed ones start with the stage).
            s = (frameOf(killTime[p]) - (p in born ? born[p] : 0)) / 60
            lo = patch[p] == "actors/fire.xml" ? 4 : 6
            if (s < lo || s > lo + 0.5 + 1 / 60) { print patch[p] " (" p ") killed after " s " s"; bad = 1 }
        }
        if (np != 2) { print np " patches in the trace"; bad = 1 }
        if (!box || !relay) { print "no hacker box or relay in the trace"; bad = 1 }
        if (hacks[box " " relay] != 90) { print "the hacker box sent no hack to its relay at frame 90"; bad = 1 }
        if (signals != 1) { print "the relay signalled " signals " times"; bad = 1 }
        d = frameOf(killTime[fading])
        if (!fading || !(fading in killTime) || d < 299 || d > 301) { print "the fading credits killed at frame " d; bad = 1 }
        if (!permanent || permanent in killTime) { print "the permanent credits were killed or are missing"; bad = 1 }
        if (waves != 30) { print waves " green waves in 900 frames"; bad = 1 }
        exit bad
    }' || exit 1
# The machines used: the effects are traced, and the opened unlock box sends no more waves.
c=$(run --use 100:player:upgrade_station --use 120:player:unlock_box) || exit 1
echo "$c" | grep -q "^effect [0-9]* effects/weapon-upgrade.xml at 960.0,120.0 frame 100\$" ||
    { echo "no upgrade effect traced"; exit 1; }
echo "$c" | grep -q "^effect [0-9]* effects/unlock-effect.xml at 1080.0,300.0 frame 120\$" ||
    { echo "no unlock effect traced"; exit 1; }
# Waves at frames 30, 60 and 90; the use comes before the step of frame 120.
[ "$(echo "$c" | grep -c "^effect [0-9]* effects/energy-wave-green.xml")" = 3 ] ||
    { echo "the unlock box kept sending waves after it was opened"; exit 1; }
echo "pickups: ok"
