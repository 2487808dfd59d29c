#!/usr/bin/env bash
# Runs a stage of the build in the background, beside the stages that follow it, and waits for it
# later: on a small machine the checks that play the game leave part of the cores idle, and the
# sanitized build takes them at the lowest priority.
#   scripts/beside.sh start DIR OWNER NAME COMMAND...
#       start COMMAND as the stage NAME (scripts/stage.sh, marked as beside) at the lowest priority,
#       its output in DIR/output.txt; it is ended if the process OWNER (the make that started it)
#       ends first, so a failed or interrupted run leaves nothing behind
#   scripts/beside.sh wait DIR
#       wait until it has ended and print its output; no stage started there is not an error
# The exit status of `wait` is the stage's; the caller decides what a failure means.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

case "${1:-}" in
start)
    [[ $# -ge 5 ]] || { echo "usage: $0 start DIR OWNER NAME COMMAND..." >&2; exit 2; }
    dir="$2" owner="$3"
    shift 3
    mkdir -p "$dir"
    rm -f "$dir/status"
    : >"$dir/output.txt"
    # A session of its own: the watcher below ends the whole stage (ninja and its compilers) by its
    # process group.
    # shellcheck disable=SC2016 # the watcher's own script, expanded by the shell that runs it
    VQ_STAGE_BESIDE=1 setsid bash -c '
        dir="$1" owner="$2" stage="$3"
        shift 3
        nice -n 19 bash "$stage" "$@" >>"$dir/output.txt" 2>&1 &
        job=$!
        while kill -0 "$job" 2>/dev/null; do
            if ! kill -0 "$owner" 2>/dev/null; then
                echo "== beside: the run that started this stage has ended; stopping it" >>"$dir/output.txt"
                kill -TERM -- "-$$" 2>/dev/null
                exit 1
            fi
            sleep 1
        done
        wait "$job"
        echo $? >"$dir/status.new" && mv "$dir/status.new" "$dir/status"
    ' beside "$dir" "$owner" "$here/stage.sh" "$@" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/pid"
    echo "== beside: $1 started in the background (output: $dir/output.txt)"
    ;;
wait)
    [[ $# -eq 2 ]] || { echo "usage: $0 wait DIR" >&2; exit 2; }
    dir="$2"
    [[ -e "$dir/output.txt" ]] || exit 0
    while [[ ! -e "$dir/status" ]] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; do
        sleep 1
    done
    cat "$dir/output.txt"
    status="$(cat "$dir/status" 2>/dev/null || echo 1)"
    [[ -e "$dir/status" ]] || echo "== beside: the stage ended without its status"
    rm -f "$dir/output.txt" "$dir/status" "$dir/pid"
    exit "$status"
    ;;
*)
    echo "usage: $0 start DIR OWNER NAME COMMAND... | wait DIR" >&2
    exit 2
    ;;
esac
