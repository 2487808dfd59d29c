#!/bin/sh
# Every tool answers --help and -h with exit 0 and its usage on standard output, and each command form
# of the usage (a line starting with "usage: TOOL" or with the tool's name) is followed, before the
# next form, by a line saying what it does (an indented sentence, not an option or a continuation).
# Asking for help writes nothing: each tool runs in an empty folder that must stay empty (a generator
# that took "--help" for its output folder would fill it).
#   ToolHelpCheck.sh TOOL...      (a .py tool runs under python3, a .sh tool under sh)
set -u
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { # tool flag
    case "$1" in
        *.py) (cd "$scratch" && python3 "$1" "$2") ;;
        *.sh) (cd "$scratch" && sh "$1" "$2") ;;
        *) (cd "$scratch" && "$1" "$2") ;;
    esac
}
for tool in "$@"; do
    name=$(basename "$tool")
    for flag in -h --help; do
        out=$(run "$tool" "$flag" 2>/dev/null)
        status=$?
        [ "$status" -eq 0 ] || fail "$name $flag exits $status, not 0"
        [ -n "$out" ] || fail "$name $flag prints nothing on standard output"
        if [ -n "$(ls -A "$scratch")" ]; then
            fail "$name $flag wrote into the folder it ran in: $(ls -A "$scratch" | tr '\n' ' ')"
            rm -rf "$scratch" && mkdir "$scratch"
        fi
    done
    echo "$out" | head -n 1 | grep -q "^usage: $name" || fail "$name --help does not start with 'usage: $name'"
    # Forms without a description line right after them (after the form's own continuation lines,
    # which start with "["): an option's explanation further down does not count.
    missing=$(echo "$out" | awk -v tool="$name" '
        function close_form() { if (form != "" && !described) print form; form = ""; described = 0 }
        $0 ~ "^(usage: )?[ ]*" tool "( |$)" { close_form(); form = $0; waiting = 1; next }
        waiting && $0 ~ /^[ ]+\[/ { next }
        waiting { described = $0 ~ /^[ ]+[a-z(]/; waiting = 0 }
        END { close_form() }')
    [ -z "$missing" ] || fail "$name --help: no line says what this does: $missing"
done
[ "$failures" -eq 0 ] || exit 1
echo "every tool answers --help and -h and says what each command does"
