#!/bin/sh
# From outside, in an X server of its own, a player past the tutorial (tests/fixtures/profiles/
# past-tutorial.xml) tours the screens: Campaign opens the hub, whose four tabs are shown in turn;
# on Cyberware, slot 1's "+" offers it at 400 and Purchase buys it, slot 2's confirmation is left
# with Escape; "All enhancements", the collectibles, and on the System tab the achievements, the
# credits, the controls and the display, gameplay and audio options are opened and left with
# Escape; the System tab's "Main menu", then the main menu's Mods (its "Local mods" note and
# the list), each left with Escape. Every screen is dumped once it stands (KVORN_SHOTS, when set,
# names a folder that gets them as PNG, "<size>-<name>.png"). Fails when a screen does not come
# in, Escape does not take it away, the purchase is not on the profile, or a warning repeats more
# than 5 times in the log (log_floods.py). The size (an argument, 1280x720 unless given) is the
# window's and the X screen's; every click is a place of the 1280x720 layouts scaled to it.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

fail() {
    echo "$1" >&2
    kvorn_stop
    exit 1
}

# A click at the 1280x720 layouts' (X, Y), scaled to the window.
click() {
    xdotool mousemove --window "$kvorn_window" $(($1 * width / 1280)) $(($2 * height / 720)) && sleep 0.3 &&
        xdotool click 1
}

dump() {
    kvorn_dump_frozen "$kvorn_window" "$run/shots/$1.xwd" || fail "no window dump of $1"
}

# Clicks (X, Y) and waits until the screen NAME has come in once more and stood half a second.
open_screen() {
    open_count=$(($(kvorn_entered_count "$3") + 1))
    click "$1" "$2" || fail "no click"
    kvorn_wait_entered "$3" 60 "$open_count" || fail "($1, $2) did not open $3"
    kvorn_game_sleep 0.5 || fail "the game stopped"
}

# Escape, and waits until the screen NAME has left the stack once more.
leave_screen() {
    leave_count=$(($(kvorn_log_count -F -- "Removing '$1' from Screen Stack.") + 1))
    xdotool key --window "$kvorn_window" Escape
    kvorn_watch --has "Removing '$1' from Screen Stack." --count "$leave_count" --game-seconds 30 ||
        fail "Escape did not leave $1"
    kvorn_game_sleep 0.5 || fail "the game stopped"
}

# A tab of the hub (the tab bar's button at X), shown once its panel has slid in.
show_tab() {
    click "$1" 50 || fail "no click"
    kvorn_game_sleep 1.5 || fail "the game stopped"
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    size="$4"
    width=${size%x*}
    height=${size#*x}
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --unattended --size "$size" --user-dir "$run/game"
    kvorn_wait_main_menu 120 || fail "no main menu"
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || fail "no window"
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    kvorn_game_sleep 1 || fail "the game stopped"
    dump main-menu
    # Campaign, at the main menu's (0.16, 0.86).
    open_screen 205 619 KvornMetagame
    # The hub offers what the profile has newly unlocked, one pop-up each; Escape closes each.
    shown=0
    while [ "$(kvorn_log_count -F -- "PushScreen: 'KvornNewFeature'")" -gt "$shown" ]; do
        shown=$((shown + 1))
        kvorn_wait_entered KvornNewFeature 60 "$shown" || fail "the unlock pop-up did not come in"
        kvorn_game_sleep 0.5 || fail "the game stopped"
        [ "$shown" = 1 ] && dump new-feature
        leave_screen KvornNewFeature
    done
    kvorn_game_sleep 2 || fail "the game stopped"
    dump hub-missions
    show_tab 179 && dump hub-system
    show_tab 947 && dump hub-weapons
    show_tab 691 && dump hub-cyberware
    # Slot 1's "+": its confirmation (Purchase at the panel's (-0.2, 0.34)).
    open_screen 374 327 KvornPurchaseConfirmation
    dump purchase-slot
    click 528 462 || fail "no click"
    kvorn_wait_line "Removing 'KvornPurchaseConfirmation' from Screen Stack." 30 || fail "Purchase did not close"
    kvorn_game_sleep 1 || fail "the game stopped"
    dump hub-cyberware-bought
    # Slot 2's "+", now offered: Escape leaves its confirmation.
    open_screen 492 327 KvornPurchaseConfirmation
    dump purchase-slot-2
    leave_screen KvornPurchaseConfirmation
    open_screen 286 594 KvornSelectEnhancementsGrid
    dump all-enhancements
    leave_screen KvornSelectEnhancementsGrid
    open_screen 532 594 KvornCollectibles
    dump collectibles
    leave_screen KvornCollectibles
    show_tab 179
    for screen in "620 193 Achievements achievements" "620 358 Credits credits" "345 358 Controls controls" \
        "345 430 DisplayOptions display" "345 502 GameplayOptions gameplay" "345 574 AudioOptions audio"; do
        # shellcheck disable=SC2086
        set -- $screen
        open_screen "$1" "$2" "$3"
        [ "$3" = Credits ] && { kvorn_game_sleep 1 || fail "the game stopped"; }
        dump "$4"
        leave_screen "$3"
    done
    # Main menu, then Mods: the note that no content service is there comes first.
    open_screen 345 193 MainMenu
    kvorn_wait_line "Removing 'TimelineTransition' from Screen Stack." 60 || fail "the main menu did not come in"
    kvorn_game_sleep 0.5 || fail "the game stopped"
    open_screen 1075 619 Mods
    kvorn_wait_entered EditorPopup 30 && kvorn_game_sleep 0.5 && dump mods-note && leave_screen EditorPopup
    dump mods
    leave_screen Mods
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit 0
fi

for tool in xvfb-run xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
size=${2:-1280x720}
kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run/game/profiles" "$run/shots"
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
cp "$here/../fixtures/profiles/past-tutorial.xml" "$run/game/profiles/0.xml" || exit 1
status=0
xvfb-run -a -s "-screen 0 ${size}x24" sh "$0" "$kvorn" --drive "$run" "$size" ||
    { echo "the tour did not come through"; tail -n 30 "$run/game.txt"; status=1; }
grep -qx "kvorn status 0" "$run/status.txt" 2>/dev/null ||
    { echo "kvorn ended with $(cat "$run/status.txt" 2>/dev/null)"; status=1; }
if [ -n "${KVORN_SHOTS:-}" ] && command -v convert > /dev/null; then
    mkdir -p "$KVORN_SHOTS"
    for shot in "$run"/shots/*.xwd; do
        [ -f "$shot" ] && convert "$shot" "$KVORN_SHOTS/$size-$(basename "$shot" .xwd).png"
    done
fi
log=$(find "$run/game/logs" -name "*.log" 2>/dev/null | head -n 1)
[ -n "$log" ] || { echo "no log of the tour"; exit 1; }
python3 "$here/log_floods.py" 5 "$log" || status=1
# The slot bought: 400 of the 2,000 credits spent.
python3 "$here/../framework/profile_text.py" "$run/game/profiles/0.xml" > "$work/profile.xml" ||
    { echo "profile 0.xml does not read"; exit 1; }
grep -q 'SLOT_1_purchased="1"' "$work/profile.xml" || { echo "slot 1 is not on the profile"; status=1; }
grep -q '<node id="CREDITS" amount="1600"' "$work/profile.xml" || { echo "the credits are not 1,600"; status=1; }
exit $status
