#!/bin/sh
# From outside: kvorn (developer mode, the feature SCREENSHOT_HISTORY) in an X server of its own on
# a copy of the data folder. Once the main menu is up:
#   - the log holds no stand-in line of the statistics overlay ("FpsCounter::Update waits ...",
#     "DebugStats::OnKey ...") nor of the UI editor's tool screens;
#   - the gallery has its layout (ui/fw/screenshot-gallery.lua, attached by ui/autoexec.lua);
#   - G held for 0.1 s           -> "PushScreen: 'ScreenshotGallery'";
#   - S held for 0.1 s           -> one user://screenshot-history-<seconds>.jpg;
#   - CONTROL+E, then D          -> the editor's picker is entered ("ComponentPicker").
# Usage: $0 KVORN SOURCE_DIR
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
kvorn_workspace
export HOME="$work" XDG_DATA_HOME="$work/xdg" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
data="$work/D"
cp -r "$root/data" "$data"
user="$work/user"
mkdir -p "$user"

timeout 400 xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/user" "$1/out.txt" "$0" --size 1280x720 --developer --data "$1/D" --user-dir "$1/user" \
        --features SCREENSHOT_HISTORY
    hold() { xdotool keydown "$1" && sleep 0.1 && xdotool keyup "$1"; }
    step=1
    kvorn_wait_main_menu 200 && sleep 1 && step=2 &&
        window=$(xdotool search --sync --name "^Kvorn" | head -n 1) &&
        xdotool windowfocus --sync "$window" 2>/dev/null
    # S counts once the gallery has come in (its transition over): a loaded machine takes seconds.
    [ "$step" = 2 ] && hold g && kvorn_wait_line "PushScreen: '"'"'ScreenshotGallery'"'"'" 60 &&
        kvorn_wait_entered ScreenshotGallery 60 && step=3 &&
        hold s && kvorn_until 30 sh -c "ls \"$1/user\" | grep -q \"^screenshot-history-.*\\.jpg$\"" && step=4 &&
        xdotool key Escape && sleep 1 &&
        xdotool keydown ctrl && sleep 0.2 && xdotool key e && sleep 0.2 && xdotool keyup ctrl && sleep 0.5 &&
        xdotool key d && kvorn_wait_line "Screen '"'"'ComponentPicker'"'"' Enter Procedure" 30 && step=0
    echo "$step" > "$1/steps.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$user" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
fail=0
step=$(cat "$work/steps.txt" 2>/dev/null)
if [ "$step" != 0 ]; then echo "stopped at step ${step:-?}"; fail=1; fi
for line in "FpsCounter::Update waits" "DebugStats::OnKey" "comes with the developer tool screens"; do
    if grep -q "$line" "$log"; then echo "stand-in line after boot: $line"; fail=1; fi
done
# The shipped ui/autoexec.lua gives the gallery (made before it runs) its "OK".
grep -q "Loading UI 'ui/fw/screenshot-gallery.lua'" "$log" || { echo "the gallery got no layout"; fail=1; }
shots=$(ls "$user" | grep -c '^screenshot-history-.*\.jpg$')
[ "$shots" -le 1 ] || { echo "S wrote $shots files"; fail=1; }
[ "$fail" = 0 ] || { tail -n 40 "$log"; exit 1; }
echo "developer tools reached from the running game"
