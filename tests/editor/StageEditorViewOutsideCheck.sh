#!/bin/sh
# From outside, in an X server of its own (1280x720): the game on a copy of the data folder plays
# stages/ci/one-crate.xml (8 x 8 cells, the crate at (240, 240)) from the main menu's "Intro", and
# Alt+E opens the stage editor over it, alone on the screens' stack: it draws the world itself.
# Space puts the camera over the stage's middle: a window dump shows the crate at the window's
# centre; three wheel steps down (button 5) draw it smaller (fewer wood-coloured pixels).
# Usage: $0 KVORN SOURCE_DIR
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run xwd python3; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
. "$here/EditorCheckSupport.sh"

if [ "${3:-}" = "--drive" ]; then
    work="$4"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --size 1280x720 --data "$work/R" --user-dir "$work/T"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 120 || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 || { echo "Alt+E opened no editor"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    # The view's keys and wheel with the pointer over the view (the panel comes in closed).
    xdotool mousemove --window "$window" 640 360 && sleep 0.3 && xdotool key space && kvorn_game_sleep 1 &&
        kvorn_dump_frozen "$window" "$work/near.xwd" || { kvorn_stop; exit 1; }
    for _ in 1 2 3; do xdotool click 5 && sleep 0.3; done
    kvorn_game_sleep 1 && kvorn_dump_frozen "$window" "$work/far.xwd" || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

editor_one_crate_workspace "$root" || exit 1
timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
python3 - "$work" "$here/../framework" <<'PY'
import re, sys
sys.path.insert(0, sys.argv[2])
from xwd_pixels import read_pixels
work = sys.argv[1]
status = 0

def crate_pixels(path, box):
    # The crate's wood: red above green above blue (the ground is teal, the lines white or grey).
    width, height, pixel = read_pixels(path)
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = pixel(x, y)
            n += r > g + 15 and g > b + 15
    return n

centre = crate_pixels(work + "/near.xwd", (600, 320, 680, 400))
near = crate_pixels(work + "/near.xwd", (0, 0, 860, 720))
far = crate_pixels(work + "/far.xwd", (0, 0, 860, 720))
print("wood-coloured pixels: %d at the centre, %d in the view, %d after three wheel steps" % (centre, near, far))
if centre < 300:
    print("the window's centre does not show the crate")
    status = 1
if not far < near * 0.8:
    print("the wheel did not draw the crate smaller")
    status = 1

if status == 0:
    print("the crate at the window's centre, drawn smaller after the wheel")
sys.exit(status)
PY
