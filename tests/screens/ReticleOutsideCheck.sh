#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn plays, through the main menu's "Intro",
# a copy of the data whose Intro is the customs house mission (it has weapon pick-ups lying about),
# with the hero's trace. Once the hero has control the pointer is moved to A (900, 200), then to B
# (380, 560), a window dump each time: the aim's red reticle shows around the pointer (at least 12
# red pixels within 20 of it) and not where the pointer was before (under 12). No log line says
# a picture was not found or had no file (the weapon pick-ups' glow, fxs/gun_glow.png, among them).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_play_traced "$run" "$kvorn" stages/campaign/m03-customs-house.xml || exit 1
    status=0
    for place in "900 200" "380 560"; do
        # shellcheck disable=SC2086
        xdotool mousemove --window "$kvorn_window" $place || status=1
        kvorn_stage_sleep 2 || status=1
        # A small step, so the game sees the pointer move again after the pause.
        xdotool mousemove_relative 1 0 && xdotool mousemove_relative -- -1 0
        kvorn_stage_sleep 2 || status=1
        xwd -silent -id "$kvorn_window" > "$run/$(echo "$place" | tr ' ' '-').xwd" || status=1
    done
    kvorn_stop
    exit $status
fi

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
kvorn_intro_data "$here/../../data" "$run/res" stages/campaign/m03-customs-house.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
status=0
# shellcheck disable=SC2046
set -- $(python3 "$here/xwd_red_near.py" "$run/900-200.xwd" 900 200 380 560) \
       $(python3 "$here/xwd_red_near.py" "$run/380-560.xwd" 380 560 900 200)
echo "red around the pointer at A: $1 (at B: $2); at B: $3 (at A: $4)"
[ "$1" -ge 12 ] && [ "$3" -ge 12 ] || { echo "no reticle at the pointer"; status=1; }
[ "$2" -lt 12 ] && [ "$4" -lt 12 ] || { echo "the red stays where the pointer is not"; status=1; }
if find "$run/game" -name "*.log" -type f -exec grep -h -i -e "not found" -e "no file for any image loader" {} + |
    grep -i "png" | head -n 5 | grep .; then
    echo "a picture was not found"
    status=1
fi
exit $status
