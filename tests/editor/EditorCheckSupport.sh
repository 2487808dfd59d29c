# Shared by the stage editor's outside checks (sourced after tests/support/KvornRunTestSupport.sh).

# A click as a person makes it in the game's window ($window): press, a tenth of a second, release.
click() {
    xdotool mousemove --window "$window" "$1" "$2" && sleep 0.3 && xdotool mousedown 1 && sleep 0.1 &&
        xdotool mouseup 1 && sleep 0.5
}

# Alt+E as a person types it: the editor's key.
alt_e() {
    xdotool keydown alt && sleep 0.3 && xdotool key e && sleep 0.3 && xdotool keyup alt
}

# Tab_Stage, Save; the saved file ($saved) copied to $1 and the report's popup (the COUNTth) closed.
save_to() {
    rm -f "$saved"
    click 1193 24 && click 1000 176 && kvorn_until 30 test -s "$saved" || { echo "no save for $1"; return 1; }
    sleep 1
    cp "$saved" "$1"
    kvorn_wait_entered EditorPopup 30 "$2" || { echo "no save report"; return 1; }
    click 435 462 && kvorn_game_sleep 1
}

# A workspace ($work) with a copy of the data (D) whose developer file keeps developer mode off but
# the log on, the one-crate stage as stages/ci/one-crate.xml, the intro's data (R) playing it, and
# an empty user folder (T); HOME and the XDG folders inside it, no sound device.
editor_one_crate_workspace() {
    root="$1"
    kvorn_workspace
    export HOME="$work" XDG_DATA_HOME="$work/xdg" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
    export ALSOFT_DRIVERS=null
    cp -r "$root/data" "$work/D"
    cat > "$work/D/developer.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="PARAMETERS">
    <node id="DEVELOPER" developer_mode="false" logging="true" logging_verbose_level="INFO" console="true" />
  </array>
</root>
XML
    mkdir -p "$work/D/base/stages/ci" "$work/T"
    cp "$root/tests/fixtures/editor/one-crate.xml" "$work/D/base/stages/ci/"
    kvorn_intro_data "$work/D" "$work/R" stages/ci/one-crate.xml
}
