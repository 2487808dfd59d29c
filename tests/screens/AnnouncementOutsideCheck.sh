#!/bin/sh
# From outside, in an X server of its own (1280x720), with --features ANNOUNCEMENTS and a profile
# of 15 minutes' play ("!INFO" "time_active" 900000): the main menu pushes "Announcement", whose
# centre shows the welcome picture's sign colour (230, 120, 40, within 2); a held click on "Back"
# removes the screen; the profile then holds ANNOUNCEMENTS "welcome" "shown" "1"; the next start
# pushes the screen and removes it at once, before it is ever fully entered.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

centre_colour() {
    kvorn_freeze
    xwd -silent -id "$kvorn_window" > "$work/announcement.xwd"
    kvorn_thaw
    python3 - "$work/announcement.xwd" "$here/../framework" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from xwd_pixels import read_pixels
width, height, pixel = read_pixels(sys.argv[1])
r, g, b = pixel(width // 2, int(height * 0.46))
print("centre", r, g, b)
sys.exit(0 if abs(r - 230) <= 2 and abs(g - 120) <= 2 and abs(b - 40) <= 2 else 1)
PY
}

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    data="$4"
    kvorn_start "$work/game" "$work/game.txt" "$kvorn" --data "$data" --user-dir "$work/game" --unattended --features ANNOUNCEMENTS
    kvorn_wait_line "PushScreen: 'Announcement'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_entered Announcement 30 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    kvorn_game_sleep 1 || { kvorn_stop; exit 1; }
    kvorn_until 20 centre_colour || { echo "no picture at the centre"; kvorn_stop; exit 1; }
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    for _ in 1 2 3 4; do
        xdotool mousemove --window "$kvorn_window" 794 648 && sleep 0.3 && xdotool mousedown 1 && sleep 0.3 &&
            xdotool mouseup 1
        kvorn_wait_line "Removing 'Announcement' from Screen Stack." 10 2>/dev/null && break
    done
    kvorn_stop
    cp "$(find "$work/game" -name "*.log" -type f | head -n 1)" "$work/first.log"
    find "$work/game" -name "*.log" -type f -delete
    kvorn_start "$work/game" "$work/game2.txt" "$kvorn" --data "$data" --user-dir "$work/game" --unattended --features ANNOUNCEMENTS
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2
    kvorn_stop
    exit 0
fi

for tool in xvfb-run xdotool xwd python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
data=$(cd "$here/../../data" && pwd)
mkdir -p "$work/game"
kvorn_write_profile "$work/game" weapons/pistol.xml
sed -i 's#<node id="time_active" value="1" />#<node id="time_active" value="900000" />#' "$work/game/profiles/0.xml"
grep -q 'value="900000"' "$work/game/profiles/0.xml" || { echo "no play time in the profile"; exit 1; }
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work" "$data"
drive=$?
status=0
[ "$drive" = 0 ] || { echo "the game run failed"; tail -n 30 "$work/game.txt"; status=1; }
second=$(find "$work/game" -name "*.log" -type f | head -n 1)
first="$work/first.log"
[ "$(grep -c "Removing 'Announcement' from Screen Stack." "$first")" = 1 ] ||
    { echo "Back did not remove the announcement"; status=1; }
profile=$(python3 "$here/../framework/profile_text.py" "$work/game/profiles/0.xml" 2> /dev/null || cat "$work/game/profiles/0.xml")
echo "$profile" | grep -A3 'id="ANNOUNCEMENTS"' | grep -q '<node id="welcome" shown="1"' ||
    { echo "the profile does not hold the welcome as shown"; status=1; }
[ "$(grep -c "PushScreen: 'Announcement'" "$second")" = 1 ] || { echo "the next start did not push the screen"; status=1; }
[ "$(grep -c "Removing 'Announcement' from Screen Stack." "$second")" = 1 ] ||
    { echo "the next start did not remove the screen"; status=1; }
# Closed before it is seen: the screen never finishes entering.
[ "$(grep -c "Screen 'Announcement' has entered." "$second")" = 0 ] || { echo "the next start showed the screen"; status=1; }
exit $status
