#!/bin/sh
# From outside, on the shipped data with a fresh user folder: a player's first loop (the metagame
# loop check whole: menu, tutorial, story, metagame, a mission's details, the mission, its results,
# the metagame and then each of its tabs) in German (LANG=de_DE.UTF-8). The loop check itself
# finds its log free of "Missing text" lines, its locale "de" and the German language file read;
# its own run is the English one.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

kvorn_workspace
# The loop check's own folder (kept) lands inside this one: TMPDIR.
KVORN_LOOP_LANG=de_DE.UTF-8 KVORN_LOOP_ONCE=1 KEEP=1 TMPDIR="$work" sh "$here/MetagameLoopCheck.sh" "$kvorn" \
    > "$work/loop.txt" 2>&1 || { echo "de_DE.UTF-8: the loop failed"; tail -n 30 "$work/loop.txt"; exit 1; }
tail -n 1 "$work/loop.txt"
