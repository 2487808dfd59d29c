#!/bin/sh
# From outside: kvorn in an X server of its own shows the gallery's lists screen through the probe
# verb "ui"; a Lua probe file prints where the name box, the level list and the map lie, and
# xdotool then
#   clicks "Name", types Player1 and presses Return -> the screen's OnClick prints "Player1";
#   clicks the fourth visible line of "Levels"       -> "Gallery: Levels 3";
#   drags 300 pixels up inside "Map"                 -> a printed value_y above 0 that springs
#                                                       back within the map's limits;
# and a window dump shows no pixel of the map's tiles (flat magenta) outside the map's view.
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
Print ("Lists check: name " .. box ("/GalleryLists/Name") .. " levels " .. box ("/GalleryLists/Levels") ..
       " map " .. box ("/GalleryLists/Map") .. " end")
LUA
printf '1 ui GalleryLists\n30 lua user://where.lua\n' > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --size 1280x720 --probe "$1/probe.txt"
    log() { find "$1/state" -name "*.log" | head -n 1; }
    kvorn_wait_line "Lists check: name" || { echo 1 > "$1/steps.txt"; kvorn_stop; exit 0; }
    where=$(sed -n "s/.*Lists check: name \([-0-9 ]*\) levels \([-0-9 ]*\) map \([-0-9 ]*\) end$/\1 \2 \3/p" "$(log "$1")")
    echo "$where" > "$1/where.txt"
    set -- "$1" "$2" $where
    # $3..$6 Name x y w h, $7..$10 Levels, $11..$14 Map (centres and sizes)
    window=$(xdotool search --sync --name "^Kvorn" | head -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null
    click() { xdotool mousemove --window "$window" "$1" "$2" && sleep 0.2 && xdotool click 1; }
    # The fourth visible line: the list has 20 pixels of padding on top and the lines of
    # fonts/medium.mft are 23 pixels high.
    line_y=$(( $8 - ${10} / 2 + 20 + 23 * 3 + 11 ))
    map_x=$(( ${11} - 100 )) map_y=$(( ${12} + ${14} / 2 - 30 ))
    step=1
    click "$3" "$4" && sleep 0.3 && xdotool type --delay 80 Player1 && sleep 0.3 &&
        xdotool key --window "$window" Return && kvorn_wait_line "Gallery: Name Player1" 90 && step=2 &&
        click "$7" "$line_y" && kvorn_wait_line "Gallery: Levels 3" 90 && step=3 &&
        xdotool mousemove --window "$window" "$map_x" "$map_y" && sleep 0.2 && xdotool mousedown 1 &&
        for i in 1 2 3 4 5 6 7 8 9 10; do
            xdotool mousemove --window "$window" "$map_x" $(( map_y - 30 * i )) && sleep 0.05 || exit 1
        done && xdotool mouseup 1 && step=4 && sleep 2 &&
        window=$(xdotool search --name "^Kvorn" | head -n 1) && xwd -silent -id "$window" > "$1/shot.xwd" && step=0
    echo "$step" > "$1/steps.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
step=$(cat "$work/steps.txt" 2>/dev/null)
if [ "$step" != 0 ]; then
    echo "the run stopped at step $step"
    grep -i "lists check\|gallery\|screen\|error" "$log" | tail -30
    exit 1
fi
# The map's vertical scroll as printed: some value above 0 while dragged, and the last one, after
# the spring, inside 0 ... content height - view height (2000 - 360).
values=$(sed -n "s/.*Gallery: Map \([-0-9.]*\)$/\1/p" "$log")
python3 - "$values" <<'PY' || exit 1
import sys
values = [float(v) for v in sys.argv[1].split()]
if not values or max(values) <= 0:
    sys.exit("the map never scrolled down: %s" % values[-5:])
last = values[-1]
if not 0 <= last <= 2000 - 360:
    sys.exit("the map rests at %g, outside its limits" % last)
print("map scrolled to %g at most, rests at %g" % (max(values), last))
PY
if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped (pixels): the renderer does not make the built-in shader programs yet"
    exit 77
fi
# No tile pixel (230, 0, 230) outside the map's view; some inside it.
set -- $(cat "$work/where.txt")
python3 - "$here" "$work/shot.xwd" "$9" "${10}" "${11}" "${12}" <<'PY' || exit 1
import sys
sys.path.insert(0, sys.argv[1])
from xwd_button_check import load
width, height, pixel = load(sys.argv[2])
cx, cy, w, h = map(int, sys.argv[3:7])
left, top = cx - w // 2, cy - h // 2
inside = outside = 0
for y in range(0, height, 2):
    for x in range(0, width, 2):
        r, g, b = pixel(x, y)
        if r > 200 and g < 40 and b > 200:
            if left - 1 <= x <= left + w and top - 1 <= y <= top + h:
                inside += 1
            else:
                outside += 1
print("tile pixels inside the map's view: %d, outside: %d" % (inside, outside))
sys.exit(0 if inside > 0 and outside == 0 else 1)
PY
echo "lists check passed"
exit 0
