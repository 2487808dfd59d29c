#!/bin/sh
# The helpers of the checks that play the game (KvornRunTestSupport.sh), on a stand-in game: a
# script that writes a log as the game does (its clock and the hero's trace, the log file made a
# moment after the start, a second log file beside it) and then ends. Checks what the helpers read
# from the logs, that a log made late is still found, and that an ended game counts as ended.
set -u
. "$(dirname "$0")/KvornRunTestSupport.sh"
kvorn_workspace
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cat > "$work/game.sh" <<'GAME'
#!/bin/sh
# The stand-in game: its arguments first, then 8 quarters of clock and trace, then its last line.
logs="$GAME_LOGS"
sleep 0.3
mkdir -p "$logs/logs"
echo "[0] Arguments: $*" > "$logs/logs/Kvorn.log"
echo "[0] Earlier run's line" > "$logs/logs/Kvorn-old.log"
i=1
while [ $i -le 8 ]; do
    echo "[$i] Clock $((i * 250)) ms" >> "$logs/logs/Kvorn.log"
    echo "[$i] Player 0 at ($i.5, -$i.0) time $((i * 250)) ms control 1" >> "$logs/logs/Kvorn.log"
    sleep 0.05
    i=$((i + 1))
done
echo "[9] Earlier run's last line" >> "$logs/logs/Kvorn-old.log"
echo "[9] The end." >> "$logs/logs/Kvorn.log"
GAME
chmod +x "$work/game.sh"

# Started the way the checks start the game: it gets --fixed-step and the clock's trace, joined to
# the check's own features.
export GAME_LOGS="$work"
kvorn_start "$work" "$work/out.txt" "$work/game.sh" --features TRACE_PLAYER --size 1280x720
kvorn_running || fail "the game is not running right after its start"
kvorn_wait_line "The end." 20 || fail "no last line"
kvorn_log_has "Arguments: --fixed-step --features TRACE_PLAYER,TRACE_CLOCK --size 1280x720" ||
    fail "the arguments: $(grep -h Arguments "$work"/logs/*.log)"
[ "$(kvorn_log_count "] Clock [0-9]* ms")" = 8 ] || fail "clock lines: $(kvorn_log_count "] Clock [0-9]* ms")"
[ "$(kvorn_log_count -F "Player 0 at (")" = 8 ] || fail "trace lines: $(kvorn_log_count -F "Player 0 at (")"
# Counts take every log file.
[ "$(kvorn_log_count -F "] ")" = 20 ] || fail "lines of both logs: $(kvorn_log_count -F "] ")"
[ "$(kvorn_log_count -F "no such line")" = 0 ] || fail "a line not there counted"
[ "$(kvorn_clock_ms)" = 2000 ] || fail "clock ms: '$(kvorn_clock_ms)'"
at=$(kvorn_hero_at)
[ "$at" = "8.5 -8.0" ] || fail "the hero's place: '$at'"
kvorn_wait_exit 10 || fail "the game did not end by itself"
kvorn_running && fail "an ended game counts as running"
if kvorn_wait_line "never written" 5 2> "$work/err.txt"; then
    fail "a line the ended game never wrote was found"
fi
grep -q "the game ended without 'never written'" "$work/err.txt" || fail "the wait's reason: $(cat "$work/err.txt")"

# A game that never writes a log: nothing counts, nothing is found, and its end ends the wait.
kvorn_start "$work/none" "$work/out2.txt" sleep 1
[ "$(kvorn_log_count -F "Clock")" = 0 ] || fail "a count without a log"
kvorn_log_has "Clock" && fail "a line found without a log"
kvorn_wait_line "Clock" 20 2> /dev/null && fail "a wait without a log succeeded"
kvorn_running && fail "the second game counts as running after its end"

# A data folder made of links: every entry but base/ and base's timeline is a link to the real one,
# the timeline is the rewritten copy.
mkdir -p "$work/data/base/stages" "$work/data/fonts"
: > "$work/data/prog.xml"
: > "$work/data/base/strings.xml"
echo '<event parm_Stage="stages/start.xml" map_id="MAIN" level="stages/start.xml"/>' > "$work/data/base/timeline.xml"
kvorn_intro_data "$work/data" "$work/intro" stages/other.xml || fail "the intro data was not made"
for entry in prog.xml fonts base/stages base/strings.xml; do
    [ -L "$work/intro/$entry" ] && [ "$(readlink "$work/intro/$entry")" = "$work/data/$entry" ] ||
        fail "$entry is not a link to the data's own"
done
[ ! -L "$work/intro/base" ] && [ ! -L "$work/intro/base/timeline.xml" ] || fail "base or its timeline is a link"
grep -q 'level="stages/other.xml"' "$work/intro/base/timeline.xml" || fail "the timeline was not rewritten"
[ "$(ls "$work/intro" | wc -l)" = 3 ] && [ "$(ls "$work/intro/base" | wc -l)" = 3 ] || fail "entries beyond the data's"

[ "$failures" = 0 ] && echo "all passed"
exit $((failures != 0))
