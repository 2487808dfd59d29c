#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn on the hero's arena stage
# (stages/test/ability-arena.xml, played through "Intro") with a profile that has C4 equipped, the
# births and deaths traced ("--features TRACE_PLAYER"). Two taps of the ability button (the right
# one) place two charges at the hero's feet; he stays there and a hold sets them off. He is in
# their blast, and his own charges spare him:
#  - the two charges die in one step 150 ms after the trigger (the game steps with "--fixed-step":
#    to the millisecond);
#  - the hero does not die, the mission is not lost, and a second later the hero still has control.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

charge=actors/ability-c4.xml

# The log's lines that hold any of the texts given (grep's arguments).
traced() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$@" {} + 2>/dev/null
}

traced_at_least() {
    [ "$(traced -F -- "$2" | wc -l)" -ge "$1" ]
}

tap_for_charge() {
    xdotool mousedown 3 && sleep 0.1 && xdotool mouseup 3 || return 1
    kvorn_until 30 traced_at_least "$1" "BORN $charge " || { echo "tap $1 placed no charge"; return 1; }
    kvorn_stage_sleep 2
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    shift 3
    kvorn_play_traced "$run" "$kvorn" stages/test/ability-arena.xml --seed 1 "$@" || exit 1
    xdotool mousemove --window "$kvorn_window" 900 360
    kvorn_stage_sleep 2
    status=0
    # A tap is 0.1 s of the wall clock, no more of stage time (a fixed step a frame, each frame at
    # least one step long): well below the 0.35 s of a hold.
    { tap_for_charge 1 && tap_for_charge 2; } || { kvorn_stop; exit 1; }
    xdotool mousedown 3 && kvorn_stage_sleep 2
    xdotool mouseup 3
    kvorn_until 30 traced_at_least 2 "DIED $charge " || { echo "the charges did not die"; status=1; }
    # A second of stage time after the blast: the mission goes on.
    kvorn_stage_sleep 4 || status=1
    kvorn_stop
    exit $status
fi

for tool in xvfb-run xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
# Nine steps of 1/60 s; the trace's times are whole milliseconds, cut at each end.
low=147
high=152
run="$work/C4"
kvorn_intro_data "$data" "$run/res" stages/test/ability-arena.xml || exit 1
kvorn_ability_profile "$run/game" C4
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" ||
    { echo "the run failed"; tail -n 20 "$run/game.txt"; exit 1; }
status=0
traced -e "BORN $charge " -e "DIED $charge " -e "Ability 'C4' detonates"
traced -e "BORN $charge " -e "DIED $charge " -e "Ability 'C4' detonates" | awk -v charge="$charge" -v low="$low" \
    -v high="$high" '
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
        if (last - trigger < low || last - trigger > high) {
            printf "the charges died %d ms after the trigger, not within %d..%d ms\n", last - trigger, low, high
            exit 1
        }
        printf "the charges died together %d ms after the trigger\n", last - trigger
    }' || status=1
if traced -F "DIED actors/hero.xml " | grep .; then
    echo "the hero died of his own charges"
    status=1
fi
if traced -e "Mission '.*' lost after" | grep .; then
    echo "the mission was lost"
    status=1
fi
# The hero's trace after the charges' deaths still shows him in control.
log=$(find "$run/game" -name "*.log" -type f | head -n 1)
awk -v charge="$charge" '
    index($0, "DIED " charge " ") { blasted = 1; next }
    blasted && /Player 0 at \(/ { after++; if ($0 ~ /control 1$/) controlled++ }
    END {
        printf "%d traces of the hero after the blast, %d with control\n", after, controlled
        exit !(after >= 3 && controlled == after)
    }' "$log" || { echo "the hero did not go on after the blast"; status=1; }
[ $status -eq 0 ] && echo "the hero's own charges spared him; the mission goes on"
kvorn_no_refused_actors "$work" || status=1
exit $status
