#!/bin/sh
# Makes the UI widgets' sounds again into a temporary folder and compares them with the committed ones.
set -eu
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$root/tools/gen-sounds.sh" --ui "$tmp"
status=0
for f in sfx/ui-over.wav sfx/ui-click.wav sfx/ambient-loop.wav; do
    if ! cmp -s "$tmp/$f" "$root/data/base/$f"; then
        echo "differs from the generator: data/base/$f" >&2
        status=1
    fi
done
exit $status
