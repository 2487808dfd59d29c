#!/bin/sh
# Makes OUT a data folder for the checks: the tree's data/ with tests/fixtures/data/ laid over it
# (the test stages and the stage tool's stand-in actors, the renderer gallery, the render arena and
# the other render stages, which the game does not ship), built of links to the real files. A folder
# both hold becomes a folder of its own, so that a fixture file sits beside the shipped files it
# names; everything else is one link.
# With --game, for the checks that play the test stages in the game: each fixture stage that places
# one of the stage tool's stand-ins (an actor type of an AI only the stage tool registers,
# "TestTarget" or "TestCombat") becomes a copy of its own without those actors. The game would
# refuse each with a warning and play the stage without it: the copy is what the game plays, and a
# check can ask for a log without such a warning (kvorn_no_refused_actors).
# Usage: fixture-data.sh [--game] OUT      (OUT must not exist yet, or be empty)
set -eu
tree=$(cd "$(dirname "$0")/../.." && pwd)
game=0
if [ "${1:-}" = --game ]; then
    game=1
    shift
fi
[ $# -eq 1 ] || { echo "usage: fixture-data.sh [--game] OUT" >&2; exit 2; }

# Lays FIXTURE over DATA into OUT: one link per entry of DATA (one ln for all), then each folder
# both hold made a folder of its own (a subshell per level keeps each level's names its own), and
# the fixture's own files linked. A fixture never stands in for a shipped file.
overlay() {
    mkdir -p "$3"
    ln -s "$1"/* "$3"/
    for entry in "$2"/*; do
        name=${entry##*/}
        if [ -d "$entry" ] && [ -d "$1/$name" ]; then
            rm "$3/$name"
            (overlay "$1/$name" "$entry" "$3/$name")
        elif [ -e "$1/$name" ]; then
            echo "fixture-data.sh: $entry repeats a shipped file" >&2
            exit 1
        else
            ln -s "$entry" "$3/$name"
        fi
    done
}

overlay "$tree/data" "$tree/tests/fixtures/data" "$1"
[ "$game" = 1 ] || exit 0

python3 - "$tree/tests/fixtures/data/base" "$1/base" <<'PY'
import os, re, sys

fixtures, out = sys.argv[1], sys.argv[2]
# The stand-ins: the fixtures' actor types whose AI only the stage tool registers.
tool_ai = re.compile(r'\bai="(TestTarget|TestCombat)"')
stand_ins = set()
for folder, _, names in os.walk(os.path.join(fixtures, "actors")):
    for name in names:
        path = os.path.join(folder, name)
        if name.endswith(".xml") and tool_ai.search(open(path, encoding="utf-8").read()):
            stand_ins.add(os.path.relpath(path, fixtures))
if not stand_ins:
    sys.exit("fixture-data.sh: no stand-in actor types found")
# A node that names a stand-in anywhere (its type, an actor it spawns) goes, the whole element.
node = re.compile(r'[ \t]*<node\b[^>]*"(?:%s)"[^>]*/>[ \t]*\n?' % "|".join(re.escape(s) for s in sorted(stand_ins)))
stages = os.path.join(fixtures, "stages")
for folder, _, names in os.walk(stages):
    for name in sorted(names):
        if not name.endswith(".xml"):
            continue
        source = os.path.join(folder, name)
        text = open(source, encoding="utf-8").read()
        kept, removed = node.subn("", text)
        if not removed:
            continue
        rel = os.path.relpath(source, fixtures)
        # The copy's folder a real one: a folder only the fixtures hold is one link into them.
        parts = os.path.dirname(rel).split(os.sep)
        at = out
        for part in parts:
            at = os.path.join(at, part)
            if os.path.islink(at):
                target = os.path.realpath(at)
                os.remove(at)
                os.mkdir(at)
                for entry in os.listdir(target):
                    os.symlink(os.path.join(target, entry), os.path.join(at, entry))
        copy = os.path.join(out, rel)
        os.remove(copy)
        with open(copy, "w", encoding="utf-8") as f:
            f.write(kept)
PY
