#!/bin/sh
# From outside, each run in an X server of its own (1280x720), with OpenAL Soft's wave driver writing
# what would be heard: the main menu's "Intro" is clicked (press, 0.1 s, release) and the start
# stage, which names no track, begins. The game picks an in-game track once the level is set up
# ("Playing next 'music/in-game/..." with the stage's first update, after "Total level init took");
# the capture sounds from 0.5 s after that line (nine 0.1 s windows in ten), and window dumps from
# +0.8 s after the track's start show the white now-playing caption in its box while it holds (until
# +2.4 s) and none there in a frame drawn after +3.5 s. A second run whose profile bans every track hears no track from 2.2 s on: at most a
# third of its 0.1 s windows sound (the stage's own short effects).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The capture's size in bytes now (0 before the driver opened it).
capture_bytes() {
    stat -c %s "$run/capture.wav" 2> /dev/null || echo 0
}

# Seconds since the stage began, by the wall clock the wave driver writes at.
since_start() {
    awk -v s="$start_ms" -v n="$(date +%s%3N)" 'BEGIN { print (n - s) / 1000 }'
}

# Waits until SECONDS have passed since the stage began: one sleep for what is left (a loop that
# looked every 0.02 s started three processes a look, beside the game whose sound it records).
sleep_until() {
    sleep "$(awk -v s="$start_ms" -v n="$(date +%s%3N)" -v u="$1" 'BEGIN { d = u - (n - s) / 1000; print (d > 0 ? d : 0) }')"
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$4" --user-dir "$run/game" --unattended
    kvorn_wait_line "PushScreen: 'MainMenu'" 90 || { kvorn_stop; exit 1; }
    window=$(xdotool search --name "^Kvorn" 2> /dev/null | head -n 1)
    [ -n "$window" ] || { echo "no window"; kvorn_stop; exit 1; }
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    sleep 0.5
    xdotool windowfocus --sync "$window" 2> /dev/null
    clicked=1
    # A loaded machine was seen to lose a click on a menu that had come in: up to three more.
    for _ in 1 2 3 4; do
        xdotool mousemove --window "$window" 640 376 && sleep 0.3 && xdotool mousedown 1 && sleep 0.1 &&
            xdotool mouseup 1
        kvorn_wait_line "Timeline starting event 'Intro'" 20 2> /dev/null && { clicked=0; break; }
        kvorn_running || break
    done
    [ "$clicked" = 0 ] || { echo "the click on Intro started no event"; kvorn_stop; exit 1; }
    # Looked for every 0.01 s: the wall clock of the capture counts from here.
    kvorn_watch --has "Total level init took" --game-seconds 120 --every 0.01
    case $? in
        0) ;;
        1) echo "the game ended before the stage began"; exit 1 ;;
        *) echo "the stage did not begin"; kvorn_stop; exit 1 ;;
    esac
    start_ms=$(date +%s%3N)
    capture_bytes > "$run/start-bytes.txt"
    if [ "${5:-}" = music ]; then
        # The caption's three seconds run on the wall clock from the track's start, which a loaded
        # machine reaches a few frames after the level's: the dumps count from there.
        kvorn_wait_line "Playing next 'music/in-game/" 20 || { kvorn_stop; exit 1; }
        start_ms=$(date +%s%3N)
        # The track starts with the stage's first update, once the loading screen has gone: the
        # capture is heard from there.
        capture_bytes > "$run/start-bytes.txt"
        # Window dumps take a while on a loaded machine: as many as fit while the caption holds.
        sleep_until 0.8
        n=0
        while [ "$(awk -v t="$(since_start)" 'BEGIN { print (t < 2.4) ? 1 : 0 }')" = 1 ]; do
            n=$((n + 1))
            at=$(since_start)
            xwd -silent -id "$window" > "$run/caption-$n.xwd" && echo "$n $at" >> "$run/caption-at.txt"
        done
        sleep_until 3.5
        # A slow frame shows in the window long after it was drawn: two more quarters of the game's
        # clock make sure the dump shows a frame drawn after +3.5 s.
        kvorn_clock_tick && kvorn_clock_tick
        echo "$(since_start)" > "$run/after-at.txt"
        xwd -silent -id "$window" > "$run/after.xwd"
    fi
    sleep_until 5
    kvorn_stop
    exit 0
fi

for tool in xvfb-run xdotool xwd python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing"; exit 77; }
done
kvorn_home
data=$(cd "$here/../../data" && pwd)
status=0
for kind in music banned; do
    run="$work/$kind"
    mkdir -p "$run/game"
    kvorn_write_profile "$run/game" weapons/pistol.xml
    if [ "$kind" = banned ]; then
        sed -i 's#</root>#<array id="KVORNBOX_BANS"><node id="music/in-game/Night_Drive" banned="1" /><node id="music/in-game/Rain_and_Neon" banned="1" /></array>\n</root>#' \
            "$run/game/profiles/0.xml"
    fi
    printf '[general]\nchannels=stereo\nsample-type=int16\nfrequency=48000\n[wave]\nfile=%s/capture.wav\n' "$run" \
        > "$run/alsoft.conf"
    ALSOFT_DRIVERS=wave ALSOFT_CONF="$run/alsoft.conf" xvfb-run -a -s "-screen 0 1280x720x24" \
        sh "$0" "$kvorn" --drive "$run" "$data" "$kind" || { echo "the $kind run failed"; tail -n 30 "$run/game.txt"; exit 1; }
    log=$(find "$run/game" -name "*.log" -type f | head -n 1)
    [ -n "$log" ] || { echo "the $kind run wrote no log"; exit 1; }
    if [ "$kind" = music ]; then
        # The track is chosen with the stage's first update, once it is on the screen: after the
        # level's start ("Total level init took"), not behind the loading screen.
        awk '/Loading level .stages\/start.xml. took/ { loaded = NR } /Total level init took/ { if (loaded) init = NR }
             /Playing next .music\/in-game\// { if (init) played = NR } END { exit !(loaded && init && played) }' "$log" ||
            { echo "no \"Playing next 'music/in-game/...'\" once the start stage has started"; status=1; }
        grep -h "Playing next '" "$log"
    else
        grep -q "Playing next 'music/in-game/" "$log" && { echo "a banned track was played"; status=1; }
    fi
    python3 - "$run" "$kind" <<'PY' || status=1
import math, struct, sys
run, kind = sys.argv[1], sys.argv[2]
data = open(run + "/capture.wav", "rb").read()
at = data.find(b"data")
if at < 0:
    sys.exit("no data in the %s capture" % kind)
start = max(0, (int(open(run + "/start-bytes.txt").read()) - (at + 8)) // 4)
count = (len(data) - at - 8) // 4
frames = struct.unpack("<%dh" % (count * 2), data[at + 8:at + 8 + count * 4])
rate = 48000

def rms(a, b):
    a, b = max(0, a), min(count, b)
    if b <= a:
        return None
    total = sum((frames[2 * i] / 32768.0) ** 2 + (frames[2 * i + 1] / 32768.0) ** 2 for i in range(a, b))
    return math.sqrt(total / (2 * (b - a)))

def windows(first, last):
    out = []
    t = first
    while t + 0.1 <= last + 1e-9:
        out.append((t, rms(start + int(t * rate), start + int((t + 0.1) * rate))))
        t += 0.1
    return out

if kind == "music":
    heard = windows(0.5, 3.3)
    print("music: RMS from 0.5 s to 3.3 s after the track's line: %s" % " ".join("%.3f" % v for _, v in heard if v is not None))
    # A track may hold a short quiet beat of its own: nine windows in ten sound.
    if any(v is None for _, v in heard) or sum(1 for _, v in heard if v <= 0.01) > len(heard) // 10:
        sys.exit("the track is not heard from 0.5 s after its line")
else:
    quiet = windows(2.2, 4.0)
    print("banned: RMS from 2.2 s to 4.0 s after the start: %s" % " ".join("%.4f" % v for _, v in quiet if v is not None))
    # The stage's own one-off effects (0.3 s each) still sound; a track would fill the
    # whole span, as the music run's windows all do.
    sounding = sum(1 for _, v in quiet if v is not None and v >= 0.001)
    if any(v is None for _, v in quiet) or sounding > len(quiet) // 3:
        sys.exit("music is heard with every track banned (%d of %d windows sound)" % (sounding, len(quiet)))
PY
done

# The caption's box: the icon at the UI area's top-left corner + (10k, 10k), the text from
# x0 + 42k, one line high (k = 1 in a 1280 x 720 window). The box starts right of the HUD's credit
# count, whose digits are drawn light at (40..52, 25..40).
white() {
    python3 - "$1" "$here/../framework" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from xwd_pixels import read_pixels
width, height, pixel = read_pixels(sys.argv[1])
print(sum(1 for y in range(0, min(height, 60)) for x in range(56, min(width, 400))
          if all(c > 220 for c in pixel(x, y)[:3])))
PY
}
run="$work/music"
shown=0
while read -r n at; do
    pixels=$(white "$run/caption-$n.xwd") || exit 1
    echo "white caption pixels at +$at s: $pixels"
    [ "$pixels" -gt "$shown" ] && shown=$pixels
done < "$run/caption-at.txt"
gone=$(white "$run/after.xwd") || exit 1
echo "white caption pixels at +$(cat "$run/after-at.txt") s: $gone"
[ "$shown" -gt 20 ] || { echo "no caption from +0.8 s while it holds"; status=1; }
[ "$gone" -eq 0 ] || { echo "the caption is still shown at +3.5 s"; status=1; }
exit $status
