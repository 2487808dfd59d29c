#!/usr/bin/env bash
# Outside check of the developer console: kvorn --developer (developer mode; the bundled prog.xml turns the
# console on) in its own virtual display, driven by xdotool: Tab opens the console, "hello" and
# Return are typed. The log must hold the echoed line and the program's console-command event,
# and the window dump must be bluish over the console panel (the top 80%). The game is ended as
# soon as it has shown them.
# Usage: $0 KVORN
set -euo pipefail
kvorn="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if [[ "${2:-}" == "--drive" ]]; then
  # Inside the display: each step waits for what the last one must show, on screen or in the log;
  # the game is ended once the console shows the typed line.
  work="$3"
  . "$here/../support/KvornRunTestSupport.sh"
  kvorn_start "$work/user" "$work/out.txt" "$kvorn" --size 640x360 --unattended --developer --user-dir "$work/user" --probe /dev/null
  window="$(xdotool search --sync --name Kvorn | head -1)"
  xdotool windowfocus --sync "$window"
  console_shown() {
    xwd -silent -id "$window" > "$work/console.xwd" && python3 "$here/console_pixels.py" "$work/console.xwd" > /dev/null
  }
  if kvorn_wait_line "Probe program: first Update"; then
    xdotool key Tab
    # Keys typed before the console is on screen would go to the program.
    if kvorn_until 60 console_shown; then
      xdotool type hello
      xdotool key Return
      kvorn_wait_line "Probe program: event 7 'hello'" && kvorn_until 60 console_shown || true
    fi
  fi
  kvorn_stop
  exit $?
fi

for tool in xdotool xwd xvfb-run python3; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d /tmp/kvorn-console-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

timeout 400 xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$kvorn" --drive "$work" \
  || { echo "run failed"; cat "$work/out.txt"; exit 1; }
log="$work/all.log"
cat "$work"/user/logs/*.log > "$log"

if grep -qF "VQ_Graphics_DrawText" "$log"; then
  echo "skipped: the graphics front end does not draw text yet"
  exit 77
fi
grep -qE "^[0-9]+: \[[0-9:.]+\] hello$" "$log" || { echo "no echoed 'hello'"; grep -F "Probe program" "$log"; exit 1; }
grep -qF "Probe program: event 7 'hello'" "$log" || { echo "no console command"; grep -F "Probe program" "$log"; exit 1; }
if grep -qE "Probe program: event (1 char|8 key|9 key)" "$log"; then
  echo "keys or characters reached the program while the console was open"
  grep -F "Probe program: event" "$log"
  exit 1
fi
python3 "$here/console_pixels.py" "$work/console.xwd"
