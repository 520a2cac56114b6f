#!/usr/bin/env bash
# Fuzzes every input that comes from outside with libFuzzer and AddressSanitizer (clang).
#
#   scripts/fuzz.sh TARGET SECONDS [RUNS]
#
# TARGET is one of the targets of fuzz/CMakeLists.txt, or "all" for each in turn. A target runs
# for SECONDS (0: no time limit) or RUNS inputs (default 1000000), whichever ends first. An
# input taking over 10 s is a hang; a process past 2 GiB of memory or one allocation past
# 256 MiB fails the run. Seeds are in fuzz/seeds/TARGET/; what a run learns stays in
# build-fuzz/corpus/TARGET/, a crash leaves build-fuzz/crash-* and the log build-fuzz/TARGET.log.
# TORVEX_FUZZ_PARALLEL=N runs up to N targets at once; TORVEX_BUILD_JOBS=N builds with N jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
usage() { echo "usage: scripts/fuzz.sh TARGET|all SECONDS [RUNS]" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage
target=$1 seconds=$2 runs=${3:-1000000}
[[ $seconds =~ ^[0-9]+$ && $runs =~ ^[0-9]+$ ]] || usage
parallel=${TORVEX_FUZZ_PARALLEL:-1}
[[ $parallel =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: TORVEX_FUZZ_PARALLEL must be a count from 1" >&2; exit 2; }

known=($(sed -n 's/^torvex_fuzz(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt))
if [ "$target" = all ]; then
  targets=("${known[@]}")
elif printf '%s\n' "${known[@]}" | grep -qx "$target"; then
  targets=("$target")
else
  echo "fuzz: no target '$target'; there are: all ${known[*]}" >&2
  exit 2
fi

scripts/install-deps.sh clang
command -v clang++ >/dev/null || { echo "fuzz: needs clang++ (Debian package clang)" >&2; exit 1; }
build=${TORVEX_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEX_FUZZ=ON \
  -DTORVEX_BUILD_TESTS=OFF -DTORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" ${TORVEX_BUILD_JOBS:+-j "$TORVEX_BUILD_JOBS"} --target "${targets[@]}"

# One target: its summary line "TARGET INPUTS PEAK_RSS_MB ok|FAILED".
run_one() {
  local t=$1 corpus="$build/corpus/$1" seeds=() status=ok
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$t" ] && seeds=("$root/fuzz/seeds/$t")
  (cd "$build" && "./fuzz/$t" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=256 -max_len=16384 -print_final_stats=1 "corpus/$t" "${seeds[@]}" >"$t.log" 2>&1) ||
    status=FAILED
  local inputs rss
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$build/$t.log" | tail -1)
  echo "$t ${inputs:-?} ${rss:-?} $status"
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for t in "${targets[@]}"; do
  echo "== $t"
  run_one "$t" >>"$results" &
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done
wait
printf '%-22s %10s %12s %s\n' target inputs peak_rss_mb result
failed=0
while read -r t inputs rss status; do
  printf '%-22s %10s %12s %s\n' "$t" "$inputs" "$rss" "$status"
  [ "$status" = ok ] || { failed=1; echo "   see $build/$t.log and the crash-*, timeout-* or oom-* file beside it"; }
done < <(sort "$results")
exit $failed
