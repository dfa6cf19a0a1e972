#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/tools/setup.sh"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 4)" "$@"
# A whole run (no ctest arguments) also runs each suite in one process in shuffled order:
# a test that leaves global state behind then fails the run instead of hiding behind ctest's
# one process per test.
if (($# == 0)); then
  for suite in platform_tests game_tests; do
    echo "== $suite in one process, shuffled"
    "./$suite" --gtest_shuffle --gtest_brief=1
  done
fi
