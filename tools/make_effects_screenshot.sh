#!/usr/bin/env bash
# Renders docs/effects.png: the demo car after a braking, steered slide from
# 60 km/h with its police light bar lit, its strips and exhaust smoke behind
# it, drawn offscreen by the light-bar render test at 1280x720. Run after a
# build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
EFFECTS_SCREENSHOT="$ROOT/docs/effects.png" "$BUILD_DIR/game_tests" --gtest_filter='LightBarsRenderTest.ABrakingSlideWithThePoliceBarLit'
