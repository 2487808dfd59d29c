#!/bin/sh
# From outside, in an X server of its own (1280x720), the game in developer mode on the collector's
# profile (tests/fixtures/profiles/collector.xml: past the tutorial, the drill not yet won, DATA_CHIP
# and SIN_ERASER found but not yet seen, 7 civilians dead, 70,000 credits). The drill is played as
# MetagameLoopCheck.sh plays it (the data copied with the drill first in the hub); after its results
# the information screen shows DATA_CHIP, and after its OK, SIN_ERASER. SIN_ERASER's button opens the
# sin eraser: "YesHalf", then Purchase in the confirmation (7 -> 3 for 66,666 credits); "YesAll"
# shows the "Confirmation" panel (the window dumped before and after), and its "YesAllConfirm",
# clicked after 0.75 s of game time, erases the progress and goes back to the metagame. The profile
# then holds no mission records (KVORN_MISSIONS went whole; the metagame after it acknowledges the
# first open mission again) and no medals, 0 dead civilians and both collectibles seen ("ack"), and the backup
# written before the erase, 0.xml.before-erase, reads with 3 dead civilians and 4034 credits
# (70,000 + the drill's 700 - 66,666). Clicks go to the layouts' component centres.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$4" --user-dir "$run/game" --unattended --developer --seed 1
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    # Play: the tutorial is behind this player, so the metagame opens.
    click 640 619
    kvorn_wait_entered KvornMetagame 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    # The pop-ups of what is new go with their "Back".
    n=0
    while [ "$(kvorn_log_count -F "PushScreen: 'KvornNewFeature'")" -gt "$(kvorn_log_count -F "Removing 'KvornNewFeature' from Screen Stack.")" ]; do
        [ $n -lt 5 ] || { echo "the new-feature pop-ups do not go"; kvorn_stop; exit 1; }
        click 640 408
        kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
        n=$((n + 1))
    done
    # The drill, as MetagameLoopCheck.sh plays it: the hub's first mission, its details' start.
    click 315 235
    kvorn_wait_entered KvornMissionDetails 60 || { kvorn_stop; exit 1; }
    sleep 0.5
    # The first difficulty's start, under the preview (KvornMissionDetails.lua: the panel's 0.33, 0.17).
    click 970 455
    kvorn_wait_line "Loading level 'stages/sample/m1-drill.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "Mission 'stages/sample/m1-drill.xml' won after " 120 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'KvornMissionOver'" 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 6 || { kvorn_stop; exit 1; }
    click 836 534
    # The new finds, in the catalogue's order, one at a time.
    kvorn_wait_line "KvornCollectibleInfo: showing 'DATA_CHIP'." 90 || { kvorn_stop; exit 1; }
    kvorn_wait_entered KvornCollectibleInfo 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    # OK (the panel's right button).
    click 784 482
    kvorn_wait_line "KvornCollectibleInfo: showing 'SIN_ERASER'." 60 || { kvorn_stop; exit 1; }
    kvorn_wait_entered KvornCollectibleInfo 60 2 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    # Its own button (the panel's left one): the sin eraser.
    click 520 482
    kvorn_wait_entered KvornSinEraser 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    # Erase half: the purchase confirmation, its Purchase.
    click 490 432
    kvorn_wait_entered KvornPurchaseConfirmation 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    click 528 462
    kvorn_wait_line "Removing 'KvornPurchaseConfirmation' from Screen Stack." 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    kvorn_dump_frozen "$kvorn_window" "$run/before-confirmation.xwd" || { kvorn_stop; exit 1; }
    # Erase all: the confirmation shows; its button answers after half a second.
    click 790 432
    kvorn_game_sleep 0.75 || { kvorn_stop; exit 1; }
    kvorn_dump_frozen "$kvorn_window" "$run/confirmation.xwd" || { kvorn_stop; exit 1; }
    entered=$(kvorn_entered_count KvornMetagame)
    click 640 416
    kvorn_wait_entered KvornMetagame 60 $((entered + 1)) || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit 0
fi

for tool in xvfb-run xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run/game/profiles"
# The data with the drill offered first in the hub.
data=$(cd "$here/../../data" && pwd)
res="$work/res"
kvorn_drill_first_data "$data" "$res" || exit 1
cat > "$run/game/profiles/index.xml" <<XML
<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="!STATE">
		<node id="ACTIVE_PROFILE" index="0" />
	</array>
	<array id="!SETTINGS">
		<node id="WINDOWED" value="1" />
	</array>
</root>
XML
cp "$here/../fixtures/profiles/collector.xml" "$run/game/profiles/0.xml" || exit 1
status=0
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$res" ||
    { echo "the run did not come through"; tail -n 30 "$run/game.txt"; status=1; }
log=$(find "$run/game" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log of the game run"; exit 1; }
python3 "$here/../framework/log_order_check.py" "$log" \
    "Mission 'stages/sample/m1-drill.xml' won after " \
    "PushScreen: 'KvornMissionOver'" \
    "PushScreen: 'KvornCollectibleInfo'" \
    "KvornCollectibleInfo: showing 'DATA_CHIP'." \
    "PushScreen: 'KvornCollectibleInfo'" \
    "KvornCollectibleInfo: showing 'SIN_ERASER'." \
    "PushScreen: 'KvornSinEraser'" \
    "PushScreen: 'KvornPurchaseConfirmation'" || status=1
# The confirmation panel came with "YesAll" (its band differs from the eraser's before).
python3 "$here/xwd_band_differs.py" "$run/before-confirmation.xwd" "$run/confirmation.xwd" 380 900 260 460 8 ||
    { echo "the Confirmation panel did not show"; status=1; }
profile="$run/game/profiles/0.xml"
backup="$profile.before-erase"
[ -f "$profile" ] || { echo "no profile 0.xml"; exit 1; }
[ -f "$backup" ] || { echo "no 0.xml.before-erase"; ls "$run/game/profiles"; exit 1; }
python3 - "$profile" "$backup" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET
def read(path):
    try:
        return ET.parse(path).getroot()
    except ET.ParseError as error:
        sys.exit("%s does not parse: %s" % (path, error))
def attribute(root, category, node, name):
    for array in root.findall("array"):
        if array.get("id") == category:
            for n in array.findall("node"):
                if n.get("id") == node:
                    return n.get(name)
    return None
profile, backup = read(sys.argv[1]), read(sys.argv[2])
bad = 0
# The erase removed KVORN_MISSIONS whole; the metagame shown after it reveals the hub's first open
# mission again, which writes that mission's "ack" alone. Nothing else may be back: no record of
# the tutorial the collector had won, no attribute but the acknowledgement.
for array in profile.findall("array"):
    if array.get("id") != "KVORN_MISSIONS":
        continue
    for node in array.findall("node"):
        if node.get("id") == "stages/mission-tutorial.xml" or set(node.attrib) != {"id", "ack"}:
            print("profile: KVORN_MISSIONS still holds %r" % node.attrib)
            bad = 1
if any(a.get("id", "").startswith("KVORN_MEDALS_") for a in profile.findall("array")):
    print("profile: medals are still there")
    bad = 1
checks = [
    (profile, "profile", "STATS", "civilians_died", "int", "0"),
    (profile, "profile", "KVORN_COLLECTIBLES", "DATA_CHIP", "ack", "1"),
    (profile, "profile", "KVORN_COLLECTIBLES", "SIN_ERASER", "ack", "1"),
    (backup, "backup", "STATS", "civilians_died", "int", "3"),
    (backup, "backup", "VIRTUAL_CURRENCY", "CREDITS", "amount", "4034"),
]
for root, what, category, node, name, want in checks:
    got = attribute(root, category, node, name)
    if got != want:
        print("%s: %s %s %s is %r, not %r" % (what, category, node, name, got, want))
        bad = 1
if attribute(backup, "KVORN_MISSIONS", "stages/mission-tutorial.xml", "times_won_DIFFICULTY_0") != "1":
    print("backup: the tutorial's win is missing (the backup is not the profile before the erase)")
    bad = 1
sys.exit(bad)
PY
grep -qx "kvorn status 0" "$run/status.txt" 2>/dev/null || { echo "kvorn ended with $(cat "$run/status.txt" 2>/dev/null)"; status=1; }
[ $status -eq 0 ] && echo "the drill, DATA_CHIP, SIN_ERASER, the eraser's half and all: profile and backup as expected"
exit $status
