#!/bin/sh
# From outside, in an X server of its own (1280x720), on an empty user folder: the main menu's
# Campaign opens the hub, whose Missions tab lists the campaign; a click on a locked mission shows
# the "Locked" popup: the log names it and a window dump shows its panel over the hub (the centre
# darker than before: the dimmer and the panel); Escape closes it. The Cyberware tab's "All
# enhancements" opens the list of every enhancement, which Escape leaves. Switching "Lower medal limits"
# on in the Gameplay options shows its warning. Across the run no warning repeats more than 5 times
# (log_floods.py).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --unattended --user-dir "$work/T"
    kvorn_wait_main_menu 120 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    # Campaign: the main menu's (0.16, 0.86).
    click 205 619
    kvorn_wait_entered KvornMetagame 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$work/hub.xwd" || { kvorn_stop; exit 1; }
    # The second mission of the list (locked on a new profile).
    click 308 312
    kvorn_wait_line "Popup 'Locked'" 60 || { kvorn_stop; exit 1; }
    kvorn_wait_entered PopupOk 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$work/popup.xwd" || { kvorn_stop; exit 1; }
    xdotool key --window "$kvorn_window" Escape
    kvorn_wait_line "Removing 'PopupOk' from Screen Stack." 60 || { kvorn_stop; exit 1; }
    # Cyberware: the third of the hub's tabs; then its "All enhancements" (the tab panel's (-0.36, 0.4)).
    click 690 50
    kvorn_game_sleep 1.5 || { kvorn_stop; exit 1; }
    click 302 595
    kvorn_wait_entered KvornSelectEnhancementsGrid 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$work/all.xwd" || { kvorn_stop; exit 1; }
    xdotool key --window "$kvorn_window" Escape
    kvorn_wait_line "Removing 'KvornSelectEnhancementsGrid' from Screen Stack." 60 || { kvorn_stop; exit 1; }
    # System tab, its Gameplay options (the tab panel's (-0.3, 0.22)), "Lower medal limits" switched on:
    # the warning about it.
    click 180 50
    kvorn_game_sleep 1.5 || { kvorn_stop; exit 1; }
    click 358 502
    kvorn_wait_entered GameplayOptions 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 0.5 || { kvorn_stop; exit 1; }
    click 383 244
    kvorn_wait_line "Popup 'Warning': With this setting enabled, the mission Medal limits will be lower" 60 ||
        { kvorn_stop; exit 1; }
    kvorn_wait_entered PopupOk 60 || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_workspace
export ALSOFT_DRIVERS=null
mkdir -p "$work/T"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" ||
    { tail -n 20 "$work/out.txt"; exit 1; }
status=0
# The popup's panel (520 x 260 at the centre) over the hub, dimmed around it.
python3 "$here/xwd_band_differs.py" "$work/hub.xwd" "$work/popup.xwd" 400 880 260 460 20 || status=1
python3 "$here/log_floods.py" 5 "$work"/T/logs/*.log || status=1
exit $status
