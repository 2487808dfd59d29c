#!/bin/sh
# From outside: kvorn in an X server of its own runs the probe with the game's "model" verb (the
# soldier walking) and a capture at frame 100; the window dump and the captured PNG both show a
# drawn (not clear) pixel at the centre the verb logs. A missing model and a verb without a name
# before it are refused with their log lines.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --frames 120 --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 90 || exit 1
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] && kvorn_dump_frozen "$window" "$work/window.xwd" || { echo "no window dump"; exit 1; }
    wait "$kvorn_pid" || { echo "the game exited with $?"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
{
    echo "1 model"
    echo "1 model models/none.model"
    echo "2 model models/soldier/soldier.model models/soldier/soldier-walk-forward.anim"
    echo "100 capture $work/out.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { echo "the game failed"; cat "$work/out.txt"; exit 1; }
log=$(find "$work/state" -name "*.log" | head -n 1)
centre=$(sed -n 's/.*Probe program: model at \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$log" | head -n 1)
[ -n "$centre" ] || { echo "no model centre logged"; exit 1; }
status=0
grep -q "Probe program: model needs NAME" "$log" || { echo "no refusal of the nameless verb"; status=1; }
grep -q "Probe program: model 'models/none.model' -> not loaded" "$log" || { echo "no refusal of the missing model"; status=1; }
window=$(python3 "$here/../graphics/xwd_pixel.py" "$work/window.xwd" $centre) || status=1
captured=$(python3 "$here/png_pixel.py" "$work/out.png" $centre) || status=1
echo "model at $centre: window $window, capture $captured"
[ "$window" != "0 0 0" ] || { echo "the window shows the clear colour at the model's centre"; status=1; }
[ "$captured" != "0 0 0" ] || { echo "the capture shows the clear colour at the model's centre"; status=1; }
exit $status
