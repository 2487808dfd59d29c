#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots on an empty user folder to the
# main menu; two seconds of game time later a window dump's logo area (the logo, 256 x 96, centred
# at (640, 130); its inner part, clear of the menu's drift) holds at least 3 colours: the game's name
# in its lettering, not a blank block.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --unattended --user-dir "$work/T"
    kvorn_wait_main_menu 120 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2 || { kvorn_stop; exit 1; }
    window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$window" ] && xwd -silent -id "$window" > "$work/menu.xwd" || { echo "no window dump"; kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_workspace
export ALSOFT_DRIVERS=null
mkdir -p "$work/T"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" || { tail -n 20 "$work/out.txt"; exit 1; }
python3 "$here/xwd_colours.py" "$work/menu.xwd" 540 100 740 160 3 "the logo area"
