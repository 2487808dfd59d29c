#!/bin/sh
# From outside, in an X server of its own (1280x720), a player's first visit to the shop: on the
# profile the metagame loop leaves (a new profile's defaults made by the game, then the drill's
# three medals and their 700 credits: 1,200 credits), the main menu's Play opens the hub; Cyberware,
# slot 1 (its "+"), Purchase (400), the group button "CYBERWARE", the cell of TOUGH_CIVILIANS (the
# third body enhancement), Purchase (700): the bought enhancement flies into the free slot 0 and its
# cell is drawn orange; Close. The profile on disk then holds 100 credits, TOUGH_CIVILIANS bought,
# slot 1 bought and slot 0 and the first loadout holding TOUGH_CIVILIANS; no wait of the shop is
# logged, and nothing under data/ was written.
# Every click goes to a button's centre on the 1280x720 layouts, from the layout files' fractions of
# the panels as the game draws them: the hub's Cyberware panel 982 wide about (640, 388.8), the
# grid's panel 980 x 600 and the confirmation's 560 x 300 about the window's centre.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

fail() {
    echo "$1" >&2
    kvorn_stop
    exit 1
}

click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

# The count of the logs' lines holding TEXT (fixed).
count_of() {
    kvorn_log_count -F -- "$1"
}

# Clicks (X, Y) until the log holds TEXT COUNT times: a loaded machine was seen to lose a click on a
# screen that had just come in. One click more is never a second purchase (the screen that the
# first click answered has gone, and each confirmation buys once per entering).
click_until() {
    for _ in 1 2 3; do
        [ "$(count_of "$3")" -ge "$4" ] && return 0
        click "$1" "$2" || return 1
        kvorn_clock_start
        while [ "$(count_of "$3")" -lt "$4" ]; do
            kvorn_running || return 1
            kvorn_time_up 10 && break
            sleep 0.1
        done
    done
    [ "$(count_of "$3")" -ge "$4" ] || { echo "no '$3' after clicks at ($1, $2)" >&2; return 1; }
}

# Waits until the screen NAME has come in COUNT times and stands (its transition over).
entered() {
    kvorn_wait_entered "$1" 60 "$2" && kvorn_game_sleep 0.5
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    data="$4"
    # The profile the loop leaves. A new profile's defaults come from the game itself: a first start
    # to the main menu makes it.
    kvorn_start "$run/game/logs" "$run/make.txt" "$kvorn" --data "$data" --user-dir "$run/game" --unattended
    kvorn_wait_main_menu 90 || fail "the first start did not reach the main menu"
    kvorn_stop
    mv "$run/game/logs" "$run/make-logs"
    # The drill's three medals (probe verbs) and the 700 credits they paid; the tutorial seen.
    cat > "$run/game/loop-end.lua" <<'LUA'
VC_AddVirtualCurrency("CREDITS", 700)
VC_AddVirtualCurrency("LIFETIME_CREDITS", 700)
SetProfileValue("TUTORIALS", "IntroLevel", "ack", "1")
SaveProfiles()
Print("Shop check: the loop's end with " .. VC_GetAmountOfVirtualCurrency("CREDITS") .. " credits")
LUA
    cat > "$run/loop-end.txt" <<'PROBE'
1 progression
2 medal stages/sample/m1-drill.xml SURVIVE_X_SECONDS=5 0
3 medal stages/sample/m1-drill.xml SWIFT=60 0
4 medal stages/sample/m1-drill.xml UNTOUCHED 0
5 lua user://loop-end.lua
PROBE
    kvorn_start "$run/game/logs" "$run/probe.txt" "$kvorn" --data "$data" --user-dir "$run/game" \
        --probe "$run/loop-end.txt"
    kvorn_wait_line "Probe program: lua 'user://loop-end.lua' -> ran." 60 || fail "the loop's end was not written"
    kvorn_stop
    kvorn_log_has "Shop check: the loop's end with 1200 credits" || fail "the loop's end has not 1200 credits"
    mv "$run/game/logs" "$run/probe-logs"

    # The shop, as a player.
    kvorn_start "$run/game/logs" "$run/game.txt" "$kvorn" --data "$data" --user-dir "$run/game" --unattended
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || fail "no main menu"
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || fail "no window"
    kvorn_wait_main_menu 90 || fail "the main menu did not come in"
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    # Play (the tutorial seen: the hub).
    click_until 640 619 "Timeline starting event 'KvornMetagame'" 1 || fail "Play did not open the hub"
    entered KvornMetagame 1 || fail "the hub did not come in"
    # The hub offers what the profile has newly unlocked, one pop-up each: "Back" (the stand-in
    # layout's, at the panel's centre and 0.2 of its 240 below) closes each.
    kvorn_game_sleep 0.5 || fail "the game stopped"
    shown=0
    while [ "$(count_of "PushScreen: 'KvornNewFeature'")" -gt "$shown" ]; do
        shown=$((shown + 1))
        entered KvornNewFeature "$shown" || fail "the unlock pop-up did not come in"
        click_until 640 408 "Removing 'KvornNewFeature' from Screen Stack." "$shown" || fail "the pop-up stayed"
        kvorn_game_sleep 0.5 || fail "the game stopped"
    done
    # The Cyberware tab (0.54, 0.07 of the window), then its slot 1 (-0.27, -0.12 of the panel): the
    # confirmation at 400, whose Purchase is at (-0.2, 0.34) of its panel.
    click 691 50 || fail "no click"
    kvorn_game_sleep 1 || fail "the game stopped"
    [ -n "${KVORN_SHOP_DEBUG:-}" ] && xwd -silent -id "$kvorn_window" > "$run/tab.xwd"
    click_until 375 327 "Screen 'KvornPurchaseConfirmation' has entered." 1 || fail "slot 1 offered nothing"
    kvorn_game_sleep 0.5 || fail "the game stopped"
    [ -n "${KVORN_SHOP_DEBUG:-}" ] && xwd -silent -id "$kvorn_window" > "$run/confirm.xwd"
    click_until 528 462 "Removing 'KvornPurchaseConfirmation' from Screen Stack." 1 || fail "the slot was not bought"
    kvorn_game_sleep 1 || fail "the game stopped"
    # The group button (-0.3, -0.38): the Cyberware grid; its third cell (-0.16, -0.3 of the grid's
    # panel), TOUGH_CIVILIANS: the confirmation at 700.
    click_until 345 193 "Screen 'KvornSelectEnhancementsGridCyberware' has entered." 1 || fail "no grid"
    kvorn_game_sleep 0.5 || fail "the game stopped"
    [ -n "${KVORN_SHOP_DEBUG:-}" ] && xwd -silent -id "$kvorn_window" > "$run/grid.xwd"
    click_until 483 180 "Screen 'KvornPurchaseConfirmation' has entered." 2 || fail "the cell offered nothing"
    kvorn_game_sleep 0.5 || fail "the game stopped"
    click_until 528 462 "Removing 'KvornPurchaseConfirmation' from Screen Stack." 2 ||
        fail "the enhancement was not bought"
    # The icon lands after 0.6 s and settles by 1 s.
    kvorn_game_sleep 2 || fail "the game stopped"
    # The pointer off the cell: the hovered button's own picture must not count.
    xdotool mousemove --window "$kvorn_window" 640 700
    kvorn_game_sleep 0.5 || fail "the game stopped"
    kvorn_dump_frozen "$kvorn_window" "$run/installed.xwd" || fail "no window dump"
    # Close, at the grid panel's lower right (0.44, 0.44).
    click_until 1071 624 "Removing 'KvornSelectEnhancementsGridCyberware' from Screen Stack." 1 ||
        fail "Close left the grid open"
    kvorn_game_sleep 1 || fail "the game stopped"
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
mkdir -p "$run/game"
# The shipped data as it is, read only: the user folder is the check's own.
data=$(cd "$here/../../data" && pwd)
touch "$work/started"
sleep 1
status=0
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$data" ||
    { echo "the shop visit failed"; tail -n 30 "$run/game.txt"; status=1; }
grep -qx "kvorn status 0" "$run/status.txt" 2>/dev/null ||
    { echo "kvorn ended with $(cat "$run/status.txt" 2>/dev/null)"; status=1; }
written=$(find "$data" -newer "$work/started" 2>/dev/null | head -n 5)
[ -z "$written" ] || { echo "the run wrote into data/: $written"; status=1; }
log=$(find "$run/game/logs" -name "*.log" 2>/dev/null | head -n 1)
[ -n "$log" ] || { echo "no log of the shop run"; exit 1; }
# The shop's former waits (the Cyberware tab, the research, the results' grids) are gone.
if grep -E "waits for its (screens|subsystem)" "$log" | grep -iE "cyberware|research|enhancement grid"; then
    echo "a wait of the shop was logged"
    status=1
fi
[ $status -eq 0 ] || exit $status
# The third cell: TOUGH_CIVILIANS installed, its icon tinted (1, 0.6, 0.1): orange pixels (red
# high, green about 0.6 of red, blue low) at its centre.
python3 "$here/xwd_orange_near.py" "$run/installed.xwd" 483 180 "the installed cell" || status=1
profile="$run/game/profiles/0.xml"
python3 "$here/../framework/profile_text.py" "$profile" > "$work/profile.xml" || { echo "profile 0.xml does not read"; exit 1; }
python3 - "$work/profile.xml" <<'PY' || status=1
import re, sys
text = open(sys.argv[1]).read()
def array(name):
    m = re.search(r'<array id="%s"[^>]*>(.*?)</array>' % re.escape(name), text, re.S)
    return m.group(1) if m else ""
def attribute(arr, node, name):
    m = re.search(r'<node id="%s"[^>]*\b%s="([^"]*)"' % (re.escape(node), re.escape(name)), array(arr))
    return m.group(1) if m else None
checks = [
    ("VIRTUAL_CURRENCY", "CREDITS", "amount", "100"),
    ("KVORN_ENHANCEMENTS", "TOUGH_CIVILIANS", "purchased", "1"),
    ("KVORN_ENHANCEMENT_GROUPS", "CYBERWARE", "SLOT_1_purchased", "1"),
    ("KVORN_ENHANCEMENT_GROUPS", "CYBERWARE", "SLOT_0", "TOUGH_CIVILIANS"),
    ("KVORN_LOADOUT_0", "CYBERWARE", "slot_0", "TOUGH_CIVILIANS"),
]
bad = 0
for arr, node, name, want in checks:
    value = attribute(arr, node, name)
    if value != want:
        print("profile: %s %s %s is %r, not %r" % (arr, node, name, value, want))
        bad = 1
sys.exit(bad)
PY
[ $status -eq 0 ] && echo "the shop: slot 1 and TOUGH_CIVILIANS bought, installed in slot 0 and drawn orange; profile as expected"
exit $status
