#!/bin/sh
# The shipped "Rescue" played headless by vqstage's scenario on the game's own behaviours: with its
# guard gone, the hostage freed at frame 10 runs to the stage's exit and is counted rescued within
# ten seconds (600 frames), whatever route the path search gives it.
# Usage: check-shipped-rescue.sh VQSTAGE
set -u
vqstage="$1"
data=$(cd "$(dirname "$0")/../../data" && pwd)
out=$("$vqstage" --data "$data" scenario stages/sample/m3-rescue.xml --seed 1 --frames 600 --delete 1:guard_1 \
    --use 10:briefing:civilian_1) || { echo "vqstage failed"; exit 1; }
echo "$out" | grep -E "uses|rescued" || true
echo "$out" | grep -q "^  rescued [0-9]*$" && exit 0
echo "the hostage was not rescued; its last lines:"
echo "$out" | grep "civilian" | tail -n 3
exit 1
