#!/bin/sh
# From outside: kvorn runs the game's own program in an X server of its own (1280x720): it loads
# the profiles, shows the loading screen and shuts the game down after the engine; a window dump
# on the loading screen, before the loader has initialised the game's core, shows the film grain
# over the backdrop's plate, left of the hero (it varies, never far below the plate's colour). With --probe and an empty file the probe program runs instead.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/game" "$work/game.txt" "$kvorn" --frames 300 --user-dir "$work/game"
    kvorn_wait_line "PushScreen 'Loading' took" 90 || exit 1
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] || { echo "no window"; exit 1; }
    # The device compiles its shaders in the first frames; built with sanitizers, on a loaded
    # machine, that was seen to take over 30 s (the compiler's every allocation checked), and the
    # dumps below gave up on a window still black. They start once the game's clock has begun (the
    # loader starts after the first frames: the grain is still up then).
    kvorn_wait_line "] Clock " 180 || exit 1
    # The grain shows until the loader has initialised the game's core (then the engine setting
    # decides, off by default): dumps are taken and read until one shows it, each while the game
    # stands, so that a slow dump on a loaded machine does not let the loading screen go by.
    grain_dump() {
        kvorn_freeze
        xwd -silent -id "$window" > "$work/loading.xwd" &&
            python3 "$here/xwd_grain_check.py" "$work/loading.xwd" 40 420 200 200 24 40 56 > "$work/grain.txt"
        grain_seen=$?
        kvorn_thaw
        return $grain_seen
    }
    kvorn_until 20 grain_dump ||
        { echo "no window dump with the film grain"; cat "$work/grain.txt" 2>/dev/null; exit 1; }
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    "$kvorn" --frames 30 --user-dir "$work/probe" --probe "$work/empty.txt" > "$work/probe.txt" 2>&1 ||
        { echo "the probe run failed"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
: > "$work/empty.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/game.txt" "$work/probe.txt" 2>/dev/null; exit 1; }

status=0
game_log=$(find "$work/game" -name "*.log" | head -n 1)
probe_log=$(find "$work/probe" -name "*.log" | head -n 1)
grep -q "Loading all profiles\." "$game_log" || { echo "the game did not load the profiles"; status=1; }
if grep -q "Probe program:" "$game_log"; then echo "the game ran the probe program"; status=1; fi
# "Manager::Shutdown." at level 3 after the engine's "VELQO Shutdown.".
awk '/VELQO Shutdown\./ { seen = 1 } seen && /\[SYSTEM\] Manager::Shutdown\./ { found = 1 } END { exit !found }' \
    "$game_log" || { echo "no SYSTEM 'Manager::Shutdown.' after 'VELQO Shutdown.'"; status=1; }
grep -q "Probe program: Shutdown after" "$probe_log" || { echo "the probe program did not run"; status=1; }
if grep -q "Manager::Shutdown\." "$probe_log"; then echo "the probe run shut the game down"; status=1; fi
python3 "$here/xwd_grain_check.py" "$work/loading.xwd" 40 420 200 200 24 40 56 || status=1
exit $status
