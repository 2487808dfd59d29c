#!/bin/sh
# From outside, in an X server of its own (1280x720), the game in developer mode on the shipped data
# and a played profile (the pistol, 100 credits, three medals, the cyberware slot 0 bought and
# holding TOUGH_CIVILIANS, the tutorial seen: Play opens the metagame): System -> "+500000 credits";
# Weapons -> the fire-mode button -> the smg's tile -> Purchase -> the tile again (the upgrade
# panel) -> Upgrade -> Close -> Close; key 2 (loadout 1: the smg is carried into it), space (the
# loadouts' panel shows in its own colour) -> "Slot_0". The profile then holds the credits
# 500100 - 900 - the first upgrade's price, the smg bought at upgrade level 2 and equipped,
# loadout 0 active with TOUGH_CIVILIANS back in cyberware slot 0, and loadout 1 holding the smg; the
# "Sidearm" rifle model shows on the Weapons tab and on the fire-mode card.
# Then, on a copy of the data whose catalogue prices the smg at "1e12" (once read as 1 credit), the
# same profile without the cheat (100 credits): a click on the smg's tile offers no purchase, the
# log refuses the price once, and the profile keeps its 100 credits and no smg.
# Clicks go to the layouts' component centres (KVORN_WEAPONS_SHOTS set: a window dump at each step).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

shot() {
    [ -n "${KVORN_WEAPONS_SHOTS:-}" ] && xwd -silent -id "$kvorn_window" > "$run/step-$1.xwd"
    return 0
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    mode="${4:-loop}"
    set --
    [ -d "$run/res" ] && set -- --data "$run/res"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" "$@" --user-dir "$run/game" --unattended --developer --seed 1
    kvorn_play_menu() {
        kvorn_wait_line "PushScreen: 'MainMenu'" 90 || return 1
        kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$kvorn_window" ] || { echo "no window"; return 1; }
        kvorn_wait_main_menu 90 || return 1
        xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
        click 640 619
    }
    kvorn_play_menu || { kvorn_stop; exit 1; }
    kvorn_wait_entered KvornMetagame 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    # The pop-ups of what is new (the smg, now within the medals) go with their "Back".
    n=0
    while [ "$(kvorn_log_count -F "PushScreen: 'KvornNewFeature'")" -gt "$(kvorn_log_count -F "Removing 'KvornNewFeature' from Screen Stack.")" ]; do
        [ $n -lt 5 ] || { echo "the new-feature pop-ups do not go"; kvorn_stop; exit 1; }
        click 640 408
        kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
        n=$((n + 1))
    done
    # System, then its first cheat (the cheats' stack of five, centred at a quarter of the panel's width right of its centre).
    if [ "$mode" = loop ]; then
        click 179 50
        kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
        shot system
        click "${KVORN_CHEAT_X:-886}" "${KVORN_CHEAT_Y:-245}"
        kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
        shot cheat
    fi
    # Weapons, its fire-mode button.
    click 947 50
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    shot weapons
    # The tab's gun model (a rigid model with bones) over the panel, the fire-mode card's below.
    xwd -silent -id "$kvorn_window" > "$run/weapons.xwd" || { kvorn_stop; exit 1; }
    click 345 235
    kvorn_wait_entered KvornSelectFiremode 30 || { shot tab; kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    shot firemode
    xwd -silent -id "$kvorn_window" > "$run/firemode.xwd" || { kvorn_stop; exit 1; }
    # The smg's tile (the second of the first row), Purchase.
    click 344 263
    if [ "$mode" = priced-out ]; then
        # Two game seconds for a confirmation that must not come.
        kvorn_game_sleep 2 || { kvorn_stop; exit 1; }
        shot priced-out
        kvorn_stop
        exit 0
    fi
    kvorn_wait_entered KvornPurchaseConfirmation 30 || { shot tile; kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    shot confirmation
    click 528 462
    kvorn_wait_line "Analytics: FIREMODE:purchased:smg" 30 || { shot purchase; kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    # The tile again: the upgrade panel at the tile; Upgrade, then its Close.
    click 344 263
    kvorn_wait_entered KvornUpgradeFiremode 30 || { shot again; kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    shot panel
    click "${KVORN_UPGRADE_X:-533}" "${KVORN_UPGRADE_Y:-388}"
    kvorn_wait_line "Analytics: FIREMODE:upgraded:smg" 30 || { shot upgrade; kvorn_stop; exit 1; }
    click "${KVORN_PANEL_CLOSE_X:-613}" "${KVORN_PANEL_CLOSE_Y:-440}"
    kvorn_wait_line "Removing 'KvornUpgradeFiremode' from Screen Stack." 30 || { shot close; kvorn_stop; exit 1; }
    # The selection's Close.
    click 346 612
    kvorn_wait_line "Removing 'KvornSelectFiremode' from Screen Stack." 30 || { shot close2; kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    xdotool key 2
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    xdotool key space
    kvorn_wait_entered KvornLoadouts 30 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/loadouts.xwd" || { kvorn_stop; exit 1; }
    # Slot_0, the first of the three.
    click 397 365
    kvorn_wait_line "Removing 'KvornLoadouts' from Screen Stack." 30 || { shot slot; kvorn_stop; exit 1; }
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
# The played profile of both runs, in the user folder of the run RUN.
write_profile() {
    run="$1"
    mkdir -p "$run/game/profiles"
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
    cat > "$run/game/profiles/0.xml" <<XML
<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="!INFO">
		<node id="time_active" value="1" />
	</array>
	<array id="TUTORIALS">
		<node id="IntroLevel" ack="1" />
	</array>
	<array id="VIRTUAL_CURRENCY">
		<node id="CREDITS" amount="100" />
	</array>
	<array id="KVORN_FEATURES">
		<node id="System" enabled="1" />
		<node id="Missions" enabled="1" />
		<node id="Cyberware" enabled="1" />
		<node id="Weapons" enabled="1" />
		<node id="DIFFICULTY_0" enabled="1" />
	</array>
	<array id="KVORN_WEAPONS">
		<node id="weapons/pistol.xml" purchased="1" upgrade_level="1" />
	</array>
	<array id="KVORN">
		<node id="equipped_weapon" value="weapons/pistol.xml" />
		<node id="selected_map" value="MAIN" />
	</array>
	<array id="KVORN_MISSIONS">
		<node id="stages/mission-tutorial.xml" ack="1" />
	</array>
	<array id="KVORN_MEDALS_0">
		<node id="stages/mission-tutorial.xml" medals="SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED" />
	</array>
	<array id="KVORN_ENHANCEMENT_GROUPS">
		<node id="CYBERWARE" SLOT_0_purchased="1" SLOT_0="TOUGH_CIVILIANS" />
	</array>
	<array id="KVORN_ENHANCEMENTS">
		<node id="TOUGH_CIVILIANS" purchased="1" />
	</array>
</root>
XML
}
write_profile "$run"
status=0
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" ||
    { echo "the run did not come through"; tail -n 30 "$run/game.txt"; status=1; }
[ -n "${KEEP:-}" ] && echo "kept: $run"
profile="$run/game/profiles/0.xml"
[ -f "$profile" ] || { echo "no profile 0.xml"; exit 1; }
upgrade=$(python3 -c 'import re,sys
t=open(sys.argv[1]).read()
m=re.search(r"<node id=\"weapons/smg.xml\"[^>]*upgrade_cost=\"(\d+)\"", t)
print(m.group(1) if m else "")' "$here/../../data/base/kvorn/weapons.xml")
[ -n "$upgrade" ] || { echo "no upgrade cost of the smg in weapons.xml"; exit 1; }
python3 - "$profile" "$((500100 - 900))" "$upgrade" <<'PY' || status=1
import re, sys
text = open(sys.argv[1]).read()
after_purchase, upgrade_cost = int(sys.argv[2]), int(sys.argv[3])
def category(name):
    m = re.search(r'<array id="%s">(.*?)</array>' % re.escape(name), text, re.S)
    return m.group(1) if m else ""
def attribute(cat, node, name):
    m = re.search(r'<node id="%s"[^>]*\b%s="([^"]*)"' % (re.escape(node), name), category(cat))
    return m.group(1) if m else None
credits = attribute("VIRTUAL_CURRENCY", "CREDITS", "amount")
# The price of the upgrade from level 1: the upgrade cost times floor(3^2.25), in whole hundreds,
# plus 100 (the progression state's price list).
price = upgrade_cost * int(3 ** 2.25) // 100 * 100 + 100
bad = 0
checks = [
    ("KVORN_WEAPONS", "weapons/smg.xml", "purchased", "1"),
    ("KVORN_WEAPONS", "weapons/smg.xml", "upgrade_level", "2"),
    ("KVORN", "equipped_weapon", "value", "weapons/smg.xml"),
    ("KVORN", "loadout_slot", "index", "0"),
    ("KVORN_ENHANCEMENT_GROUPS", "CYBERWARE", "SLOT_0", "TOUGH_CIVILIANS"),
    ("KVORN_LOADOUT_1", "equipped", "equipped_weapon", "weapons/smg.xml"),
]
for cat, node, name, want in checks:
    got = attribute(cat, node, name)
    if got != want:
        print("profile: %s %s %s is %r, not %r" % (cat, node, name, got, want))
        bad = 1
if credits != str(after_purchase - price):
    print("profile: CREDITS %r, not 500100 - 900 - %d" % (credits, price))
    bad = 1
sys.exit(bad)
PY
# The loadouts' panel, tinted blue, over the screen's opaque backdrop: its frame's colour above the slots.
[ -f "$run/loadouts.xwd" ] && python3 "$here/xwd_pixel.py" "$run/loadouts.xwd" 640 170 9 15 28 6 "the loadouts' panel" 3 ||
    status=1
# The "Sidearm" rifle drawn on the Weapons tab and on the fire-mode card (a thin dark figure on each).
[ -f "$run/weapons.xwd" ] &&
    python3 "$here/xwd_figure_on_panel.py" "$run/weapons.xwd" 580 280 700 312 60 "the Weapons tab's rifle" ||
    status=1
[ -f "$run/firemode.xwd" ] &&
    python3 "$here/xwd_figure_on_panel.py" "$run/firemode.xwd" 910 130 1040 165 60 "the fire-mode card's rifle" ||
    status=1
[ $status -eq 0 ] && echo "the weapons loop: cheat, purchase, upgrade, loadout 1, loadouts, Slot_0; profile as expected"

# The smg priced "1e12" in a copy of the catalogue: not for sale, whatever the credits.
run="$work/priced-out"
write_profile "$run"
mkdir -p "$run/res/base/kvorn"
data="$here/../../data"
kvorn_link_entries "$data" "$run/res" base
kvorn_link_entries "$data/base" "$run/res/base" kvorn
kvorn_link_entries "$data/base/kvorn" "$run/res/base/kvorn" weapons.xml
sed 's#\(<node id="weapons/smg.xml" [^>]*purchase_cost="\)900"#\11e12"#' "$data/base/kvorn/weapons.xml" > "$run/res/base/kvorn/weapons.xml"
grep -q 'id="weapons/smg.xml" [^>]*purchase_cost="1e12"' "$run/res/base/kvorn/weapons.xml" ||
    { echo "the smg's price was not found in the catalogue"; exit 1; }
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" priced-out ||
    { echo "the priced-out run did not come through"; tail -n 30 "$run/game.txt"; exit 1; }
logs=$(find "$run/game" -name "*.log" -type f)
# shellcheck disable=SC2086
grep -q "PushScreen: 'KvornPurchaseConfirmation'" $logs && { echo "the smg at '1e12' was offered for sale"; status=1; }
# shellcheck disable=SC2086
refusals=$(grep -c "purchase_cost of 'weapons/smg.xml': '1e12' is not a whole number of credits" $logs | awk -F: '{ n += $NF } END { print n + 0 }')
[ "$refusals" = 1 ] || { echo "the price '1e12' was refused $refusals times, not once"; status=1; }
profile="$run/game/profiles/0.xml"
grep -q '<node id="weapons/smg.xml"[^>]*purchased="1"' "$profile" && { echo "the smg at '1e12' was bought"; status=1; }
grep -q '<node id="CREDITS" amount="100"' "$profile" || { echo "the credits changed: $(grep CREDITS "$profile")"; status=1; }
[ $status -eq 0 ] && echo "the smg priced '1e12' is not for sale: no confirmation, one report, 100 credits kept"
exit $status
