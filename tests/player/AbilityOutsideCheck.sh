#!/bin/sh
# From outside, in an X server of its own (1280x720) per run: kvorn boots to the main menu and a
# click on "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets
# "Intro" play stages/test/ability-arena.xml (a yard open to the east, three unarmed soldiers south
# east of the hero), with a profile that has the abilities researched and one of them equipped. The
# hero's position, the nearest foe's place on the screen, the abilities' starts and throws and the
# foes' deaths are traced ("--features TRACE_PLAYER").
#  - OFFENSIVE_GRENADES: the pointer on the group, a press and release of the ability button (the
#    right one) throws a grenade there; its burst kills the three soldiers.
#  - DASH: walking east under D, the ability button held 0.5 s (stage time) dashes: the hero's
#    trace covers at least five times as much ground in a quarter second of the dash as in one of
#    the plain walk (ten times the speed, less the ramps up and down).
# The grenade run is made twice with one seed: the throws' lines (place, aim, speed, fuse) are the
# same (within a fraction of a unit). The rest of the log is not: the game steps with the wall clock, so the blast throws the
# soldiers a little differently from run to run.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The log's lines that hold any of the texts given (grep's arguments).
traced() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$@" {} + 2>/dev/null
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_play_traced "$run" "$kvorn" stages/test/ability-arena.xml --seed 1 || exit 1
    status=0
    if [ "$4" = OFFENSIVE_GRENADES ]; then
        kvorn_stage_sleep 2
        at=$(traced "nearest foe" | tail -n 1 | sed 's/.* screen (\([-0-9]*\), \([-0-9]*\)).*/\1 \2/')
        [ -n "$at" ] || { echo "no foe in the trace"; kvorn_stop; exit 1; }
        # The hero turns towards the pointer before the release throws.
        # shellcheck disable=SC2086
        xdotool mousemove --window "$kvorn_window" $at && sleep 0.3 && xdotool mousedown 3 && kvorn_stage_sleep 2
        xdotool mouseup 3
        kvorn_wait_line "Ability 'OFFENSIVE_GRENADES' throws a grenade" 90 || status=1
        for _ in 1 2 3; do
            [ $status -eq 0 ] || break
            kvorn_wait_line "Foe 'actors/hero-arena-soldier.xml' died at (" 90 || status=1
        done
        kvorn_stage_sleep 2
    else
        # In stage time: D for a second, the right button held 0.5 s within it, D 0.5 s longer.
        xdotool keydown d && kvorn_stage_sleep 4 && xdotool mousedown 3 && kvorn_stage_sleep 2 &&
            xdotool mouseup 3 && kvorn_stage_sleep 2
        xdotool keyup d
        kvorn_stage_sleep 2
    fi
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
status=0
runs=0
for ability in OFFENSIVE_GRENADES DASH OFFENSIVE_GRENADES; do
    runs=$((runs + 1))
    run="$work/$runs-$ability"
    kvorn_intro_data "$data" "$run/res" stages/test/ability-arena.xml || exit 1
    kvorn_ability_profile "$run/game" "$ability"
    xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$ability" ||
        { echo "the run with $ability failed"; tail -n 20 "$run/game.txt"; status=1; continue; }
    traced "set up at" | tail -n 1
    traced "Player 0 ability '$ability' started" | head -n 1 | grep . ||
        { echo "the ability '$ability' never started"; status=1; continue; }
    if [ "$ability" = OFFENSIVE_GRENADES ]; then
        traced "throws a grenade"
        traced "Foe '"
        n=$(traced "Foe 'actors/hero-arena-soldier.xml' died" | wc -l)
        [ "$n" -eq 3 ] || { echo "$n soldiers died, not 3"; status=1; }
        traced "throws a grenade" | sed 's/^[0-9]*: \[[^]]*\] //' > "$run/throws.txt"
    else
        # Speeds (units per second) between the traced positions: the walk's last two before the
        # dash started, the dash's fastest after it.
        traced -e "Player 0 at (" -e "Player 0 ability 'DASH' started" | awk '
            /started/ { dashing = 1; next }
            {
                sub(/.*Player 0 at \(/, ""); split($0, f, /[(), ]+/)
                x = f[1]; y = f[2]; t = f[4]
                if (seen && t > last_t) {
                    v = sqrt((x - last_x) ^ 2 + (y - last_y) ^ 2) * 1000 / (t - last_t)
                    if (!dashing) { walk2 = walk1; walk1 = v } else if (v > dash) dash = v
                }
                seen = 1; last_x = x; last_y = y; last_t = t
            }
            END {
                walk = (walk1 + walk2) / 2
                printf "the walk at %.0f units/s, the dash at %.0f units/s\n", walk, dash
                exit !(walk > 50 && dash >= 5 * walk)
            }' || { echo "the dash did not take the hero five times as fast as the walk"; status=1; }
    fi
done
# The two grenade runs (one seed, the pointer at the same place) throw alike.
# The hero's place when the button goes down follows the wall-clock steps, so the throws may part by
# a fraction of a unit: the same start, aim and fuse within 2 units (0.01 s), the speed within 1 %.
paste -d '\n' "$work/1-OFFENSIVE_GRENADES/throws.txt" "$work/3-OFFENSIVE_GRENADES/throws.txt" | awk '
    function abs(v) { return v < 0 ? -v : v }
    { gsub(/[(),]/, " "); n = split($0, f, " "); k = 0; for (i = 1; i <= n; ++i) if (f[i] ~ /^-?[0-9.]+$/) v[NR, ++k] = f[i]; c[NR] = k }
    END {
        if (NR != 2 || c[1] != c[2] || c[1] < 6) exit 1
        for (i = 1; i <= c[1]; ++i) {
            a = v[1, i]; b = v[2, i]
            if (i == 5) { if (abs(a - b) > 0.01 * abs(a)) exit 1 } else if (abs(a - b) > 2) exit 1
        }
    }' || { echo "the two grenade runs threw differently:"; cat "$work"/*-OFFENSIVE_GRENADES/throws.txt; status=1; }
kvorn_no_refused_actors "$work" || status=1
exit $status
