#!/bin/sh
# From outside: kvorn in an X server of its own shows the widget gallery's menu through the probe
# verb "ui"; a Lua probe file prints where the buttons and the music slider lie, and xdotool then
#   clicks "Options"            -> "PushScreen: 'GalleryOptions'" and the menu's OnClick print;
#   clicks 75 % along the music slider -> "Gallery: music 0.75" (within 0.02);
#   presses Escape              -> "Removing 'GalleryOptions' from Screen Stack.";
#   presses Down, then Return   -> the menu's OnClick names "Lists", the button below "Options",
#                                  and a window dump shows the selector corner's amber at that
#                                  button's four corners.
# At frame 1200 the probe's "close" (the close button's event) pushes the preloaded
# "ExitConfirmation" and the frames go on: a Lua probe file prints at frame 1260.
# Exit 77 (skipped) for the pixel part only while the renderer cannot draw.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
kvorn_home
cat > "$user/where.lua" <<'LUA'
local function box(path)
    local x, y = GetProperty (path .. ":center_position")
    return math.floor (x) .. " " .. math.floor (y) .. " " .. math.floor (GetProperty (path .. ":width")) .. " " ..
           math.floor (GetProperty (path .. ":height"))
end
Print ("Input check: options " .. box ("/GalleryMenu/Options") .. " lists " .. box ("/GalleryMenu/Lists"))
LUA
# The slider has its size once its screen is entered (its bitmaps load then): asked later.
cat > "$user/music.lua" <<'LUA'
local x, y = GetProperty ("/GalleryOptions/MusicVolume:center_position")
Print ("Input check: music " .. math.floor (x) .. " " .. math.floor (y) .. " " ..
       math.floor (GetProperty ("/GalleryOptions/MusicVolume:width")) .. " end")
LUA
echo 'Print ("Input check: alive")' > "$user/alive.lua"
printf '1 ui GalleryMenu\n30 lua user://where.lua\n300 lua user://music.lua\n1200 close\n1260 lua user://alive.lua\n' \
    > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --size 1280x720 --probe "$1/probe.txt"
    log() { find "$1/state" -name "*.log" | head -n 1; }
    kvorn_wait_line "Input check: options" || { echo 1 > "$1/steps.txt"; kvorn_stop; exit 0; }
    set -- "$1" "$2" $(sed -n "s/.*Input check: options \([-0-9 ]*\) lists \([-0-9 ]*\)$/\1 \2/p" "$(log "$1")")
    # $3..$6 Options x y w h, $7..$10 Lists
    window=$(xdotool search --sync --name "^Kvorn" | head -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null
    click() { xdotool mousemove --window "$window" "$1" "$2" && sleep 0.2 && xdotool click 1; }
    step=1
    click "$3" "$4" && kvorn_wait_line "Gallery: clicked Options" 90 && kvorn_wait_line "PushScreen: '"'"'GalleryOptions'"'"'" 20 &&
        kvorn_wait_line "Input check: music" 90 && step=2 &&
        music=$(sed -n "s/.*Input check: music \([-0-9 ]*\) end$/\1/p" "$(log "$1")") &&
        set -- "$@" $music && click $(( ${11} - ${13} / 2 + 8 + (${13} - 16) * 3 / 4 )) "${12}" &&
        kvorn_wait_line "Gallery: music" 90 && step=3 &&
        xdotool key --window "$window" Escape && kvorn_wait_line "Removing '"'"'GalleryOptions'"'"' from Screen Stack." 20 &&
        sleep 0.5 && step=4 &&
        xdotool key --window "$window" Down && sleep 0.5 && xdotool key --window "$window" Return &&
        kvorn_wait_line "Gallery: clicked Lists" 90 && sleep 1 && step=5 &&
        window=$(xdotool search --name "^Kvorn" | head -n 1) && xwd -silent -id "$window" > "$1/shot.xwd" && step=6 &&
        kvorn_wait_line "PushScreen: '"'"'ExitConfirmation'"'"'" 60 && kvorn_wait_line "Input check: alive" 90 && step=0
    echo "$step" > "$1/steps.txt"
    echo "$7 $8 $9 ${10}" > "$1/lists.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
step=$(cat "$work/steps.txt" 2>/dev/null)
if [ "$step" != 0 ]; then
    echo "the run stopped at step $step"
    grep -i "input check\|gallery\|screen\|error" "$log" | head -30
    exit 1
fi
music=$(sed -n "s/.*Gallery: music \([0-9.]*\).*/\1/p" "$log" | tail -n 1)
python3 -c "import sys; v = float(sys.argv[1]); sys.exit(0 if abs(v - 0.75) <= 0.02 else 1)" "$music" ||
    { echo "the slider says $music, not 0.75"; exit 1; }
if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped (pixels): the renderer does not make the built-in shader programs yet"
    exit 77
fi
# The corner picture's amber (255, 190, 0) within a few pixels inside each corner of "Lists".
set -- $(cat "$work/lists.txt")
python3 - "$here/../graphics/xwd_pixel.py" "$work/shot.xwd" "$@" <<'PY' || exit 1
import subprocess, sys
tool, shot, cx, cy, w, h = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
corners = {"top left": (cx - w // 2, cy - h // 2, 1, 1), "top right": (cx + w // 2, cy - h // 2, -1, 1),
           "bottom right": (cx + w // 2, cy + h // 2, -1, -1), "bottom left": (cx - w // 2, cy + h // 2, 1, -1)}
bad = []
for name, (x, y, sx, sy) in corners.items():
    found = False
    for d in range(0, 9):
        for e in range(-4, 5):
            for px, py in ((x + sx * d, y + e), (x + e, y + sy * d)):
                r, g, b = map(int, subprocess.check_output(["python3", tool, shot, str(px), str(py)]).split())
                if r > 200 and 140 < g < 230 and b < 80:
                    found = True
                    break
            if found:
                break
        if found:
            break
    if not found:
        bad.append(name)
if bad:
    print("no selector amber at the", ", ".join(bad), "corner(s) of Lists", (cx, cy, w, h))
    sys.exit(1)
print("selector corners of Lists found around", (cx, cy, w, h))
PY
echo "music $music"
exit 0
