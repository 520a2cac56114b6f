#!/usr/bin/env bash
# Builds Torvex and starts it. Until the game window lands this is the headless runner:
# with no arguments it drives the test ground scene for ten seconds; any arguments go to
# torvex-sim (try `scripts/play.sh scene --list`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
if [ $# -eq 0 ]; then set -- scene TestFixture --frames 600; fi
exec "$build/src/apps/torvex-sim" "$@"
