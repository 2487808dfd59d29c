#!/usr/bin/env bash
# Outside check of the host's input: kvorn in its own virtual display, driven by xdotool, logs
# the input events it receives. Three runs: keys and the mouse, text entry, the mouse as a finger,
# each ended (SIGTERM) once its last input has reached the log.
# Usage: $0 KVORN
set -euo pipefail
kvorn="$1"

if [[ "${2:-}" == "--drive" ]]; then
  # Inside the display: start the game, wait for its window, send the input of run $3.
  work="$3"
  run="$4"
  shift 4
  . "$(dirname "$0")/../support/KvornRunTestSupport.sh"
  kvorn_start "$work/$run" "$work/$run.out" "$kvorn" --size 640x360 --unattended --user-dir "$work/$run" --probe /dev/null "$@"
  window="$(xdotool search --sync --name Kvorn | head -1)"
  xdotool windowfocus --sync "$window"
  wait_for() {  # a line in the game's log
    kvorn_wait_line "$1" 90 || { kvorn_stop || true; exit 1; }
  }
  wait_for "Probe program: first Update"
  case "$run" in
    keys)
      xdotool key a
      xdotool key shift+a
      xdotool keydown b
      sleep 0.8
      xdotool keyup b
      xdotool key Insert
      xdotool mousemove --window "$window" 10 10
      xdotool mousemove --window "$window" 320 180
      xdotool click 1
      xdotool click 4
      wait_for "Probe program: event 4 kind 2 at 640,360 button 0 index 0 wheel"
      ;;
    text)
      wait_for "Probe program: extension BeginKeyboardInput -> OK"
      xdotool type ab
      xdotool key BackSpace
      xdotool key Return
      # Return ends the text entry: an "a" sent before the game took it would still be typed text.
      wait_for "Probe program: event 9 key 13"
      xdotool key a
      wait_for "Probe program: event 9 key 65"
      ;;
    touch)
      xdotool mousemove --window "$window" 100 100 mousedown 1
      xdotool mousemove --window "$window" 150 120
      xdotool mousemove --window "$window" 200 140 mouseup 1
      wait_for "Probe program: event 5 kind 3"
      ;;
  esac
  # The last input has arrived: the run is over.
  kvorn_stop
  exit $?
fi

work="$(mktemp -d /tmp/kvorn-input-XXXXXX)"
trap 'rm -rf "$work"' EXIT
echo "60 ext BeginKeyboardInput" > "$work/probe.txt"

run() {  # run NAME [OPTIONS]: one game run in its own display; its log in $work/NAME.log
  local name="$1"
  shift
  timeout 240 xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$kvorn" --drive "$work" "$name" "$@" \
    || { echo "run $name failed"; cat "$work/$name.out"; exit 1; }
  cat "$work/$name"/logs/*.log > "$work/$name.log"
}

# Key and character events in order, as "8(65) 1(97) ...".
keys() {
  sed -n 's/.*Probe program: event \([189]\) \(key\|char\) \([0-9]*\)$/\1(\3)/p' "$work/$1.log" | tr '\n' ' '
}

expect_keys() {  # expect_keys RUN EXPECTED
  local got
  got="$(keys "$1")"
  [[ "$got" == "$2" ]] || { echo "run $1: keys '$got', expected '$2'"; exit 1; }
}

expect_line() {  # expect_line RUN TEXT
  grep -qF "$2" "$work/$1.log" || { echo "run $1: no '$2'"; grep -F "Probe program: event" "$work/$1.log"; exit 1; }
}

run keys
# Shift+A gives the character 'A' (65): a key's character follows Shift as the console's typing needs.
expect_keys keys "8(65) 1(97) 9(65) 8(160) 8(16) 8(65) 1(65) 9(160) 9(16) 9(65) 8(66) 1(98) 9(66) "
expect_line keys "Probe program: event 2 kind 2 at 640,360 button 0 index 0"
# A click: pressed, then released, with the left button, at the pointer's program position.
grep -F "Probe program: event" "$work/keys.log" | grep -A1 -F "event 6 kind 2 at 640,360 button 510 index 0" \
  | grep -qF "event 5 kind 2 at 640,360 button 510 index 0" || { echo "no click"; exit 1; }
expect_line keys "Probe program: event 4 kind 2 at 640,360 button 0 index 0 wheel 0,1"

run text --probe "$work/probe.txt"
expect_keys text "1(97) 1(98) 1(8) 8(8) 9(8) 1(10) 8(13) 9(13) 8(65) 1(97) 9(65) "

run touch --touch-from-mouse --no-controllers
expect_line touch "Game controllers are not supported."
pointer="$(sed -n 's/.*Probe program: event \([2456]\) kind \([0-9]\) at .* button \([0-9]*\) index 0$/\1 \2 \3/p' \
  "$work/touch.log")"
pattern='^6 3 510
(2 3 510
)+5 3 510$'
[[ "$pointer" =~ $pattern ]] || { echo "touch run: pointer events '$pointer'"; exit 1; }
echo "input runs passed"
