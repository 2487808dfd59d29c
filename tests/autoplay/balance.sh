#!/bin/sh
# The balance report: the automatic player plays campaign missions with a player's means
# (AUTO_TESTING_HUMAN_PARITY) on the difficulty a new player gets, fixed steps, one run per seed,
# in X servers of their own (1280x720), and prints per mission: wins out of seeds, the median game
# seconds to win, each loss's second of death and what dealt the damage, and the health lost a minute;
# "medals" counts the won runs that earned at least one of the mission's medals, out of the wins.
#   balance.sh KVORN SEEDS [MISSIONS]
#     SEEDS     a count N (seeds 1..N) or a comma list of seeds ("3,7,11")
#     MISSIONS  "campaign" (default: the tutorial, every campaign mission and the secret ones),
#               "act1" (the four missions of act 1) or stage paths joined by ","
# BALANCE_MIN_WINS=K fails (exit 1) when a mission is won in fewer than K seeds; BALANCE_JOBS runs
# that many seeds side by side (default 3); BALANCE_LEVEL_WALL=S ends a level not over after S wall
# seconds as lost ("wall time limit": a stuck level costs S, not its game-time limit);
# BALANCE_TIMEOUT bounds a seed's whole run (default 2400 s). Exit 2 on bad input, 77 without xvfb-run.
set -u
usage() {
    echo "usage: balance.sh KVORN SEEDS [campaign|act1|STAGE,STAGE...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
kvorn="$1"
seeds_arg="$2"
which="${3:-campaign}"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../data"
catalogue="$data/base/kvorn/missions.xml"
jobs="${BALANCE_JOBS:-3}"
min_wins="${BALANCE_MIN_WINS:-0}"
limit="${BALANCE_TIMEOUT:-2400}"
level_wall="${BALANCE_LEVEL_WALL:-}"

[ -x "$kvorn" ] || { echo "balance.sh: '$kvorn' is not an executable" >&2; exit 2; }
# A binary without the measuring run would play with the regression run's hundredfold health.
grep -q AUTO_TESTING_HUMAN_PARITY "$kvorn" ||
    { echo "balance.sh: '$kvorn' has no AUTO_TESTING_HUMAN_PARITY run; nothing is played" >&2; exit 2; }
for bound in "jobs=$jobs" "min_wins=$min_wins" "limit=$limit" "level_wall=$level_wall"; do
    case "${bound#*=}" in
        '') [ "${bound%%=*}" = level_wall ] && continue ;;
        *[!0-9]*) ;;
        *) [ "${bound#*=}" -ge 0 ] 2>/dev/null && [ "${bound#*=}" -le 86400 ] && continue ;;
    esac
    echo "balance.sh: ${bound%%=*} '${bound#*=}' is not a whole number of 0 to 86400" >&2
    exit 2
done
[ "$jobs" -ge 1 ] && [ "$limit" -ge 1 ] || { echo "balance.sh: BALANCE_JOBS and BALANCE_TIMEOUT are at least 1" >&2; exit 2; }
case "$seeds_arg" in
    '' | *[!0-9,]* | ,* | *, | *,,*) echo "balance.sh: seeds '$seeds_arg' are not a count or a comma list" >&2; exit 2 ;;
esac
case "$seeds_arg" in
    *,*) seeds=$(echo "$seeds_arg" | tr ',' ' ') ;;
    *)
        [ "$seeds_arg" -ge 1 ] 2>/dev/null && [ "$seeds_arg" -le 100 ] ||
            { echo "balance.sh: a seed count is 1 to 100, not '$seeds_arg'" >&2; exit 2; }
        seeds=$(seq 1 "$seeds_arg")
        ;;
esac
case "$which" in
    campaign) missions=$(grep -o '<node id="stages/\(mission-tutorial\|campaign/[^"]*\)\.xml"' "$catalogue" |
                             sed 's/<node id="\(.*\)"/\1/') ;;
    act1) missions="stages/campaign/m01-gatehouse.xml stages/campaign/m02-freight-yard.xml
stages/campaign/m03-customs-house.xml stages/campaign/m04-gate-tunnel.xml" ;;
    *) missions=$(echo "$which" | tr ',' ' ') ;;
esac
for m in $missions; do
    grep -q "<node id=\"$m\"" "$catalogue" || { echo "balance.sh: '$m' is no mission of the catalogue" >&2; exit 2; }
done
[ -n "$missions" ] || { echo "balance.sh: no mission to play" >&2; exit 2; }
command -v xvfb-run >/dev/null 2>&1 || { echo "balance.sh: xvfb-run is missing" >&2; exit 77; }
list=$(echo $missions | tr ' ' ',')
run=$(mktemp -d /tmp/kvorn-balance-XXXXXX)
features=AUTO_TESTING_MODE,AUTO_TESTING_HUMAN_PARITY,FAST_FORWARD,NO_MULTITHREADED_LOADING
bounded=""
[ -n "$level_wall" ] && [ "$level_wall" -ge 1 ] && bounded="--autotest-level-wall $level_wall"
start=$(date +%s)

play() {
    seed="$1"
    ALSOFT_DRIVERS=null timeout "$limit" xvfb-run -a -s "-screen 0 1280x720x24" \
        "$kvorn" --user-dir "$run/$seed/user" --data "$data" --unattended --uncapped --fixed-step --seed "$seed" \
        --features "$features" --autotest-missions "$list" $bounded > "$run/$seed.out" 2>&1
    echo $? > "$run/$seed.status"
}
running=0
for seed in $seeds; do
    mkdir -p "$run/$seed"
    play "$seed" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

fail=0
: > "$run/levels.txt"
for seed in $seeds; do
    log=$(find "$run/$seed/user" -name "kvorn.log" 2>/dev/null | head -n 1)
    if [ -z "$log" ] || ! grep -q "AUTOTEST human parity" "$log"; then
        echo "balance.sh: seed $seed left no log of a human-parity run (exit $(cat "$run/$seed.status"))" >&2
        fail=1
        continue
    fi
    # seed, mission, result, game seconds, damage a minute, death second, death source, medals earned
    awk -v seed="$seed" '
        /Medal \047.*\047 of \047.*\047 earned at difficulty/ {
            m = $0; sub(/.*\047 of \047/, "", m); sub(/\047.*/, "", m); ++medals[m] }
        /AUTOTEST level .* ended: / {
            m = $0; sub(/.*AUTOTEST level \047/, "", m); sub(/\047.*/, "", m)
            r = $0; sub(/.* ended: /, "", r); t = r; sub(/ after .*/, "", r); gsub(/ /, "_", r)
            sub(/.* after /, "", t); sub(/ s.*/, "", t)
            result[m] = r; secs[m] = t; order[++n] = m }
        /AUTOTEST hero in .* lost / {
            m = $0; sub(/.*AUTOTEST hero in \047/, "", m); sub(/\047.*/, "", m)
            p = $0; sub(/.* health, /, "", p); sub(/ a minute.*/, "", p); rate[m] = p }
        /AUTOTEST hero in .* died at / {
            m = $0; sub(/.*AUTOTEST hero in \047/, "", m); sub(/\047.*/, "", m)
            d = $0; sub(/.* died at /, "", d); s = d; sub(/ s to .*/, "", d); sub(/.* s to /, "", s)
            gsub(/ /, "_", s); death[m] = d; source[m] = s }
        END { for (i = 1; i <= n; ++i) { m = order[i]
            printf "%s %s %s %s %s %s %s %d\n", seed, m, result[m], secs[m], (m in rate) ? rate[m] : "-",
                (m in death) ? death[m] : "-", (m in source) ? source[m] : "-", medals[m] } }' "$log" >> "$run/levels.txt"
done

count=$(echo $seeds | wc -w)
printf "%-42s %-6s %-7s %-9s %-9s %s\n" mission wins medals "win s" "hp/min" "losses (second of death: damage source)"
for m in $missions; do
    awk -v m="$m" -v count="$count" -v min="$min_wins" '
        $2 == m { ++played
            if ($3 == "won") { wins[++w] = $4; if ($8 > 0) ++medalled }
            else { loss = loss sprintf(" %s:%s(%s)", ($6 == "-" ? $3 : $6), $7, $3) }
            if ($5 != "-") rates[++r] = $5 }
        function median(a, k,   i, j, t) {
            if (k == 0) return "-"
            for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
            return (k % 2) ? a[(k + 1) / 2] : sprintf("%.1f", (a[k / 2] + a[k / 2 + 1]) / 2) }
        END {
            name = m; sub(/^stages\//, "", name); sub(/\.xml$/, "", name)
            printf "%-42s %d/%-4d %-7s %-9s %-9s%s\n", name, w + 0, count, sprintf("%d/%d", medalled, w),
                median(wins, w + 0), median(rates, r + 0),
                (played < count ? sprintf(" %d runs missing", count - played) : "") loss
            if (w + 0 < min) exit 1 }' "$run/levels.txt" || fail=1
done
echo "seeds: $(echo $seeds); wall seconds: $(( $(date +%s) - start )); runs in $run"
exit $fail
