#!/usr/bin/env bash
# Renders docs/damage.png: the demo car after a 50 km/h hit on a wall, its
# front dented and its front bumper hanging from one end, drawn offscreen by
# the damage render test at 1280x720. Run after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
DAMAGE_SCREENSHOT="$ROOT/docs/damage.png" "$BUILD_DIR/game_tests" --gtest_filter='DamageRenderTest.*'
