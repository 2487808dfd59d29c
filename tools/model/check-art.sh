#!/bin/sh
# Runs make-art.sh into a temporary folder and compares every file it makes with DATA_BASE.
#   check-art.sh VQMODEL DATA_BASE
set -eu
vqmodel=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$here/make-art.sh" "$vqmodel" "$scratch"
status=0
count=0
for made in $(cd "$scratch" && find . -type f | sort); do
    count=$((count + 1))
    if ! cmp -s "$scratch/$made" "$data/$made"; then
        echo "differs from what make-art.sh makes: $data/${made#./}" >&2
        status=1
    fi
done
echo "$count files compared"
exit $status
