#!/bin/sh
# vqstage from outside: --data takes the folder kvorn --data takes and searches its packages as
# start-up mounts them (each package of the list goes ahead of those before it); a stage script that fails is a failed load; an overflowing pool reports once
# with a count; a save replaces its file keeping the file's mode and makes nothing beside it; the
# README's commands are the tool's.
vqstage="$1"
source="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "$1"
    exit 1
}

# A data folder of two packages: the shipped "base", then "extra", searched first.
mkdir -p "$work/data/extra/stages" "$work/out/deep"
sed 's/packages="base"/packages="base,extra"/' "$source/data/prog.xml" >"$work/data/prog.xml"
# The shipped data with the test stages laid over it (the arena is one of them).
sh "$source/tests/support/fixture-data.sh" "$work/fixture" || fail "the fixture data was not made"
ln -s "$work/fixture/base" "$work/data/base"
cp "$source/tests/fixtures/data/base/stages/arena.xml" "$work/data/extra/stages/sample-yard.xml"
printf 'Stage_Create(4, 4\n' >"$work/data/extra/stages/broken.nut"
printf 'Stage_Create(4, 4);\nlocal missing = null;\nmissing.Call();\n' >"$work/data/extra/stages/throws.nut"

"$vqstage" --data "$source/data" load stages/sample-yard.xml 2>/dev/null | grep -q '^stage 12x10 ' ||
    fail "--data data/ does not load the shipped sample yard"
"$vqstage" --data "$work/data" load stages/sample-yard.xml 2>/dev/null | grep -q '^stage 16x12 ' ||
    fail "the last package of prog.xml is not searched first"
"$vqstage" --data "$work/data" load stages/built.xml 2>/dev/null | grep -q '^stage 12x10 ' ||
    fail "the first package of prog.xml is not searched"
err=$("$vqstage" --data "$source/data/base" load stages/sample-yard.xml 2>&1 >/dev/null) &&
    fail "a folder without prog.xml is taken as the data folder"
echo "$err" | grep -q 'holds no prog.xml' || fail "a folder without prog.xml is not named: $err"

for script in broken throws; do
    "$vqstage" --data "$work/data" load "stages/$script.nut" >/dev/null 2>&1 && fail "stages/$script.nut counts as loaded"
done

log=$("$vqstage" run --arena 400x400 --actors 1 --frames 0 2>&1) || fail "the crowded arena run failed"
[ "$(echo "$log" | grep -c 'POPUP. Out of free Stage Objects of type ACTOR. Maximum is 12288.')" -eq 1 ] ||
    fail "the overflow is not reported exactly once"
echo "$log" | grep -Eq 'Out of free Stage Objects of type ACTOR: [0-9]+ requests were refused in all' ||
    fail "the overflow's count is not reported"

printf 'old\n' >"$work/out/level.xml"
chmod 640 "$work/out/level.xml"
printf 'keep\n' >"$work/out/deep/report.docx.tmp-Ab12Cd"
"$vqstage" save stages/sample-yard.xml "$work/out/level.xml" >/dev/null 2>&1 || fail "the save failed"
head -1 "$work/out/level.xml" | grep -q '^<?xml' || fail "the save did not replace the file"
[ "$(stat -c %a "$work/out/level.xml")" = 640 ] || fail "the saved file lost its mode"
[ "$(ls -A "$work/out" | tr '\n' ' ')" = "deep level.xml " ] || fail "the save left: $(ls -A "$work/out")"
[ -f "$work/out/deep/report.docx.tmp-Ab12Cd" ] || fail "the save removed a file of the output's folder"

# A scenario's events: a malformed one is a wrong command line; one naming no actor is traced.
for bad in "--use 30:player" "--use x:a:b" "--move 30:player:1" "--move 30:player:nan,1" "--use 0:a:b" \
    "--noise 30:1,2" "--noise 30:nan,2:0.5" "--noise 30:1,2:1e999" "--noise 30:1,2:0.5x" \
    "--command 30:cask" "--command 30:cask:trigger" "--damage 30:barrel:1" "--damage 30:barrel:64:5" \
    "--damage 30:barrel:1:nan" "--delete 30" "--delete 30:a:b" "--delete 0:a"; do
    "$vqstage" --data "$work/fixture" scenario stages/arena.xml --seed 1 --frames 1 $bad >/dev/null 2>&1
    [ $? -eq 2 ] || fail "'$bad' is not refused as a wrong command line"
done
"$vqstage" --data "$work/fixture" load stages/arena.xml --use 1:a:b >/dev/null 2>&1
[ $? -eq 2 ] || fail "an event without a scenario is not refused"
"$vqstage" --data "$work/fixture" scenario stages/arena.xml --seed 1 --frames 2 --use 1:nobody:player 2>/dev/null | grep -q "^frame 1: no actor 'nobody'" ||
    fail "an event naming no actor is not traced"

usage=$("$vqstage" --help) || fail "--help does not exit 0"
for command in "load FILE" "save FILE OUT" "roundtrip FILE"; do
    echo "$usage" | grep -q "$command" || fail "the usage lacks '$command'"
    grep -q "\`vqstage $command\`" "$source/README.md" || fail "the README lacks \`vqstage $command\`"
done
exit 0
