#!/bin/sh
# From outside, in an X server of its own (1280x720): the automatic player runs every mission of
# data/base/kvorn/missions.xml in catalogue order, seed 1, fixed steps, starting at the main menu
# (the menu player presses Play: the tutorial the first time, the hub after).
#   run-autotest.sh KVORN play   every mission is played and won (exit 0), at most 19 minutes
#   run-autotest.sh KVORN skip   every level is left after a few seconds (AUTO_TESTING_SKIP_LEVELS)
# Writes autotest-report.txt (mission, result, game seconds, wall seconds of that mission, from its
# start line to its end line in the log) beside the run's log and keeps the log, the report and a
# last window dump in the run's folder (printed at the end). The run's own limit is the only one
# that counts: CTest's timeout sits a minute above it, so a hung run still writes its report.
set -u
kvorn="$1"
mode="${2:-play}"
seed="${3:-1}"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../data"
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing"; exit 77; }
run=$(mktemp -d /tmp/kvorn-autotest-XXXXXX)
features=AUTO_TESTING_MODE,FAST_FORWARD,NO_MULTITHREADED_LOADING
limit=1140
if [ "$mode" = skip ]; then
    features=$features,AUTO_TESTING_SKIP_LEVELS
    limit=300
fi
missions=$(grep -c '<node id="stages/' "$data/base/kvorn/missions.xml")
start=$(date +%s)
ALSOFT_DRIVERS=null timeout "$limit" xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    "$0" --user-dir "$1/user" --data "$2" --unattended --uncapped --fixed-step --seed "$3" --features "$4" \
        --autotest-missions all > "$1/out.txt" 2>&1
    status=$?
    xwd -root -silent > "$1/last.xwd" 2>/dev/null
    exit $status' "$kvorn" "$run" "$data" "$seed" "$features"
status=$?
log=$(find "$run/user" -name "kvorn.log" | head -n 1)
report="$run/autotest-report.txt"
: > "$report"
if [ -n "$log" ]; then
    # mission, result, game seconds, and the wall seconds between the mission's start line and its
    # end line (the log's clock, hh:mm.ss; a run past midnight wraps).
    python3 - "$log" >> "$report" <<'PY'
import re, sys
started = {}
for line in open(sys.argv[1], errors="replace"):
    clock = re.match(r"\d+: \[(\d+):(\d+)\.(\d+)\]", line)
    if not clock:
        continue
    now = int(clock.group(1)) * 3600 + int(clock.group(2)) * 60 + int(clock.group(3))
    m = re.search(r"AUTOTEST mission '([^']*)' started", line)
    if m:
        started[m.group(1)] = now
        continue
    m = re.search(r"AUTOTEST level '([^']*)' difficulty [A-Z_0-9]* ended: (.*) after ([0-9.]*) s", line)
    if m:
        begin = started.get(m.group(1))
        wall = "?" if begin is None else str((now - begin) % 86400)
        print("%s %s %s game s, %s wall s" % (m.group(1), m.group(2), m.group(3), wall))
PY
fi
echo "wall seconds: $(( $(date +%s) - start ))" >> "$report"
cat "$report"
echo "run folder: $run"
fail=0
[ "$status" -eq 0 ] || { echo "kvorn exited $status"; fail=1; }
[ -n "$log" ] || { echo "no log"; exit 1; }
grep -q "AUTOTEST seed $seed" "$log" || { echo "no seed line"; fail=1; }
# The run starts as a player does: the menu player presses the main menu's Play before any mission.
first_click=$(grep -n "AI clicked Play" "$log" | head -n 1 | cut -d: -f1)
first_mission=$(grep -n "AUTOTEST mission '" "$log" | head -n 1 | cut -d: -f1)
[ -n "$first_click" ] && [ -n "$first_mission" ] && [ "$first_click" -lt "$first_mission" ] ||
    { echo "the run did not start from the main menu's Play"; fail=1; }
grep -q "level 2\|\[ERROR\]" "$log" && { echo "the log holds errors:"; grep "\[ERROR\]" "$log" | head -n 5; fail=1; }
# Every sound and picture the game shares between missions is in the data.
grep "are not in the data" "$log" && fail=1
ended=$(grep -c "AUTOTEST level" "$log")
expect=won
# A skipping hero leaves at a drawn moment; a small level he has already finished by then ends won.
[ "$mode" = skip ] && expect="skipped|won"
good=$(grep -cE "AUTOTEST level .* ended: ($expect) after" "$log")
[ "$ended" -eq "$missions" ] && [ "$good" -eq "$missions" ] || { echo "$good of $missions missions $expect ($ended ended)"; fail=1; }
grep -q "AUTOTEST summary: $missions missions, .* 0 failed checks" "$log" || { echo "no clean summary"; fail=1; }
timed=$(grep -c " game s, [0-9]* wall s$" "$report")
[ "$timed" -eq "$missions" ] || { echo "$timed of $missions missions have their wall seconds in the report"; fail=1; }
if [ "$mode" = skip ]; then
    # The hero leaves at its age 0.5 + 5 r: a level left sooner was never played.
    early=$(grep -c "AUTOTEST level .* ended: skipped after 0\.[0-4] s" "$log")
    [ "$early" -eq 0 ] || { echo "$early levels were left before half a second"; fail=1; }
fi
if [ "$mode" = play ]; then
    grep -q "Not saving profiles because the autoplayer is playing." "$log" || { echo "profiles were saved"; fail=1; }
fi
exit $fail
