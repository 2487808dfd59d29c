#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots on an empty user folder to the
# main menu. The log holds the boot's steps in order; two seconds later a window dump shows the
# button colour at "Intro"'s centre and the backdrop colour in a corner; Escape opens the exit
# question and Return answers "Yes": exit 0 and no error in the summary; the profiles parse and
# the active time is above 0. With NO_MULTITHREADED_LOADING the same order without the thread.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    features="${4:-}"
    set -- "$kvorn" --unattended --developer --user-dir "$work/T"
    [ -n "$features" ] && set -- "$@" --features "$features"
    kvorn_start "$work/T" "$work/out.txt" "$@"
    kvorn_wait_line "PushScreen: 'MainMenu'" 120 || exit 1
    kvorn_wait_main_menu 120 || exit 1
    kvorn_game_sleep 2 || exit 1
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] && xwd -silent -id "$window" > "$work/menu.xwd" || { echo "no window dump"; exit 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --window "$window" Escape
    kvorn_wait_line "PushScreen: 'ExitConfirmation'" 60 || exit 1
    kvorn_wait_entered ExitConfirmation 60 || exit 1
    xdotool key --window "$window" Return
    kvorn_wait_exit || { echo "Return on the exit question did not end the game, or it failed"; exit 1; }
    exit 0
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
export ALSOFT_DRIVERS=null

status=0
for features in "" NO_MULTITHREADED_LOADING; do
    rm -rf "$work/T" && mkdir -p "$work/T"
    xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" "$features" ||
        { echo "the run ($features) failed"; cat "$work/out.txt"; grep -h "ERROR\|Screen" "$work"/T/logs/*.log | tail -20; status=1; continue; }
    log=$(find "$work/T" -name "*.log" | head -n 1)
    python3 "$here/boot_log_order.py" "$log" "$features" || status=1
    grep -q "VELQO log: 0 errors" "$log" || { echo "errors logged ($features):"; grep "ERROR" "$log" | head; status=1; }
    python3 - "$work/T/profiles" <<'PY' || status=1
import sys, xml.etree.ElementTree as ET
folder = sys.argv[1]
ET.parse(folder + "/index.xml")
active = [n.get("value") for n in ET.parse(folder + "/0.xml").getroot().iter("node") if n.get("id") == "time_active"]
if not active or int(active[0]) <= 0:
    sys.exit("time_active is %s" % active)
PY
    if [ -z "$features" ]; then
        # Intro's centre: the button group's centre (640, 418) less half its stack (144 / 2) plus
        # half a button (32), at the group's scale 1.037 (the drift moves it up to 13 pixels; the
        # label sits on the centre, so the most frequent colour around it counts; within 8, as a
        # loaded machine's dump was seen 5 darker); the backdrop in the bottom-left corner (the
        # frame-rate overlay holds the top-left one).
        python3 "$here/xwd_pixel.py" "$work/menu.xwd" 640 376 200 120 40 8 "Intro's centre" 20 || status=1
        python3 "$here/xwd_pixel.py" "$work/menu.xwd" 4 715 24 40 56 2 "the corner" || status=1
    fi
done
exit $status
