#!/usr/bin/env bash
# The keys driver (a stand-in for a person at a keyboard) against the driving bot on every
# circuit: 3 laps each, race times, resets, times off the road and the highest the car rose.
# Usage: tools/keys_table.sh [SIM] [SEED] [JOBS]
set -euo pipefail
sim=${1:-build/src/apps/torvex-sim}
seed=${2:-11}
jobs=${3:-6}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for c in $(seq 1 29); do for d in bot keys; do echo "$c $d"; done; done |
  xargs -P "$jobs" -n 2 sh -c "\"$sim\" race --circuit \$0 --laps 3 --driver \$1 --seed $seed --json > \"$out/\$0-\$1.json\""
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
print("| circuit | bot (s) | keys (s) | keys laps | resets | off road | highest (m) |")
print("|---|---|---|---|---|---|---|")
done = 0
for c in range(1, 30):
    b = json.load(open(f"{out}/{c}-bot.json"))
    k = json.load(open(f"{out}/{c}-keys.json"))
    kd = k["keys_driver"]
    done += k["player"]["laps"] >= 3
    print(f"| {k['scene']} | {b['player'].get('race_time')} | {k['player'].get('race_time')} | {k['player']['laps']} "
          f"| {kd['resets']} | {kd['off_road']} | {kd['highest_m']:.2f} |")
print(f"\nthe keys driver finished 3 laps on {done} of 29")
PY
