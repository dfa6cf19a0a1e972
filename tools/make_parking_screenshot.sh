#!/usr/bin/env bash
# Renders docs/parking.png: the village on the first parking level, a moment
# after the start, drawn offscreen. A scratch store selects the level. Run
# after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
STORE="$(mktemp -d)/parking.db"
trap 'rm -rf "$(dirname "$STORE")"' EXIT
RECORD='{"selectedMap":1,"selectedMode":0,"selectedLevel":1,"isMission":true,"maps":[{"modes":[{"levels":[{"completed":false,"stars":0},{"completed":false,"stars":0},{"completed":false,"stars":0}]},{"levels":[]},{"levels":[]}]}]}'
# The store helper writes one key, flushes and waits; it is stopped once it said so.
FIFO="$(dirname "$STORE")/said"
mkfifo "$FIFO"
"$BUILD_DIR/store_crash_helper" "$STORE" MISSIONS_DATA "$RECORD" >"$FIFO" &
pid=$!
read -r said <"$FIFO"
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ "$said" = flushed ] || { echo "the record could not be written" >&2; exit 1; }
mkdir -p "$ROOT/docs"
DRIVEGAME_STORE_PATH="$STORE" "$BUILD_DIR/drivegame" --data "$ROOT/data" --scene Village \
  --screenshot "$ROOT/docs/parking.png" --seconds "${SECONDS_OF_PLAY:-1.5}" --size 1280x720
