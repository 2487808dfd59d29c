#!/bin/sh
# From outside, in an X server of its own (1280x720), on the sample data with an empty
# $XDG_DATA_HOME, a player's first whole loop by clicks at the layouts' button centres: at the main
# menu a touch of the backdrop hero's face flashes his mask; the main menu's Play shows the intro
# cut-scene (skipped by holding Escape) and starts the tutorial mission (played through by the keys
# its bubbles name, the hero's trace guiding the walks), the story after it goes on to the metagame
# by itself, whose Missions tab opens the drill (m1), whose details screen starts it; the drill is
# won the same way, the results count up, and Continue brings the metagame back (in the first run
# then each of its tabs); no line says something "waits for its subsystem" or reads a picture
# twice, and no warning comes more than five times. Every speech asked for plays within 3 s, and a
# second run of the loop under the same seed logs the same speeches, variants included. The profile then holds the
# drill's three medals, its win and best time, the credits of a new profile (500) plus the medals'
# 700 and the intro as shown; the window shows the metagame's map. The first run, in the language
# KVORN_LOOP_LANG names (English unless set: LANG alone, no other locale variable naming one first),
# then visits each of the hub's tabs, and its log holds no "Missing text" line: every key the
# screens, missions, medals, goals, tips, the HUD and the feed looked up had its text in that
# language; its locale is that language's, and a language other than English had its file read.
# The campaign's missions are not won without a player, so the loop runs on a copy of the data
# folder (links to the real files) whose catalogue offers the drill first.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$4" "$run/game.txt" "$kvorn" --data "$5" --unattended --developer --seed 1 --features TRACE_PLAYER
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    # The backdrop hero's face (ui/background.lua: the group at 0.9 of the width, slid 0.18 aside
    # while the menu is open; the head 0.28 of its 600 above its centre): the mask flashes at once
    # and is gone a second later. The flash lasts a third of a second of the game's time, a score of
    # fixed steps that may pass in a few hundredths of a second of the wall's or in several seconds:
    # the window is dumped, the game standing, until a dump shows the mask (the last one kept).
    kvorn_game_sleep 2.5 || { kvorn_stop; exit 1; }
    xdotool mousemove --window "$kvorn_window" 921 236 && sleep 0.3 && xdotool click 1
    for dump in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30; do
        kvorn_dump_frozen "$kvorn_window" "$run/face-hit.xwd" || { kvorn_stop; exit 1; }
        python3 "$here/xwd_pixel.py" "$run/face-hit.xwd" 921 236 219 60 50 70 "the face mask" \
            > /dev/null 2>&1 && break
        sleep 0.05
    done
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/face-later.xwd" || { kvorn_stop; exit 1; }
    kvorn_play_from_menu &
    kvorn_playing=$!
    kvorn_wait_line "PushScreen: 'KvornIntro'" 90 || { kvorn_stop; exit 1; }
    # A first viewing: Escape held for more than half a second skips to the tutorial. The intro
    # lasts 2 s of game time and counts the hold from its first frame on top, so the key goes down
    # as soon as the intro is pushed (the menu has gone by then): a check slowed by a loaded
    # machine still holds it in time. It is let go as soon as the skip is logged: held on into the
    # mission, the next key would open its pause menu.
    xdotool keydown Escape && kvorn_wait_entered KvornIntro 60 &&
        kvorn_wait_line "Analytics: EVENT:skipped:KvornIntro" 60 && xdotool keyup Escape ||
        { xdotool keyup Escape; kvorn_stop; exit 1; }
    wait "$kvorn_playing" || { kvorn_stop; exit 1; }
    kvorn_play_tutorial || { kvorn_stop; exit 1; }
    # The story after the first mission goes on to the metagame by itself.
    kvorn_wait_line "PushScreen: 'KvornStoryAfterFirstLevel'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'KvornMetagame'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_entered KvornMetagame 60 || { kvorn_stop; exit 1; }
    # Half a second of the game's time, not the wall's: a loaded machine's frames are long.
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    click 315 235
    kvorn_wait_line "PushScreen: 'KvornMissionDetails'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_entered KvornMissionDetails 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    # The first difficulty's start, under the preview (KvornMissionDetails.lua: the panel's 0.33, 0.17).
    click 970 455
    kvorn_wait_line "Loading level 'stages/sample/m1-drill.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "Mission 'stages/sample/m1-drill.xml' won after " 120 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'KvornMissionOver'" 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 6 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/results.xwd" || { kvorn_stop; exit 1; }
    click 836 534
    kvorn_wait_line "Medal 'UNTOUCHED' of 'stages/sample/m1-drill.xml' earned" 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 4 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/metagame.xwd" || { kvorn_stop; exit 1; }
    if [ -n "${KVORN_VISIT_TABS:-}" ]; then
        # Each tab of the hub in turn: System, Cyberware, Weapons, then Missions again.
        for x in 179 691 947 435; do
            click "$x" 50
            kvorn_game_sleep 2 || { kvorn_stop; exit 1; }
        done
    fi
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
lang=${KVORN_LOOP_LANG:-en_US.UTF-8}
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG="$lang"
run="$work/run"
mkdir -p "$run"
data=$(cd "$here/../../data" && pwd)
res="$work/res"
kvorn_drill_first_data "$data" "$res" || exit 1
KVORN_VISIT_TABS=1 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$work" "$res" ||
    { echo "the loop did not come round"; tail -n 30 "$run/game.txt"; exit 1; }
log=$(find "$work" -path "$work/second" -prune -o -name "*.log" -print | head -n 1)
[ -n "$log" ] || { echo "no log of the game run"; exit 1; }
status=0
grep -q "Locale resolved to '${lang%%_*}'" "$log" || { echo "$lang: the locale was not ${lang%%_*}"; status=1; }
if grep -q "Missing text '" "$log"; then
    echo "$lang: texts missing:"
    grep "Missing text '" "$log" | sed 's/^/  /'
    status=1
fi
# Every service the loop reaches is the real one: no stand-in answers; no picture is read twice.
for text in "waits for its subsystem" "bitmap is already loaded in renderer"; do
    if grep -q "$text" "$log"; then
        echo "the loop logged \"$text\":"
        grep "$text" "$log" | sed 's/^[0-9]*: \[[0-9:.]*\] //' | sort -u | sed 's/^/  /'
        status=1
    fi
done
# No warning comes more than five times in the loop.
repeated=$(grep "\[WARNING\]" "$log" | sed 's/^[0-9]*: \[[0-9:.]*\] //' | sort | uniq -c | awk '$1 > 5' | head -n 5)
if [ -n "$repeated" ]; then
    echo "warnings repeated more than five times in the loop:"
    echo "$repeated"
    status=1
fi
if [ "${lang%%_*}" != en ] && grep -q "Language file not found" "$log"; then
    echo "$lang: the language file was not found"
    status=1
fi
# A second run of the same loop under the same seed, in a home of its own, logs the same speeches
# (KVORN_LOOP_ONCE set: left out, for callers that only need the loop's log).
if [ -z "${KVORN_LOOP_ONCE:-}" ]; then
    second="$work/second"
    mkdir -p "$second/run" "$second/data/Ostrel/Kvorn"
    env -u KVORN_VISIT_TABS HOME="$second" XDG_DATA_HOME="$second/data" XDG_STATE_HOME="$second/state" \
        XDG_CACHE_HOME="$second/cache" xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$second/run" "$second" "$res" ||
        { echo "the second loop did not come round"; tail -n 30 "$second/run/game.txt"; exit 1; }
    second_log=$(find "$second" -name "*.log" | head -n 1)
    [ -n "$second_log" ] || { echo "no log of the second run"; exit 1; }
    python3 - "$log" "$second_log" <<'PY' || status=1
import re, sys
def speeches(path):
    lines = []
    for line in open(path, errors="replace"):
        m = re.search(r"(Adding speech '[^']*' to queue|Playing speech '[^']*': '.*')", line)
        if m:
            lines.append(m.group(1))
    return lines
first, second = speeches(sys.argv[1]), speeches(sys.argv[2])
if first != second:
    print("the second run under --seed 1 logged other speeches:")
    print("  first:  %s" % " | ".join(first))
    print("  second: %s" % " | ".join(second))
    sys.exit(1)
if not any(line.startswith("Playing speech") for line in first):
    sys.exit("no speech played in either run")
print("both runs logged the same %d speech lines" % len(first))
PY
fi
python3 "$here/../framework/log_order_check.py" "$log" \
    "Timeline starting event 'KvornIntro'" \
    "Analytics: EVENT:shown:KvornIntro" \
    "Analytics: EVENT:skipped:KvornIntro" \
    "Timeline starting event 'TutorialMission' after transition" \
    "Mission 'stages/mission-tutorial.xml' won after " \
    "Timeline starting event 'KvornStoryAfterFirstLevel'" \
    "Analytics: EVENT:shown:KvornStoryAfterFirstLevel" \
    "Timeline starting event 'KvornMetagame'" \
    "PushScreen: 'KvornMissionDetails'" \
    "Timeline starting event 'KvornMission'" \
    "Mission 'stages/sample/m1-drill.xml' won after " \
    "PushScreen: 'KvornMissionOver'" \
    "Analytics: GAME:MissionWon:MAIN_1_sample_m1_drill_DIFF_0" \
    "Timeline starting event 'KvornMetagame'" || status=1
profile="$user/profiles/0.xml"
[ -f "$profile" ] || { echo "no profile 0.xml"; ls -R "$user"; exit 1; }
python3 - "$profile" <<'PY' || status=1
import re, sys
text = open(sys.argv[1]).read()
def attribute(node, name):
    m = re.search(r'<node id="%s"[^>]*\b%s="([^"]*)"' % (re.escape(node), name), text)
    return m.group(1) if m else None
checks = [
    ("CREDITS", "amount", lambda v: v == "1200"),
    ("LIFETIME_CREDITS", "amount", lambda v: v == "1200"),
    ("stages/sample/m1-drill.xml", "medals", lambda v: v == "SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED"),
    ("stages/sample/m1-drill.xml", "times_won_DIFFICULTY_0", lambda v: v == "1"),
    ("stages/sample/m1-drill.xml", "best_time", lambda v: v is not None and int(v) >= 5000),
    ("KvornIntro", "shown", lambda v: v == "1"),
]
bad = 0
for node, name, good in checks:
    value = attribute(node, name)
    if not good(value):
        print("profile: %s %s is %r" % (node, name, value))
        bad = 1
sys.exit(bad)
PY
# Every speech asked for plays within 3 s (log times are [minutes:seconds]).
python3 - "$log" <<'PY' || status=1
import re, sys
asked, played = [], []
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r"\[(\d+):(\d+\.\d+)\].*?(Adding speech '([^']*)' to queue|Playing speech '([^']*)')", line)
    if not m:
        continue
    t = int(m.group(1)) * 60 + float(m.group(2))
    (asked if m.group(4) is not None else played).append((t, m.group(4) or m.group(5)))
bad = 0
for t, speech in asked:
    if not any(p == speech and 0 <= (u - t) % 3600 <= 3 for u, p in played):
        print("speech %s asked for at %.2f did not play within 3 s" % (speech, t))
        bad = 1
print("speeches asked for: %s" % ", ".join(s for _, s in asked))
sys.exit(bad)
PY
# The mask's red over the face at once, the face's skin a second later.
python3 "$here/xwd_pixel.py" "$run/face-hit.xwd" 921 236 219 60 50 70 "the face mask" || status=1
python3 "$here/xwd_pixel.py" "$run/face-later.xwd" 921 236 198 158 127 8 "the face" || status=1
grep -qx "kvorn status 0" "$run/status.txt" || { echo "kvorn ended with $(cat "$run/status.txt")"; status=1; }
# The map of the Missions tab (Map_MAIN's picture: land, water and contours) fills the right of the hub.
python3 "$here/xwd_colours.py" "$run/metagame.xwd" 850 250 950 350 3 "the metagame's map" || status=1
[ $status -eq 0 ] && echo "the loop in $lang: menu, tutorial, story, metagame, drill, results, metagame and its tabs; no missing text; profile and map as expected"
exit $status
