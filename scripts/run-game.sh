#!/usr/bin/env bash
# Starts the game on the bundled data. Until the host exists there is nothing to start.
set -euo pipefail
build="${1:-build}"
if [[ ! -x "$build/kvorn" ]]; then
  echo "The game cannot start yet: the host program (kvorn) has not been built into $build/." >&2
  exit 1
fi
exec "$build/kvorn" "$@"
