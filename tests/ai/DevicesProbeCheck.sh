#!/bin/sh
# From outside: kvorn in an X server of its own runs the probe with the game's "stage" verb on a
# user-folder copy of stages/test/devices.xml whose stage script sends barrel_2 "hack" half a second
# in (the hero's use of the terminal comes with the hero). The game's own behaviour factory makes
# the barrels, the terminal and the cask: the log names no unknown AI and no refused sleeper, the
# script hears barrel_2's death, and the square around barrel_2 differs between frames 20 and 300
# while the square around an empty spot does not.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work" "$work/out.txt" "$kvorn" --data "$work/res" --seed 1 --frames 320 --user-dir "$work/user" --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 120 || exit 1
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
mkdir -p "$work/user"
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
sed -e 's|value="scripts/stage-scripts/devices.nut"|value="user://devices-probe.nut"|' \
    -e 's|^</root>|<array id="markers">\n <node id="barrel_2_marker" ref_number="20" x="600" y="180" radius="20" />\n <node id="empty_marker" ref_number="21" x="150" y="660" radius="20" />\n</array>\n</root>|' \
    "$work/res/base/stages/test/devices.xml" > "$work/user/devices.xml"
cat > "$work/user/devices-probe.nut" <<'NUT'
elapsed <- 0.0;
sent <- false;
shown <- false;
function OnUpdate(seconds) {
    elapsed += seconds;
    local barrel = Stage_GetFirstStageObjectWithId("barrel_2");
    if (!sent && elapsed > 0.5) {
        sent = true;
        print("probe: barrel_2 at " + Actor_GetHitPoints(barrel));
        Stage_SendActorCommand(barrel, "hack", 1.0);
        print("probe: barrel_2 hacked, " + Actor_GetHitPoints(barrel) + " left");
    }
    if (sent && !shown && elapsed > 4.5) {
        shown = true;
        if (Actor_GetHitPoints(barrel) == null) print("probe: barrel_2 gone within 4 s");
    }
}
function OnActorDeath(id) {
    print("OnActorDeath " + id);
}
NUT
{
    echo "1 stage user://devices.xml"
    echo "2 mark barrel_2_marker"
    echo "2 mark empty_marker"
    echo "20 capture $work/before.png"
    echo "300 capture $work/after.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work" -name "*.log" | head -n 1)
status=0
kvorn_no_refused_actors "$work" || status=1
if grep -h "Cryocask: sleeper type" "$log"; then
    echo "a device was not made by the game's factory"
    status=1
fi
grep -q "probe: barrel_2 hacked" "$work/out.txt" "$log" || { echo "the probe script did not hack barrel_2"; status=1; }
grep -q "probe: barrel_2 gone within 4 s" "$work/out.txt" "$log" || { echo "barrel_2 did not die"; status=1; }
place() { sed -n "s/.*Probe program: marker '$1' at \([0-9]*\),\([0-9]*\)\$/\1 \2/p" "$log" | head -n 1; }
barrel=$(place barrel_2_marker)
empty=$(place empty_marker)
[ -n "$barrel" ] && [ -n "$empty" ] || { echo "no marker places in the log"; exit 1; }
[ -s "$work/before.png" ] && [ -s "$work/after.png" ] || { echo "no captures"; exit 1; }
python3 "$here/png_box_differs.py" "$work/before.png" "$work/after.png" $barrel 24 4 || { echo "barrel_2 did not change"; status=1; }
python3 "$here/png_box_differs.py" "$work/before.png" "$work/after.png" $empty 24 -1 || { echo "the empty spot changed"; status=1; }
exit $status
