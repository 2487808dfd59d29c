#!/usr/bin/env bash
# From outside, in an X server of its own (1280x720): kvorn --developer with the features ANALYST
# and ANALYST_LOCAL_STORE; at the main menu the console (Tab) runs AM_UnlockAchievement("SAVIOR").
# The log must show the achievement manager starting and the analytics line; the playlog ends
# with the unlock's line; after SIGTERM the saved profile holds the achievement, tagged, with its
# time; the game exits 0. The window shows the unlock's band: one of the dumps taken from the
# console's closing on has a dark band across the whole width around 0.9 H (achievement_band.py),
# and 3.5 s of game time later the band is gone. The band lasts 2.75 s of game time from the
# closing (its clock stands while the console is open), and this check's log polling and pixel
# judging lag the game by seconds on a loaded machine: so it waits for the unlock's log line with
# the console still open, and from the closing on it only dumps, judging afterwards.
# Usage: $0 KVORN
set -euo pipefail
kvorn="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if [[ "${2:-}" == "--drive" ]]; then
  work="$3"
  . "$here/../support/KvornRunTestSupport.sh"
  # band_in FILE...: whether one of the dumps FILE... shows the band (prints what it saw).
  band_in() {
    python3 "$here/achievement_band.py" "$work/before.xwd" "$@"
  }
  kvorn_start "$work/user" "$work/out.txt" "$kvorn" --size 1280x720 --unattended --developer \
    --user-dir "$work/user" --features ANALYST,ANALYST_LOCAL_STORE
  status=1
  if kvorn_wait_main_menu 120; then
    window="$(xdotool search --sync --name Kvorn | head -1)"
    xdotool windowfocus --sync "$window"
    kvorn_dump_frozen "$window" "$work/before.xwd"
    xdotool key Tab
    kvorn_game_sleep 0.5
    # The console reads keys here without their shift: the line is typed with unshifted keys
    # only, AM_UnlockAchievement("SAVIOR") in decimal escapes, compiled and called by the
    # empty string after it.
    xdotool type --delay 40 "loadstring'\\65\\77\\95\\85nlock\\65chievement\\40\\34\\83\\65\\86\\73\\79\\82\\34\\41'''"
    xdotool key Return
    if kvorn_wait_line "LogEvent ('ACHIEVEMENT') with 1 values." 60; then
      from=$(kvorn_clock_lines)
      xdotool key Tab  # the console closes: the band's clock starts, nothing hides it
      # Dumps (the game stopped for each, running a fifth of a second between them) until 4 s of
      # game time have passed since the closing; judged after, for a judgement takes seconds here.
      dumps=0
      while [ "$dumps" -lt 40 ]; do
        dumps=$((dumps + 1))
        kvorn_dump_frozen "$window" "$work/shown-$dumps.xwd" || break
        sleep 0.2
        # The log is read every third dump only: reading it takes long enough to step past the band.
        [ $((dumps % 3)) != 0 ] || [ $(($(kvorn_clock_lines) - from)) -lt 16 ] || break
      done
      shown=()
      for i in $(seq 1 "$dumps"); do shown+=("$work/shown-$i.xwd"); done
      if band_in "${shown[@]}" > "$work/band.txt"; then
        kvorn_game_sleep 3.5
        kvorn_dump_frozen "$window" "$work/gone.xwd"
        if band_in "$work/gone.xwd" > "$work/gone.txt"; then
          echo "the band is still shown 3.5 s later"
        else
          status=0
        fi
      else
        echo "none of $dumps dumps showed the unlock's band"
        tail -n 3 "$work/band.txt"
      fi
    fi
  fi
  kvorn_stop
  echo "$?" > "$work/exit.txt"
  exit $status
fi

for tool in xdotool xwd xvfb-run python3; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d /tmp/kvorn-achievements-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

timeout 400 xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$kvorn" --drive "$work" \
  || { echo "run failed"; tail -20 "$work/out.txt"; cat "$work"/user/logs/*.log 2>/dev/null | tail -40; exit 1; }
log="$work/all.log"
cat "$work"/user/logs/*.log > "$log"
[[ "$(cat "$work/exit.txt")" == 0 ]] || { echo "the game exited $(cat "$work/exit.txt")"; exit 1; }
for line in "AchievementManager Initializing." "LogEvent ('ACHIEVEMENT') with 1 values."; do
  grep -qF "$line" "$log" || { echo "no '$line' in the log"; exit 1; }
done
if grep -E "(AchievementManager|LeaderboardsManager|Analyst)::.* waits for its subsystem" "$log"; then
  echo "a manager still waits"
  exit 1
fi
[[ "$(tail -n 1 "$work/user/logs/playlog-0.csv")" == "ACHIEVEMENT,id,SAVIOR" ]] \
  || { echo "playlog:"; cat "$work/user/logs/playlog-0.csv"; exit 1; }
python3 "$here/profile_text.py" "$work/user/profiles/0.xml" > "$work/profile.txt"
node="$(grep -F '<array id="ACHIEVEMENTS"' -A3 "$work/profile.txt" | grep -F 'id="SAVIOR"' || true)"
[[ -n "$node" ]] || { echo "the profile does not hold SAVIOR"; grep -F ACHIEVEMENTS -A3 "$work/profile.txt"; exit 1; }
for key in 'tag="1"' 'time_unlocked="'; do
  grep -F 'id="SAVIOR"' "$work/profile.txt" | grep -qF "$key" || { echo "SAVIOR lacks $key"; echo "$node"; exit 1; }
done
echo "achievements from outside: ok"
