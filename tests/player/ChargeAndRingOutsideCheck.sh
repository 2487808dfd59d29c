#!/bin/sh
# From outside, in an X server of its own (1280x720) per run: kvorn on the hero's arena stage
# (stages/test/ability-arena.xml, played through "Intro") with a profile that has one ability
# equipped; the actors' births and deaths, the abilities' starts and the C4 trigger are traced
# ("--features TRACE_PLAYER": "BORN"/"DIED" lines with the stage's time and step).
#  - C4: two taps of the ability button (the right one) place two charges, then a 0.5 s hold sets
#    them off: two "BORN actors/ability-c4.xml" lines, then their two "DIED" lines in one step, at
#    most 0.25 s after the trigger (the update in which the hold passed 0.35 s); window dumps
#    before the hold and at the deaths differ around the charges.
#  - LASER_PULSE: one press fires the ring: 18 projectiles born in one step.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

charge=actors/ability-c4.xml

# The log's lines that hold any of the texts given (grep's arguments).
traced() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$@" {} + 2>/dev/null
}

# True once the log holds at least $1 lines with the text $2.
traced_at_least() {
    [ "$(traced -F -- "$2" | wc -l)" -ge "$1" ]
}

# A tap of the ability button, then a wait for the charge it places.
tap_for_charge() {
    xdotool mousedown 3 && sleep 0.1 && xdotool mouseup 3 || return 1
    kvorn_until 30 traced_at_least "$1" "BORN $charge " || { echo "tap $1 placed no charge"; return 1; }
    kvorn_stage_sleep 2
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_play_traced "$run" "$kvorn" stages/test/ability-arena.xml --seed 1 || exit 1
    xdotool mousemove --window "$kvorn_window" 900 360
    kvorn_stage_sleep 2
    status=0
    if [ "$4" = C4 ]; then
        { tap_for_charge 1 && tap_for_charge 2; } || { kvorn_stop; exit 1; }
        xwd -silent -id "$kvorn_window" > "$run/before.xwd" || status=1
        xdotool mousedown 3 && kvorn_stage_sleep 2
        xdotool mouseup 3
        kvorn_until 30 traced_at_least 2 "DIED $charge " || { echo "the charges did not die"; status=1; }
        xwd -silent -id "$kvorn_window" > "$run/after.xwd" || status=1
        sleep 0.3
    else
        xdotool mousedown 3 && sleep 0.1 && xdotool mouseup 3
        kvorn_wait_line "Player 0 ability 'LASER_PULSE' started" 90 || status=1
        kvorn_stage_sleep 2
    fi
    kvorn_stop
    exit $status
fi

for tool in xvfb-run xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
status=0
for ability in C4 LASER_PULSE; do
    run="$work/$ability"
    kvorn_intro_data "$data" "$run/res" stages/test/ability-arena.xml || exit 1
    kvorn_ability_profile "$run/game" "$ability"
    xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$ability" ||
        { echo "the run with $ability failed"; tail -n 20 "$run/game.txt"; status=1; continue; }
    traced "Player 0 ability '$ability' started" | head -n 1 | grep . ||
        { echo "the ability '$ability' never started"; status=1; continue; }
    if [ "$ability" = C4 ]; then
        traced -e "BORN $charge " -e "DIED $charge " -e "Ability 'C4' detonates"
        # The charges' two births, their deaths in one step, at most 250 ms after the trigger.
        traced -e "BORN $charge " -e "DIED $charge " -e "Ability 'C4' detonates" | awk -v charge="$charge" '
            function field(name,   rest) { rest = $0; sub(".* " name " ", "", rest); return rest + 0 }
            index($0, "detonates") { trigger = field("time"); triggered = 1; next }
            index($0, "BORN " charge " ") { born++; next }
            index($0, "DIED " charge " ") {
                died++
                t = field("time"); s = field("step")
                if (died == 1) { first_step = s; last = t } else if (s != first_step) split_steps = 1
                if (t > last) last = t
            }
            END {
                if (born != 2) { print born + 0 " charges born, not 2"; exit 1 }
                if (!triggered) { print "no trigger traced"; exit 1 }
                if (died != 2) { print died + 0 " charges died, not 2"; exit 1 }
                if (split_steps) { print "the charges died in different steps"; exit 1 }
                if (last < trigger || last - trigger > 250) {
                    printf "the charges died %d ms after the trigger, not within 250 ms\n", last - trigger; exit 1
                }
                printf "the charges died together %d ms after the trigger\n", last - trigger
            }' || status=1
        at=$(traced "DIED $charge " | tail -n 1 | sed 's/.* screen (\([-0-9]*\), \([-0-9]*\)).*/\1 \2/')
        # shellcheck disable=SC2086
        set -- $at
        if [ $# -eq 2 ] && [ "$1" -ge 40 ] && [ "$1" -le 1240 ] && [ "$2" -ge 40 ] && [ "$2" -le 680 ]; then
            python3 "$here/../screens/xwd_band_differs.py" "$run/before.xwd" "$run/after.xwd" \
                $(($1 - 40)) $(($1 + 40)) $(($2 - 40)) $(($2 + 40)) 8 ||
                { echo "the frames before and after the blast hardly differ around ($1, $2)"; status=1; }
        else
            echo "the charges are not on the screen: '$at'"
            status=1
        fi
    else
        # Some step saw 18 projectiles of one type born after the press.
        traced -e "Player 0 ability 'LASER_PULSE' started" -e "BORN " | awk '
            /ability .LASER_PULSE. started/ { pressed = 1; next }
            pressed { type = $0; sub(/.*BORN /, "", type); sub(/ .*/, "", type)
                      step = $0; sub(/.* step /, "", step); n[type " " step]++ }
            END {
                for (k in n) if (n[k] > best) { best = n[k]; which = k }
                printf "at most %d actors of one type born in one step after the press (%s)\n", best, which
                exit best != 18
            }' || { echo "the laser pulse did not fire 18 projectiles in one step"; status=1; }
    fi
done
kvorn_no_refused_actors "$work" || status=1
exit $status
