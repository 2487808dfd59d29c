#!/bin/bash
# scripts/beside.sh and the stage record: a stage run beside others gives back its output and exit
# status when waited for, its wall time stays out of the total it overlaps, and a stage whose
# starting run has ended is stopped rather than left running.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
beside="$root/scripts/beside.sh"
stage="$root/scripts/stage.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/vq-beside.XXXXXX")"
trap 'kill "$owner" 2>/dev/null; rm -rf "$work"' EXIT
export VQ_STAGE_LOG="$work/stages.txt"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

sleep 300 &
owner=$!
bash "$stage" --reset
bash "$stage" "in front" sleep 0.2

# Output and exit status come back through the wait, after the stage has ended.
bash "$beside" start "$work/a" "$owner" "behind" bash -c 'sleep 1; echo the stage ran; exit 3' > /dev/null
bash "$beside" wait "$work/a" > "$work/out.txt"
status=$?
[ "$status" = 3 ] || fail "the wait's status: $status"
grep -q "the stage ran" "$work/out.txt" || fail "the stage's output: $(cat "$work/out.txt")"
grep -q "^behind	.*	beside$" "$VQ_STAGE_LOG" || fail "the record: $(cat "$VQ_STAGE_LOG")"
summary="$(bash "$stage" --summary)"
echo "$summary" | grep -q "behind .*(beside the others)" || fail "the summary's line: $summary"
total_wall="$(echo "$summary" | awk '/^ *total/ { print $2 }')"
awk -v w="$total_wall" 'BEGIN { exit !(w >= 0.2 && w < 0.9) }' || fail "the total wall $total_wall counts the stage beside"

# Waiting where no stage was started is no failure.
bash "$beside" wait "$work/none" || fail "a wait without a stage failed"

# The run that started a stage ends: the stage and what it started end too.
marker="vq-beside-$$-long"
bash "$beside" start "$work/b" "$owner" "long" bash -c "exec -a $marker sleep 300" > /dev/null
for _ in $(seq 50); do pgrep -f "$marker" > /dev/null && break; sleep 0.1; done
pgrep -f "$marker" > /dev/null || fail "the long stage did not start"
kill "$owner"
for _ in $(seq 50); do pgrep -f "$marker" > /dev/null || break; sleep 0.1; done
pgrep -f "$marker" > /dev/null && fail "the stage outlived the run that started it"
bash "$beside" wait "$work/b" > "$work/out2.txt" && fail "a stopped stage's wait succeeded"
grep -q "has ended; stopping it" "$work/out2.txt" || fail "the stopped stage's output: $(cat "$work/out2.txt")"

[ "$failures" = 0 ] && echo "all passed"
exit "$failures"
