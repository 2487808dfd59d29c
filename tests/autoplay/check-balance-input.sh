#!/bin/sh
# The balance report refuses bad input before it plays anything: no seeds, a seed count out of range,
# an unknown mission, a binary without the measuring run, a bound that is no number. Each ends with
# exit 2 and one line on standard error, and no game is started (nothing takes a second).
#   check-balance-input.sh KVORN
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
script="$here/balance.sh"
status=0
check() {
    want="$1"
    shift
    err=$(mktemp)
    env "$@" > /dev/null 2> "$err"
    got=$?
    lines=$(wc -l < "$err")
    if [ "$got" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$want" "$err"; then
        echo "FAIL ($*): exit $got, $lines lines, wanted one with '$want':"
        cat "$err"
        status=1
    fi
    rm -f "$err"
}
check "usage: balance.sh" sh "$script" "$kvorn"
check "are not a count or a comma list" sh "$script" "$kvorn" ""
check "are not a count or a comma list" sh "$script" "$kvorn" "1,,2"
check "a seed count is 1 to 100" sh "$script" "$kvorn" 0
check "a seed count is 1 to 100" sh "$script" "$kvorn" 101
check "is no mission of the catalogue" sh "$script" "$kvorn" 1 stages/campaign/m99-nowhere.xml
check "has no AUTO_TESTING_HUMAN_PARITY run" sh "$script" /bin/true 1 act1
check "is not an executable" sh "$script" /nonexistent/kvorn 1 act1
check "level_wall 'soon' is not a whole number" BALANCE_LEVEL_WALL=soon sh "$script" "$kvorn" 1 act1
check "jobs '-1' is not a whole number" BALANCE_JOBS=-1 sh "$script" "$kvorn" 1 act1
check "BALANCE_JOBS and BALANCE_TIMEOUT are at least 1" BALANCE_JOBS=0 sh "$script" "$kvorn" 1 act1
exit $status
