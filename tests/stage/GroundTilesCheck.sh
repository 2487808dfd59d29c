#!/bin/sh
# Makes the ground tile sheets again into a temporary folder and compares them with the committed
# ones; every sheet is whole 60-pixel blocks and repeats without a seam (gen-ground-tiles.py).
set -eu
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$root/tools/gen-ground-tiles.py" "$tmp"
status=0
count=0
for f in $(cd "$tmp" && find . -name '*.png' | sort); do
    count=$((count + 1))
    if ! cmp -s "$tmp/$f" "$root/data/base/$f"; then
        echo "differs from the generator: data/base/$f" >&2
        status=1
    fi
done
[ "$count" -ge 7 ] || { echo "the generator made only $count sheets" >&2; status=1; }
exit $status
