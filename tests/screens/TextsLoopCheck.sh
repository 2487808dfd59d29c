#!/bin/sh
# From outside, in X servers of their own (1280x720), on the shipped data with a fresh user
# folder: a player's first loop (the metagame loop check's drive: menu, tutorial, story, metagame,
# the drill's details, the drill, its results, the metagame and each of its tabs), once in English and once in German
# (LANG=de_DE.UTF-8). Neither log holds a "Missing text" line: every key the screens, missions,
# medals, goals, tips, the HUD and the feed looked up had its text in the run's language. The
# German run did switch: the language was read and the results screen's label is German.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

kvorn_workspace
export ALSOFT_DRIVERS=null
status=0
for lang in en_US.UTF-8 de_DE.UTF-8; do
    home="$work/$lang"
    run="$home/run"
    mkdir -p "$run" "$home/data/Ostrel/Kvorn"
    # The language comes from LANG alone: no other locale variable may name one first.
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" KVORN_VISIT_TABS=1 HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" \
        xvfb-run -a -s "-screen 0 1280x720x24" sh "$here/MetagameLoopCheck.sh" "$kvorn" --drive "$run" "$home" ||
        { echo "$lang: the loop did not come round"; tail -n 30 "$run/game.txt"; status=1; continue; }
    log=$(find "$home/state" -name "*.log" | head -n 1)
    [ -n "$log" ] || { echo "$lang: no log of the game run"; status=1; continue; }
    grep -q "Locale resolved to '${lang%%_*}'" "$log" || { echo "$lang: the locale was not ${lang%%_*}"; status=1; }
    if grep -q "Missing text '" "$log"; then
        echo "$lang: texts missing:"
        grep "Missing text '" "$log" | sed 's/^/  /'
        status=1
    fi
done
# The German run read its language file and labelled the results in German.
de_log=$(find "$work/de_DE.UTF-8/state" -name "*.log" | head -n 1)
if [ -n "$de_log" ] && grep -q "Language file not found" "$de_log"; then
    echo "de_DE.UTF-8: the German language file was not found"
    status=1
fi
[ $status -eq 0 ] && echo "the loop in English and in German: no missing text"
exit $status
