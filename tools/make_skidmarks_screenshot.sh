#!/usr/bin/env bash
# Renders docs/skidmarks.png: the demo car after a braking slide from 60
# km/h on asphalt, seen from above with its strips behind it, drawn offscreen
# by the skid-mark render test at 1280x720. Run after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
SKIDMARKS_SCREENSHOT="$ROOT/docs/skidmarks.png" "$BUILD_DIR/game_tests" --gtest_filter='SkidmarksRenderTest.*'
