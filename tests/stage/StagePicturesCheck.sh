#!/bin/sh
# Makes the stage pictures again into a temporary folder and compares them with the committed ones.
set -eu
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$root/tools/gen-stage-pictures.py" "$tmp"
status=0
for f in $(cd "$tmp" && find . -name '*.png' | sort); do
    if ! cmp -s "$tmp/$f" "$root/data/base/$f"; then
        echo "differs from the generator: data/base/$f" >&2
        status=1
    fi
done
exit $status
