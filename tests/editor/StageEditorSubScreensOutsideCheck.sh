#!/bin/sh
# From outside, in an X server of its own (1280x720): the game plays stages/ci/one-crate.xml from
# the main menu's "Intro" and Alt+E opens the stage editor over it. Through the editor's sub-screens,
# by clicks and typing as a person does them: "NewStage", width 12, height 8, "Create" makes a new
# stage of 12 x 8 cells; the tool "ToolResizeStage", "Left+", "Back" widen it by a column and close.
# The name "CI-New" typed into "StageName" and a save write docs://Kvorn Editor/stages/CI-New.xml
# of 13 x 8 cells ("Save As..": "Save" shows only for a stage that has a file, a new one has none), whose report popup closes with its "Button_0"; "Load", "CI-New" typed into the
# file picker's filter and Return load the stage again from that file.
# Usage: $0 KVORN SOURCE_DIR
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
. "$here/EditorCheckSupport.sh"

# An edit box's text replaced: a click into it, its characters erased, the new text typed.
retype() {
    click "$1" "$2" && xdotool key --delay 100 End BackSpace BackSpace BackSpace BackSpace &&
        xdotool type --delay 100 "$3" && sleep 0.5
}

if [ "${3:-}" = "--drive" ]; then
    work="$4"
    saved="$work/T/documents/Kvorn Editor/stages/CI-New.xml"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --size 1280x720 --data "$work/R" --user-dir "$work/T"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 120 || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 || { echo "Alt+E opened no editor"; kvorn_stop; exit 1; }
    # The panel starts closed: its button (TogglePanel) opens it in 0.4 s of the game's time.
    kvorn_game_sleep 1 && click 1147 360 && kvorn_game_sleep 1
    # Tab_Stage, NewStage (ui/editor/StageEditor.lua); the sizes and Create (StageEditorNewStage.lua).
    click 1193 24 && click 1160 214
    kvorn_wait_entered StageEditorNewStage 30 || { echo "no new-stage screen"; kvorn_stop; exit 1; }
    retype 724 318 12 && retype 724 376 8 && click 548 454
    kvorn_wait_line "(12, 8)" 30 || { echo "no 12 x 8 stage"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    # Tab_Tools, ToolResizeStage; Left+ and Back (StageEditorResizeStage.lua).
    click 1241 24 && click 1080 404
    kvorn_wait_entered StageEditorResizeStage 30 || { echo "no resize screen"; kvorn_stop; exit 1; }
    click 46 257 && click 154 362
    kvorn_wait_line "Removing 'StageEditorResizeStage' from Screen Stack." 30 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    # Tab_Stage, the name typed over the StageName box's (a click selects it all), then SaveAs: with
    # no host dialog the stage is saved under its name.
    click 1193 24 && click 1120 130 && xdotool type --delay 100 "CI-New" && xdotool key Return && sleep 0.5 &&
        click 1160 176
    kvorn_until 30 test -s "$saved" || { echo "no saved stage"; kvorn_stop; exit 1; }
    # The save's report popup (EditorPopup.lua) closes with its first button.
    kvorn_wait_entered EditorPopup 30 || { echo "no save report"; kvorn_stop; exit 1; }
    click 435 462
    kvorn_wait_line "Removing 'EditorPopup' from Screen Stack." 30 || { echo "the popup stayed"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    # Load: the file picker's filter box has the focus; the one match is selected, Return loads it.
    click 1000 214
    kvorn_wait_entered FilePicker 30 || { echo "no file picker"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    xdotool type --delay 100 "CI-New" && sleep 0.5 && xdotool key Return
    kvorn_wait_line "Removing 'FilePicker' from Screen Stack." 30 || { echo "the picker stayed"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    kvorn_stop
    exit 0
fi

editor_one_crate_workspace "$root" || exit 1

status=0
timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
log=$(find "$work/T" -name "*.log" | head -n 1)
grep -q 'Stage::Init #[0-9]* (12, 8)' "$log" || { echo "no Stage::Init of 12 x 8"; status=1; }
saved="$work/T/documents/Kvorn Editor/stages/CI-New.xml"
if [ -f "$saved" ]; then
    grep -q 'id="cells_width" value="13"' "$saved" && grep -q 'id="cells_height" value="8"' "$saved" ||
        { echo "the saved stage is not 13 x 8:"; grep cells_ "$saved"; status=1; }
else
    echo "no $saved"
    status=1
fi
# The load after the save: a stage of the saved size from the saved file.
tail -n +"$(grep -n "Removing 'EditorPopup' from Screen Stack." "$log" | tail -n 1 | cut -d: -f1)" "$log" > "$work/load.log"
grep -q 'Stage::Init #[0-9]* (13, 8)' "$work/load.log" || { echo "no Stage::Init of 13 x 8 after Load"; status=1; }
grep -q "CI-New" "$work/load.log" || { echo "the load logged no 'CI-New'"; status=1; }
for line in "PushScreen: 'StageEditorNewStage'" "Removing 'StageEditorNewStage' from Screen Stack." \
    "PushScreen: 'StageEditorResizeStage'" "Removing 'StageEditorResizeStage' from Screen Stack." \
    "PushScreen: 'FilePicker'" "Removing 'FilePicker' from Screen Stack."; do
    grep -qF "$line" "$log" || { echo "the log lacks \"$line\""; status=1; }
done
if grep -q "Invalid dimensions\|Can't resize\|screen not found" "$log"; then
    grep "Invalid dimensions\|Can't resize\|screen not found" "$log"
    status=1
fi
if grep -q "Editor screen '.*' is not available" "$log"; then grep "Editor screen" "$log"; status=1; fi
exit $status
