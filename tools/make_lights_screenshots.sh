#!/usr/bin/env bash
# Renders docs/lights_dusk.png (the hatch at dusk with its headlights and
# tail lamps on) and docs/lights_cockpit.png (the hood camera's view of the
# cockpit) offscreen, through the lamp render tests. Run after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
LIGHTS_DOCS_DIR="$ROOT/docs" "$BUILD_DIR/game_tests" \
  --gtest_filter='LightsRenderTest.AtNightTheHeadlightsLightTheRoadAheadOfTheCar:LightsRenderTest.TheHoodViewShowsTheCockpitWithItsNeedlesMoving'
