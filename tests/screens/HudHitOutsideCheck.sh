#!/bin/sh
# From outside, in an X server of its own (1280x720): kvorn boots to the main menu and a click on
# "Intro" plays, on a copy of the data folder (links to the real files) whose timeline lets "Intro"
# play stages/test/hud-hit.xml, the walled yard where a slow turret (light shots 1.5 s apart, the
# first hitting about 1.6 s in) shoots the standing hero. The hero's ring traces each value it
# takes, with its place on the screen ("--features TRACE_PLAYER"). The ring's west side (the hero
# faces east, the shots come from the east) is dumped once the trace has passed 0.8 s of stage
# time, the game standing still meanwhile (kvorn_freeze: the window keeps its frame, and no hit
# comes in between), half faded in (the window may still show an older frame: the green asked of
# it is modest) and before the first hit, and again 1 s after the ring came down to half (four
# hits): the trace
# shows the hits reaching the ring, and the ring there turned from green (full health) to yellow
# (half red, half green).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

# The lines of the hero's ring's values.
ring_lines() {
    find "$run/game" -name "*.log" -type f -exec grep -h "HUD player 0 health " {} + 2>/dev/null
}

# The first ring value at most SHARE of its maximum ("value maximum x y t", the ring's place on the
# screen and the stage time in ms), if any.
first_hit() {
    ring_lines | sed -n 's/.*HUD player 0 health \([-0-9.]*\) of \([-0-9.]*\) at screen (\([-0-9]*\), \([-0-9]*\)) time \([0-9]*\) ms.*/\1 \2 \3 \4 \5/p' |
        awk -v share="${1:-0.999}" '$1 <= share * $2 { print; exit }'
}

# Whether the hero's trace has reached the stage time T (ms).
stage_time_past() {
    t=$(find "$run/game" -name "*.log" -type f -exec grep -h "Player 0 at (" {} + 2>/dev/null | tail -n 1 |
        sed 's/.* time \([0-9]*\) ms.*/\1/')
    [ -n "$t" ] && [ "$t" -ge "$1" ]
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features TRACE_PLAYER
    kvorn_click_intro || { kvorn_stop; exit 1; }
    kvorn_wait_line "Loading level 'stages/test/hud-hit.xml'" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_line " ms control 1" 90 || { echo "the mission gives the hero no control"; kvorn_stop; exit 1; }
    kvorn_until 60 stage_time_past 800 || { echo "the stage did not reach 0.8 s"; kvorn_stop; exit 1; }
    kvorn_freeze
    xwd -silent -id "$kvorn_window" > "$run/before.xwd" || { kvorn_stop; exit 1; }
    [ -z "$(first_hit)" ] || { echo "the hero was hit before the first dump: $(first_hit)"; kvorn_stop; exit 1; }
    kvorn_thaw
    # Four hits 1.5 s apart: well within 20 s of stage time (and 5 minutes of the wall clock).
    hit=""
    end=$(($(kvorn_trace_lines) + 80))
    tries=3000
    while [ -z "$hit" ] && [ "$(kvorn_trace_lines)" -lt "$end" ] && [ $tries -gt 0 ] && kvorn_running; do
        hit=$(first_hit 0.52)
        sleep 0.1
        tries=$((tries - 1))
    done
    [ -n "$hit" ] || { echo "the ring never came down to half:"; ring_lines | tail -n 3; kvorn_stop; exit 1; }
    echo "the ring after the hit: $hit (value, maximum, x, y, stage ms)"
    at=$(echo "$hit" | awk '{ print $5 + 1000 }')
    kvorn_until 60 stage_time_past "$at" || { echo "the stage did not reach $at ms"; kvorn_stop; exit 1; }
    xwd -silent -id "$kvorn_window" > "$run/after.xwd" || { kvorn_stop; exit 1; }
    echo "$hit" > "$run/hit.txt"
    kvorn_stop
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
# The shipped data with the test stages laid over it, as the game plays them (no stand-ins).
data="$work/fixture-data"
sh "$here/../support/fixture-data.sh" --game "$data" || exit 1
run="$work/run"
kvorn_intro_data "$data" "$run/res" stages/test/hud-hit.xml || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 20 "$run/game.txt"; exit 1; }
kvorn_no_refused_actors "$work" || exit 1
# The ring (inner radius 20, band 20 at this zoom) around the hero's place: its west side, clear of
# the hero's body and of the shots; its mean colour, green before, redder after.
# shellcheck disable=SC2046
set -- $(cat "$run/hit.txt")
python3 - "$run/before.xwd" "$run/after.xwd" "$3" "$4" "$here/../framework" <<'PY'
import sys
sys.path.insert(0, sys.argv[5])
from xwd_pixels import read_pixels  # noqa: E402
x, y = int(sys.argv[3]), int(sys.argv[4])
means = []
for path in sys.argv[1:3]:
    _, _, pixel = read_pixels(path)
    points = [pixel(px, py) for py in range(y - 10, y + 10) for px in range(x - 37, x - 20)]
    means.append([sum(p[c] for p in points) / len(points) for c in range(3)])
print("the ring west of (%d, %d): before %s, after %s" % (x, y, [round(v) for v in means[0]], [round(v) for v in means[1]]))
if not means[0][1] - means[0][0] >= 10:
    sys.exit("the full ring is not green there")
# The full ring has no red: the fade-in alone cannot add any.
if not means[1][0] - means[0][0] >= 25:
    sys.exit("the ring at half health did not redden there")
PY
