#!/usr/bin/env bash
# The README's picture: the game draws the first campaign mission's stage (lit, with its actors and
# props) from a fixed seed, one fixed step a frame, and the probe program's capture writes the frame
# it drew (`make screenshot`). The same build makes the same picture.
#   scripts/screenshot.sh [build-folder] [out.png]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
out="${2:-$here/docs/screenshot.png}"
kvorn="$build/kvorn"
[[ -x "$kvorn" ]] || { echo "The game has not been built into $build/ (run: make run)." >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The capture is written to a path without blanks (the probe's commands are split at blanks).
cat > "$work/probe.txt" <<PROBE
1 progression
1 game
1 stage stages/campaign/m01-gatehouse.xml
90 capture $work/shot.png
92 close
PROBE
export PATH="$here/tests/support/xvfb:$PATH"
status=0
xvfb-run -a -s "-screen 0 1280x720x24" "$kvorn" --data "$here/data" --user-dir "$work/user" --size 1280x720 \
    --seed 1 --fixed-step --unattended --features NO_SOUND --frames 200 --probe "$work/probe.txt" \
    >"$work/out.txt" 2>&1 || status=$?
if [[ $status -ne 0 || ! -s "$work/shot.png" ]]; then
    echo "screenshot: the game did not capture a frame (status $status):" >&2
    cat "$work/out.txt" >&2
    find "$work/user" -name '*.log' -exec grep -h "Probe program\|ERROR" {} + >&2 || true
    exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
echo "$out"
