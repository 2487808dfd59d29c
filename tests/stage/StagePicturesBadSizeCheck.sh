#!/bin/sh
# The picture generator refuses pictures of no pixels, of 20000 pixels a side and sizes that are
# not WIDTHxHEIGHT: exit 1, a message naming the file and the size, and no file written. A good
# size makes its picture.
set -u
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for size in 0x0 20000x20000 64x0 12xx; do
    if python3 "$root/tools/gen-stage-pictures.py" --picture menu-logo "$size" "$tmp/logo.png" 2> "$tmp/err"; then
        echo "size $size was not refused"
        status=1
    fi
    grep -q "logo.png.*nothing written" "$tmp/err" || { echo "size $size: no clear message:"; cat "$tmp/err"; status=1; }
    [ -e "$tmp/logo.png" ] && { echo "size $size wrote a file"; status=1; }
done
python3 "$root/tools/gen-stage-pictures.py" --picture loading-background 1x1 "$tmp/background.png" 2> "$tmp/err"; code=$?
[ "$code" = 0 ] || { echo "exit $code for a good size"; cat "$tmp/err"; status=1; }
python3 "$root/tools/gen-stage-pictures.py" --picture menu-logo 64x24 "$tmp/logo.png" || status=1
[ -s "$tmp/logo.png" ] || { echo "no picture for a good size"; status=1; }
exit $status
