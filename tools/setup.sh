#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds in parallel. Sourced by run.sh and test.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
PACKAGES=(build-essential cmake pkg-config nlohmann-json3-dev libsqlite3-dev
          libbullet-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
          libstb-dev libtinygltf-dev fonts-dejavu-core libopenal-dev
          librecast-dev libenet-dev libopus-dev
          libfreetype-dev libpng-dev libjpeg62-turbo-dev libvorbis-dev libogg-dev
          clang libclang-rt-14-dev # clang and its sanitizer and fuzzer runtimes: tools/sanitize.sh
          xvfb openbox xdotool x11-utils) # the real-window focus test: X server, window manager, focus and a second window

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

JOBS="${JOBS:-$(nproc 2>/dev/null || echo 4)}"
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$ROOT"
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
