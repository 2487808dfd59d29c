#!/bin/sh
# From outside, in an X server of its own (1280x720), on a copy of the data folder (links to the
# real files) whose "StartMenu" shows "Credits" alone: two window dumps about three seconds of game
# time apart show the lines 50 pixels a second higher (within 5 percent) on a dark backdrop (rows
# between the lines are dark: without it the lines smeared over their earlier frames), and Escape
# leaves for the metagame ("Timeline starting event 'KvornMetagame' after transition").
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/game" "$work/game.txt" "$kvorn" --data "$work/res" --user-dir "$work/game" --unattended --fixed-step
    kvorn_wait_entered Credits 90 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    # Each dump right at a line of the clock trace, with the game's time of that line: a wait of
    # one second between dumps taken at any moment was up to a quarter second short or long of it.
    kvorn_game_sleep 2 || { kvorn_stop; exit 1; }
    for dump in 1 2; do
        kvorn_clock_tick || { kvorn_stop; exit 1; }
        kvorn_freeze
        kvorn_clock_ms > "$work/clock$dump.txt"
        xwd -silent -id "$kvorn_window" > "$work/credits$dump.xwd" || { kvorn_thaw; kvorn_stop; exit 1; }
        kvorn_thaw
        # Three seconds apart: the few frames a dump may lag its clock line weigh little.
        [ "$dump" = 2 ] || kvorn_game_sleep 2.75 || { kvorn_stop; exit 1; }
    done
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    xdotool key Escape
    kvorn_wait_line "Timeline starting event 'KvornMetagame' after transition" 30 || { kvorn_stop; exit 1; }
    kvorn_stop
    exit 0
fi

for tool in xvfb-run xdotool xwd python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
data=$(cd "$here/../../data" && pwd)
mkdir -p "$work/res/base" "$work/game"
for entry in "$data"/*; do
    [ "$(basename "$entry")" = base ] || ln -s "$entry" "$work/res/$(basename "$entry")"
done
for entry in "$data"/base/*; do
    [ "$(basename "$entry")" = timeline.xml ] || ln -s "$entry" "$work/res/base/$(basename "$entry")"
done
sed 's#<node id="StartMenu" type="MENU" screens="Background,MainMenu" key_screen="MainMenu" />#<node id="StartMenu" type="MENU" screens="Credits" key_screen="Credits" />#' \
    "$data/base/timeline.xml" > "$work/res/base/timeline.xml"
grep -q 'screens="Credits"' "$work/res/base/timeline.xml" || { echo "the timeline's StartMenu was not found"; exit 1; }
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" || { tail -n 20 "$work/game.txt"; exit 1; }
# The rows' bright pixels in both dumps; the lines have moved up by the shift that matches best.
python3 - "$work/credits1.xwd" "$work/credits2.xwd" "$here/../framework" "$(cat "$work/clock1.txt")" "$(cat "$work/clock2.txt")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from xwd_pixels import read_pixels

def rows(path):
    width, height, pixel = read_pixels(path)
    out = []
    for y in range(height):
        n = 0
        for x in range(width // 6, width - width // 6, 2):
            r, g, b = pixel(x, y)
            n += r > 150 and g > 150 and b > 150
        out.append(n)
    return out

a, b = rows(sys.argv[1]), rows(sys.argv[2])
if sum(a) < 200 or sum(b) < 200:
    print("no lines to be seen:", sum(a), sum(b))
    sys.exit(1)
for name, rows_of in (("first", a), ("second", b)):
    dark = sum(1 for n in rows_of[20:int(len(rows_of) * 0.7)] if n == 0)
    if dark * 4 < int(len(rows_of) * 0.7) - 20:
        print("the %s dump has %d dark rows among its lines: the lines smear" % (name, dark))
        sys.exit(1)
seconds = (int(sys.argv[5]) - int(sys.argv[4])) / 1000.0
if not 2 <= seconds <= 4:
    print("the dumps are %.2f s of game time apart" % seconds)
    sys.exit(1)
# Rows above the lowest 30 percent, where lines fade and slide aside as they come in.
best, shift = None, 0
for s in range(0, 231):
    cost = sum(abs(a[y + s] - b[y]) for y in range(20, int(len(b) * 0.7) - 230))
    if best is None or cost < best:
        best, shift = cost, s
print("the lines moved up by %d pixels in %.2f s of game time" % (shift, seconds))
sys.exit(0 if abs(shift - 50 * seconds) <= max(5, 0.05 * 50 * seconds) else 1)
PY
