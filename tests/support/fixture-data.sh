#!/bin/sh
# Makes OUT a data folder for the checks: the tree's data/ with tests/fixtures/data/ laid over it
# (the test stages and the stage tool's stand-in actors, which the game does not ship), built of
# links to the real files. A folder both hold becomes a folder of its own, so that a fixture file
# sits beside the shipped files it names; everything else is one link.
# Usage: fixture-data.sh OUT      (OUT must not exist yet, or be empty)
set -eu
tree=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: fixture-data.sh OUT" >&2; exit 2; }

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
