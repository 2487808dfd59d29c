#!/usr/bin/env bash
# Runs one stage of the build or the tests and records its wall and CPU time.
#   scripts/stage.sh NAME COMMAND...   run COMMAND, print and record "NAME: wall, CPU" (its exit status is kept)
#   scripts/stage.sh --reset           forget the recorded stages (make test starts with this)
#   scripts/stage.sh --summary         print every recorded stage and the totals
# The record is the file VQ_STAGE_LOG (default build/stage-times.txt), one "NAME<TAB>wall<TAB>cpu" a line;
# a stage run beside others (VQ_STAGE_BESIDE=1, scripts/beside.sh) has a fourth field "beside" and its
# wall time is left out of the total, which it overlaps.
set -uo pipefail
export LC_ALL=C
log="${VQ_STAGE_LOG:-build/stage-times.txt}"

case "${1:-}" in
--reset)
    mkdir -p "$(dirname "$log")" && : >"$log"
    exit 0
    ;;
--summary)
    [[ -s "$log" ]] || exit 0
    awk -F'\t' '
        { printf "  %-28s %8.1f s wall %8.1f s CPU%s\n", $1, $2, $3, $4 == "beside" ? " (beside the others)" : ""
          if ($4 != "beside") wall += $2
          cpu += $3 }
        END { printf "  %-28s %8.1f s wall %8.1f s CPU (%.1f CPU-minutes)\n", "total", wall, cpu, cpu / 60 }' "$log"
    exit 0
    ;;
"" | -*)
    echo "usage: $0 NAME COMMAND... | --reset | --summary" >&2
    exit 2
    ;;
esac

name="$1"
shift
timing="$(mktemp)"
trap 'rm -f "$timing"' EXIT
echo "== stage: $name"
# bash's time reports the children's user and system time too; it writes to fd 2, the command keeps its own.
TIMEFORMAT='%R %U %S'
{ time "$@" 2>&4; } 4>&2 2>"$timing"
status=$?
read -r wall user sys <"$timing"
cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", u + s }')"
printf "== stage: %s: %.1f s wall, %s s CPU%s\n" "$name" "$wall" "$cpu" "$([[ $status -ne 0 ]] && echo ", FAILED ($status)")"
mkdir -p "$(dirname "$log")"
printf "%s\t%s\t%s%s\n" "$name" "$wall" "$cpu" "$([[ ${VQ_STAGE_BESIDE:-0} == 1 ]] && printf '\tbeside')" >>"$log"
exit "$status"
