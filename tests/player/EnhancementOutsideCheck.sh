#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays stages/test/enhancement-arena.xml (three 100-hp grunts: a plain one, one with the
# "enhancements" key "GOD_MODE" and one with "BURNER" beside a 15-hp crate), on a copy of the data
# folder (links to the real files) whose ARMOR_1 names an effect id the catalogue does not know.
# Every foe's place on the screen and the deaths are traced ("--features TRACE_PLAYER"). The left
# button is held at each grunt in turn for up to 5 s, the pointer following its traced place (the
# hero has 4,080 health from a researched upgrade of the copy):
#  - the unknown effect id is reported once, naming the enhancement;
#  - the plain grunt dies, the GOD_MODE one does not;
#  - the BURNER one dies and its flames destroy the crate beside it within 1 s.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The log's lines that hold any of the texts given (grep's arguments).
traced() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$@" {} + 2>/dev/null
}

# The stage time (ms) of the death line of the actor with that stage id, or nothing.
died_at() {
    traced "died at (.*(id '$1')" | head -n 1 | sed 's/.* time \([0-9]*\) ms.*/\1/'
}

# Holds the left button for up to $2 seconds (of the game's time, see kvorn_time_up) with the
# pointer on the foe of stage id $1 (following its traced place); lets go at once when it dies.
fire_at() {
    at=$(traced "foe '.*' id '$1' at (" | tail -n 1 | sed 's/.* screen (\([-0-9]*\), \([-0-9]*\)).*/\1 \2/')
    [ -n "$at" ] || { echo "no foe '$1' in the trace"; return 1; }
    # shellcheck disable=SC2086
    xdotool mousemove --window "$kvorn_window" $at && sleep 0.2 && xdotool mousedown 1
    kvorn_clock_start
    while ! kvorn_time_up "$2" && [ -z "$(died_at "$1")" ] && kvorn_running; do
        sleep 0.2
        at=$(traced "foe '.*' id '$1' at (" | tail -n 1 | sed 's/.* screen (\([-0-9]*\), \([-0-9]*\)).*/\1 \2/')
        # shellcheck disable=SC2086
        [ -n "$at" ] && xdotool mousemove --window "$kvorn_window" $at
    done
    xdotool mouseup 1
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER --seed 1
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/test/enhancement-arena.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    sleep 0.5
    status=0
    for grunt in grunt_burner grunt_plain grunt_god; do
        fire_at "$grunt" 5 || status=1
    done
    # The crate burns within a second of the burner's death.
    kvorn_game_sleep 1.5
    kvorn_stop
    exit $status
fi

for tool in xvfb-run xdotool; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/enhancement-arena.xml || exit 1
# ARMOR_1 with an effect id the catalogue does not know.
rm "$run/res/base/enhancements"
mkdir -p "$run/res/base/enhancements"
for entry in "$data"/base/enhancements/*; do
    [ "$(basename "$entry")" = enhancements.xml ] || ln -s "$entry" "$run/res/base/enhancements/$(basename "$entry")"
done
sed 's/effect_1="health_increase,0.25" \/>/effect_1="health_increase,0.25" effect_2="bogus,1" \/>/' \
    "$data/base/enhancements/enhancements.xml" > "$run/res/base/enhancements/enhancements.xml"
grep -q 'effect_2="bogus,1"' "$run/res/base/enhancements/enhancements.xml" || { echo "the copy was not changed"; exit 1; }
# A research list whose one health upgrade (4,000) keeps the hero alive under three rifles: the
# plain hero's 80 would not last the 15 s.
rm "$run/res/base/kvorn"
mkdir -p "$run/res/base/kvorn"
# The research list is written, not linked: a link would carry the write into the shipped data.
for entry in "$data"/base/kvorn/*; do
    [ "$(basename "$entry")" = research.xml ] || ln -s "$entry" "$run/res/base/kvorn/$(basename "$entry")"
done
cat > "$run/res/base/kvorn/research.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="RESEARCH">
    <node id="HealthUpgrade1" parm0="4000" />
  </array>
</root>
XML
# The profile: the plasma gun (automatic and far-reaching: a grunt falls before it walks off) and
# that upgrade researched.
kvorn_write_profile "$run/game" weapons/plasma-gun.xml "" HealthUpgrade1
status=0
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" ||
    { echo "the run failed"; tail -n 20 "$run/game.txt"; status=1; }
traced -e "died at (" -e "Unknown effect id"
n=$(traced -c "Unknown effect id 'bogus' in enhancement 'ARMOR_1'." | awk '{ s += $1 } END { print s + 0 }')
[ "$n" -eq 1 ] || { echo "the unknown effect id was reported $n times, not once"; status=1; }
[ -n "$(died_at grunt_plain)" ] || { echo "the plain grunt did not die"; status=1; }
[ -z "$(died_at grunt_god)" ] || { echo "the GOD_MODE grunt died"; status=1; }
burner=$(died_at grunt_burner)
crate=$(died_at crate_beside_burner)
if [ -z "$burner" ]; then
    echo "the BURNER grunt did not die"
    status=1
elif [ -z "$crate" ] || [ "$crate" -lt "$burner" ] || [ $((crate - burner)) -gt 1000 ]; then
    echo "the crate was not destroyed within 1 s of the burner's death (burner ${burner} ms, crate ${crate:-never})"
    status=1
fi
kvorn_no_refused_actors "$work" || status=1
exit $status
