#!/bin/sh
# Projectile flights from outside: vqstage shoot fires each test gun for 600 frames (60 a second)
# twice with seed 5. The two traces are equal, the gun fired, and no projectile (reference number
# and life) is listed longer than its flight limit plus 10 frames (the trace lists every 10 frames).
# Usage: check-projectile-flights.sh VQSTAGE
vqstage="$1"
bad=0
# The test guns are fixtures: the shipped data with tests/fixtures/data laid over it.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
sh "$(dirname "$0")/../support/fixture-data.sh" "$fixture/data" || exit 1
# gun file, limit in frames: range/speed, the seeker's 2 s lifetime, the grenade's 2 s fuse, the
# bolt's 5 s, range/speed.
for case in "rifle 30" "seeker-launcher 120" "grenade-gun 120" "bolt-gun 300" "dart-gun 120"; do
    set -- $case
    gun="weapons/test/$1.xml"
    a=$("$vqstage" --data "$fixture/data" shoot --weapon "$gun" --seed 5 --frames 600 2>/dev/null) || { echo "$gun: vqstage failed"; bad=1; continue; }
    b=$("$vqstage" --data "$fixture/data" shoot --weapon "$gun" --seed 5 --frames 600 2>/dev/null) || { echo "$gun: vqstage failed"; bad=1; continue; }
    [ "$a" = "$b" ] || { echo "$gun: the two runs differ"; bad=1; }
    echo "$a" | awk -v gun="$gun" -v limit="$2" '
        # "  projectile REF life SERIAL at X Y Z velocity VX VY VZ ai NAME", then "frame N alive K".
        /^  projectile / { pending[++n] = $2 "/" $4 }
        /^frame [0-9]+ alive/ {
            for (i = 1; i <= n; ++i) { k = pending[i]; if (!(k in first)) first[k] = $2; last[k] = $2 }
            n = 0
        }
        /^projectiles / { fired = $2 }
        END {
            worst = 0
            for (k in first) if (last[k] - first[k] > worst) { worst = last[k] - first[k]; who = k }
            if (fired < 1) { print gun ": no projectile fired"; exit 1 }
            if (worst > limit) { print gun ": projectile " who " listed for " worst + 10 " frames, limit " limit; exit 1 }
        }' || bad=1
done
exit $bad
