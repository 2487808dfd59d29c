# Helpers of the checks that run the game from outside; sourced (POSIX sh). The game runs without
# a frame bound: a check waits for lines of its log, never for a number of frames, and ends the
# game with SIGTERM as soon as it has captured what it checks. The game steps with "--fixed-step":
# what it does depends on its frames, not on how long they took, so a loaded machine makes a run
# slower, never different. Log paths must not hold blanks (the checks' own mktemp ones).
#   kvorn_start LOGS OUT GAME ARG... starts GAME --fixed-step ARG... in the background with its
#                                    output in the file OUT, the feature TRACE_CLOCK added to
#                                    ARG's (the game's time in its log); its log files are looked
#                                    for below LOGS (KVORN_WALL_CLOCK set: neither is added). The
#                                    waits below run kvorn_log_wait, built beside GAME (or the
#                                    program KVORN_LOG_WAIT names)
#   kvorn_wait_line TEXT [SECONDS]   waits until the log holds TEXT (default 60 s: of stage time
#                                    while the hero's trace runs, see kvorn_time_up); fails, saying
#                                    so, when the game ends first or the time is up
#   kvorn_wait_entered NAME [SECONDS] [COUNT]
#                                    waits until the screen NAME has come in (its transition over:
#                                    from then on it takes keys and clicks) COUNT times (default
#                                    once) by the log's "Screen 'NAME' has entered." (default 60 s)
#   kvorn_wait_main_menu [SECONDS]   waits until the main menu has come in and the transition over
#                                    it has gone: from then on the menu takes keys and clicks
#   kvorn_until SECONDS COMMAND...   runs COMMAND until it succeeds (say, a window dump that must
#                                    show a frame drawn after a logged line); fails when the time
#                                    is up (as kvorn_wait_line counts it) or the game has ended
#   kvorn_freeze, kvorn_thaw         stops the game (SIGSTOP) and lets it go on: while it stands,
#                                    its window and its log stay as they are for the check to read
#   kvorn_dump_frozen WINDOW FILE    dumps the window WINDOW (xwd) to FILE with the game frozen
#   kvorn_stop                       SIGTERM, then waits (SIGKILL after 30 s); the game's status
#   kvorn_wait_exit [SECONDS]        waits for the game to end on its own (default 30 s) and gives
#                                    its status; says so and stops it when it is still running
#   kvorn_click_intro                once the main menu is up, clicks its "Intro" button (1280x720
#                                    window) and waits for the timeline to start the event
#   kvorn_workspace                  makes the check's own folder $work, removed when the check
#                                    exits (kept, and named, while KEEP is set)
#   kvorn_home                       kvorn_workspace, with HOME and the XDG folders inside it and
#                                    the game's user folder $user (user://) made
#   kvorn_intro_data DATA OUT STAGE [MAP]
#                                    makes OUT a copy of the data folder DATA (links to the real
#                                    files) whose timeline lets the main menu's "Intro" play STAGE
#                                    of the catalogue's map MAP (MAIN unless given; SECRETS for a
#                                    secret mission) instead of the start stage
#   kvorn_drill_first_data DATA OUT  makes OUT a copy of the data folder DATA (links to the real
#                                    files) whose mission catalogue offers the drill (it is won
#                                    without a player) first, right after the tutorial
#   kvorn_no_refused_actors DIR...   fails, printing the lines, when the game's logs below the
#                                    DIRs say it refused an actor (or there is no log): of an AI
#                                    the game does not register ("Unknown Actor AI", as the stage
#                                    tool's stand-ins) or a type of none ("has no valid AI"); a
#                                    check's stage holds what the game plays (fixture-data.sh --game)
#   kvorn_game_sleep SECONDS         waits for SECONDS of the game's time (its clock trace, a
#                                    quarter of a second a line); fails when the game ends or its
#                                    clock stands for 60 s
#   kvorn_clock_ms                   the game's time in ms by the clock trace's last line
#   kvorn_clock_tick                 waits for the clock trace's next line, looking every 0.02 s
#                                    (for dumps a known time apart); fails as kvorn_game_sleep
#   kvorn_hero_at                    with "--features TRACE_PLAYER": the hero's last traced place
#   kvorn_hold SECONDS KEYS...       with "--features TRACE_PLAYER": holds one or two keys for
#                                    SECONDS of stage time (kvorn_stage_sleep)
#   kvorn_stage_sleep QUARTERS       with "--features TRACE_PLAYER": waits until the trace has
#                                    logged QUARTERS more lines, a quarter of a second of stage
#                                    time each (a loaded machine's frames are long: a wall-clock
#                                    pause may pass within one); fails after 60 s or with the game
#   kvorn_wait_stage_line TEXT SECONDS
#                                    with "--features TRACE_PLAYER": waits until the log holds
#                                    TEXT; fails when SECONDS of stage time have passed without it
#                                    (by the trace, as kvorn_stage_sleep), when the trace stands
#                                    for 60 s, or when the game ends
#   kvorn_hold_until TEXT SECONDS KEYS...
#                                    holds KEYS until the log holds TEXT (a loaded machine draws
#                                    few frames: the time a key needs is not known); fails as
#                                    kvorn_wait_line does
#   kvorn_walk_to X Y                with "--features TRACE_PLAYER": walks the hero to within 20 of
#                                    (X, Y) by the trace, holding keys until it shows him near, then
#                                    by taps (KVORN_WALK_SECONDS of stage time bound the walk, 60
#                                    unless set; KVORN_WALK_UNTIL, when set, a log line that ends
#                                    the stage: once it is there the walk fails at once)
#   kvorn_play_traced RUN GAME STAGE [ARG...]
#                                    starts GAME (ARGs added) with the hero's trace on the folders
#                                    of RUN (RUN/res the data, RUN/game the user folder, RUN/game.txt
#                                    its output), clicks "Intro" and waits until STAGE is loaded and
#                                    the hero has control; stops the game and fails otherwise
#   kvorn_ability_profile USER ID    writes the user folder USER's profile (played before: no new
#                                    profile's defaults) with the pistol, the abilities researched
#                                    and the special ability ID equipped
#   kvorn_press_until TEXT SECONDS KIND KEY...
#                                    presses KEY (KIND "key", or "mouse" for a button) for a
#                                    quarter second of stage time and lets it go a quarter second,
#                                    again and again until the log holds TEXT; fails after SECONDS
#                                    of stage time (kvorn_stage_sleep) or when the game ends
#   kvorn_play_from_menu             the game started: waits for its main menu, sets $kvorn_window,
#                                    clicks Play and waits until the tutorial shows its first bubble
#   kvorn_play_tutorial              with "--features TRACE_PLAYER", the tutorial's first bubble
#                                    up and $kvorn_window the game's window: does what each bubble
#                                    names, in order, until its step is done (D, the mouse, the
#                                    left button, R, E at the container, the right button, Space),
#                                    then walks through the opened exit; fails when a step or the
#                                    win does not come

kvorn_start() {
    kvorn_logs="$1"
    kvorn_out="$2"
    kvorn_program="$3"
    shift 3
    if [ -z "${KVORN_WALL_CLOCK:-}" ]; then
        # The game clock's trace joins the check's own features (the game reads one --features).
        kvorn_featured=0
        for kvorn_arg in "$@"; do
            shift
            if [ "$kvorn_featured" = 1 ]; then
                kvorn_arg="$kvorn_arg,TRACE_CLOCK"
                kvorn_featured=2
            fi
            [ "$kvorn_arg" = --features ] && kvorn_featured=1
            set -- "$@" "$kvorn_arg"
        done
        [ "$kvorn_featured" = 2 ] || set -- --features TRACE_CLOCK "$@"
        set -- --fixed-step "$@"
    fi
    kvorn_waiter=${KVORN_LOG_WAIT:-${kvorn_program%/*}/kvorn_log_wait}
    "$kvorn_program" "$@" > "$kvorn_out" 2>&1 &
    kvorn_pid=$!
    kvorn_files=
}

# The checks look at the game many times a second for minutes: each wait below is one process,
# kvorn_log_wait, that reads the logs as they grow and looks at the game's process itself (a fork
# and an exec cost more than reading a log of some hundred KB: a shell loop that started a grep and
# a sleep every 0.05 s took a fifth of the CPU the game needed). The one-off looks start as few
# processes as they can.

# kvorn_log_wait on the game's process and logs with ARG... (its goal and limits); its status.
kvorn_watch() {
    "$kvorn_waiter" --pid "$kvorn_pid" --logs "$kvorn_logs" --files "$kvorn_files" "$@"
}

# $kvorn_files: the game's log files, looked for (find) until there is one, then kept for the run
# (the game names its log once, at its start; kvorn_start forgets them).
kvorn_find_logs() {
    [ -z "$kvorn_files" ] || return 0
    kvorn_files=$(find "$kvorn_logs" -name "*.log" -type f 2>/dev/null)
    [ -n "$kvorn_files" ]
}

# $kvorn_now: whole seconds since the machine started, read by the shell itself.
kvorn_now() {
    { read -r kvorn_now _ < /proc/uptime; } 2> /dev/null || kvorn_now=$(date +%s)
    kvorn_now=${kvorn_now%%.*}
}

# The number of the logs' lines that grep ARG... matches (0 before a log exists).
kvorn_log_count() {
    kvorn_find_logs || { echo 0; return; }
    kvorn_sum=0
    # -h: one count a file, no names, summed here (no cat and no pipe: one process).
    # shellcheck disable=SC2086,SC2013
    for kvorn_n in $(grep -hcs "$@" $kvorn_files); do
        kvorn_sum=$((kvorn_sum + kvorn_n))
    done
    echo "$kvorn_sum"
}

# Safe under `set -eu -o pipefail` as well: no pipelines, failures only where tested.
kvorn_log_has() {
    kvorn_find_logs || return 1
    # shellcheck disable=SC2086
    grep -qsF -- "$1" $kvorn_files
}

# Running and not yet a zombie waiting to be reaped (its state read by the shell itself). Every
# wait asks this in its loop, in the check's own shell: it also looks for the log files until it
# has them, since the counts are read in subshells ($(...)), where what they find is forgotten.
kvorn_running() {
    kvorn_find_logs || :
    { read -r kvorn_state < "/proc/$kvorn_pid/stat"; } 2> /dev/null || return 1
    kvorn_state=${kvorn_state##*) }
    case "$kvorn_state" in
        Z* | "") return 1 ;;
    esac
    return 0
}

# The clock of a wait: kvorn_clock_start begins it; kvorn_time_up SECONDS tells whether SECONDS
# have passed. With --fixed-step a loaded machine plays slower than the wall clock, so it is the
# game's time that counts, by its clock trace ("Clock N ms" each quarter second, kvorn_start's
# TRACE_CLOCK); where that trace stands for 30 s (a long load; a game on the wall clock has none)
# the wall clock's does.
kvorn_clock_lines() {
    kvorn_log_count "] Clock [0-9]* ms"
}

kvorn_clock_start() {
    kvorn_now
    kvorn_clock_wall=$kvorn_now
    kvorn_clock_lines=$(kvorn_clock_lines)
    kvorn_clock_last=$kvorn_clock_lines
    kvorn_clock_moved=$kvorn_clock_wall
}

kvorn_time_up() {
    kvorn_now
    kvorn_clock_now=$kvorn_now
    [ $((kvorn_clock_now - kvorn_clock_wall)) -ge "$1" ] || return 1
    kvorn_clock_seen=$(kvorn_clock_lines)
    if [ "$kvorn_clock_seen" != "$kvorn_clock_last" ]; then
        kvorn_clock_last=$kvorn_clock_seen
        kvorn_clock_moved=$kvorn_clock_now
    fi
    [ $((kvorn_clock_seen - kvorn_clock_lines)) -ge $(($1 * 4)) ] || [ $((kvorn_clock_now - kvorn_clock_moved)) -ge 30 ]
}

# Waits for SECONDS (whole quarters, at least one) of the game's time by its clock trace; fails when
# the game ends or its clock stands for 60 s.
kvorn_game_sleep() {
    kvorn_watch --clock-seconds "$1" --stand-clock 60 --every 0.1
    case $? in
        0) return 0 ;;
        3) echo "the game's clock stopped" >&2 ;;
    esac
    return 1
}

# The game's time in ms by the clock trace's last line (empty without one).
kvorn_clock_ms() {
    kvorn_find_logs || return 0
    # shellcheck disable=SC2086
    grep -hos "] Clock [0-9]* ms" $kvorn_files | tail -n 1 | awk '{ print $3 }'
}

# Waits for the clock trace's next line, looking often: a dump taken right after it shows the game
# at that quarter's time, give or take a frame or two (kvorn_game_sleep looks every 0.1 s).
kvorn_clock_tick() {
    kvorn_watch --clock 1 --wall 60 --every 0.02
    case $? in
        0) return 0 ;;
        3) echo "the game's clock stopped" >&2 ;;
    esac
    return 1
}

kvorn_wait_line() {
    kvorn_watch --has "$1" --game-seconds "${2:-60}"
    case $? in
        0) return 0 ;;
        1) echo "the game ended without '$1' in its log" >&2 ;;
        *) echo "no '$1' in the game's log" >&2 ;;
    esac
    return 1
}

kvorn_entered_count() {
    kvorn_log_count -F -- "Screen '$1' has entered."
}

kvorn_wait_entered() {
    kvorn_watch --has "Screen '$1' has entered." --count "${3:-1}" --game-seconds "${2:-60}"
    case $? in
        0) return 0 ;;
        1) echo "the game ended before the screen '$1' came in" >&2 ;;
        *) echo "the screen '$1' did not come in" >&2 ;;
    esac
    return 1
}

# The main menu is in and takes input: the transition that brought it in has gone (until then it
# covers the menu and keeps keys and clicks from it).
kvorn_wait_main_menu() {
    kvorn_wait_entered MainMenu "${1:-90}" || return 1
    kvorn_wait_line "Removing 'TimelineTransition' from Screen Stack." "${1:-90}"
}

kvorn_until() {
    kvorn_until_seconds=$1
    shift
    kvorn_clock_start
    while :; do
        "$@" && return 0
        kvorn_running || return 1
        kvorn_time_up "$kvorn_until_seconds" && return 1
        sleep 0.05
    done
}

kvorn_freeze() {
    kill -STOP "$kvorn_pid" 2>/dev/null
}

kvorn_thaw() {
    kill -CONT "$kvorn_pid" 2>/dev/null
}

# The window WINDOW dumped to FILE (xwd) while the game stands: a run that ends a few frames after
# the line waited for cannot close its window under the dump.
kvorn_dump_frozen() {
    kvorn_freeze
    xwd -silent -id "$1" > "$2"
    kvorn_dumped=$?
    kvorn_thaw
    return $kvorn_dumped
}

kvorn_stop() {
    kill -TERM "$kvorn_pid" 2>/dev/null || true
    # A frozen game gets the signal once it goes on.
    kill -CONT "$kvorn_pid" 2>/dev/null || true
    kvorn_watch --gone --wall 30
    if kvorn_running; then
        echo "the game did not end on SIGTERM" >&2
        kill -KILL "$kvorn_pid" 2>/dev/null || true
    fi
    wait "$kvorn_pid"
}

kvorn_wait_exit() {
    kvorn_watch --gone --wall "${1:-30}"
    if kvorn_running; then
        echo "the game did not end" >&2
        kvorn_stop
        return 1
    fi
    wait "$kvorn_pid"
}

# kvorn_click_intro [WIDTH HEIGHT]: the main menu's Intro (at (0.5, 0.52)) in a window of that size
# (1280x720 unless given).
kvorn_click_intro() {
    intro_x=$((${1:-1280} / 2))
    intro_y=$((${2:-720} * 376 / 720))
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || return 1
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window" >&2; return 1; }
    kvorn_wait_main_menu 90 || return 1
    sleep 0.5
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    # A loaded machine was seen to lose a click on a menu that had come in: up to three more.
    for _ in 1 2 3 4; do
        xdotool mousemove --window "$kvorn_window" "$intro_x" "$intro_y" && sleep 0.3 && xdotool click 1
        kvorn_wait_line "Timeline starting event 'Intro'" 20 2> /dev/null && return 0
        kvorn_running || break
    done
    echo "the click on Intro started no event" >&2
    return 1
}

kvorn_workspace() {
    work=$(mktemp -d)
    trap kvorn_remove_workspace EXIT
}

kvorn_remove_workspace() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}

kvorn_home() {
    kvorn_workspace
    export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
    user="$work/data/Ostrel/Kvorn"
    mkdir -p "$user"
}

# OUT made a copy of the data folder DATA as links to its entries, base/ a folder of its own
# without its timeline (the caller writes one). Each folder's links are made by one `ln`: a process
# per entry cost a check a second of CPU on a machine where starting one is dear.
kvorn_link_data() {
    mkdir -p "$2/base"
    kvorn_link_entries "$1" "$2" base
    kvorn_link_entries "$1/base" "$2/base" timeline.xml
}

# Links FROM's entries but SKIP into TO, in one process.
kvorn_link_entries() {
    kvorn_from=$1
    kvorn_to=$2
    kvorn_skip=$3
    set --
    for kvorn_entry in "$kvorn_from"/*; do
        [ "${kvorn_entry##*/}" = "$kvorn_skip" ] || set -- "$@" "$kvorn_entry"
    done
    [ $# -eq 0 ] || ln -s "$@" "$kvorn_to/"
}

kvorn_intro_data() {
    kvorn_link_data "$1" "$2"
    sed "s#parm_Stage=\"stages/start.xml\" map_id=\"MAIN\" level=\"stages/start.xml\"#parm_Stage=\"$3\" map_id=\"${4:-MAIN}\" level=\"$3\"#" \
        "$1/base/timeline.xml" > "$2/base/timeline.xml"
    grep -q "level=\"$3\"" "$2/base/timeline.xml" || { echo "the timeline's Intro event was not found" >&2; return 1; }
}

kvorn_drill_first_data() {
    mkdir -p "$2/base/kvorn" || return 1
    kvorn_link_entries "$1" "$2" base
    kvorn_link_entries "$1/base" "$2/base" kvorn
    kvorn_link_entries "$1/base/kvorn" "$2/base/kvorn" missions.xml
    # The drill, offered (not hidden), moves to just after the tutorial: the first mission of the hub.
    python3 - "$1/base/kvorn/missions.xml" "$2/base/kvorn/missions.xml" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
drill = re.search(r'\n    <node id="stages/sample/m1-drill.xml".*?/>', text, re.S)
tutorial = re.search(r'<node id="stages/mission-tutorial.xml".*?/>', text, re.S)
if not drill or not tutorial:
    sys.exit("the catalogue has no drill or no tutorial")
text = text[:drill.start()] + text[drill.end():]
node = drill.group(0).replace(' tags="HIDDEN"', '')
at = text.index(tutorial.group(0)) + len(tutorial.group(0))
open(sys.argv[2], "w").write(text[:at] + node + text[at:])
PY
}

# DATA copied to OUT (links to the real files) with the start menu showing SCREEN over the backdrop.
kvorn_start_menu_data() {
    kvorn_link_data "$1" "$2"
    sed "s/screens=\"Background,MainMenu\" key_screen=\"MainMenu\"/screens=\"Background,$3\" key_screen=\"$3\"/" \
        "$1/base/timeline.xml" > "$2/base/timeline.xml"
    grep -q "Background,$3" "$2/base/timeline.xml" || { echo "the start menu was not found" >&2; return 1; }
}

# With "--features TRACE_PLAYER": the hero's last traced position, "x y".
kvorn_hero_at() {
    kvorn_watch --hero
}

kvorn_trace_lines() {
    kvorn_log_count -F "Player 0 at ("
}

kvorn_stage_sleep() {
    # A walk that ends the stage (into its exit) stops the trace: no waiting for it.
    kvorn_watch --trace "$1" --wall 60 --every 0.1 ${KVORN_WALK_UNTIL:+--unless "$KVORN_WALK_UNTIL"}
    case $? in
        0) return 0 ;;
        3) echo "the trace stopped" >&2 ;;
    esac
    return 1
}

kvorn_wait_stage_line() {
    kvorn_watch --has "$1" --trace-seconds "$2" --stand-trace 60 --every 0.1
    case $? in
        0) return 0 ;;
        1) echo "the game ended without '$1' in its log" >&2 ;;
        2) echo "no '$1' in the game's log within $2 s of stage time" >&2 ;;
        *) echo "the trace stopped" >&2 ;;
    esac
    return 1
}

# Holds the KEYS (one or two) for SECONDS of stage time, then waits for a fresh trace line.
kvorn_hold() {
    kvorn_quarters=$(awk -v s="$1" 'BEGIN { q = int(s * 4 + 0.5); print q < 1 ? 1 : q }')
    shift
    xdotool keydown "$@" || return 1
    kvorn_stage_sleep "$kvorn_quarters"
    kvorn_held=$?
    xdotool keyup "$@" && kvorn_stage_sleep 1 && return $kvorn_held
}

kvorn_hold_until() {
    kvorn_text="$1"
    kvorn_seconds="$2"
    shift 2
    xdotool keydown "$@" || return 1
    kvorn_wait_line "$kvorn_text" "$kvorn_seconds"
    kvorn_held=$?
    xdotool keyup "$@"
    return $kvorn_held
}

# With "--features TRACE_PLAYER": walks the hero to within 20 of (X, Y), diagonally while both axes
# are off. Far off, keys are held until the trace shows him within 30 of the spot, never for a set
# time: a loaded machine draws few frames, and the trace is a quarter of a second behind. The last
# stretch goes by taps (press and release 30 ms apart: a frame or two), each followed by a fresh
# trace line, so that the trace's lag cannot carry him past the spot.
kvorn_walk_to() {
    kvorn_tx="$1"
    kvorn_ty="$2"
    kvorn_walk_end=$(($(kvorn_trace_lines) + ${KVORN_WALK_SECONDS:-60} * 4))
    kvorn_stuck=0
    while [ "$(kvorn_trace_lines)" -lt "$kvorn_walk_end" ] && [ "$kvorn_stuck" -lt 4 ]; do
        # shellcheck disable=SC2046
        set -- $(kvorn_hero_at)
        [ $# -eq 2 ] || { echo "the hero has no trace"; return 1; }
        kvorn_running || { echo "the game ended on the walk to ($kvorn_tx, $kvorn_ty)"; return 1; }
        kvorn_x="$1"
        kvorn_y="$2"
        # How far he must get before the keys go up (0: a tap), then the keys.
        # shellcheck disable=SC2046
        set -- $(awk -v tx="$kvorn_tx" -v ty="$kvorn_ty" -v x="$kvorn_x" -v y="$kvorn_y" 'BEGIN {
            dx = tx - x; dy = ty - y; adx = dx < 0 ? -dx : dx; ady = dy < 0 ? -dy : dy
            kx = dx > 0 ? "d" : "a"; ky = dy > 0 ? "s" : "w"
            # Diagonally only as far as the nearer axis needs (holding both keys on to the farther
            # one carried him far past the target on the other, into whatever stands there); a
            # short stretch on the nearer axis is left to the taps at the end.
            if (adx > 60 && ady > 60) { keys = " " kx " " ky; d = adx < ady ? adx : ady }
            else if (adx > 20 && adx >= ady) { keys = " " kx; d = adx }
            else if (ady > 20) { keys = " " ky; d = ady }
            else exit
            print (d > 60 ? d - 30 : 0) keys }')
        [ $# -gt 0 ] || return 0
        kvorn_need="$1"
        shift
        kvorn_moved=0
        if [ "$kvorn_need" = 0 ]; then
            xdotool keydown "$@" && sleep 0.03 && xdotool keyup "$@" || return 1
            kvorn_stage_sleep 1 || { echo "the hero did not reach ($kvorn_tx, $kvorn_ty): at $(kvorn_hero_at)"; return 1; }
            kvorn_need=0.5
            kvorn_moved=$(awk -v x="$kvorn_x" -v y="$kvorn_y" -v at="$(kvorn_hero_at)" 'BEGIN {
                if (split(at, p, " ") != 2) { print 0; exit }
                print ((p[1] - x) ^ 2 + (p[2] - y) ^ 2 >= 0.25) ? 1 : 0 }')
        else
            xdotool keydown "$@" || return 1
            # Up to 10 s of stage time; a trace that stands (the hero gone) ends it as kvorn_wait_line
            # does.
            kvorn_watch --moved "$kvorn_x" "$kvorn_y" "$kvorn_need" --game-seconds 10 --every 0.1 && kvorn_moved=1
            xdotool keyup "$@" || return 1
            kvorn_stage_sleep 1 || { echo "the hero did not reach ($kvorn_tx, $kvorn_ty): at $(kvorn_hero_at)"; return 1; }
        fi
        # Held keys that did not move him twice, or four taps in a row: a wall, or he has left.
        if [ "$kvorn_moved" = 1 ]; then
            kvorn_stuck=0
        elif [ "$kvorn_need" = 0.5 ]; then
            kvorn_stuck=$((kvorn_stuck + 1))
        else
            kvorn_stuck=$((kvorn_stuck + 2))
        fi
    done
    echo "the hero did not reach ($kvorn_tx, $kvorn_ty): at $(kvorn_hero_at)"
    return 1
}

kvorn_play_traced() {
    kvorn_run="$1"
    kvorn_stage="$3"
    kvorn_game="$2"
    shift 3
    kvorn_start "$kvorn_run/game" "$kvorn_run/game.txt" "$kvorn_game" --data "$kvorn_run/res" \
        --user-dir "$kvorn_run/game" --unattended --features TRACE_PLAYER "$@"
    kvorn_click_intro || { kvorn_stop; return 1; }
    kvorn_wait_line "Loading level '$kvorn_stage'" 30 || { kvorn_stop; return 1; }
    kvorn_wait_line " ms control 1" 20 || { echo "the mission gives the hero no control" >&2; kvorn_stop; return 1; }
}

# The user folder USER's profile (played before: no new-player set-up) with WEAPON equipped, and
# ABILITY (when given) bought and equipped, and FEATURE (when given) turned on.
kvorn_write_profile() {
    mkdir -p "$1/profiles"
    cat > "$1/profiles/index.xml" <<XML
<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="!STATE">
		<node id="ACTIVE_PROFILE" index="0" />
	</array>
	<array id="!SETTINGS">
		<node id="WINDOWED" value="1" />
	</array>
</root>
XML
    kvorn_ability_feature=""
    kvorn_ability_equipped=""
    kvorn_ability_array=""
    if [ -n "${3:-}" ]; then
        kvorn_ability_feature='<node id="Abilities" enabled="1" />'
        kvorn_ability_equipped="<node id=\"equipped_ability\" value=\"$3\" />"
        kvorn_ability_array="<array id=\"KVORN_ABILITIES\"><node id=\"$3\" purchased=\"1\" upgrade_level=\"1\" /></array>"
    fi
    kvorn_feature=""
    [ -n "${4:-}" ] && kvorn_feature="<node id=\"$4\" enabled=\"1\" />"
    cat > "$1/profiles/0.xml" <<XML
<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="!INFO">
		<node id="time_active" value="1" />
	</array>
	<array id="KVORN_FEATURES">
		<node id="System" enabled="1" />
		<node id="Missions" enabled="1" />
		<node id="Weapons" enabled="1" />
		$kvorn_ability_feature
		<node id="DIFFICULTY_0" enabled="1" />
		$kvorn_feature
	</array>
	<array id="KVORN_WEAPONS">
		<node id="$2" purchased="1" upgrade_level="1" />
	</array>
	<array id="KVORN">
		<node id="equipped_weapon" value="$2" />
		<node id="selected_map" value="MAIN" />
		$kvorn_ability_equipped
	</array>
	<array id="KVORN_MISSIONS">
		<node id="stages/mission-tutorial.xml" ack="1" />
	</array>
	$kvorn_ability_array
</root>
XML
}

kvorn_no_refused_actors() {
    # No log at all says nothing of the stage: a failure too.
    [ -n "$(find "$@" -name "*.log" -type f 2>/dev/null)" ] || { echo "no game log below $*"; return 1; }
    kvorn_refused=$(find "$@" -name "*.log" -type f -exec grep -h -e "Unknown Actor AI" -e "has no valid AI" {} + 2>/dev/null)
    [ -z "$kvorn_refused" ] && return 0
    echo "$kvorn_refused"
    echo "the game refused an actor of the stage: a check plays what the game plays"
    return 1
}

# The ability profile of the checks that fire the special abilities: the pistol and the ability.
kvorn_ability_profile() {
    kvorn_write_profile "$1" weapons/pistol.xml "$2"
}

kvorn_press_until() {
    kvorn_press_text="$1"
    kvorn_press_seconds="$2"
    kvorn_press_kind="$3"
    shift 3
    kvorn_press_n=0
    while ! kvorn_log_has "$kvorn_press_text"; do
        kvorn_running || { echo "the game ended waiting for '$kvorn_press_text'"; return 1; }
        [ "$kvorn_press_n" -lt $((kvorn_press_seconds * 2)) ] ||
            { echo "no '$kvorn_press_text' after pressing $*"; return 1; }
        xdotool "${kvorn_press_kind}down" "$@" || return 1
        kvorn_stage_sleep 1
        xdotool "${kvorn_press_kind}up" "$@" || return 1
        kvorn_stage_sleep 1
        kvorn_press_n=$((kvorn_press_n + 1))
    done
}

# The line of the tutorial step N (1-based) named NAME being done.
kvorn_tutorial_done() {
    echo "Tutorial step $1 '$2' done."
}

kvorn_play_from_menu() {
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || return 1
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; return 1; }
    kvorn_wait_main_menu 90 || return 1
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    # Play, at the main menu layout's button centre.
    xdotool mousemove --window "$kvorn_window" 640 619 && sleep 0.3 && xdotool click 1 || return 1
    kvorn_wait_line "Loading level 'stages/mission-tutorial.xml'" 90 || return 1
    kvorn_wait_line "Tutorial bubble: '" 90
}

kvorn_play_tutorial() {
    kvorn_press_until "$(kvorn_tutorial_done 1 Move)" 20 key d || return 1
    # Aim: the pointer round the hero (the window's middle) until the aim has turned far enough.
    for kvorn_at in "1000 360" "640 80" "280 360" "640 640" "1000 200"; do
        kvorn_log_has "$(kvorn_tutorial_done 2 Aim)" && break
        # shellcheck disable=SC2086
        xdotool mousemove --window "$kvorn_window" $kvorn_at || return 1
        kvorn_stage_sleep 2 || return 1
    done
    kvorn_wait_line "$(kvorn_tutorial_done 2 Aim)" 10 || return 1
    # Fire, and later strike, eastwards at the dummies.
    xdotool mousemove --window "$kvorn_window" 1000 360 && kvorn_stage_sleep 1 || return 1
    kvorn_press_until "$(kvorn_tutorial_done 3 Fire)" 20 mouse 1 || return 1
    kvorn_press_until "$(kvorn_tutorial_done 4 Reload)" 20 key r || return 1
    # The container stands in the south-west of the yard, at (390, 570).
    kvorn_walk_to 390 520 || return 1
    kvorn_press_until "$(kvorn_tutorial_done 5 Use)" 20 key e || return 1
    kvorn_press_until "$(kvorn_tutorial_done 6 Special)" 20 mouse 3 || return 1
    kvorn_press_until "$(kvorn_tutorial_done 7 Melee)" 20 key space || return 1
    kvorn_wait_line "Tutorial steps done: the exit is open." 10 || return 1
    # Round the dummies, then east through the gate into the exit. On a slow machine a key let go
    # late can carry him into the exit already: the won mission takes the hero, and his trace, away.
    kvorn_tutorial_won="Mission 'stages/mission-tutorial.xml' won after "
    # The dummies stand at x 660, y 240 to 480: east and down first, well clear of the last one and
    # of the container, then past them and through the gate (x 930, y 240 to 480) to the exit's
    # middle, by the trace all the way: the keys move him along the turned camera's axes, so a key
    # held blind drifts (holding "d" from the gate once ended the walk short of the exit).
    KVORN_WALK_UNTIL="$kvorn_tutorial_won"
    if ! { kvorn_walk_to 560 520 && kvorn_walk_to 560 620 && kvorn_walk_to 800 620 && kvorn_walk_to 820 360 &&
        kvorn_walk_to 1060 360; }; then
        KVORN_WALK_UNTIL=
        kvorn_wait_line "$kvorn_tutorial_won" 10 || return 1
        echo "the walk ended in the exit: the tutorial is won"
        return 0
    fi
    KVORN_WALK_UNTIL=
    kvorn_wait_line "$kvorn_tutorial_won" 30
}
