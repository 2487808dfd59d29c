#!/bin/sh
# Runs a stage of the data folder tests/fixtures/stage-scripts whose script fails, for 60 frames: vqstage must end
# normally, the stage must go on updating after the error, and the log must hold every line given
# after the stage (fixed strings).
vqstage="$1"
data="$2"
stage="$3"
shift 3
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$vqstage" --data "$data" --log "$log" run "$stage" --frames 60 >/dev/null || { echo "vqstage failed"; exit 1; }
status=0
for line in "$@" "<Squirrel> OnUpdate after the error"; do
    grep -qF -- "$line" "$log" || { echo "not in the log: $line"; status=1; }
done
[ $status -eq 0 ] || cat "$log"
exit $status
