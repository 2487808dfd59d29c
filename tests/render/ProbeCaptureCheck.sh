#!/bin/sh
# From outside: kvorn in an X server of its own draws the probe card (four flat quadrants) at
# (400, 200) and the probe's "capture" verb writes the renderer's frame as a PNG; the PNG holds the
# card's colours at their places and the clear colour away from it.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/state" "$work/out.txt" "$kvorn" --size 1280x720 --probe "$work/probe.txt"
    kvorn_wait_line "Probe program: captured" 90
    status=$?
    kvorn_stop
    exit $status
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
printf '1 bitmap gfx/probe-card 400 200\n10 capture %s/out.png\n' "$work" > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x1200x24" sh "$0" "$kvorn" --drive "$work" || { echo "the game failed"; cat "$work/out.txt"; exit 1; }
[ -s "$work/out.png" ] || { echo "no capture written"; exit 1; }
python3 - "$work/out.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
at, idat, width, height = 8, b"", 0, 0
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour == 6, "not 8-bit RGBA"
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
for y in range(height):
    line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
    f, row = line[0], bytearray(line[1:])
    for i in range(stride):
        a = row[i - 4] if i >= 4 else 0
        b, c = prev[i], (prev[i - 4] if i >= 4 else 0)
        if f == 1: row[i] = (row[i] + a) & 255
        elif f == 2: row[i] = (row[i] + b) & 255
        elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(row)
    prev = row
assert (width, height) == (1280, 720), "capture is %dx%d" % (width, height)
def pixel(x, y):
    return tuple(rows[y][x * 4:x * 4 + 3])
failed = False
for dx, dy, want in [(32, 24, (255, 0, 0)), (96, 24, (0, 255, 0)), (32, 72, (0, 0, 255)), (96, 72, (255, 255, 255))]:
    got = pixel(400 + dx, 200 + dy)
    if got != want:
        print("capture pixel (%d, %d): %s, expected %s" % (400 + dx, 200 + dy, got, want))
        failed = True
if pixel(100, 600) in [(255, 0, 0), (0, 255, 0), (0, 0, 255)]:
    print("card colour away from the card")
    failed = True
sys.exit(1 if failed else 0)
PY
