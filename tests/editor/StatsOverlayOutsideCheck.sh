#!/bin/sh
# From outside: the statistics overlay over the stage stages/ci/one-crate.xml (the Intro of a copy of
# the data folder plays it; its prog.xml has no SHOW_FPS), in an X server of its own, twice:
#   - developer mode on (developer.xml): the rate's digits in (4..30, 2..20) of the window; F1 held
#     0.1 s puts text in the six line bands from 240 units above the bottom;
#   - developer mode off: no text in (4..30, 2..20).
# Usage: $0 KVORN SOURCE_DIR
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)

if [ "${3:-}" = "--drive" ]; then
    work="$4"
    mode="$5"
    . "$here/../support/KvornRunTestSupport.sh"
    kvorn_start "$work/T-$mode" "$work/out-$mode.txt" "$kvorn" --size 1280x720 --data "$work/R-$mode" \
        --user-dir "$work/T-$mode"
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'Stage'" 120 || { kvorn_stop; exit 1; }
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    kvorn_wait_entered Stage 60 || { kvorn_stop; exit 1; }
    # The transition over the stage goes, the rate is refreshed (every 0.35 s) and the now-playing
    # caption of the stage's track, in the same corner, has gone (it shows for 4 s).
    kvorn_game_sleep 5
    xwd -silent -id "$kvorn_window" > "$work/$mode-plain.xwd" || { kvorn_stop; exit 1; }
    if [ "$mode" = on ]; then
        xdotool keydown F1 && sleep 0.1 && xdotool keyup F1
        kvorn_game_sleep 1
        xwd -silent -id "$kvorn_window" > "$work/$mode-f1.xwd" || { kvorn_stop; exit 1; }
    fi
    kvorn_stop
    exit 0
fi

for tool in xdotool xwd xvfb-run python3; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
kvorn_workspace
export HOME="$work" XDG_DATA_HOME="$work/xdg" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
cp -r "$root/data" "$work/D"
if grep -q "SHOW_FPS" "$work/D/prog.xml"; then echo "the shipped prog.xml turns SHOW_FPS on"; exit 1; fi
mkdir -p "$work/D/base/stages/ci"
cp "$root/tests/fixtures/editor/one-crate.xml" "$work/D/base/stages/ci/"
status=0
for mode in on off; do
    [ "$mode" = on ] && developer=true || developer=false
    rm -rf "$work/D-$mode"
    cp -r "$work/D" "$work/D-$mode"
    cat > "$work/D-$mode/developer.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="PARAMETERS">
    <node id="DEVELOPER" developer_mode="$developer" logging="true" logging_verbose_level="INFO" console="true" />
  </array>
</root>
XML
    kvorn_intro_data "$work/D-$mode" "$work/R-$mode" stages/ci/one-crate.xml || exit 1
    mkdir -p "$work/T-$mode"
    timeout 400 xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" "$root" --drive "$work" "$mode" ||
        { echo "the run with developer mode $mode failed"; tail -n 40 "$work/out-$mode.txt"; status=1; continue; }
done
[ "$status" = 0 ] || exit 1
python3 "$here/xwd_overlay_pixels.py" readout "$work/on-plain.xwd" 8 || status=1
python3 "$here/xwd_overlay_pixels.py" bands "$work/on-plain.xwd" "$work/on-f1.xwd" || status=1
python3 "$here/xwd_overlay_pixels.py" readout "$work/off-plain.xwd" 0 || status=1
[ "$status" = 0 ] && echo "the overlay's readout and lines are on screen"
exit $status
