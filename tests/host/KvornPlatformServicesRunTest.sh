#!/usr/bin/env bash
# Outside check of the platform services: the probe program in its own virtual display, signed in
# from a player file, schedules a local notification 2 s ahead and unlocks an achievement through
# the game-service call. The notification fires 2 to 3 s later and leaves the file; the report
# reaches reports.tsv; nothing logs that a service is missing.
# Usage: $0 KVORN
set -euo pipefail
kvorn="$1"
work="$(mktemp -d /tmp/kvorn-platform-XXXXXX)"
trap 'rm -rf "$work"' EXIT
user="$work/user"
mkdir -p "$user/game-service"
printf 'P1\nAlias\n' > "$user/game-service/player.txt"
printf '10 ext SetLocalNotification n1;Come back;Play;2\n20 ext GameCenter UnlockAchievement,ach1\n' > "$work/probe.txt"

status=0
timeout 300 xvfb-run -a -s "-screen 0 1280x720x24" "$kvorn" --frames 300 --unattended --user-dir "$user" \
  --probe "$work/probe.txt" --features GAME_CENTER,ACHIEVEMENTS > "$work/out" 2>&1 || status=$?
log="$(cat "$user"/logs/*.log)"
fail() { echo "$1"; echo "$log" | tail -40; exit 1; }
[[ $status -eq 0 ]] || { cat "$work/out"; fail "kvorn exited $status"; }

expect() { grep -qF "$1" <<< "$log" || fail "no '$1' in the log"; }
expect "Using notification implementation from module 'Linux'."
expect "Using achievements implementation from module 'Linux'."
expect "Local notification n1 will fire after 2 seconds"
expect "Local notification n1 fired"
expect "Probe program: event 17."
expect "Probe program: extension GameCenter -> OK"
if grep -q "not available yet" <<< "$log"; then fail "a stand-in logged"; fi
if grep -q "P1" <<< "$log"; then fail "the player id was logged"; fi

# Log lines carry [HH:MM.SS]: the notification fired 2 or 3 whole seconds after it was set.
stamp() { grep -F "$1" <<< "$log" | head -1 | sed -n 's/^[0-9]*: \[\([0-9]*\):\([0-9]*\)\.\([0-9]*\)\].*/\1 \2 \3/p'; }
read -r h1 m1 s1 <<< "$(stamp "Local notification n1 will fire")"
read -r h2 m2 s2 <<< "$(stamp "Local notification n1 fired")"
elapsed=$(( (10#$h2 * 3600 + 10#$m2 * 60 + 10#$s2) - (10#$h1 * 3600 + 10#$m1 * 60 + 10#$s1) ))
(( elapsed == 2 || elapsed == 3 )) || fail "the notification fired $elapsed s after it was set"

grep -qP '^achievement\tkvorn\.ach1\t100\t[0-9]+$' "$user/game-service/reports.tsv" || fail "no ach1 report"
if grep -q 'n1' "$user/notifications.xml"; then fail "n1 is still in notifications.xml"; fi
echo "platform services run passed"
