#!/bin/sh
# From outside, in an X server of its own: the sample yard played by the game's rules and listener
# with the game's hero and its controller, steered by a script (tests/framework/RulesScenarioRunner.cpp) that walks into the
# enemies' sight and shoots. The enemies hear the shots ("OnSoundHeard" at developer level), one
# dies and its kill is counted, and the level ends once with "CindervaleGame::AllPlayersDied()"
# when the test player is killed; the program exits 0. The yard's three enemies become the combat
# test prototype ("TestCombat") in a copy of the data (the game has no enemy behaviour yet), and
# the copy's yard is paved.
# Skipped (77) while the rules' sound events are not part of the build.
set -u
runner="$1"
source="$2"

work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
# The shipped data with the stage tool's stand-ins laid over it (arena-enemy.xml is one).
sh "$source/tests/support/fixture-data.sh" "$work/res" || exit 1
ln -s "$work/res/base" "$work/data"
# The copy's yard has ground everywhere, so that the test player and the enemies can walk it (the
# link to the shipped yard goes first: the new yard must not be written through it).
rm "$work/data/stages/sample-yard.xml"
sed -e 's|type="actors/dummy.xml"|type="actors/arena-enemy.xml"|' \
    -e 's|<node id="name" value="Sample yard" />|&\n <node id="background_base_tile" value="ground-tiles/ground-concrete.png" />|' \
    "$source/data/base/stages/sample-yard.xml" > "$work/data/stages/sample-yard.xml"
# The scenario's fight is timed for a starting pistol of 400 units' reach: the campaign's tuning of
# the shipped pistol's reach does not move it. The weapons folder is made a folder of links of its
# own first, so the copy never writes through a link into the shipped data.
if [ -L "$work/data/weapons" ]; then
    rm "$work/data/weapons"
    mkdir "$work/data/weapons"
    ln -s "$source/data/base/weapons"/* "$work/data/weapons/"
fi
[ -L "$work/data/weapons/pistol.xml" ] || { echo "the scenario's pistol is no link"; exit 1; }
rm "$work/data/weapons/pistol.xml"
sed -e 's|projectile_range="[0-9.]*"|projectile_range="400"|' "$source/data/base/weapons/pistol.xml" \
    > "$work/data/weapons/pistol.xml"
mkdir -p "$work/user"
export ALSOFT_DRIVERS=null HOME="$work" XDG_DATA_HOME="$work/xdg-data" XDG_STATE_HOME="$work/xdg-state"
xvfb-run -a -s "-screen 0 1280x720x24" "$runner" "$work/data" "$work/user" stages/sample-yard.xml 60 \
    > "$work/out.txt" 2>&1
status=$?
out="$work/out.txt"
if grep -q "CindervaleGame::AddSoundEvent waits for its subsystem" "$out"; then
    echo "the rules' sound events are not in this build; skipped"
    exit 77
fi
fail=0
check() { # description, then a command that must succeed
    what="$1"
    shift
    "$@" || { echo "FAILED: $what"; fail=1; }
}
check "the runner exits 0 (status $status)" [ "$status" -eq 0 ]
check "the enemies hear the shots" grep -q "OnSoundHeard: actor [0-9]* heard kind 2 " "$out"
check "one enemy dies and its kill is counted" grep -Eq "scenario: .* enemies_killed [1-9]" "$out"
check "the level ends once" [ "$(grep -c 'CindervaleGame::AllPlayersDied()' "$out")" -eq 1 ]
if [ $fail -ne 0 ]; then
    tail -n 40 "$out"
    exit 1
fi
grep "^scenario:" "$out"
exit 0
