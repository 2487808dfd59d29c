#!/bin/sh
# Runs the arena scenario twice: the traces must be equal, no enemy may hold a target before the
# level is 1000 ms old (players are unseen that long), the player dummy must lose hit points, an
# enemy must fire past its pistol's first clip of 12 (it reloaded and went on) and the dummy must
# be killed.
vqstage="$1"
# The arena and its two stand-ins are fixtures, laid over the shipped data.
fixture=$(mktemp -d) || exit 1
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../../tests/support/fixture-data.sh" "$fixture/data" || exit 1
a=$("$vqstage" --data "$fixture/data" scenario stages/arena.xml --seed 1 --frames 900 2>/dev/null) || exit 1
b=$("$vqstage" --data "$fixture/data" scenario stages/arena.xml --seed 1 --frames 900 2>/dev/null) || exit 1
[ "$a" = "$b" ] || { echo "the two traces differ"; exit 1; }
echo "$a" | grep -q 'frame 900' || { echo "the run stopped early"; exit 1; }
echo "$a" | awk '
    /^frame/ { t = $4 }
    /arena-enemy/ && $8 != 0 && t < 1000 { early = 1 }
    /arena-enemy/ && $8 != 0 { seen = 1 }
    /arena-player/ && $6 < 400 { hit = 1 }
    /arena-player/ && $6 <= 0 { killed = 1 }
    /arena-enemy/ && $10 > 12 { reloaded = 1 }
    END { if (early) print "an enemy took a target before 1000 ms"; if (!seen) print "no enemy took a target";
          if (!hit) print "the player dummy was never hit";
          if (!reloaded) print "no enemy fired after its first clip";
          if (!killed) print "the player dummy was never killed";
          exit (early || !seen || !hit || !reloaded || !killed) }'
