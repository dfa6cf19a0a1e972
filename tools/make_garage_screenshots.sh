#!/usr/bin/env bash
# Renders docs/garage.png, docs/garage_paint.png and docs/garage_upgrade.png:
# the garage's showcase, its body-colour picker and its engine upgrade
# dialog, drawn offscreen by the garage screenshot test. Run after a build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
mkdir -p "$ROOT/docs"
GARAGE_SCREENSHOT_DIR="$ROOT/docs" "$BUILD_DIR/game_tests" --gtest_filter='GarageScreenshotTest.*'
# docs/odometer_service.png: the village's odometer service panel.
ODOMETER_SCREENSHOT_DIR="$ROOT/docs" "$BUILD_DIR/game_tests" --gtest_filter='OdometerServiceTest.PanelDrawnOffscreenCoversTheVillage'
