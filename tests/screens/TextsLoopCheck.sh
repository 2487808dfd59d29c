#!/bin/sh
# From outside, on the shipped data with a fresh user folder: a player's first loop (the metagame
# loop check whole: menu, tutorial, story, metagame, a mission's details, the mission, its results,
# the metagame and then each of its tabs), once in English and once in German (LANG=de_DE.UTF-8).
# Neither log holds a "Missing text" line: every key the screens, missions, medals, goals, tips,
# the HUD and the feed looked up had its text in the run's language. The German run did switch:
# its locale is "de" and its language file was read.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

kvorn_workspace
status=0
for lang in en_US.UTF-8 de_DE.UTF-8; do
    # The loop check's own folder (kept) lands inside this one: TMPDIR.
    mkdir -p "$work/$lang"
    # The language comes from LANG alone: no other locale variable may name one first.
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" KVORN_VISIT_TABS=1 KVORN_LOOP_ONCE=1 KEEP=1 TMPDIR="$work/$lang" \
        sh "$here/MetagameLoopCheck.sh" "$kvorn" > "$work/$lang/loop.txt" 2>&1 ||
        { echo "$lang: the loop did not come round"; tail -n 30 "$work/$lang/loop.txt"; status=1; continue; }
    log=$(find "$work/$lang" -path "*/state/*" -name "*.log" | head -n 1)
    [ -n "$log" ] || { echo "$lang: no log of the game run"; status=1; continue; }
    grep -q "Locale resolved to '${lang%%_*}'" "$log" || { echo "$lang: the locale was not ${lang%%_*}"; status=1; }
    if grep -q "Missing text '" "$log"; then
        echo "$lang: texts missing:"
        grep "Missing text '" "$log" | sed 's/^/  /'
        status=1
    fi
    if [ "$lang" = de_DE.UTF-8 ] && grep -q "Language file not found" "$log"; then
        echo "$lang: the German language file was not found"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the loop in English and in German: no missing text"
exit $status
