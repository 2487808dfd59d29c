#!/bin/sh
# From outside: kvorn in an X server of its own runs on a copy of the data folder that holds a
# developer.xml with one screenshot size, with the feature GRAB_SPLASH, and shows "GalleryEdit"
# through the probe verb "ui". xdotool then
#   holds CONTROL and presses S  -> user://screenshot-001-1024x768.png, every pixel opaque;
#   (the probe posts the console line PushScreen("GalleryEffects", 0), which the host's keys
#   cannot type: they type characters without SHIFT)
#                                -> "Entered 'PushScreen("GalleryEffects", 0)'", then PopScreen() so
#                                   GalleryEdit is on top again;
#   holds CONTROL and presses E  -> edit mode; a click on "button7" selects it;
#   presses C and S              -> "Exporting UISet to '...'" and the copy's ui/gallery/edit.lua
#                                   holds CreateComp ("Button", "button8");
# The source tree's data folder stays untouched.
# Usage: $0 KVORN SOURCE_DIR
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xvfb-run python3; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../support/KvornRunTestSupport.sh"
kvorn_workspace
export HOME="$work" XDG_DATA_HOME="$work/xdg" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
data="$work/D"
cp -r "$root/data" "$data"
cat > "$data/developer.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="SCREENSHOTS">
    <node width="1024" height="768" />
  </array>
</root>
XML
user="$work/user"
mkdir -p "$user"
cat > "$user/where.lua" <<'LUA'
local x, y = GetProperty ("/GalleryEdit/button7:center_position")
Print ("Editor check: button7 " .. math.floor (x) .. " " .. math.floor (y) .. " end")
LUA
printf '1 ui GalleryEdit\n30 lua user://where.lua\n40 console PushScreen("GalleryEffects", 0)\n50 console PopScreen()\n' > "$work/probe.txt"
before=$(cd "$root" && git status --porcelain data 2>/dev/null)

timeout 400 xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/user" "$1/out.txt" "$0" --size 1280x720 --developer --data "$1/D" --user-dir "$1/user" \
        --features GRAB_SPLASH --probe "$1/probe.txt"
    log() { find "$1/user" -name "*.log" | head -n 1; }
    step=1
    kvorn_wait_line "Editor check: button7" || { echo 1 > "$1/steps.txt"; kvorn_stop; exit 0; }
    set -- "$1" "$2" $(sed -n "s/.*Editor check: button7 \([-0-9]*\) \([-0-9]*\) end$/\1 \2/p" "$(log "$1")")
    window=$(xdotool search --sync --name "^Kvorn" | head -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null
    # A person holds CONTROL while pressing the letter: the game reads the held key.
    chord() { xdotool keydown ctrl && sleep 0.3 && xdotool key "$1" && sleep 0.3 && xdotool keyup ctrl; }
    chord s && kvorn_wait_line "Saving screenshot 1024x768." 90 && step=2 &&
        kvorn_until 30 test -s "$1/user/screenshot-001-1024x768.png" && sleep 0.5 && step=3 &&
        kvorn_wait_line "Entered '"'"'PushScreen(\"GalleryEffects\", 0)'"'"'" 30 &&
        kvorn_wait_line "Entered '"'"'PopScreen()'"'"'" 30 && sleep 1 && step=4 &&
        chord e && sleep 1 && step=5 &&
        xdotool mousemove --window "$window" "$3" "$4" && sleep 0.3 && xdotool click 1 && sleep 0.5 &&
        xdotool key c && sleep 0.3 && xdotool key s && kvorn_wait_line "Exporting UISet to '"'"'" 30 && step=0
    echo "$step" > "$1/steps.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$user" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
step=$(cat "$work/steps.txt" 2>/dev/null)
if [ "$step" != 0 ]; then
    echo "the run stopped at step $step"
    grep -i "editor check\|screenshot\|entered\|component\|export\|error\|warning" "$log" | head -30
    exit 1
fi
status=0
python3 "$here/png_alpha_check.py" "$user/screenshot-001-1024x768.png" 1024 768 || status=1
grep -qF 'CreateComp ("Button", "button8");' "$data/base/ui/gallery/edit.lua" ||
    { echo "no button8 in the saved layout"; cat "$data/base/ui/gallery/edit.lua"; status=1; }
grep -qF "Exporting UISet to '" "$log" && grep "Exporting UISet" "$log"
after=$(cd "$root" && git status --porcelain data 2>/dev/null)
[ "$before" = "$after" ] || { echo "the run changed data/: $after"; status=1; }
exit $status
