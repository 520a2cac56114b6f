#!/usr/bin/env bash
# torvex-raceweb under wrk, each figure beside a bare libmicrohttpd baseline run the same way:
#   GET api/challenge/data   against a server answering "hello"
#   POST api/challenge       against a server storing each body as one SQLite row
# 64 connections; each pair runs ROUNDS times, alternating; prints every run's requests per
# second and p99 latency, then the median ratios.
# Usage: scripts/bench-raceweb.sh [SECONDS per run, default 10] [SERVICE THREADS, default 4] [ROUNDS, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
threads=${2:-4}
rounds=${3:-3}
build=${TORVEX_BUILD_DIR:-build}
command -v wrk >/dev/null || { echo "bench-raceweb: needs wrk (Debian package wrk)" >&2; exit 1; }
cmake --build "$build" --target torvex-raceweb bench_raceweb_baseline >/dev/null

me=bench-raceweb
. scripts/raceweb-bench.lib.sh

make_store "Bench"

start service "$raceweb" serve --listen 127.0.0.1:0 --database "$store" --threads "$threads" \
  --rate-burst 1000000 --rate-per-second 1000000 --per-ip-connections 1000 --max-connections 1000
service=$address
start hello "$baseline" hello 0 "$threads"
hello=$address
start insert "$baseline" insert 0 "$threads" "$tmp/baseline.sqlite"
insert=$address

cat >"$tmp/lap.lua" <<LUA
wrk.method = "POST"
wrk.body = "challenge_id=Bench&track=MonacoGP&username=Bench&user_number=1234&time=80000"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Authorization"] = "$key"
LUA


get_ratios=() post_ratios=()
for round in $(seq "$rounds"); do
  echo "round $round"
  run "  service GET api/challenge/data" "http://$service/api/challenge/data" -H "Authorization: $key"
  get=$rps
  run "  hello baseline GET" "http://$hello/"
  get_ratios+=("$(ratio "$get" "$rps")")
  run "  service POST api/challenge" "http://$service/api/challenge" -s "$tmp/lap.lua"
  post=$rps
  run "  insert baseline POST" "http://$insert/" -s "$tmp/lap.lua"
  post_ratios+=("$(ratio "$post" "$rps")")
done
echo "GET ratios ${get_ratios[*]}: median $(median <<<"${get_ratios[*]}") (goal at least 0.70)"
echo "POST ratios ${post_ratios[*]}: median $(median <<<"${post_ratios[*]}") (goal at least 0.50)"
