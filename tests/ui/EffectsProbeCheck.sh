#!/bin/sh
# From outside: kvorn in an X server of its own shows GalleryEffects through the probe verb "ui",
# with OpenAL Soft's wave driver writing what would be heard. A window dump must show lit spark
# pixels around the sparkle emitter and none in the far corner; the capture must hold the ambient
# loop while the screen is up (RMS above 0.01) and silence (RMS below 0.001) once its half-second
# fade-out (of the game's time) after PopScreen() has passed, for a second of the wall clock.
# Exit 77 (skipped) for the pixel part only while the renderer cannot draw.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
kvorn_home
echo "PopScreen()" > "$user/pop.lua"
# Ten seconds of the game's time up: window dumps on a loaded machine take seconds each.
printf '1 ui GalleryEffects\n600 lua user://pop.lua\n' > "$work/probe.txt"
printf '[general]\nchannels=stereo\nsample-type=int16\nfrequency=48000\n[wave]\nfile=%s/capture.wav\n' "$work" \
    > "$work/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF="$work/alsoft.conf"

xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --size 1280x720 --probe "$1/probe.txt"
    # Lit pixels (red above 100) in the window box: "x0 y0 x1 y1" -> their count.
    lit() {
        python3 - "$1/shot.xwd" $2 <<EOF
import struct, sys
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, line = f[0], f[4], f[5], f[7], f[11], f[12]
red = f[14]
shift = (red & -red).bit_length() - 1
x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
count = 0
for y in range(max(0, y0), min(height, y1)):
    for x in range(max(0, x0), min(width, x1)):
        at = header + 12 * f[19] + y * line + 4 * x
        value = struct.unpack("<I" if order == 0 else ">I", data[at:at + 4])[0]
        if ((value & red) >> shift) * 255 // (red >> shift) > 100:
            count += 1
print(count)
EOF
    }
    shot() {
        log=$(find "$1/state" -name "*.log" | head -n 1)
        grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log" && return 0
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$1/shot.xwd" || return 1
        # The sparkle emitter sits at (384, 288) of the 1280 x 720 window.
        sparks=$(lit "$1" "344 248 424 328") || return 1
        corner=$(lit "$1" "1180 640 1280 720") || return 1
        echo "$sparks $corner" > "$1/pixels.txt"
        [ "$sparks" -gt 0 ] && [ "$corner" -eq 0 ]
    }
    kvorn_wait_line "Probe program: ui '"'"'GalleryEffects'"'"' -> pushed." &&
        kvorn_until 60 shot "$1" &&
        kvorn_wait_line "Removing '"'"'GalleryEffects'"'"' from Screen Stack." &&
        kvorn_game_sleep 1 && sleep 1
    echo $? > "$1/steps.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
status=0
for line in "..caching particle burst 'fxs/menu-sparkle.lua'" "PushScreen: 'GalleryEffects'" \
    "Removing 'GalleryEffects' from Screen Stack."; do
    grep -qF "$line" "$log" || { echo "no '$line' in the log"; status=1; }
done
[ $status -eq 0 ] || exit $status
[ "$(cat "$work/steps.txt" 2>/dev/null)" = 0 ] ||
    { echo "the window dump showed no sparks or a lit corner: $(cat "$work/pixels.txt" 2>/dev/null)"; exit 1; }

# The capture: 10 ms windows louder than 0.01 form the loop's one segment; after its end (the
# fade-out's last audible part) everything stays below 0.001.
python3 - "$work/capture.wav" <<'EOF' || exit 1
import struct, sys, math
data = open(sys.argv[1], "rb").read()
at = data.find(b"data")
if at < 0:
    sys.exit("no data in the capture")
samples = data[at + 8:]
count = len(samples) // 4
frames = struct.unpack("<%dh" % (count * 2), samples[:count * 4])
rate, window = 48000, 480

def rms(a, b):
    total = sum((frames[2 * i] / 32768.0) ** 2 for i in range(a, b))
    return math.sqrt(total / max(1, b - a))

loud = [rms(i, i + window) > 0.01 for i in range(0, count - window, window)]
if True not in loud:
    sys.exit("the ambient loop is never heard")
first = loud.index(True)
last = len(loud) - 1 - loud[::-1].index(True)
quiet_from = (last + 1) * window + rate // 10
length = (last - first + 1) * window / rate
middle = rms((first * window + last * window) // 2, (first * window + last * window) // 2 + rate // 10)
tail = rms(last * window - rate // 10, last * window)
after = rms(quiet_from, count) if quiet_from < count else 0
print("loop %.2f s at RMS %.3f, fading to %.4f, then %.5f over %.2f s" % (length, middle, tail, after,
      (count - quiet_from) / rate))
if length < 1.5 or middle <= 0.01:
    sys.exit("the loop is not heard while the screen is up")
if not tail < middle / 2:
    sys.exit("the loop stops without fading out")
if count - quiet_from < rate // 2 or not after < 0.001:
    sys.exit("the loop is still heard after its fade-out")
EOF
echo "pixels (sparks, corner): $(cat "$work/pixels.txt")"
exit 0
