#!/bin/sh
# From outside, kvorn in an X server of its own (1280x720) loads every campaign mission a player is
# offered (the nodes of kvorn/missions.xml's maps MAIN and SECRETS not tagged HIDDEN), one run each:
# the main menu's "Intro" sets the mission up as one of its own map (a secret mission read as one of
# MAIN would have no objective) and starts it on a data copy whose timeline points there. Nobody
# touches the hero. Each mission logs no warning and no "Unknown" from its set-up on, counts at
# least one target where its objective names targets (bombs for a defuse objective), and is not won
# after 60 s of game time. The game runs on the null renderer: the check is about the missions, and
# drawing would make each minute five. It runs uncapped as well: it steps with --fixed-step and
# nobody touches it after the click on Intro, so a mission's minute plays the same however fast its
# frames come, in seconds of the wall clock rather than a minute (the check held a slot of the
# test run for six minutes a shard, its CPU mostly idle).
# KVORN_CAMPAIGN_ONLY=ID runs one mission; KVORN_CAMPAIGN_SHARD=I/N a share of them.
#
# The game logs a few reports in every stage it plays while subsystems of later work stand in (each
# once, naming no data of the mission): they are listed in "pending" below and are the only ones
# let through. Drop a line there when its subsystem lands.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    stage="$4"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended --seed 7 --renderer null --uncapped
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Mission '$stage' targets: " 120 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 60 || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
data=$(cd "$here/../../data" && pwd)
missions=$(python3 - "$data/base/kvorn/missions.xml" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for name, body in re.findall(r'<array id="(MAIN|SECRETS)">(.*?)</array>', text, re.S):
    for ident, attributes in re.findall(r'<node id="([^"]+)"([^>]*)/>', body):
        tags = re.search(r'\stags="([^"]*)"', attributes)
        if tags and "HIDDEN" in tags.group(1):
            continue
        goal = re.search(r'\smedals_0="([^",]*)', attributes)
        print(name, ident, goal.group(1) if goal else "")
EOF
)
[ -n "$missions" ] || { echo "no mission found in missions.xml"; exit 1; }
pending="waits for its subsystem; neutral answer\.|XML database file 'stats/stats\.xml' not found!|Stage debug lines are not recorded yet|GameHUD: the co-op join invitation waits|GameHUD: the running mission's medals are not drawn"
status=0
count=0
index=0
# KVORN_CAMPAIGN_SHARD=I/N plays every Nth mission from the Ith on (CTest runs the shards side by side).
shard=${KVORN_CAMPAIGN_SHARD%/*}
shards=${KVORN_CAMPAIGN_SHARD#*/}
[ -n "${KVORN_CAMPAIGN_SHARD:-}" ] || { shard=1; shards=1; }
echo "$missions" | while read -r map stage goal; do
    [ -z "${KVORN_CAMPAIGN_ONLY:-}" ] || [ "$stage" = "$KVORN_CAMPAIGN_ONLY" ] || continue
    index=$((index + 1))
    [ $(((index - 1) % shards + 1)) -eq "$shard" ] || continue
    count=$((count + 1))
    run="$work/run$count"
    mkdir -p "$run"
    kvorn_intro_data "$data" "$run/res" "$stage" "$map" || exit 1
    if ! xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$stage"; then
        echo "$stage: the run failed"
        tail -n 20 "$run/game.txt"
        exit 1
    fi
    log=$(find "$run/game" -name "*.log" | head -n 1)
    [ -n "$log" ] || { echo "$stage: no log"; exit 1; }
    from=$(grep -n "Mission '$stage' of map '$map' set up" "$log" | head -n 1 | cut -d: -f1)
    [ -n "$from" ] || { echo "$stage: the mission was not set up as one of the map $map"; exit 1; }
    reports=$(tail -n +"$from" "$log" | grep -E "WARNING|ERROR|Unknown" | grep -v -E "$pending")
    if [ -n "$reports" ]; then
        echo "$stage: the game reported:"
        echo "$reports" | head -n 10
        status=1
    fi
    targets=$(grep "Mission '$stage' targets: " "$log" | head -n 1)
    echo "$targets" | sed 's/^.*targets: /  /'
    case "$goal" in
    ELIMINATE_TARGETS) echo "$targets" | grep -qv ", 0 to eliminate," || { echo "$stage: no target to eliminate"; status=1; } ;;
    HACK_TARGETS) echo "$targets" | grep -qv ", 0 to hack," || { echo "$stage: no target to hack"; status=1; } ;;
    SAVIOR) echo "$targets" | grep -qv ", 0 to rescue," || { echo "$stage: nobody to rescue"; status=1; } ;;
    DEFUSE_X_SECONDS=*) echo "$targets" | grep -qv ", 0 to defuse," || { echo "$stage: no bomb to defuse"; status=1; } ;;
    esac
    echo "$targets" | grep -q "targets: 0 enemies" && { echo "$stage: no enemy"; status=1; }
    if grep -q "Mission '$stage' won after " "$log"; then
        echo "$stage: won within 60 s without input"
        status=1
    fi
    [ $status -eq 0 ] || exit 1
    echo "$stage: loaded cleanly, not won after 60 s without input"
done
exit $?
