#!/bin/sh
# The nightly runs of the automatic player (make nightly): seed 1 twice, then seeds 2 and 3, each a
# full play run of run-autotest.sh. The two seed-1 reports must be the same bar their wall seconds:
# a fixed step and a fixed seed play the same game. Exit 0 only when every run passed and the two
# seed-1 reports agree.
#   nightly-autotest.sh KVORN
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
fail=0
reports=""
for seed in 1 1 2 3; do
    echo "== seed $seed"
    out=$(sh "$here/run-autotest.sh" "$kvorn" play "$seed")
    status=$?
    echo "$out"
    [ "$status" -eq 0 ] || { echo "seed $seed: run failed ($status)"; fail=1; }
    [ "$seed" -eq 1 ] || continue
    folder=$(echo "$out" | sed -n 's/^run folder: //p' | tail -n 1)
    reports="$reports $folder/autotest-report.txt"
done
set -- $reports
if [ "$#" -eq 2 ] && [ -f "$1" ] && [ -f "$2" ]; then
    # Only the wall seconds may differ between the two runs.
    a=$(grep -v '^wall seconds:' "$1" | sed 's/, [0-9?]* wall s$//')
    b=$(grep -v '^wall seconds:' "$2" | sed 's/, [0-9?]* wall s$//')
    if [ "$a" = "$b" ] && [ -n "$a" ]; then
        echo "seed 1: both reports agree"
    else
        echo "seed 1: the reports differ:"
        diff "$1" "$2"
        fail=1
    fi
else
    echo "seed 1: a report is missing"
    fail=1
fi
exit $fail
