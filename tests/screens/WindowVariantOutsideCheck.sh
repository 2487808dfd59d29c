#!/bin/sh
# From outside, in X servers of their own with a 1920x1080 screen: kvorn in a 1280x720 window and in
# a 1920x1080 window shows the main menu and the hub (Campaign) with one layout. The small window
# draws the small variant (its reference 1280x720: the window's own size counts, not the screen's);
# the main menu's bottom buttons sit and span where the layout puts them relative to the window, the
# backdrop reaches every corner, and the hubs' pictures match (window_layout.py). The small window
# then made 1920x1080 takes the large variant's reference as it runs, and its hub still matches.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

dump() {
    kvorn_freeze
    xwd -silent -id "$kvorn_window" > "$1"
    kvorn_dumped=$?
    kvorn_thaw
    return $kvorn_dumped
}

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    size="$4"
    width=${size%x*}
    height=${size#*x}
    kvorn_start "$work/$size" "$work/$size.txt" "$kvorn" --unattended --size "$size" --user-dir "$work/$size"
    kvorn_wait_main_menu 120 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    kvorn_game_sleep 2 || { kvorn_stop; exit 1; }
    dump "$work/menu-$size.xwd" || { kvorn_stop; exit 1; }
    # Campaign: the layout's (0.16, 0.86).
    xdotool mousemove --window "$kvorn_window" $((width * 16 / 100)) $((height * 86 / 100)) && sleep 0.3 &&
        xdotool click 1
    kvorn_wait_entered KvornMetagame 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1.5 || { kvorn_stop; exit 1; }
    dump "$work/hub-$size.xwd" || { kvorn_stop; exit 1; }
    if [ "$size" = 1280x720 ]; then
        # Moved into the screen's corner first: a dump holds only the part of a window on the screen.
        xdotool windowmove "$kvorn_window" 0 0 && xdotool windowsize "$kvorn_window" 1920 1080
        kvorn_wait_line "the LARGE variant's reference 1920x1080" 60 || { kvorn_stop; exit 1; }
        kvorn_game_sleep 1.5 || { kvorn_stop; exit 1; }
        dump "$work/hub-resized.xwd" || { kvorn_stop; exit 1; }
    fi
    kvorn_stop
    exit 0
fi

kvorn_workspace
export ALSOFT_DRIVERS=null
for size in 1280x720 1920x1080; do
    mkdir -p "$work/$size"
    xvfb-run -a -s "-screen 0 1920x1080x24" sh "$0" "$kvorn" --drive "$work" "$size" ||
        { echo "the $size run failed"; tail -n 20 "$work/$size.txt"; exit 1; }
done
grep -h "Setting up autoscaling from" "$work"/1280x720/logs/*.log | grep -q "from 1280x720 -> 1280x720" ||
    { echo "the 1280x720 window did not take the small variant's reference:"; grep -h "autoscaling" "$work"/1280x720/logs/*.log; exit 1; }
status=0
python3 "$here/window_layout.py" "$work/menu-1280x720.xwd" "$work/menu-1920x1080.xwd" "$work/hub-1280x720.xwd" \
    "$work/hub-1920x1080.xwd" "$work/hub-resized.xwd" || status=1
# A change of size class lays every screen out again: no warning of it repeats.
python3 "$here/log_floods.py" 5 "$work"/1280x720/logs/*.log "$work"/1920x1080/logs/*.log || status=1
exit $status
