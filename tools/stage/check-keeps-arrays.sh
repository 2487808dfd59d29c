#!/bin/sh
# `vqstage save` keeps every array the stage editor writes: tests/fixtures/editor/kvorn-mission.xml,
# a stage as the editor saves it (its "KVORN" mission array after "info"), saved by the tool,
# comes back byte for byte.
# Usage: $0 VQSTAGE SOURCE_DIR
vqstage="$1"
root="$2"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/base/stages"
for entry in "$root"/data/*; do ln -s "$entry" "$work/data/"; done
rm "$work/data/base"
mkdir -p "$work/data/base"
for entry in "$root"/data/base/*; do ln -s "$entry" "$work/data/base/"; done
rm "$work/data/base/stages"
mkdir -p "$work/data/base/stages"
cp "$root/tests/fixtures/editor/kvorn-mission.xml" "$work/data/base/stages/"
"$vqstage" --data "$work/data" save stages/kvorn-mission.xml "$work/saved.xml" > "$work/out.txt" 2>&1 ||
    { tail -n 5 "$work/out.txt"; exit 1; }
if ! cmp "$root/tests/fixtures/editor/kvorn-mission.xml" "$work/saved.xml"; then
    diff "$root/tests/fixtures/editor/kvorn-mission.xml" "$work/saved.xml" | head -20
    echo "the tool's save differs from the editor's file"
    exit 1
fi
grep -q '<array id="KVORN">' "$work/saved.xml" || { echo "no KVORN array"; exit 1; }
echo "the editor's file comes back from the tool byte for byte, its KVORN array with it"
