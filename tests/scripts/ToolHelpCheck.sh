#!/bin/sh
# Every tool answers --help and -h with exit 0 and its usage on standard output, and each command form
# of the usage (a line starting with "usage: TOOL" or with the tool's name) is followed, before the
# next form, by a line saying what it does (an indented sentence, not an option or a continuation).
#   ToolHelpCheck.sh TOOL...
set -u
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in "$@"; do
    name=$(basename "$tool")
    for flag in --help -h; do
        out=$("$tool" "$flag" 2>/dev/null)
        status=$?
        [ "$status" -eq 0 ] || fail "$name $flag exits $status, not 0"
        [ -n "$out" ] || fail "$name $flag prints nothing on standard output"
    done
    out=$("$tool" --help 2>/dev/null)
    echo "$out" | head -n 1 | grep -q "^usage: $name" || fail "$name --help does not start with 'usage: $name'"
    # Forms without a description line after them.
    missing=$(echo "$out" | awk -v tool="$name" '
        function close_form() { if (form != "" && !described) print form; form = ""; described = 0 }
        $0 ~ "^(usage: )?[ ]*" tool "( |$)" { close_form(); form = $0; next }
        form != "" && $0 ~ /^[ ]+[a-z]/ { described = 1 }
        END { close_form() }')
    [ -z "$missing" ] || fail "$name --help: no line says what this does: $missing"
done
[ "$failures" -eq 0 ] || exit 1
echo "every tool answers --help and -h and says what each command does"
