#!/bin/sh
# From outside: every frame of the probe starts clear. kvorn in an X server of its own draws the
# soldier with the game's "model" verb, then a "model" verb whose model does not load drops it;
# the capture and the window dump taken after that show the clear colour where the soldier was,
# never the picture an earlier frame left in the image.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The window shows something other than the clear colour at the model's centre ($centre).
soldier_shown() {
    xwd -silent -id "$window" > "$work/drawn.xwd" || return 1
    # shellcheck disable=SC2086
    [ "$(python3 "$here/../graphics/xwd_pixel.py" "$work/drawn.xwd" $centre)" != "0 0 0" ]
}

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: model at" 90 || { kvorn_stop; exit 1; }
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] || { echo "no window"; kvorn_stop; exit 1; }
    log=$(find "$work/state" -name "*.log" | head -n 1)
    centre=$(sed -n 's/.*Probe program: model at \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$log" | head -n 1)
    # Seen while drawn, then dumped again once the capture after the failed load is written.
    kvorn_until 30 soldier_shown || echo "the soldier was not seen in the window"
    kvorn_wait_line "Probe program: captured" 90 || { kvorn_stop; exit 1; }
    kvorn_dump_frozen "$window" "$work/window.xwd" || { echo "no window dump"; kvorn_stop; exit 1; }
    kvorn_stop || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

for tool in xvfb-run xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_workspace
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
{
    # Ten seconds of the soldier at the probe's 60 frames a second: on a loaded machine the check
    # may find the log line seconds after it was written (2.5 s were seen to pass unseen).
    echo "2 model models/soldier/soldier.model"
    echo "600 model models/none.model"
    echo "670 capture $work/out.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work/state" -name "*.log" | head -n 1)
centre=$(sed -n 's/.*Probe program: model at \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$log" | head -n 1)
[ -n "$centre" ] || { echo "no model centre logged"; exit 1; }
grep -q "Probe program: model 'models/none.model' -> not loaded" "$log" || { echo "the second model loaded"; exit 1; }
status=0
# shellcheck disable=SC2086
drawn=$(python3 "$here/../graphics/xwd_pixel.py" "$work/drawn.xwd" $centre) || status=1
# shellcheck disable=SC2086
window=$(python3 "$here/../graphics/xwd_pixel.py" "$work/window.xwd" $centre) || status=1
# shellcheck disable=SC2086
captured=$(python3 "$here/png_pixel.py" "$work/out.png" $centre) || status=1
echo "at the model's centre $centre: while drawn $drawn; after the failed load: window $window, capture $captured"
[ "$drawn" != "0 0 0" ] || { echo "the soldier was never seen in the window"; status=1; }
[ "$window" = "0 0 0" ] || { echo "the window still shows the soldier after the failed load"; status=1; }
[ "$captured" = "0 0 0" ] || { echo "the capture still shows the soldier after the failed load"; status=1; }
exit $status
