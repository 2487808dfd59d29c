#!/bin/sh
# From outside, in an X server of its own (1280x720): the game on a copy of the data folder plays
# stages/ci/one-crate.xml (the crate at (240, 240), a light hanging over it) from the main menu's
# "Intro", and Alt+E opens the stage editor over it. The actor palette's filter box is typed into
# and Escape leaves for a test play while it is; Alt+E opens the editor again (after a test play
# with that box typed into it was once seen to open none). Then the editor's hands: Space and six
# wheel steps up put the camera over the crate, a press on the crate's top beside the light's icon
# selects it, G grabs it and a move of 100 pixels right with Control held snaps it to the grid, a
# press puts it down. "Save" writes the stage: the crate at a multiple of 60 right of 240, the
# light as it was, and no hero (the game placed one at the entry point for the test play). Delete
# and "Save": no actor; Control+Z and "Save": the moved crate back.
# Usage: $0 KVORN SOURCE_DIR
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run python3; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
. "$here/EditorCheckSupport.sh"

if [ "${3:-}" = "--drive" ]; then
    work="$4"
    saved="$work/T/documents/Kvorn Editor/stages/ci/one-crate.xml"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --size 1280x720 --data "$work/R" --user-dir "$work/T"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 120 || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 || { echo "Alt+E opened no editor"; kvorn_stop; exit 1; }
    # The panel's button (TogglePanel) opens it; Tab_AddStageObjects, Add_ActorPalette, the filter
    # box typed into, and Escape, which leaves for a test play while the box is typed into.
    kvorn_game_sleep 1 && click 1147 360 && kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    click 905 24 && click 935 100 && click 1110 172 && xdotool type --delay 100 "crate" && kvorn_game_sleep 1
    xdotool key Escape
    kvorn_wait_line "Removing 'StageEditor' from Screen Stack." 60 || { echo "test play did not leave"; kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 2 || { echo "Alt+E after the test play opened no editor"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    # Space, then six wheel steps up: the camera 850 above the crate, whose top is 66 pixels wide
    # at the window's centre, under the light's icon (20 pixels round the centre).
    xdotool mousemove --window "$window" 640 360 && sleep 0.3 && xdotool key space && kvorn_game_sleep 1
    for _ in 1 2 3 4 5 6; do xdotool click 4 && sleep 0.3; done
    kvorn_game_sleep 1
    click 662 382
    kvorn_game_sleep 1
    xdotool key g && kvorn_game_sleep 1
    xdotool keydown ctrl && sleep 0.3
    for step in 1 2 3 4; do xdotool mousemove --window "$window" $((662 + 25 * step)) 382 && sleep 0.2; done
    kvorn_game_sleep 1
    xdotool mousedown 1 && sleep 0.1 && xdotool mouseup 1 && sleep 0.3 && xdotool keyup ctrl && kvorn_game_sleep 1
    save_to "$work/moved.xml" 1 || { kvorn_stop; exit 1; }
    xdotool mousemove --window "$window" 500 500 && sleep 0.3 && xdotool key Delete && kvorn_game_sleep 1 &&
        save_to "$work/deleted.xml" 2 || { kvorn_stop; exit 1; }
    xdotool mousemove --window "$window" 500 500 && sleep 0.3 && xdotool key ctrl+z && kvorn_game_sleep 1 &&
        save_to "$work/undone.xml" 3 || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

editor_one_crate_workspace "$root" || exit 1

timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
status = 0

def actors(name):
    text = open(work + "/" + name + ".xml", encoding="iso-8859-1").read()
    part = text.split('<array id="actors">', 1)[1].split("</array>", 1)[0]
    return re.findall(r"<node [^>]*>", part)

def crate_x(nodes):
    crates = [n for n in nodes if 'type="actors/crate-wood.xml"' in n]
    if len(crates) != 1:
        return None
    return int(re.search(r' x="(-?\d+)"', crates[0]).group(1))

moved = actors("moved")
x = crate_x(moved)
print("moved: %d actors, the crate at x %s" % (len(moved), x))
if len(moved) != 1:
    print("the saved stage holds more than the crate: %s" % moved)
    status = 1
if x is None or x <= 240 or x % 60 != 0:
    print("the crate did not land on a grid line right of 240")
    status = 1
deleted = actors("deleted")
if deleted:
    print("Delete left actors: %s" % deleted)
    status = 1
undone = actors("undone")
if crate_x(undone) != x or len(undone) != 1:
    print("Control+Z did not bring the moved crate back: %s" % undone)
    status = 1
# The light hanging over the crate was neither picked nor moved nor deleted.
for name in ("moved", "deleted", "undone"):
    text = open(work + "/" + name + ".xml", encoding="iso-8859-1").read()
    lights = text.split('<array id="lights">', 1)[1].split("</array>", 1)[0]
    if lights.count("<node ") != 1 or 'x="240" y="240" z="-150"' not in lights:
        print("the light changed in the save %s: %s" % (name, lights.strip()))
        status = 1
if status == 0:
    print("the crate picked, snapped to x %d, saved without the hero, deleted and brought back" % x)
sys.exit(status)
PY
