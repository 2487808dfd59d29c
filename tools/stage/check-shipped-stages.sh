#!/bin/sh
# Every stage under data/ (each package's stages/ and its sub-folders, .xml and .nut) loads without a warning, keeps
# the ground tile of every cell its file names, and writes a text that reads back to the same
# stage (its hash covers the cells) and the same text.
vqstage="$1"
data="$2"
status=0
found=0
# Every stage of every package, in sub-folders too (the missions' stages/sample/, stages/test/).
for file in $(find "$data"/*/stages -type f \( -name '*.xml' -o -name '*.nut' \) | sort); do
    found=1
    name="stages/${file#"$data"/*/stages/}"
    out=$("$vqstage" --data "$data" roundtrip "$name" 2>&1)
    code=$?
    if [ $code -ne 0 ] || ! echo "$out" | grep -q 'the two saves are identical'; then
        echo "$name: the round trip failed (exit $code)"
        echo "$out" | grep -v '^\[' | tail -5
        status=1
    fi
    reports=$(echo "$out" | grep -E 'WARNING|ERROR' | grep -v 'are not available yet')
    if [ -n "$reports" ]; then
        echo "$name: loading reported:"
        echo "$reports" | head -5
        status=1
    fi
    case "$file" in
    *.xml)
        cells=$(grep -cE '^ *<node x="[0-9]+" y="[0-9]+" bm=' "$file")
        tiled=$(echo "$out" | sed -n 's/^stage .* tiled_cells \([0-9]*\) .*/\1/p')
        if [ "$cells" != "$tiled" ]; then
            echo "$name: the file names $cells cell tiles, the stage holds $tiled"
            status=1
        fi
        ;;
    esac
done
[ $found -eq 1 ] || { echo "no stage found under $data"; exit 1; }
exit $status
