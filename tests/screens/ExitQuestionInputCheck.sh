#!/bin/sh
# From outside, in an X server of its own (1280x720): the exit question's buttons answer the pointer
# and the keyboard cursor in the real game, whose screen manager starts before the renderer has a
# target. Escape opens the question each time ("Yes" selected), then
#   a click at "No"'s centre         -> "Removing 'ExitConfirmation' from Screen Stack.";
#   Right (shows the cursor), Return -> the cursor's "No" closes the question again;
#   Left, Return                     -> the cursor's "Yes": exit 0, no error in the summary.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --unattended --user-dir "$work/T"
    kvorn_wait_line "PushScreen: 'MainMenu'" 120 || exit 1
    kvorn_wait_main_menu 120 || exit 1
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] || { echo "no window"; exit 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null
    # The log holds TEXT at least N times.
    logged() { [ "$(cat "$work"/T/logs/*.log 2>/dev/null | grep -cF -- "$1")" -ge "$2" ]; }
    opened="PushScreen: 'ExitConfirmation'"
    closed="Removing 'ExitConfirmation' from Screen Stack."
    # The question's panel is centred; "No" sits a quarter of its 420 x 200 right, a fifth down.
    xdotool key --window "$window" Escape && kvorn_until 60 logged "$opened" 1 && kvorn_wait_entered ExitConfirmation 60 1 &&
        xdotool mousemove --window "$window" 745 400 && sleep 0.3 && xdotool click 1 ||
        { echo "Escape did not open the question"; kvorn_stop; exit 1; }
    kvorn_until 60 logged "$closed" 1 || { echo "a click on No did not close the question"; kvorn_stop; exit 1; }
    xdotool key --window "$window" Escape && kvorn_until 60 logged "$opened" 2 && kvorn_wait_entered ExitConfirmation 60 2 &&
        xdotool key --window "$window" Right && sleep 0.5 && xdotool key --window "$window" Return &&
        kvorn_until 60 logged "$closed" 2 || { echo "Right and Return did not answer No"; kvorn_stop; exit 1; }
    xdotool key --window "$window" Escape && kvorn_until 60 logged "$opened" 3 && kvorn_wait_entered ExitConfirmation 60 3 &&
        xdotool key --window "$window" Left && sleep 0.5 && xdotool key --window "$window" Return ||
        { echo "Escape did not open the question a third time"; kvorn_stop; exit 1; }
    kvorn_wait_exit || { echo "Left and Return did not answer Yes, or the game failed"; exit 1; }
    exit 0
fi

kvorn_workspace
export ALSOFT_DRIVERS=null
mkdir -p "$work/T"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { cat "$work/out.txt"; grep -h "ERROR\|Screen" "$work"/T/logs/*.log | tail -20; exit 1; }
log=$(find "$work/T" -name "*.log" | head -n 1)
grep -q "VELQO log: 0 errors" "$log" || { echo "errors logged:"; grep "ERROR" "$log" | head; exit 1; }
exit 0
