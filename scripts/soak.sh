#!/usr/bin/env bash
# The soak, on the sanitizer build: three whole seasons through the screens with torvex-sim
# season, the menus walked twenty times in a row with torvex-sim ui, and every scene loaded
# twenty times in a row in one runtime (bench/scene_soak.cpp). Leak detection is on, so a leak
# fails the run; memory is measured too: the peak of one round against the peak of twenty, and
# the resident size after round 1 against round 20. Growth past SOAK_GROWTH_MB (default 16)
# after the first round fails. Usage: scripts/soak.sh [BUILD_DIR]   (default build-sanitize)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
allowed=${SOAK_GROWTH_MB:-16}
if [ ! -x "$build/src/apps/torvex-sim" ] || [ ! -x "$build/bench/soak_scenes" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEX_ASSERTIONS=ON -DTORVEX_SANITIZE=ON >/dev/null
  cmake --build "$build" --target torvex-sim soak_scenes || exit 2
fi
. scripts/sanitizer-env.sh
# Freed memory goes straight back: the quarantine that finds use-after-free would otherwise
# fill up over the first rounds and look like growth.
export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
sim="$build/src/apps/torvex-sim"
work=$(mktemp -d /tmp/torvex-soak.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# measure NAME COMMAND...: runs it, prints its peak resident size (MB) and time; a failure
# (a sanitizer finding included) fails the soak.
measure() {
  local name=$1
  shift
  local start=$SECONDS
  if /usr/bin/time -f %M -o "$work/$name.rss" "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "$name: peak $(( $(tail -1 "$work/$name.rss") / 1024 )) MB, $((SECONDS - start)) s" >&2
  else
    echo "$name: FAILED" >&2
    tail -30 "$work/$name.err" >&2
    failed=1
  fi
}
peak() { echo $(( $(tail -1 "$work/$1.rss" 2>/dev/null || echo 0) / 1024 )); }
grew() {  # grew LABEL BEFORE_MB AFTER_MB
  echo "$1: $2 MB after the first round, $3 MB after the last"
  [ $(( $3 - $2 )) -le "$allowed" ] || { echo "$1: grew by $(( $3 - $2 )) MB" >&2; failed=1; }
}

echo "== seasons"
measure season-rounds-1 "$sim" season --prefs "$work/one.sqlite" --seed 1 --rounds 1 --json
for s in 1 2 3; do
  measure "season-$s" "$sim" season --prefs "$work/season-$s.sqlite" --seed "$s" --json
  python3 - "$work/season-$s.out" <<'PY' || failed=1
import json, sys
j = json.loads(open(sys.argv[1]).read().strip().splitlines()[-1])
print("season: over" if j["over"] else "season: NOT OVER", "after", len(j["rounds"]), "rounds;", j["final"])
sys.exit(0 if j["over"] else 1)
PY
done
grew "seasons (peak of 1 round vs 3 whole seasons)" "$(peak season-rounds-1)" \
  "$(for s in 1 2 3; do peak season-$s; done | sort -n | tail -1)"

echo "== menus through the screens"
# Every menu of the main path and back: options, the races menu, car and circuit selection, the
# championship, the multiplayer menu.
walk=(press:Options expect:Options press:Back expect:MainMenu press:Play expect:MenuRaces
      press:Race expect:SelectCar press:Next expect:SelectCircuit press:Back expect:SelectCar
      press:Back expect:MenuRaces press:Championship expect:Championship press:Back expect:MenuRaces
      press:Multiplayer expect:MenuMulti press:Back expect:MenuRaces press:Back expect:MainMenu)
one=(wait:2.1 "${walk[@]}")
twenty=(wait:2.1)
for _ in $(seq 20); do twenty+=("${walk[@]}"); done
measure ui-1 "$sim" ui --prefs "$work/ui-1.sqlite" --json "${one[@]}"
measure ui-20 "$sim" ui --prefs "$work/ui-20.sqlite" --json "${twenty[@]}"
grew "menus (peak of 1 walk vs 20)" "$(peak ui-1)" "$(peak ui-20)"

echo "== every scene"
measure scenes "$build/bench/soak_scenes" 20 60
if [ -s "$work/scenes.out" ]; then
  cat "$work/scenes.out"
  read -r first last < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["rss_after_round_MB"]; print(int(r[0]), int(r[-1]))' "$work/scenes.out")
  grew "scenes (resident after round 1 vs round 20)" "$first" "$last"
fi
[ $failed = 0 ] && echo "soak: no leak, no growth" || echo "soak: FAILED" >&2
exit $failed
