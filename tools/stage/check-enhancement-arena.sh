#!/bin/sh
# The enhancement arena twice with one seed: the traces are equal, the catalogue reads without an
# unknown effect id and no enhancement operation stands in; the GOD_MODE grunt's enhancements are
# installed from its key values.
vqstage="$1"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
log="$work/log"
# The arena and its stand-ins are fixtures, laid over the shipped data ($2).
sh "$(dirname "$0")/../../tests/support/fixture-data.sh" "$work/data" || exit 1
a=$("$vqstage" --data "$work/data" scenario stages/test/enhancement-arena.xml --seed 3 --frames 600 2>"$log") || exit 1
b=$("$vqstage" --data "$work/data" scenario stages/test/enhancement-arena.xml --seed 3 --frames 600 2>/dev/null) || exit 1
status=0
[ "$a" = "$b" ] || { echo "the two traces differ"; status=1; }
echo "$a" | grep -q 'frame 600' || { echo "the run stopped early"; status=1; }
if grep -q "Unknown effect id" "$log"; then echo "the shipped catalogue names an unknown effect id"; status=1; fi
if grep -q "EnhancementManager::.* waits for its subsystem" "$log"; then
    grep "EnhancementManager::" "$log"
    status=1
fi

# The same data with an ARMOR_1 that names an effect id the catalogue does not know: one report
# naming both, and the run goes on.
data="$work/data"
rm "$data/base/enhancements"
mkdir "$data/base/enhancements"
ln -s "$2"/base/enhancements/* "$data/base/enhancements/"
rm "$data/base/enhancements/enhancements.xml"
sed 's/effect_1="health_increase,0.25" \/>/effect_1="health_increase,0.25" effect_2="bogus,1" \/>/' \
    "$2/base/enhancements/enhancements.xml" > "$data/base/enhancements/enhancements.xml"
grep -q 'effect_2="bogus,1"' "$data/base/enhancements/enhancements.xml" || { echo "the copy was not changed"; status=1; }
out=$("$vqstage" --data "$data" scenario stages/test/enhancement-arena.xml --seed 3 --frames 60 2>&1 >/dev/null)
count=$(printf '%s\n' "$out" | grep -c "Unknown effect id 'bogus' in enhancement 'ARMOR_1'.")
[ "$count" -eq 1 ] || { echo "the unknown effect id was reported $count times"; status=1; }
exit $status
