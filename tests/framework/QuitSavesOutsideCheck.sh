#!/bin/sh
# From outside, each run in an X server of its own (1280x720): kvorn is ended with SIGTERM, as a
# session's end or a window manager ends it, and what it kept is read from the saved profile
# (plain or scrambled: profile_text.py).
#  - menu: 20 s (of the game's time) at the main menu, SIGTERM: profiles/0.xml holds a time played
#    of 15,000 ms or more and the UI's control settings ("lock_cursor_to_window").
#  - mission: on a copy of the data whose "Intro" plays stages/test/ability-arena.xml, with a
#    profile holding the pistol, the hero fires a few shots into the wall behind him; at 6 s of
#    stage time SIGTERM: the profile holds the shots ("shots_fired" in STATS). No save may come
#    between the shots and the end (nor the mission's end), or the run shows nothing and fails.
#  - dead: on stages/test/hud-hit.xml (a slow turret shoots the standing hero) until the turret
#    has killed the hero and the mission-over screen has come in; SIGTERM ends the game within 2 s,
#    and the profile holds the death.
# No run's log may say that a UI slot has no game service, or that the render settings' sources or
# lit model particles are missing: the game's own wiring connects them.
# Every run steps the game with --fixed-step (kvorn_start's): time played counts the game's time,
# which a loaded machine stretches, never cuts short.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The stage of each run.
stage_of() {
    case "$1" in
    dead) echo stages/test/hud-hit.xml ;;
    *) echo stages/test/ability-arena.xml ;;
    esac
}

# The saved profile's text.
profile() {
    python3 "$here/profile_text.py" "$run/game/profiles/0.xml"
}

# The value of the attribute $3 of the node $2 in the saved profile ("" when absent); $1: the text.
node_value() {
    printf '%s\n' "$1" | sed -n "s/.*<node id=\"$2\" $3=\"\([-0-9]*\)\".*/\1/p" | head -n 1
}

# The number of lines of the log that hold the text.
log_count() {
    find "$run/game" -name "*.log" -type f -exec cat {} + 2>/dev/null | grep -cF -- "$1"
}

# Whether the hero's trace has reached the stage time T (ms).
stage_time_past() {
    t=$(find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 at (" {} + 2>/dev/null | tail -n 1 |
        sed 's/.* time \([0-9]*\) ms.*/\1/')
    [ -n "$t" ] && [ "$t" -ge "$1" ]
}

# SIGTERM; $took: the milliseconds until the game has ended, as `wait` sees it end (SIGKILL after
# 30 s).
stop_timed() {
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep 30 &
        nap=$!
        wait "$nap" && kill -KILL "$kvorn_pid" 2>/dev/null
    ) &
    guard=$!
    t0=$(date +%s%N)
    kill -TERM "$kvorn_pid" 2>/dev/null
    wait "$kvorn_pid"
    t1=$(date +%s%N)
    kill "$guard" 2>/dev/null
    took=$(((t1 - t0) / 1000000))
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    case "$4" in
    menu)
        kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended
        kvorn_wait_entered MainMenu 90 || { kvorn_stop; exit 1; }
        kvorn_game_sleep 20 || { kvorn_stop; exit 1; }
        kvorn_running || { echo "the game ended at the main menu"; exit 1; }
        kvorn_stop
        ;;
    mission)
        kvorn_play_traced "$run" "$kvorn" "$(stage_of mission)" || exit 1
        xdotool mousemove --window "$kvorn_window" 300 360
        kvorn_stage_sleep 2 || { kvorn_stop; exit 1; }
        for _ in 1 2 3 4; do
            xdotool mousedown 1 && kvorn_stage_sleep 1 && xdotool mouseup 1 && kvorn_stage_sleep 1 ||
                { kvorn_stop; exit 1; }
        done
        saves=$(log_count "Saving all profiles.")
        kvorn_until 60 stage_time_past 6000 || { echo "the stage did not reach 6 s"; kvorn_stop; exit 1; }
        kvorn_stop
        status=0
        [ "$(log_count "Saving all profiles.")" -le $((saves + 1)) ] ||
            { echo "the game saved its profiles between the shots and SIGTERM: the run shows nothing"; status=1; }
        [ "$(log_count "' lost after")$(log_count "' won after")" = 00 ] ||
            { echo "the mission ended before SIGTERM: the run shows nothing"; status=1; }
        exit $status
        ;;
    dead)
        kvorn_play_traced "$run" "$kvorn" "$(stage_of dead)" || exit 1
        kvorn_wait_line "' lost after" 120 || { echo "the turret did not kill the hero"; kvorn_stop; exit 1; }
        kvorn_wait_entered KvornMissionOver 60 || { kvorn_stop; exit 1; }
        sleep 1
        stop_timed
        echo "the game ended $took ms after SIGTERM"
        echo "$took" > "$run/took.txt"
        ;;
    esac
    exit 0
fi

for tool in xvfb-run xdotool python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
status=0
for kind in menu mission dead; do
    run="$work/$kind"
    mkdir -p "$run/game"
    if [ "$kind" = menu ]; then
        ln -s "$data" "$run/res"
    else
        kvorn_intro_data "$data" "$run/res" "$(stage_of "$kind")" || exit 1
        kvorn_write_profile "$run/game" weapons/pistol.xml
    fi
    xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$kind" ||
        { echo "the $kind run failed"; tail -n 20 "$run/game.txt"; status=1; continue; }
    for missing in "has no game service yet" "RenderSettings: the sources" "Lit model instances are not available yet"; do
        [ "$(log_count "$missing")" = 0 ] ||
            { echo "$kind: the log has \"$missing\":"; grep -rhF -- "$missing" "$run/game" | head -n 3; status=1; }
    done
    text=$(profile) || { echo "$kind: no readable profile"; status=1; continue; }
    played=$(node_value "$text" time_active value)
    echo "$kind: time played ${played:-none} ms"
    case "$kind" in
    menu)
        [ -n "$played" ] && [ "$played" -ge 15000 ] ||
            { echo "menu: 20 s at the main menu kept ${played:-no} ms of time played, not 15,000 or more"; status=1; }
        printf '%s\n' "$text" | grep -q '<node id="lock_cursor_to_window" value=' ||
            { echo "menu: the profile keeps no control settings (lock_cursor_to_window)"; status=1; }
        ;;
    mission)
        shots=$(node_value "$text" shots_fired int)
        echo "mission: shots fired ${shots:-none}"
        [ -n "$shots" ] && [ "$shots" -ge 1 ] || { echo "mission: the profile kept no shots fired"; status=1; }
        ;;
    dead)
        took=$(cat "$run/took.txt")
        [ "$took" -le 2000 ] || { echo "dead: the game took $took ms to end on SIGTERM, not 2,000 at most"; status=1; }
        deaths=$(node_value "$text" deaths int)
        [ -n "$deaths" ] && [ "$deaths" -ge 1 ] || { echo "dead: the profile kept no death"; status=1; }
        ;;
    esac
done
kvorn_no_refused_actors "$work" || status=1
exit $status
