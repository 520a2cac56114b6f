#!/usr/bin/env bash
# Builds Torvex and runs every test. Usage: scripts/test.sh [--sanitize] [extra ctest arguments]
# --sanitize builds in its own folder (build-sanitize) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the same tests with leak detection on: any finding fails
# its test. The programs the tests start (torvex-sim, torvex-raceweb) are that build's too.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
scripts/install-deps.sh
if [ $sanitize = 1 ]; then
  build=${TORVEX_BUILD_DIR:-build-sanitize}
  . scripts/sanitizer-env.sh
  extra=(-DTORVEX_SANITIZE=ON)
else
  build=${TORVEX_BUILD_DIR:-build}
  extra=()
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEX_WERROR=ON -DTORVEX_ASSERTIONS=ON "${extra[@]}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
