#!/usr/bin/env bash
# Clang builds under the sanitizers, as CI runs them after ./test.sh:
#   1. the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
#      (float-cast-overflow included; any report fails the run); the room server
#      the network tests start is the sanitized build too, so their floods of
#      forged packets and datagrams run it under both (a report ends the server,
#      and the test that stops it fails),
#   2. the threaded tests (task pool, runtime, scene probes) under ThreadSanitizer,
#   3. each libFuzzer target of fuzz/ for FUZZ_SECONDS, from its committed corpus,
#   4. every input of the wire target (this run's new ones too) sent to a live
#      sanitized room server, which must stay up.
# Build trees: build-asan/ and build-tsan/. JOBS (default: all cores) sets
# the parallelism, FUZZ_SECONDS (default 60) the time of each fuzz target.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 4)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
CXX_COMPILER="${CLANGXX:-/usr/bin/clang++}"
ASAN_DIR="$ROOT/build-asan"
TSAN_DIR="$ROOT/build-tsan"

LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$ROOT"
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure() { # <dir> <build type> <sanitizer flags> [cmake options...]
  local dir="$1" type="$2" flags="$3"
  shift 3
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$CXX_COMPILER" \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DGAME_BUILD_BENCH=OFF "${LAUNCHER[@]}" "$@" >/dev/null
}

stage() { echo "== sanitize: $* ($(date -u +%H:%M:%S))"; }

# ctest in <dir>; on failure each failed test's output is printed again after the summary,
# so that the end of a long log still says why.
suite() { # <dir> [ctest options...]
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@") && return 0
  local log="$dir/Testing/Temporary/LastTest.log" name
  while IFS= read -r name; do
    name="${name#*:}"
    echo "== output of the failed test $name"
    awk -v name="$name" '{line = $0; sub(/^[0-9]+\/[0-9]+ /, "", line)} line == ("Testing: " name) {on = 1}
      on {print} on && /end time:/ {exit}' "$log" | tail -n 80
  done <"$dir/Testing/Temporary/LastTestsFailed.log"
  return 1
}

# ---- ASan + UBSan: the whole suite, and the fuzz targets ---------------------
stage "ASan+UBSan build"
# clang 14 cannot place the function check beside the fuzzer counters (comdat sections): leave it out.
configure "$ASAN_DIR" RelWithDebInfo "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=function -fno-sanitize-recover=all" \
  -DGAME_BUILD_FUZZ=ON
cmake --build "$ASAN_DIR" -j "$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
stage "ASan+UBSan suite"
# The system GL driver leaks a little and is unloaded before the leak report, leaving no name a
# suppression could match, and its threads can crash the leak checker's tracer at exit; a real
# X window also leaks in the desktop bus: the tests that open a window or draw many GL frames
# are checked for everything but leaks.
DRIVER_TESTS='^(WindowGLTest|RenderSceneGLTest|RealWindowFocusTest)\.'
# The other offscreen GL tests are leak-checked with the driver drawing on the test's own
# thread: llvmpipe's thirty-odd rasterizer threads otherwise sit in the leak checker's way
# at exit, and on a loaded machine one such test aborted there.
LP_NUM_THREADS=0 suite "$ASAN_DIR" -E "$DRIVER_TESTS"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" suite "$ASAN_DIR" -R "$DRIVER_TESTS"

# ---- TSan: the tests that run work on other threads ----------------------------
stage "TSan build"
# clang 14's inliner crashes on some of our files with TSan at -O2: -O1 (and -g) instead.
configure "$TSAN_DIR" Debug "-fsanitize=thread -O1" -DGAME_BUILD_FUZZ=OFF
cmake --build "$TSAN_DIR" -j "$JOBS" --target platform_tests game_tests store_crash_helper
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tools/tsan.supp"
stage "TSan threaded tests"
"$TSAN_DIR/platform_tests" --gtest_filter='RuntimeTest.*:RuntimeLifetime.*:KeyValueStoreFileTest.*Process*'
"$TSAN_DIR/game_tests" --gtest_filter='SceneManager*:VEKO*:DamageThreads*'

# ---- fuzz targets, side by side ------------------------------------------------
stage "fuzz targets, ${FUZZ_SECONDS} s each"
WORK="$ASAN_DIR/fuzz-work"
rm -rf "$WORK"
mkdir -p "$WORK"
pids=()
names=()
for target in "$ASAN_DIR"/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  mkdir -p "$WORK/$name/new" "$WORK/$name/artifacts"
  # New inputs go to the scratch folder; the committed corpus and the inputs of faults found
  # before (fuzz/regressions/) are only read.
  seeds=("$ROOT/fuzz/corpus/$name")
  [ -d "$ROOT/fuzz/regressions/$name" ] && seeds+=("$ROOT/fuzz/regressions/$name")
  "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$WORK/$name/artifacts/" -print_final_stats=1 \
    "$WORK/$name/new" "${seeds[@]}" >"$WORK/$name/log" 2>&1 &
  pids+=("$!")
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$WORK/${names[$i]}/log" || true)"
  else
    echo "${names[$i]} FAILED; see $WORK/${names[$i]}/log and artifacts in $WORK/${names[$i]}/artifacts"
    tail -n 60 "$WORK/${names[$i]}/log"
    failed=1
  fi
done
((${#pids[@]})) || { echo "no fuzz targets were built"; exit 1; }

# ---- the wire inputs against a live server -------------------------------------
# Everything the wire target holds and found (corpus, regressions, this run's new
# inputs) sent as packets to a running room server of the sanitized build, from a
# client that never said hello and from one in a room: a report ends the server,
# and the test fails unless it still answers and serves a new player.
stage "wire fuzz inputs against a live sanitized room server"
if ! WIRE_FUZZ_INPUTS="$WORK/fuzz_wire/new" "$ASAN_DIR/platform_tests" \
  --gtest_filter='NetFuzzTest.ServerSurvivesTheWireFuzzInputs'; then
  echo "the sanitized room server did not survive the wire fuzz inputs"
  failed=1
fi
stage "done"
exit "$failed"
