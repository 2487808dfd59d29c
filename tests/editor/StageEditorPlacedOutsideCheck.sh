#!/bin/sh
# From outside, in an X server of its own (1280x720): the game plays stages/ci/placed-things.xml
# (10 x 8 cells of grass, a concrete wall of three pieces from (60, 240) to (180, 240), a soldier at
# (420, 330) and an arrow decal at (450, 120)) from the main menu's "Intro"; Alt+E opens the stage
# editor and Space puts the camera over the stage's middle. A window dump shows the wall, the
# soldier and the decal each where the stage camera projects it, and nothing of the stage outside
# the stage's projected rectangle. Then the soldier is picked and deleted, Control+Z brings it back
# and Control+Y takes it again: the ground keeps its colours through both (xwd_placed_things.py).
# Last, the soldier's "Open model" shows its model in the model viewer, lit, on the preview's place.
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
    # The pointer rests on the view's bottom edge, away from every object (no hover outline).
    xdotool mousemove --window "$window" 640 700 && sleep 0.3 && xdotool key space && kvorn_game_sleep 1 &&
        kvorn_dump_frozen "$window" "$work/view.xwd" || { kvorn_stop; exit 1; }
    # The soldier's projected place (Space: the camera 1600 above (300, 240)).
    click 741 436 && kvorn_game_sleep 1 && xdotool key Delete && kvorn_game_sleep 1 &&
        xdotool mousemove --window "$window" 640 700 && kvorn_game_sleep 1 &&
        kvorn_dump_frozen "$window" "$work/deleted.xwd" || { kvorn_stop; exit 1; }
    xdotool key ctrl+z && kvorn_game_sleep 1 && kvorn_dump_frozen "$window" "$work/undone.xwd" || { kvorn_stop; exit 1; }
    xdotool key ctrl+y && kvorn_game_sleep 1 && kvorn_dump_frozen "$window" "$work/redone.xwd" || { kvorn_stop; exit 1; }
    # The soldier back, its model in the model viewer: the panel's "Prop" tab, then "Open model".
    xdotool key ctrl+z && kvorn_game_sleep 1 && click 1147 360 && kvorn_game_sleep 1 && click 741 436 &&
        click 1144 24 && kvorn_game_sleep 1 && click 1080 460 || { kvorn_stop; exit 1; }
    kvorn_wait_entered ModelViewer 60 || { echo "Open model opened no model viewer"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1 && kvorn_dump_frozen "$window" "$work/model.xwd" || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

editor_one_crate_workspace "$root" || exit 1
cp "$root/tests/fixtures/editor/placed-things.xml" "$work/D/base/stages/ci/"
rm -rf "$work/R"
kvorn_intro_data "$work/D" "$work/R" stages/ci/placed-things.xml || exit 1
timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
python3 "$here/xwd_placed_things.py" "$work"
