#!/bin/sh
# From outside, in an X server of its own (1280x720): the game on a copy of the data folder plays
# stages/ci/one-crate.xml from the main menu's "Intro", Alt+E opens the stage editor and "Save"
# (tab "Stage") writes the reference bytes of the stage. Tab "Tools", "ToolParticleEffectEditor":
# "NewEffect" and "SaveEffect" write docs://Kvorn Editor/effects/new-untitled-effect.xml, and a
# press in the view spawns it.
# Escape leaves for the editor, whose "Save" writes the reference bytes again (the stage came back
# from the editor's own copy). "ToolModelViewer" and its "Exit" do the same.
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

# Tab "Stage", then "Save"; the saved stage is copied to $1 and the save's report popup closed
# with its first button.
save_stage() {
    rm -f "$saved"
    kvorn_popups=$(kvorn_entered_count EditorPopup)
    click 1193 24 && click 1000 176
    kvorn_until 30 test -s "$saved" || { echo "no saved stage ($1)"; return 1; }
    cp "$saved" "$1"
    kvorn_wait_entered EditorPopup 30 $((kvorn_popups + 1)) || { echo "no save report ($1)"; return 1; }
    click 435 462 && kvorn_game_sleep 1
}

if [ "${3:-}" = "--drive" ]; then
    work="$4"
    saved="$work/T/documents/Kvorn Editor/stages/ci/one-crate.xml"
    effect="$work/T/documents/Kvorn Editor/effects/new-untitled-effect.xml"
    kvorn_start "$work/T" "$work/out.txt" "$kvorn" --size 1280x720 --data "$work/R" --user-dir "$work/T"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/ci/one-crate.xml'" 120 || { kvorn_stop; exit 1; }
    window="$kvorn_window"
    xdotool windowfocus --sync "$window" 2>/dev/null
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    alt_e
    kvorn_wait_entered StageEditor 60 || { echo "Alt+E opened no editor"; kvorn_stop; exit 1; }
    # The side panel comes in closed: its button (TogglePanel) opens it; it stays open.
    kvorn_game_sleep 1 && click 1147 360 && kvorn_game_sleep 1
    save_stage "$work/reference.xml" || { kvorn_stop; exit 1; }

    # The effect editor (ui/editor/ParticleEffectEditor.lua and its generated settings).
    click 1241 24 && click 1080 290
    kvorn_wait_entered ParticleEffectEditor 60 || { echo "no effect editor"; kvorn_stop; exit 1; }
    click 218 22 && click 672 22
    kvorn_until 30 test -s "$effect" || { echo "no saved effect"; kvorn_stop; exit 1; }
    cp "$effect" "$work/effect.xml"
    # A press in the view (no component that takes clicks) spawns the effect.
    xdotool mousemove --window "$window" 1000 650 && sleep 0.3 && xdotool mousedown 1 && sleep 0.1 &&
        xdotool mouseup 1 && sleep 0.5
    xdotool key Escape
    kvorn_wait_line "Removing 'ParticleEffectEditor' from Screen Stack." 60 || { echo "Escape did not leave"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    save_stage "$work/after-effects.xml" || { kvorn_stop; exit 1; }

    # The model viewer, left by "Exit".
    click 1241 24 && click 1080 252
    kvorn_wait_entered ModelViewer 60 || { echo "no model viewer"; kvorn_stop; exit 1; }
    click 1216 22
    kvorn_wait_line "Removing 'ModelViewer' from Screen Stack." 60 || { echo "Exit did not leave"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1
    save_stage "$work/after-viewer.xml" || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

editor_one_crate_workspace "$root" || exit 1

status=0
timeout 500 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" --drive "$work" ||
    { tail -n 40 "$work/out.txt"; exit 1; }
grep -q '<array id="DEFAULT">' "$work/effect.xml" || { cat "$work/effect.xml"; echo "the effect has no DEFAULT list"; status=1; }
for f in after-effects after-viewer; do
    cmp -s "$work/reference.xml" "$work/$f.xml" || { echo "the stage saved $f differs"; status=1; }
done
log=$(find "$work/T" -name "*.log" | head -n 1)
for line in "PushScreen: 'ParticleEffectEditor'" "PushScreen: 'ModelViewer'" \
    "Particle effect saved to 'docs://Kvorn Editor/effects/new-untitled-effect.xml'."; do
    grep -qF "$line" "$log" || { echo "the log lacks \"$line\""; status=1; }
done
for name in ParticleEffectEditor ModelViewer; do
    grep -qF "Editor screen '$name' is not available." "$log" && { echo "$name was not found"; status=1; }
done
exit $status
