#!/usr/bin/env bash
# Renders docs/garage.png, docs/garage_paint.png, docs/garage_upgrade.png,
# docs/garage_orbit.png, docs/garage_chooser.png and docs/garage_wrap.png:
# the garage's showcase, its body-colour picker, its engine upgrade dialog,
# the orbit camera turned and zoomed, the picture chooser and a wrapped car,
# drawn offscreen by the garage screenshot tests. Run after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
GARAGE_SCREENSHOT_DIR="$ROOT/docs" "$BUILD_DIR/game_tests" --gtest_filter='GarageScreenshotTest.*'
rm -f "$ROOT/docs/garage_orbit_start.png"
# docs/odometer_service.png: the village's odometer service panel.
ODOMETER_SCREENSHOT_DIR="$ROOT/docs" "$BUILD_DIR/game_tests" --gtest_filter='OdometerServiceTest.PanelDrawnOffscreenCoversTheVillage'
