#!/usr/bin/env bash
# Fuzzes the parsers of what comes over the network (the service's forms, the game's JSON
# replies) with libFuzzer and AddressSanitizer. Usage: scripts/fuzz.sh [RUNS] [TARGET...]
# RUNS inputs per target (default 1000000); each run also stops at 1 GiB of memory or a 256 MiB
# allocation, which count as failures. Seeds are in fuzz/seeds/TARGET/; what a run learns stays
# in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
command -v clang++ >/dev/null || { echo "fuzz: needs clang++ (Debian package clang)" >&2; exit 1; }
runs=${1:-1000000}
shift || true
build=${TORVEX_FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(sed -n 's/^torvex_fuzz(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt))
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEX_FUZZ=ON \
  -DTORVEX_BUILD_TESTS=OFF -DTORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"
failed=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds=("$root/fuzz/seeds/$t")
  echo "== $t: $runs inputs"
  if (cd "$build" && "./fuzz/$t" -runs="$runs" -rss_limit_mb=1024 -malloc_limit_mb=256 -max_len=8192 \
        -print_final_stats=1 "corpus/$t" "${seeds[@]}" 2>"$t.log"); then
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$t.log" | sed "s/^/$t /"
  else
    echo "$t FAILED: see $build/$t.log and the crash-* file beside it"
    failed=1
  fi
done
exit $failed
