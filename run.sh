#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game's main job.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/tools/setup.sh"
exec "$BUILD_DIR/drivegame" --data "$ROOT/data" "$@"
