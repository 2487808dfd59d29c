#!/bin/sh
# From outside, in an X server of its own (1280x720): the game on a copy of the data folder (with a
# developer.xml and the editor's fixtures under base/stages/ci/) plays stages/ci/one-crate.xml from
# the main menu's "Intro", and Alt+E opens the stage editor over it. Its side panel comes in closed,
# slid right but for a strip with its button, which slides it open (two dumps of the window judged
# by xwd_panel_place.py). In the panel the tab "Stage", the name box, "CI Yard", Return and "Save"
# write the stage to the user's documents (docs://Kvorn Editor/stages/ci/one-crate.xml) named
# "CI Yard"; the data folder stays as it was, and the stage tool reads the saved file back to the
# same bytes. "Test stage" (tab "Tools") leaves the editor; Alt+E and "Save" again write the same
# bytes.
# Usage: $0 KVORN SOURCE_DIR VQSTAGE
set -u
kvorn="$1"
root="$2"
vqstage="$3"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run xwd python3; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
. "$here/EditorCheckSupport.sh"

if [ "${4:-}" = "--drive" ]; then
    work="$5"
    saved="$work/T/documents/Kvorn Editor/stages/ci/one-crate.xml"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --size 1280x720 --data "$work/R" --user-dir "$work/T"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/ci/one-crate.xml'" 120 || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 60 || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    # The stage's screen takes keys once it is in and the transition over it has gone: two seconds
    # of the game's time (it runs slower than the wall clock on a loaded machine).
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_line "PushScreen: 'StageEditor'" 60 || { echo "Alt+E opened no editor"; kvorn_stop; exit 1; }
    kvorn_wait_entered StageEditor 60 || { kvorn_stop; exit 1; }
    # The closed panel, then its button (TogglePanel, 287 pixels right of its open place) opens it
    # in 0.4 s of the game's time.
    kvorn_game_sleep 1 && kvorn_dump_frozen "$window" "$work/closed.xwd" && click 1147 360 &&
        kvorn_game_sleep 1 && kvorn_dump_frozen "$window" "$work/open.xwd" ||
        { echo "no dumps of the panel"; kvorn_stop; exit 1; }
    # Tab_Stage, the StageName box, then Save (ui/editor/StageEditor.lua).
    click 1193 24 && click 1120 130 && xdotool type --delay 100 "CI Yard" && xdotool key Return && sleep 0.5 &&
        click 1000 176
    kvorn_until 30 test -s "$saved" || { echo "no saved stage"; kvorn_stop; exit 1; }
    cp "$saved" "$work/first.xml"
    # The save's report popup (ui/editor/EditorPopup.lua) closes with its first button.
    kvorn_wait_entered EditorPopup 30 || { echo "no save report"; kvorn_stop; exit 1; }
    click 435 462
    kvorn_wait_line "Removing 'EditorPopup' from Screen Stack." 30 || { echo "the popup stayed"; kvorn_stop; exit 1; }
    # Tab_Tools, then Test stage, once the panel has slid back after the popup (a click on a sliding
    # panel's button lands where the button was).
    kvorn_game_sleep 1
    click 1241 24 && kvorn_game_sleep 1 && click 1080 176
    kvorn_wait_line "Removing 'StageEditor' from Screen Stack." 60 || { echo "test play did not leave"; kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 2 || { echo "Alt+E did not open the editor again"; kvorn_stop; exit 1; }
    # The panel stays open from the first visit.
    kvorn_game_sleep 1
    rm -f "$saved"
    click 1193 24 && click 1000 176
    kvorn_until 30 test -s "$saved" || { echo "no second save"; kvorn_stop; exit 1; }
    cp "$saved" "$work/second.xml"
    kvorn_stop
    exit 0
fi

# The game's data: the shared one-crate workspace, its timeline's "Intro" playing the fixture, and
# the names fixture beside it (R links the stages folder, so it sees the file too).
editor_one_crate_workspace "$root" || exit 1
cp "$root/tests/fixtures/editor/names.xml" "$work/D/base/stages/ci/"
cp -r "$work/D" "$work/D.before"

status=0
timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" "$vqstage" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
log=$(find "$work/T" -name "*.log" | head -n 1)
for line in "Initializing editor palettes took" "Loading stage took" "PushScreen: 'StageEditor'" \
    "Saving stage to 'docs://Kvorn Editor/stages/ci/one-crate.xml'..." "Removing 'StageEditor' from Screen Stack."; do
    grep -qF "$line" "$log" || { echo "the log lacks \"$line\""; status=1; }
done
python3 "$here/xwd_panel_place.py" closed "$work/closed.xwd" || status=1
python3 "$here/xwd_panel_place.py" open "$work/open.xwd" || status=1
grep -q 'id="name" value="CI Yard"' "$work/first.xml" || { echo "the saved stage is not named CI Yard"; status=1; }
diff -r "$work/D.before" "$work/D" > /dev/null || { echo "the data folder changed"; status=1; }
cmp -s "$work/first.xml" "$work/second.xml" || { echo "the second save differs"; status=1; }
cp -r "$work/D.before" "$work/S"
cp "$work/first.xml" "$work/S/base/stages/ci/one-crate.xml"
"$vqstage" --data "$work/S" roundtrip stages/ci/one-crate.xml > "$work/roundtrip.txt" 2>&1
grep -q "the two saves are identical" "$work/roundtrip.txt" || { cat "$work/roundtrip.txt"; status=1; }
exit $status
