#!/usr/bin/env bash
# Builds Torvex and starts the game in a window. Arguments go to the game (`--scene NAME`,
# `--size WxH`, `--fullscreen`, `--camera 1..4`); without a display it says so and points
# to the headless runner, build/src/apps/torvex-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
exec "$build/src/apps/torvex" "$@"
