#!/usr/bin/env bash
# Measures CI's time budget: the whole cold `make test` (or `make ci` with --ci) on 2 cores, as on
# the smallest CI machine: pinned to CPUs 0 and 1, empty build folders, ccache off. Prints each
# stage's wall and CPU time and the total. CI has 90 minutes for .ci/run; the target is 40.
#   scripts/ci-budget.sh [--ci] [--cpus LIST] [--keep]
# --cpus 0,1 is the default (taskset's list); --keep leaves the build folders for a look.
# The machine's load is printed before and after: other work on those cores inflates the figure.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
goal=test
cpus=0,1
keep=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --ci) goal=ci ;;
    --cpus) cpus="$2"; shift ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--ci] [--cpus LIST] [--keep]" >&2; exit 2 ;;
    esac
    shift
done
command -v taskset >/dev/null || { echo "ci-budget: taskset (util-linux) is missing" >&2; exit 1; }
jobs="$(taskset -c "$cpus" nproc)"

work="$(mktemp -d "${TMPDIR:-/tmp}/vq-ci-budget.XXXXXX")"
[[ $keep == 1 ]] || trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1
export VQ_STAGE_LOG="$work/stage-times.txt"

echo "ci-budget: cold make $goal on CPUs $cpus ($jobs jobs), build folders in $work, ccache off"
echo "ci-budget: load before: $(uptime)"
start=$(date +%s)
status=0
taskset -c "$cpus" make -C "$here" "$goal" JOBS="$jobs" BUILD="$work/build" SAN_BUILD="$work/build-san" || status=$?
end=$(date +%s)
echo "ci-budget: load after:  $(uptime)"
echo "== ci-budget stages"
bash "$here/scripts/stage.sh" --summary
printf "ci-budget: cold make %s on %s cores: %d min %02d s wall%s\n" "$goal" "$jobs" $(((end - start) / 60)) \
    $(((end - start) % 60)) "$([[ $status -ne 0 ]] && echo ", FAILED ($status)")"
exit "$status"
