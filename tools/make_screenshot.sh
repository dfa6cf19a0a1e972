#!/usr/bin/env bash
# Renders docs/screenshot.png: the scripted demo run for a few seconds of
# game time, drawn offscreen (no display needed). Run after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
"$BUILD_DIR/drivegame" --data "$ROOT/data" --screenshot "$ROOT/docs/screenshot.png" --seconds "${SECONDS_OF_PLAY:-3}" \
  --size 1280x720
