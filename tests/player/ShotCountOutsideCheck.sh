#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn plays the drill (stages/sample/m1-drill.xml,
# through "Intro") on a copy of the data folder (links to the real files) whose mission list gives
# the drill the medals "SURVIVE_X_SECONDS=90,EFFICIENT=5", with a profile that carries the pistol;
# births are traced ("--features TRACE_PLAYER"). The hero fires the pistol twenty times (clicks of
# the left button, each waited for by its bullet's birth) and then waits in the exit until the
# drill is won. The mission's log counts twenty shots in its level statistics, the survival medal
# is earned and EFFICIENT (at most five shots) is not, in the log and in the profile.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

stage=stages/sample/m1-drill.xml
bullet=actors/projectile-bullet.xml

traced() {
    find "$run/game" -name "*.log" -type f -exec grep -h "$@" {} + 2>/dev/null
}

bullets_at_least() {
    [ "$(traced -F -- "BORN $bullet " | wc -l)" -ge "$1" ]
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    shift 3
    kvorn_play_traced "$run" "$kvorn" "$stage" --seed 1 "$@" || exit 1
    xdotool mousemove --window "$kvorn_window" 900 360
    kvorn_stage_sleep 2
    shots=0
    tries=0
    # One click a shot; a click lost to a reload (or to a short frame) is made again once no bullet
    # came of it for a while.
    while [ "$shots" -lt 20 ] && [ "$tries" -lt 60 ]; do
        tries=$((tries + 1))
        xdotool mousedown 1 && sleep 0.1 && xdotool mouseup 1
        if kvorn_until 5 bullets_at_least $((shots + 1)); then
            shots=$(traced -F -- "BORN $bullet " | wc -l)
            sleep 0.2
        fi
        kvorn_running || break
        kvorn_log_has "Mission '$stage' won after " && break
    done
    [ "$shots" -eq 20 ] || { echo "$shots shots fired, not 20"; kvorn_stop; exit 1; }
    status=0
    kvorn_wait_line "Mission '$stage' won after " 300 || status=1
    kvorn_wait_line "Medal 'SURVIVE_X_SECONDS=90' of '$stage' earned" 90 || status=1
    sleep 0.5
    kvorn_stop
    echo "kvorn status $?" > "$run/status.txt"
    exit $status
fi

for tool in xvfb-run xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
data=$(cd "$here/../../data" && pwd)
run="$work/drill"
kvorn_intro_data "$data" "$run/res" "$stage" || exit 1
# The mission list of the copy: the drill with an efficiency medal of five shots.
rm "$run/res/base/kvorn"
mkdir "$run/res/base/kvorn"
for entry in "$data"/base/kvorn/*; do
    [ "$(basename "$entry")" = missions.xml ] || ln -s "$entry" "$run/res/base/kvorn/$(basename "$entry")"
done
sed 's#medals_\([0-3]\)="SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED"#medals_\1="SURVIVE_X_SECONDS=90,EFFICIENT=5"#g' \
    "$data/base/kvorn/missions.xml" > "$run/res/base/kvorn/missions.xml"
[ "$(grep -o 'SURVIVE_X_SECONDS=90,EFFICIENT=5' "$run/res/base/kvorn/missions.xml" | wc -l)" -eq 4 ] ||
    { echo "the drill's medals were not found in missions.xml"; exit 1; }
kvorn_write_profile "$run/game" weapons/pistol.xml
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" ||
    { echo "the run failed"; tail -n 30 "$run/game.txt"; exit 1; }
status=0
traced "Mission '$stage' statistics: "
traced -F "Mission '$stage' statistics: 20 shots fired," | grep -q . ||
    { echo "the mission's statistics do not count 20 shots"; status=1; }
traced "Medal '" | grep -F "of '$stage'"
if traced -F "Medal 'EFFICIENT=5' of '$stage' earned" | grep -q .; then
    echo "EFFICIENT (at most 5 shots) was earned after 20 shots"
    status=1
fi
grep -qx "kvorn status 0" "$run/status.txt" || { echo "kvorn ended with $(cat "$run/status.txt")"; status=1; }
# A player's saves are scrambled (plain only in developer mode): read through profile_text.py.
profile=""
for file in "$run"/game/profiles/*.xml; do
    text=$(python3 "$here/../framework/profile_text.py" "$file" 2>/dev/null) || continue
    case "$text" in *"$stage"*) profile="$text"; break ;; esac
done
[ -n "$profile" ] || { echo "no profile file holds the drill"; exit 1; }
echo "$profile" | grep -o 'medals="[^"]*"'
echo "$profile" | grep -q 'medals="SURVIVE_X_SECONDS=90' || { echo "the profile lacks the survival medal"; status=1; }
if echo "$profile" | grep -q 'medals="[^"]*EFFICIENT'; then
    echo "the profile holds EFFICIENT"
    status=1
fi
[ $status -eq 0 ] && echo "20 shots counted in the drill's statistics; EFFICIENT=5 not earned"
exit $status
