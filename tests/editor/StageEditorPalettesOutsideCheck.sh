#!/bin/sh
# From outside, in an X server of its own (1280x720): the game on a copy of the data folder (with
# the editor's fixtures under base/stages/ci/) plays stages/ci/one-crate.xml from the main menu's
# "Intro", and Alt+E opens the stage editor over it. On the tab "Add Objects" three palettes place
# an object each by a drag from their first button into the view: the actor palette filtered to
# "crate-wood" (typed into its filter box, placed last), the light palette's POINT light and the
# marker palette's "entry_point". Control+Z at once and "Save" (tab "Stage"): the crate alone is
# gone, the filter box took no key. Control+Y and "Save" writes the stage to the user's documents
# with one more crate, light and marker than the fixture holds, each placed where the pointer let
# go; the stage tool reads it back to the same bytes.
# Usage: $0 KVORN SOURCE_DIR VQSTAGE
set -u
kvorn="$1"
root="$2"
vqstage="$3"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
. "$here/EditorCheckSupport.sh"

# A drag from one point to another in a few steps, the button held throughout.
drag() {
    xdotool mousemove --window "$window" "$1" "$2" && sleep 0.3 && xdotool mousedown 1 && sleep 0.3
    for step in 1 2 3 4; do
        x=$(( $1 + ($3 - $1) * step / 4 )) y=$(( $2 + ($4 - $2) * step / 4 ))
        xdotool mousemove --window "$window" "$x" "$y" && sleep 0.2
    done
    sleep 0.3 && xdotool mouseup 1 && sleep 0.5
}


if [ "${4:-}" = "--drive" ]; then
    work="$5"
    saved="$work/T/documents/Kvorn Editor/stages/ci/one-crate.xml"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --size 1280x720 --data "$work/R" --user-dir "$work/T"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/ci/one-crate.xml'" 120 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 60 || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 || { echo "Alt+E opened no editor"; kvorn_stop; exit 1; }
    # The panel starts closed: its button (TogglePanel, 287 pixels right of its open place) opens
    # it in 0.4 s of the game's time.
    kvorn_game_sleep 1 && click 1147 360 && kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    # Tab_AddStageObjects; Add_LightPalette: its first template is the POINT light;
    # Add_MarkerPalette: "entry_point" (ui/editor/StageEditor.lua).
    click 905 24 && click 1031 100 && kvorn_game_sleep 1 && drag 935 240 500 300
    click 1223 100 && kvorn_game_sleep 1 && drag 935 240 300 300
    # Add_ActorPalette and its filter box: the crate is dragged right after the typing.
    click 935 100 && click 1110 172 && xdotool type --delay 100 "crate-wood" && sleep 1
    # The type loads in the background while its button is drawn; the press loads it at once anyway.
    kvorn_game_sleep 2
    drag 935 240 400 420
    # Control+Z at once, the pointer resting over the view: the drop gave the keys back to the view,
    # and the crate alone goes. Control+Y brings it again; Save (tab "Stage") after each.
    xdotool mousemove --window "$window" 500 500 && sleep 0.3 && xdotool key ctrl+z && kvorn_game_sleep 1 &&
        save_to "$work/undone.xml" 1 || { kvorn_stop; exit 1; }
    xdotool mousemove --window "$window" 500 500 && sleep 0.3 && xdotool key ctrl+y && kvorn_game_sleep 1 &&
        save_to "$work/saved.xml" 2 || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

kvorn_workspace
export HOME="$work" XDG_DATA_HOME="$work/xdg" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
cp -r "$root/data" "$work/D"
mkdir -p "$work/D/base/stages/ci" "$work/T"
cp "$root/tests/fixtures/editor/one-crate.xml" "$work/D/base/stages/ci/"
kvorn_intro_data "$work/D" "$work/R" stages/ci/one-crate.xml || exit 1

status=0
timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" "$vqstage" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
count() { grep -c "$1" "$work/saved.xml"; }
[ "$(count 'type="actors/crate-wood.xml"')" -eq 2 ] || { echo "not two crates"; status=1; }
[ "$(count 'type="POINT"')" -eq 2 ] || { echo "not two POINT lights"; status=1; }
[ "$(count 'id="entry_point"')" -eq 2 ] || { echo "not two entry points"; status=1; }
[ "$status" -eq 0 ] || cat "$work/saved.xml"
[ "$(grep -c 'type="actors/crate-wood.xml"' "$work/undone.xml")" -eq 1 ] || { echo "Control+Z left the crate"; status=1; }
[ "$(grep -c 'type="POINT"' "$work/undone.xml")" -eq 2 ] || { echo "Control+Z took the light"; status=1; }
[ "$(grep -c 'id="entry_point"' "$work/undone.xml")" -eq 2 ] || { echo "Control+Z took the marker"; status=1; }
log=$(find "$work/T" -name "*.log" | head -n 1)
waiting="cannot be placed\|stage editor's .*palettes are not available yet"
grep -q "$waiting" "$log" && { grep "$waiting" "$log"; status=1; }
cp -r "$work/D" "$work/S"
cp "$work/saved.xml" "$work/S/base/stages/ci/one-crate.xml"
"$vqstage" --data "$work/S" roundtrip stages/ci/one-crate.xml > "$work/roundtrip.txt" 2>&1
grep -q "the two saves are identical" "$work/roundtrip.txt" || { cat "$work/roundtrip.txt"; status=1; }
exit $status
