#!/usr/bin/env bash
# Starts the game on the bundled data: in a window when a display is there, otherwise under a
# virtual X server for a bounded number of frames (the log file then tells what happened).
#   scripts/run-game.sh [build-folder] [kvorn options...]
# KVORN_FRAMES sets the number of frames of a run without a display (default 600, 10 seconds).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
[[ $# -gt 0 ]] && shift
kvorn="$build/kvorn"
if [[ ! -x "$kvorn" ]]; then
  echo "The game has not been built into $build/ (run: make run)." >&2
  exit 1
fi

# KVORN_GALLERY=1 opens the widget gallery's menu through the probe program instead of the game
# (unless the caller brings a probe file of their own).
if [[ -n "${KVORN_GALLERY:-}" && " $* " != *" --probe "* ]]; then
  probe="$(mktemp)"
  trap 'rm -f "$probe"' EXIT
  echo "1 ui GalleryMenu" > "$probe"
  set -- --probe "$probe" "$@"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  "$kvorn" --data "$here/data" "$@"
  exit $?
fi

command -v xvfb-run >/dev/null || { echo "No display and no xvfb-run: install xvfb (make deps)." >&2; exit 1; }
frames="${KVORN_FRAMES:-600}"
echo "No display: running $frames frames under Xvfb." >&2
status=0
xvfb-run -a -s "-screen 0 1280x720x24" "$kvorn" --data "$here/data" --frames "$frames" "$@" || status=$?
echo "kvorn exited with status $status. The log file is named on the 'kvorn: log file' line above." >&2
exit "$status"
