#!/bin/sh
# From outside: kvorn boots to the main menu in an X server of its own (1280x720); a click on
# "Intro" starts the timeline's "Intro" event, whose stage loading screen loads stages/start.xml
# through the loading task queue and switches to the stage screen (within a minute), in this order
# of log lines; a window dump then shows the start stage's ground at the window's centre (once it
# has faded in: a slow machine takes longer than the 2 s it takes otherwise). The same run again
# with NO_MULTITHREADED_LOADING (the task on the main thread).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The start stage's ground colour at the window's centre, on the rim of a light's highlight.
ground="114 116 121"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    features="$4"
    kvorn_start "$work/game" "$work/game.txt" "$kvorn" --user-dir "$work/game" --unattended $features
    kvorn_click_intro || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    kvorn_wait_line "PushScreen: 'Stage'" 60 || { kvorn_stop; exit 1; }
    # The stage fades in: dumps until one shows the ground (the check below reads the last one).
    sleep 2
    dump_shows_ground() {
        xwd -silent -id "$window" > "$work/stage.xwd" &&
            python3 "$here/../screens/xwd_pixel.py" "$work/stage.xwd" 640 360 $ground 4 "the stage's centre" \
                > /dev/null 2>&1
    }
    kvorn_until 60 dump_shows_ground
    [ -s "$work/stage.xwd" ] || { echo "no window dump"; kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

work=$(mktemp -d)
export ALSOFT_DRIVERS=null
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
status=0
for features in "" "--features NO_MULTITHREADED_LOADING"; do
    run="$work/run${features:+-inline}"
    mkdir -p "$run"
    export HOME="$run" XDG_DATA_HOME="$run/data" XDG_STATE_HOME="$run/state" XDG_CACHE_HOME="$run/cache"
    xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" "$features" ||
        { echo "the game failed ($features)"; tail -n 20 "$run/game.txt"; status=1; continue; }
    log=$(find "$run/game" -name "*.log" | head -n 1)
    python3 "$here/log_order_check.py" "$log" "Timeline starting event 'Intro' after transition" \
        "MirefallowTaskLoadNextStage prepare." "Loading level 'stages/start.xml' took" \
        "Total level init took" "MirefallowTaskLoadNextStage finalize." "PushScreen: 'Stage'" ||
        { echo "($features)"; status=1; }
    python3 "$here/../screens/xwd_pixel.py" "$run/stage.xwd" 640 360 $ground 4 "the stage's centre" ||
        { echo "($features)"; status=1; }
done
exit $status
