#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu, a click on
# "Intro" starts the mission, and the goal banner shows the stage's goal on its plate at 0.2 of the
# height: the plate's place (640 +- 20, 128 .. 160) 1 s after the stage appears differs from the
# same place 6 s later, when the 4 s banner has gone. The log has no "Unknown Property" and no
# "Unable to call".
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --user-dir "$run/game" --unattended
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/banner.xwd" || { kvorn_stop; exit 1; }
    kvorn_game_sleep 6 || { kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/later.xwd" || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
status=0
python3 "$here/xwd_band_differs.py" "$run/banner.xwd" "$run/later.xwd" 620 660 128 160 8 || status=1
for text in "Unknown Property" "Unable to call"; do
    if grep -rh "$text" "$run/game.txt" "$run/game" 2>/dev/null | head -n 3 | grep .; then
        echo "the log has \"$text\""
        status=1
    fi
done
exit $status
