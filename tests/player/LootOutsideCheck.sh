#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn plays the hero's arena through the main
# menu's "Intro", on a copy of the data (with the test fixtures) whose arena holds a grunt
# (actors/test/grunt.xml, whose loot table, the check's own, drops credits by its health) in the
# soldier's place, with the hero's and the loot's trace ("--features TRACE_PLAYER"). The loot manager
# says it loads once; presses of the left button at the grunt kill him, credit pick-ups are born
# within a second of his death line, and window dumps taken before the shots and after the drop differ. The hero then walks to the place of death and
# collects the chip (it flies to him); at the rifle's pick-up in the yard E gives him the rifle.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

last_line() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$1" {} + 2>/dev/null | tail -n 1
}

count_lines() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$1" {} + 2>/dev/null | wc -l
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/hero-arena.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    status=0
    [ "$(count_lines "Initing CindervaleLootManager. Preloading loot")" -eq 1 ] ||
        { echo "the loot manager's load line is not there once"; status=1; }
    killed=1
    xwd -silent -id "$window" > "$run/before.xwd" || status=1
    for attempt in 1 2 3 4 5 6 7 8; do
        [ $status -eq 0 ] || break
        at=$(last_line "Player 0 nearest foe" | sed 's/.* screen (\([-0-9]*\), \([-0-9]*\)).*/\1 \2/')
        [ -n "$at" ] || { echo "no foe in the trace"; break; }
        # shellcheck disable=SC2086
        xdotool mousemove --window "$window" $at && sleep 0.2 && xdotool mousedown 1 && kvorn_stage_sleep 3
        xdotool mouseup 1
        kvorn_wait_line "Foe 'actors/test/grunt.xml' died at (" 10 2>/dev/null && { killed=0; break; }
    done
    [ $killed -eq 0 ] || { echo "the soldier did not die"; status=1; }
    if [ $status -eq 0 ]; then
        kvorn_wait_line "Loot 'actors/credit-" 90 || status=1
        kvorn_stage_sleep 2
        xwd -silent -id "$window" > "$run/after.xwd" || status=1
    fi
    # The hero walks to where the grunt fell: the chip flies to him and he collects it.
    if [ $status -eq 0 ]; then
        # shellcheck disable=SC2046
        set -- $(last_line "Foe 'actors/test/grunt.xml' died at (" | sed 's/.*died at (\([-0-9.]*\), \([-0-9.]*\)).*/\1 \2/')
        [ $# -eq 2 ] || { echo "no place of death in the trace"; status=1; }
        [ $status -eq 0 ] && { kvorn_walk_to "$1" "$2" || true; }
        kvorn_wait_line "Player 0 collected 'actors/credit-chip.xml' worth 1" 90 ||
            { echo "the hero did not collect the chip"; status=1; }
    fi
    # Then to the rifle lying in the yard: E takes it in place of the pistol.
    if [ $status -eq 0 ]; then
        kvorn_walk_to 480 480 || true
        xdotool key e
        kvorn_wait_line "Player 0 carries 'weapons/rifle.xml'." 90 || { echo "E did not take the rifle"; status=1; }
    fi
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stand-ins (the grunt) laid over it.
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1

kvorn_intro_data "$data" "$work/run/res" stages/hero-arena.xml || exit 1
# Makes the data copy's file (a path under base/) its own: every folder on the way becomes a real
# folder of links, and the file itself is left for the caller to write.
own_file() {
    dir="$work/run/res/base"
    src="$data/base"
    rest="$1"
    while case "$rest" in */*) true ;; *) false ;; esac; do
        part=${rest%%/*}
        rest=${rest#*/}
        src="$src/$part"
        dir="$dir/$part"
        if [ -L "$dir" ]; then
            rm "$dir" && mkdir "$dir" || return 1
            for entry in "$src"/*; do ln -s "$entry" "$dir/$(basename "$entry")"; done
        fi
    done
    rm -f "$dir/$rest"
}
# The arena of the copy holds the grunt instead of the soldier, unarmed and with one health point (any
# hit kills him); his credits are then worth 1 x 3 / 20: one chip, and his table adds a booster or a medikit.
# A rifle's pick-up lies south of the entry.
own_file stages/hero-arena.xml || exit 1
sed -e 's#type="actors/hero-arena-soldier.xml"#type="actors/test/grunt.xml"#' \
    -e '/id="soldier"/a\
 <node ref_number="53" type="actors/pickup-rifle.xml" x="480" y="480" />' \
    "$data/base/stages/hero-arena.xml" > "$work/run/res/base/stages/hero-arena.xml"
own_file actors/test/grunt.xml || exit 1
sed -e 's#hit_points="100"#hit_points="1"#' -e 's# weapon="weapons/rifle.xml"##' "$data/base/actors/test/grunt.xml" > "$work/run/res/base/actors/test/grunt.xml"
# The grunt's loot table (a booster or a medikit, credits by his health) is the check's own: the
# shipped tables name no test stand-in.
own_file loot_settings.xml || exit 1
sed '/^<root>/a\
  <array id="actors/test/grunt.xml" loot_items_second="4">\
    <node id="booster" rarity="common" />\
    <node id="actors/medikit.xml" rarity="common" />\
  </array>' "$data/base/loot_settings.xml" > "$work/run/res/base/loot_settings.xml"
grep -q 'id="actors/test/grunt.xml"' "$work/run/res/base/loot_settings.xml" || { echo "the grunt's loot table was not written"; exit 1; }
stages="$work/run/res/base/stages"
grep -q 'actors/test/grunt.xml' "$stages/hero-arena.xml" || { echo "the arena's soldier was not found"; exit 1; }
grep -q 'actors/pickup-rifle.xml' "$stages/hero-arena.xml" || { echo "the rifle was not placed"; exit 1; }

run="$work/run"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run"
status=$?
[ $status -eq 0 ] || { echo "the loot run failed"; tail -n 20 "$run/game.txt"; exit 1; }
cmp -s "$run/before.xwd" "$run/after.xwd" && { echo "the frames before the kill and after the drop are the same"; exit 1; }
find "$run/game" -name "*.log" -type f -exec grep -h -e "Foe '" -e "Loot '" -e " collected '" {} + | sed -n '1,6p'
kvorn_no_refused_actors "$work" || exit 1
exit 0
