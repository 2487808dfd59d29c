#!/bin/sh
# From outside: kvorn in an X server of its own runs stages/test/walls.xml through the probe verb
# "stage" and captures two frames 45 frames (750 ms of stage time) apart. Around the spinner (a tee
# piece turning once every three seconds) the two differ; over the lone wall tile they match within
# 2 in every channel; the log names no wall type outside the tilesets.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
sh "$here/../support/fixture-data.sh" --game "$work/res" || exit 1
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export ALSOFT_DRIVERS=null
{
    echo "1 stage stages/test/walls.xml"
    echo "2 mark spinner_marker"
    echo "2 mark lone_marker"
    echo "60 capture $work/a.png"
    echo "105 capture $work/b.png"
} > "$work/probe.txt"
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --data "$1/res" --seed 3 --size 1280x720 --probe "$1/probe.txt"
    kvorn_wait_line "to $1/b.png." 120
    echo $? > "$1/steps.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"
[ "$(cat "$work/steps.txt" 2>/dev/null)" = 0 ] || { echo "no second capture"; cat "$work/out.txt"; exit 1; }
kvorn_no_refused_actors "$work/state" || exit 1
logs=$(find "$work/state" -name "*.log")
if grep -h "is not associated with any wall tile assembler" $logs; then
    echo "a wall type outside the tilesets"
    exit 1
fi
spinner=$(grep -ho "Probe program: marker 'spinner_marker' at [0-9]*,[0-9]*" $logs | sed 's/.* at //')
lone=$(grep -ho "Probe program: marker 'lone_marker' at [0-9]*,[0-9]*" $logs | sed 's/.* at //')
[ -n "$spinner" ] && [ -n "$lone" ] || { echo "no marker positions logged"; exit 1; }

python3 - "$here/../render" "$work" "$spinner" "$lone" <<'PY'
import subprocess, sys

tools, work = sys.argv[1], sys.argv[2]
spinner = tuple(int(v) for v in sys.argv[3].split(","))
lone = tuple(int(v) for v in sys.argv[4].split(","))


def square(centre, half):
    cx, cy = centre
    return [(x, y) for y in range(cy - half, cy + half + 1) for x in range(cx - half, cx + half + 1)
            if 0 <= x < 1280 and 0 <= y < 720]


def pixels(path, points):
    args = [str(v) for p in points for v in p]
    lines = subprocess.run(["python3", f"{tools}/png_pixel.py", path] + args, check=True, capture_output=True,
                           text=True).stdout.split("\n")
    return [tuple(int(v) for v in lines[i].split()) for i in range(len(points))]


status = 0
around = square(spinner, 24)
a, b = pixels(f"{work}/a.png", around), pixels(f"{work}/b.png", around)
changed = sum(1 for p, q in zip(a, b) if max(abs(p[i] - q[i]) for i in range(3)) >= 40)
print(f"{changed} pixels around the spinner at {spinner} changed by 40 or more")
if changed == 0:
    status = 1
over = square(lone, 6)
a, b = pixels(f"{work}/a.png", over), pixels(f"{work}/b.png", over)
worst = max(max(abs(p[i] - q[i]) for i in range(3)) for p, q in zip(a, b))
print(f"largest change over the lone tile at {lone}: {worst}")
if worst > 2:
    status = 1
sys.exit(status)
PY
