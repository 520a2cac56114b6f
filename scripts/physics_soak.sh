#!/usr/bin/env bash
# The physics layer's long run of random and bad input, past what the test suite runs.
# Usage: scripts/physics_soak.sh [STEPS per seed, default 1000000] [SEEDS, default 10]
# Builds the physics tests in ${TORVEX_BUILD_DIR:-build} first; prints one line per seed.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=${1:-1000000}
seeds=${2:-10}
build=${TORVEX_BUILD_DIR:-build}
cmake --build "$build" --target physics_tests > /dev/null
failed=0
for seed in $(seq 1 "$seeds"); do
  start=$(date +%s.%N)
  if TORVEX_PHYSICS_SOAK_STEPS=$steps TORVEX_PHYSICS_SOAK_SEED=$seed \
      "$build/tests/platform/physics/physics_tests" --gtest_brief=1 \
      --gtest_filter='BadInputTest.ALongRun*' > "/tmp/physics_soak.$$.log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed=1
    grep -m1 'at step' "/tmp/physics_soak.$$.log" || true
  fi
  awk -v s="$seed" -v n="$steps" -v r="$result" -v a="$start" -v b="$(date +%s.%N)" \
    'BEGIN { printf "seed %s: %s steps %s in %.1f s\n", s, n, r, b - a }'
done
rm -f "/tmp/physics_soak.$$.log"
exit "$failed"
