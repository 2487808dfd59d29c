#!/bin/sh
# From outside: kvorn in an X server of its own runs stages/render-particles.xml through the probe
# verb "stage" (its test-sparks emitter over the marker emitter_marker; a test stage: the shipped
# data with tests/fixtures/data laid over it), twice: with particles drawn and with the engine
# setting draw_particles off. From frame 70 the renderer's capture and a window dump (xwd) of each
# run are compared: within 40 pixels of the marker some pixel of the first run is at least 100
# brighter in every channel than the same pixel of the second.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1

run() {
    mode="$1"
    mkdir -p "$work/$mode"
    export XDG_STATE_HOME="$work/$mode/state"
    {
        echo "1 stage stages/render-particles.xml"
        [ "$mode" = off ] && echo "1 setting draw_particles off"
        echo "2 mark emitter_marker"
        echo "70 capture $work/$mode/capture.png"
    } > "$work/$mode/probe.txt"
    xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
        . "$2/../support/KvornRunTestSupport.sh"
        kvorn_start "$1/state" "$1/out.txt" "$0" --data "$3" --seed 3 --size 1280x720 --probe "$1/probe.txt"
        shot() {
            window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
            [ -n "$window" ] && xwd -silent -id "$window" > "$1/shot.xwd"
        }
        kvorn_wait_line "Probe program: captured" 90 && kvorn_until 30 shot "$1"
        echo $? > "$1/steps.txt"
        kvorn_stop
    ' "$kvorn" "$work/$mode" "$here" "$work/res"
    [ "$(cat "$work/$mode/steps.txt" 2>/dev/null)" = 0 ] ||
        { echo "run '$mode': no capture or window dump"; cat "$work/$mode/out.txt"; return 1; }
}

run on && run off || exit 1
marker=$(grep -ho "Probe program: marker 'emitter_marker' at [0-9]*,[0-9]*" $(find "$work/on/state" -name "*.log") |
    sed 's/.* at //')
[ -n "$marker" ] || { echo "no marker position logged"; exit 1; }

python3 - "$here/../render" "$work" "$marker" <<'PY'
import struct, subprocess, sys

tools, work = sys.argv[1], sys.argv[2]
mx, my = (int(v) for v in sys.argv[3].split(","))
disc = [(x, y) for y in range(my - 40, my + 41) for x in range(mx - 40, mx + 41)
        if (x - mx) ** 2 + (y - my) ** 2 <= 1600 and 0 <= x < 1280 and 0 <= y < 720]


def from_png(path):
    # The tests' PNG reader, asked for every pixel of the disc at once.
    args = [str(v) for p in disc for v in p]
    lines = subprocess.run(["python3", f"{tools}/png_pixel.py", path] + args, check=True, capture_output=True,
                           text=True).stdout.split("\n")
    colours = {p: tuple(int(v) for v in lines[i].split()) for i, p in enumerate(disc)}
    return 1280, 720, lambda x, y: colours[(x, y)]


def from_xwd(path):
    data = open(path, "rb").read()
    f = struct.unpack(">25I", data[:100])
    header, width, height, order, line = f[0], f[4], f[5], f[7], f[12]
    masks = f[14:17]
    base = header + 12 * f[19]

    def pixel(x, y):
        at = base + y * line + 4 * x
        value = struct.unpack("<I" if order == 0 else ">I", data[at:at + 4])[0]
        out = []
        for m in masks:
            shift = (m & -m).bit_length() - 1
            out.append(((value & m) >> shift) * 255 // (m >> shift))
        return tuple(out)

    return width, height, pixel


status = 0
for kind, load, name in (("capture", from_png, "capture.png"), ("window dump", from_xwd, "shot.xwd")):
    w, h, on = load(f"{work}/on/{name}")
    _, _, off = load(f"{work}/off/{name}")
    brighter = 0
    for x, y in disc:
        a, b = on(x, y), off(x, y)
        if all(a[i] >= b[i] + 100 for i in range(3)):
            brighter += 1
    print(f"{kind}: {brighter} pixels within 40 of ({mx}, {my}) at least 100 brighter with particles")
    if brighter == 0:
        status = 1
sys.exit(status)
PY
