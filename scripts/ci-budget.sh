#!/usr/bin/env bash
# Measures CI's time budget: the whole cold `make test` (or `make ci` with --ci) on 2 cores, as on
# the smallest CI machine: pinned to CPUs 0 and 1, empty build folders, ccache off. Prints each
# stage's wall and CPU time and the total. CI has 90 minutes for .ci/run; the target is 40.
#   scripts/ci-budget.sh [--ci] [--cpus LIST] [--keep] [--warm]
# --cpus 0,1 is the default (taskset's list); --keep leaves the build folders for a look.
# --warm: ccache on, with a cache of its own (.cache/ci-budget-ccache) and the build folders in the
# checkout (build-ci-budget, build-ci-budget-san), emptied first, as a CI machine builds in its
# checkout: the first run fills the cache, the next one is the warm figure. (Build folders outside
# the checkout miss the cache: their generated and unity sources are named by absolute paths.)
# The machine's load is printed before and after: other work on those cores inflates the figure.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
goal="test"
cpus=0,1
keep=0
warm=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --ci) goal=ci ;;
    --cpus) cpus="$2"; shift ;;
    --keep) keep=1 ;;
    --warm) warm=1 ;;
    *) echo "usage: $0 [--ci] [--cpus LIST] [--keep] [--warm]" >&2; exit 2 ;;
    esac
    shift
done
command -v taskset >/dev/null || { echo "ci-budget: taskset (util-linux) is missing" >&2; exit 1; }
jobs="$(taskset -c "$cpus" nproc)"

work="$(mktemp -d "${TMPDIR:-/tmp}/vq-ci-budget.XXXXXX")"
if [[ $warm == 1 ]]; then
    build="$here/build-ci-budget"
    san_build="$here/build-ci-budget-san"
    rm -rf "$build" "$san_build"
    export CCACHE_DIR="$here/.cache/ci-budget-ccache" CCACHE_MAXSIZE=30G
    mkdir -p "$CCACHE_DIR"
    ccache --zero-stats > /dev/null
    kind="ccache on ($CCACHE_DIR)"
    [[ $keep == 1 ]] || trap 'rm -rf "$work" "$build" "$san_build"' EXIT
else
    build="$work/build"
    san_build="$work/build-san"
    export CCACHE_DISABLE=1
    kind="ccache off"
    [[ $keep == 1 ]] || trap 'rm -rf "$work"' EXIT
fi
export VQ_STAGE_LOG="$work/stage-times.txt"

echo "ci-budget: make $goal on CPUs $cpus ($jobs jobs), build folders $build and $san_build, $kind"
echo "ci-budget: load before: $(uptime)"
start=$(date +%s)
status=0
taskset -c "$cpus" make -C "$here" "$goal" JOBS="$jobs" BUILD="$build" SAN_BUILD="$san_build" || status=$?
end=$(date +%s)
echo "ci-budget: load after:  $(uptime)"
echo "== ci-budget stages"
bash "$here/scripts/stage.sh" --summary
[[ $warm == 1 ]] && ccache --show-stats | sed -n '/[Hh]its\|[Mm]isses/p' | sed 's/^/ci-budget: ccache: /'
printf "ci-budget: %s make %s on %s cores: %d min %02d s wall%s\n" "$([[ $warm == 1 ]] && echo "ccache" || echo "cold")" "$goal" "$jobs" $(((end - start) / 60)) \
    $(((end - start) % 60)) "$([[ $status -ne 0 ]] && echo ", FAILED ($status)")"
exit "$status"
