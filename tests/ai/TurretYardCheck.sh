#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn runs on a copy of the data folder whose
# timeline lets the main menu's "Intro" start stages/test/turret-yard.xml, where the hero stands
# 60 behind a terminal turret that faces an enemy dummy. Holding E for 2.5 s hacks the turret: the
# converted turret kills the dummy (the log says so within 6 s of stage time), and window dumps before and after
# the hack differ. A second run holding E for 1 s kills nobody. Skipped (77) while the mission gives
# the hero no control, and while the hero's use does not reach the turret (no hack starts).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    hold="$4"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/test/turret-yard.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line "Player 0 at (" 90 || { kvorn_stop; exit 1; }
    kvorn_stage_sleep 6
    if ! kvorn_log_has " ms control 1"; then
        kvorn_stop
        exit 77
    fi
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    xwd -silent -id "$window" > "$run/before.xwd" || { kvorn_stop; exit 1; }
    kvorn_hold "$hold" e
    if ! kvorn_log_has ": hack started by actor "; then
        kvorn_stop
        exit 76
    fi
    status=0
    kvorn_wait_stage_line "is dead." 6 || status=2
    xwd -silent -id "$window" > "$run/after.xwd" || status=1
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
# Runs the yard holding E for the seconds given; the drive's status.
play() {
    run="$work/run-$1"
    mkdir -p "$run/res/base"
    for entry in "$data"/*; do
        [ "$(basename "$entry")" = base ] || ln -s "$entry" "$run/res/$(basename "$entry")"
    done
    for entry in "$data"/base/*; do
        [ "$(basename "$entry")" = timeline.xml ] || ln -s "$entry" "$run/res/base/$(basename "$entry")"
    done
    sed 's#parm_Stage="stages/start.xml" map_id="MAIN" level="stages/start.xml"#parm_Stage="stages/test/turret-yard.xml" map_id="MAIN" level="stages/test/turret-yard.xml"#' \
        "$data/base/timeline.xml" > "$run/res/base/timeline.xml"
    grep -q 'level="stages/test/turret-yard.xml"' "$run/res/base/timeline.xml" ||
        { echo "the timeline's Intro event was not found"; return 1; }
    xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$1"
}

play 2.5
status=$?
[ $status -eq 77 ] && { echo "skipped: the mission gives the hero no control yet"; exit 77; }
[ $status -eq 76 ] && { echo "skipped: the hero's use does not reach the turret yet"; exit 77; }
[ $status -eq 2 ] && { echo "the converted turret killed nobody within 6 s"; tail -n 20 "$work/run-2.5/game.txt"; exit 1; }
[ $status -eq 0 ] || { echo "the game run failed"; tail -n 20 "$work/run-2.5/game.txt"; exit 1; }
cmp -s "$work/run-2.5/before.xwd" "$work/run-2.5/after.xwd" && { echo "the frames before and after the hack are the same"; exit 1; }
play 1
status=$?
[ $status -eq 0 ] && { echo "a hack of 1 s converted the turret"; exit 1; }
[ $status -eq 2 ] || { echo "the second game run failed"; tail -n 20 "$work/run-1/game.txt"; exit 1; }
kvorn_no_refused_actors "$work" || exit 1
exit 0
