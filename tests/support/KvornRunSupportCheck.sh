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

# The waits on a game that runs until stopped, its log written here: each wait ends when what it
# waits for has come (a line counts once it is whole), or says why not. KVORN_WALL_CLOCK: the
# stand-in takes no game options.
export KVORN_WALL_CLOCK=1
kvorn_start "$work/live" "$work/out3.txt" sleep 120
unset KVORN_WALL_CLOCK
mkdir -p "$work/live/logs"
log="$work/live/logs/Kvorn.log"
printf "[0] Screen 'Menu' has entered.\n[0] Clock 0 ms\n[0] Clock 0 ms\n" > "$log"
# Appends the lines SECONDS after the next wait has taken its counts, in the background: written
# before that, they would count as there from the start.
export KVORN_WAIT_READY="$work/wait-ready"
later() {
    rm -f "$KVORN_WAIT_READY"
    (
        while [ ! -e "$KVORN_WAIT_READY" ]; do sleep 0.01; done
        sleep "$1"
        shift
        for line in "$@"; do echo "$line" >> "$log"; done
    ) &
}
later 0.3 "[1] Screen 'Menu' has entered."
kvorn_wait_entered Menu 20 2 || fail "the second entry was not waited for"
[ "$(kvorn_entered_count Menu)" = 2 ] || fail "the wait for a second entry ended at $(kvorn_entered_count Menu)"
# A line written in two parts while a wait reads.
printf "[2] Screen 'Menu' has ent" >> "$log"
later 0.3 "ered."
kvorn_watch --has "Screen 'Menu' has entered." --count 3 --wall 5 || fail "a line written in two parts was not counted"
# A second of the game's time is four more lines of its clock.
later 0.2 "[3] Clock 250 ms" "[3] Clock 500 ms" "[3] Clock 750 ms"
later 0.6 "[4] Clock 1000 ms"
kvorn_game_sleep 1 || fail "the game's second did not pass"
[ "$(kvorn_clock_lines)" = 6 ] || fail "the game's second ended after $(kvorn_clock_lines) clock lines"
later 0.2 "[5] Clock 1250 ms"
kvorn_clock_tick || fail "no clock tick"
[ "$(kvorn_clock_ms)" = 1250 ] || fail "the tick ended at $(kvorn_clock_ms) ms"
# Quarters of stage time are lines of the hero's trace; a walk's end stops the wait at once.
later 0.2 "[6] Player 0 at (1.5, 2.0) time 1250 ms control 1"
later 0.5 "[6] Player 0 at (40.25, 2.0) time 1500 ms control 1"
kvorn_stage_sleep 2 || fail "two quarters of stage time did not pass"
[ "$(kvorn_hero_at)" = "40.25 2.0" ] || fail "the hero after two quarters: '$(kvorn_hero_at)'"
kvorn_watch --moved 30 2 10 --wall 0.3 || fail "the hero's move of 10.25 on x was not seen"
kvorn_watch --moved 30 2 20 --wall 0.3 && fail "a move of 10.25 passed for 20"
echo "[7] The walk's end" >> "$log"
# shellcheck disable=SC2034 # read by the helpers' stage sleep
KVORN_WALK_UNTIL="The walk's end"
began=$(date +%s)
kvorn_stage_sleep 40 2> /dev/null && fail "the stage sleep went on past the walk's end"
[ $(($(date +%s) - began)) -lt 10 ] || fail "the stage sleep waited on past the walk's end"
# shellcheck disable=SC2034
KVORN_WALK_UNTIL=
# Game time up: a second of wall time and four clock lines without the line.
later 0.1 "[8] Clock 1500 ms" "[8] Clock 1750 ms" "[8] Clock 2000 ms" "[8] Clock 2250 ms"
kvorn_wait_line "never written" 1 2> "$work/err.txt" && fail "a line never written was found"
grep -q "no 'never written' in the game's log" "$work/err.txt" || fail "the time-up wait: $(cat "$work/err.txt")"
later 0.1 "[9] Player 0 at (40.25, 2.0) time 1750 ms control 1" "[9] Player 0 at (40.25, 2.0) time 2000 ms control 1"
kvorn_wait_stage_line "never written" 0.5 2> "$work/err.txt" && fail "a line never written was found on the stage"
grep -q "within 0.5 s of stage time" "$work/err.txt" || fail "the stage wait: $(cat "$work/err.txt")"
# A clock or a trace that stands ends the wait on it.
kvorn_watch --clock 1 --stand-clock 0.5
[ $? = 3 ] || fail "the wait on a clock that stands did not end as such"
kvorn_watch --has "never written" --stand-trace 0.5
[ $? = 3 ] || fail "the wait on a trace that stands did not end as such"
kvorn_running || fail "the live game counts as ended"
kvorn_stop
kvorn_running && fail "the live game runs after kvorn_stop"
kvorn_watch --gone --wall 5 || fail "the stopped game is not gone"

# The last line of a game that ends without finishing it counts, once the game is gone.
export KVORN_WALL_CLOCK=1
kvorn_start "$work/last" "$work/out4.txt" sh -c "sleep 0.5; mkdir -p '$work/last/logs'; printf '[1] Last words' > '$work/last/logs/Kvorn.log'; sleep 0.5"
unset KVORN_WALL_CLOCK
kvorn_wait_line "Last words" 20 || fail "the unfinished last line was not read"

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

# A log that says the game refused an actor fails the check; one that does not passes; no log fails.
mkdir -p "$work/refused/logs" "$work/clean/logs" "$work/nolog"
printf "[0] Loading level 'stages/test/doors.xml'\n[0] Unknown Actor AI 'TestTarget'.\n" > "$work/refused/logs/Kvorn.log"
printf "[0] Loading level 'stages/test/doors.xml'\n" > "$work/clean/logs/Kvorn.log"
kvorn_no_refused_actors "$work/clean" > /dev/null || fail "a clean log counts as refusing an actor"
kvorn_no_refused_actors "$work/refused" > "$work/refused.txt" && fail "an unknown AI in the log passed"
grep -q "Unknown Actor AI 'TestTarget'" "$work/refused.txt" || fail "the refusal was not shown: $(cat "$work/refused.txt")"
kvorn_no_refused_actors "$work/clean" "$work/refused" > /dev/null && fail "a refusal in the second folder passed"
kvorn_no_refused_actors "$work/nolog" > /dev/null && fail "a run without a log passed"

# The fixture data as the game plays it: a test stage that places the stage tool's stand-ins is a
# copy of its own without them, the game's own actors kept; a stage without one stays a link.
sh "$(dirname "$0")/fixture-data.sh" --game "$work/game-data" || fail "fixture-data.sh --game failed"
fixtures="$(cd "$(dirname "$0")/../fixtures/data/base" && pwd)"
doors="$work/game-data/base/stages/test/doors.xml"
[ -f "$doors" ] && [ ! -L "$doors" ] || fail "the doors stage is no copy of its own"
grep -q 'actors/arena-player.xml' "$fixtures/stages/test/doors.xml" || fail "the fixture doors stage has no stand-in player"
grep -q 'actors/arena-player.xml' "$doors" && fail "the stand-in player is still in the doors stage"
[ "$(grep -c '<node ' "$doors")" = "$(($(grep -c '<node ' "$fixtures/stages/test/doors.xml") - 1))" ] ||
    fail "the doors stage lost more than its stand-in"
[ -L "$work/game-data/base/stages/test/props.xml" ] || fail "a stage without a stand-in was copied"
[ -L "$work/game-data/base/actors/test" ] || [ -d "$work/game-data/base/actors/test" ] || fail "the stand-ins' folder is gone"

[ "$failures" = 0 ] && echo "all passed"
exit $((failures != 0))
