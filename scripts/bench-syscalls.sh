#!/usr/bin/env bash
# System calls per steady race frame, headless, with the store on disk: the same race is run
# twice under strace -c, once over one lap and once over LAPS; both pay the same start-up and
# finish, so the difference in calls over the difference in frames is what a frame of racing
# costs. Prints the calls of each syscall that differs, then the total per frame.
# Usage: scripts/bench-syscalls.sh [CIRCUIT, default Australia] [LAPS, default 3] [DIFFICULTY, default 3] [SEED, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
circuit=${1:-Australia}
laps=${2:-3}
difficulty=${3:-3}
seed=${4:-2}
build=${TORVEX_BUILD_DIR:-build}
sim="$build/src/apps/torvex-sim"
command -v strace >/dev/null || { echo "bench-syscalls: needs strace (Debian package strace)" >&2; exit 1; }
[ "$laps" -gt 1 ] || { echo "bench-syscalls: LAPS must be more than 1" >&2; exit 1; }
cmake --build "$build" --target torvex-sim >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run LAPS: writes $tmp/LAPS.calls (name calls, one a line) and $tmp/LAPS.json.
run() {
  strace -f -c -o "$tmp/$1.strace" "$sim" race --circuit "$circuit" --laps "$1" --difficulty "$difficulty" \
    --seed "$seed" --prefs "$tmp/prefs-$1.db" --json >"$tmp/$1.json"
  awk '$1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" { print $NF, $4 }' "$tmp/$1.strace" | sort >"$tmp/$1.calls"
}
run 1
run "$laps"

frames() { python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); assert j["finished"], "race not finished"; print(j["frames"])' "$1"; }
short=$(frames "$tmp/1.json")
long=$(frames "$tmp/$laps.json")

echo "$circuit, difficulty $difficulty, seed $seed: 1 lap $short frames, $laps laps $long frames"
join -a1 -a2 -e0 -o0,1.2,2.2 "$tmp/1.calls" "$tmp/$laps.calls" | awk -v f=$((long - short)) -v laps="$laps" '
  BEGIN { printf "%-16s %10s %10s %12s\n", "syscall", "1 lap", laps " laps", "per frame" }
  { d = $3 - $2; total += d; if (d != 0) printf "%-16s %10d %10d %12.4f\n", $1, $2, $3, d / f }
  END { printf "%-16s %10s %10s %12.4f\n", "total", "", "", total / f }'
