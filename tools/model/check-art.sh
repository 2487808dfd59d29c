#!/bin/sh
# Runs make-art.sh into a temporary folder and compares every file it makes with DATA_BASE and
# FIXTURE_BASE (the art only the test data uses).
#   check-art.sh VQMODEL DATA_BASE FIXTURE_BASE
set -eu
vqmodel=$1
data=$2
fixtures=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$here/make-art.sh" "$vqmodel" "$scratch/data" "$scratch/fixtures"
status=0
count=0
for tree in data fixtures; do
    if [ $tree = data ]; then into=$data; else into=$fixtures; fi
    for made in $(cd "$scratch/$tree" && find . -type f | sort); do
        count=$((count + 1))
        if ! cmp -s "$scratch/$tree/$made" "$into/$made"; then
            echo "differs from what make-art.sh makes: $into/${made#./}" >&2
            status=1
        fi
    done
done
echo "$count files compared"
exit $status
