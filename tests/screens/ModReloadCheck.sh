#!/bin/sh
# From outside, in an X server of its own (1280x720), on the sample data with an empty
# $XDG_DATA_HOME holding one mod (the assault rifle hits twice as hard; its mod-autoexec.lua logs a
# marker): the mods are reloaded twice by clicks at the layouts' button centres, with the mod and
# then without it, and each reload is followed by a round of the hub. At the main menu, Mods shows
# "Local mods" note (no content service), its checkbox enables the mod and Apply Mods reloads the
# game ("ApplyingMods"), which runs the mod's script; Campaign opens the hub, each of its four tabs
# is shown, the Missions tab opens the drill, whose details start it; the drill is won, the results
# count up and Continue brings the hub back; its Main Menu button leads back to the menu. Then Mods
# again (no popup: it has nothing new to tell), the checkbox off and Apply Mods reload the game
# without the mod (its script does not run again), and the same round follows. The reloaded screens
# hold no component of a replaced set: the game ends on SIGTERM with status 0 (no crash), and the
# drill's win is counted twice. The campaign's missions are not won without a player, so the
# round runs on a copy of the data folder whose catalogue offers the drill first.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

marker="MOD MARKER heavy rifle applied"

click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

# Closes, by its OK, each "new feature" note the hub shows over itself (a mission won unlocks some).
close_new_features() {
    for _ in 1 2 3 4 5 6; do
        [ "$(kvorn_log_count -F "PushScreen: 'KvornNewFeature'")" -gt \
            "$(kvorn_log_count -F "Removing 'KvornNewFeature' from Screen Stack.")" ] || return 0
        click 640 414
        kvorn_game_sleep 1 || return 1
    done
    echo "the hub's new feature notes did not close" >&2
    return 1
}

# The hub's round, its COUNT-th (1 or 2): the hub from the main menu's Campaign, each tab (System,
# Cyberware, Weapons, Missions: KvornMetagame.lua's tab buttons), the drill from the Missions tab's
# first row and its details' first start, the results' Continue, and back to the main menu by the
# System tab's Main Menu.
hub_round() {
    # Campaign (main-menu.lua's KvornMetagame, beside Play).
    click 205 619
    kvorn_wait_entered KvornMetagame 90 $(($1 * 2 - 1)) || return 1
    kvorn_game_sleep 1 || return 1
    close_new_features || return 1
    for x in 179 691 947 435; do
        click "$x" 50
        kvorn_game_sleep 1 || return 1
    done
    xwd -silent -id "$kvorn_window" > "$run/hub-$1.xwd" || return 1
    click 315 235
    kvorn_wait_entered KvornMissionDetails 60 "$1" || return 1
    kvorn_game_sleep 0.5 || return 1
    click 970 455
    kvorn_wait_line "Mission 'stages/sample/m1-drill.xml' won after " 180 || return 1
    kvorn_wait_entered KvornMissionOver 90 "$1" || return 1
    kvorn_game_sleep 6 || return 1
    xwd -silent -id "$kvorn_window" > "$run/results-$1.xwd" || return 1
    click 836 534
    kvorn_wait_entered KvornMetagame 90 $(($1 * 2)) || return 1
    kvorn_game_sleep 1 || return 1
    close_new_features || return 1
    click 179 50
    kvorn_game_sleep 1 || return 1
    click 345 193
    kvorn_wait_entered MainMenu 90 $(($1 + 1)) || return 1
    kvorn_game_sleep 2
}

# Mods from the main menu, the first row's checkbox, Apply Mods, and the reload done: the menu back
# on top (the COUNT-th visit; the first one answers the popup first).
reload_mods() {
    click 1075 619
    kvorn_wait_entered Mods 60 "$1" || return 1
    kvorn_game_sleep 1 || return 1
    if [ "$1" = 1 ]; then
        kvorn_wait_entered EditorPopup 30 || return 1
        kvorn_game_sleep 0.5 || return 1
        click 435 462
        kvorn_game_sleep 1 || return 1
    fi
    click 77 96
    kvorn_game_sleep 0.5 || return 1
    click 160 657
    kvorn_wait_entered ApplyingMods 60 "$1" || return 1
    kvorn_watch --has "Removing 'Mods' from Screen Stack." --count "$1" --game-seconds 120 ||
        { echo "the Mods screen did not close after the reload" >&2; return 1; }
    kvorn_game_sleep 2
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$4" "$run/game.txt" "$kvorn" --data "$5" --unattended --seed 1
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    reload_mods 1 || { kvorn_stop; exit 1; }
    kvorn_log_has "$marker" || { echo "the mod's script did not run after the reload"; kvorn_stop; exit 1; }
    hub_round 1 || { kvorn_stop; exit 1; }
    reload_mods 2 || { kvorn_stop; exit 1; }
    hub_round 2 || { kvorn_stop; exit 1; }
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
data=$(cd "$here/../../data" && pwd)
kvorn_drill_first_data "$data" "$work/res" || exit 1
mod="$user/documents/Kvorn Mods/Heavy Rifle"
mkdir -p "$mod/weapons"
sed 's/damage="14"/damage="28"/' "$data/base/weapons/rifle.xml" > "$mod/weapons/rifle.xml"
cp "$data/base/ui/editor/gfx/mod-default-preview.jpg" "$mod/preview.jpg"
echo "Print (\"$marker\")" > "$mod/mod-autoexec.lua"
cat > "$mod/mod-info.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="INFO">
    <node id="required_program_id" value="kvorn" />
    <node id="required_mod_api_version" value="1" />
    <node id="mod_version" value="1.0.0" />
    <node id="title" value="Heavy Rifle" />
    <node id="author" value="Kvorn Checks" />
    <node id="description" value="The assault rifle hits twice as hard." />
    <node id="tags" value="WEAPONS" />
  </array>
</root>
XML
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$work" "$work/res" ||
    { echo "the rounds did not come round"; tail -n 30 "$run/game.txt"; exit 1; }
log=$(find "$work" -name "*.log" | head -n 1)
[ -n "$log" ] || { echo "no log of the game run"; exit 1; }
status=0
count() {
    grep -cF -- "$1" "$log"
}
expect() {
    [ "$(count "$1")" = "$2" ] || { echo "\"$1\" logged $(count "$1") times, not $2"; status=1; }
}
# Two reloads; the mod's script ran after the first only; one popup, at the first visit.
expect "Screen 'ApplyingMods' has entered." 2
expect "$marker" 1
expect "PushScreen: 'EditorPopup'" 1
expect "Mission 'stages/sample/m1-drill.xml' won after " 2
expect "Screen 'KvornMetagame' has entered." 4
python3 "$here/../framework/log_order_check.py" "$log" \
    "Screen 'ApplyingMods' has entered." \
    "$marker" \
    "Screen 'KvornMetagame' has entered." \
    "Mission 'stages/sample/m1-drill.xml' won after " \
    "Screen 'KvornMissionOver' has entered." \
    "Screen 'ApplyingMods' has entered." \
    "Screen 'KvornMetagame' has entered." \
    "Mission 'stages/sample/m1-drill.xml' won after " \
    "Screen 'KvornMissionOver' has entered." || status=1
if grep -qE "SIGSEGV|Segmentation|teardown skipped" "$run/game.txt" "$log"; then
    echo "the game crashed or skipped its teardown:"
    grep -hE "SIGSEGV|Segmentation|teardown skipped" "$run/game.txt" "$log" | sed 's/^/  /'
    status=1
fi
grep -qx "kvorn status 0" "$run/status.txt" || { echo "kvorn ended with $(cat "$run/status.txt")"; status=1; }
expect "Analytics: GAME:MissionWon:MAIN_1_sample_m1_drill_DIFF_0" 2
# The hub after each reload shows its Missions tab's map (land, water and contours).
python3 "$here/xwd_colours.py" "$run/hub-1.xwd" 850 250 950 350 3 "the hub's map after the reload with the mod" ||
    status=1
python3 "$here/xwd_colours.py" "$run/hub-2.xwd" 850 250 950 350 3 "the hub's map after the reload without it" ||
    status=1
[ $status -eq 0 ] && echo "two reloads of the mods, with and without one, each followed by the hub's tabs, the drill and its results"
exit $status
