#!/usr/bin/env bash
# torvex-raceweb's GET routes under wrk while a flood of challenge-lap replays is being
# verified, each figure beside the bare libmicrohttpd "hello" baseline run under the same
# flood. FLOODERS curl loops post a bot's real lap replay without pause; the service checks
# them on its VERIFY_WORKERS threads and refuses the rest at once (503 when its queue is full).
# Prints every run's requests per second and p99 latency, the median ratios, and what became
# of the replays sent.
# Usage: scripts/bench-raceweb-verify.sh [SECONDS per run, default 10] [SERVICE THREADS, default 4]
#        [ROUNDS, default 3] [VERIFY_WORKERS, default 1] [FLOODERS, default 8]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
threads=${2:-4}
rounds=${3:-3}
workers=${4:-1}
flooders=${5:-8}
build=${TORVEX_BUILD_DIR:-build}
command -v wrk >/dev/null || { echo "bench-raceweb-verify: needs wrk (Debian package wrk)" >&2; exit 1; }
command -v curl >/dev/null || { echo "bench-raceweb-verify: needs curl" >&2; exit 1; }
cmake --build "$build" --target torvex-raceweb bench_raceweb_baseline bench_raceweb_verify >/dev/null

me=bench-raceweb-verify
. scripts/raceweb-bench.lib.sh

make_store "Week 1"
lap=$("$build/bench/bench_raceweb_verify" write "$tmp/lap.replay")
base64 -w0 "$tmp/lap.replay" >"$tmp/lap.b64"
echo "the flood's lap: $lap, $(stat -c %s "$tmp/lap.replay") bytes"
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$lap"; }

start service "$raceweb" serve --listen 127.0.0.1:0 --database "$store" --threads "$threads" \
  --rate-burst 1000000 --rate-per-second 1000000 --per-ip-connections 1000 --max-connections 1000 \
  --verify-workers "$workers" --verify-rate-burst 100000 --verify-rate-per-minute 100000
service=$address
start hello "$baseline" hello 0 "$threads"
hello=$address

for f in $(seq "$flooders"); do
  while :; do
    curl -s -o /dev/null -w '%{http_code}\n' -H "Authorization: $key" \
      --data-urlencode "challenge_id=Week 1" --data-urlencode "track=$(field track)" \
      --data-urlencode "username=$(field username)" --data-urlencode "user_number=$(field user_number)" \
      --data-urlencode "time=$(field time)" --data-urlencode "replay@$tmp/lap.b64" \
      "http://$service/api/challenge/replay" || true
  done >>"$tmp/flood.$f" &
  pids+=($!)
done
sleep 1


data_ratios=() results_ratios=()
for round in $(seq "$rounds"); do
  echo "round $round ($flooders replay senders)"
  run "  service GET api/challenge/data" "http://$service/api/challenge/data" -H "Authorization: $key"
  data=$rps
  run "  service GET results" "http://$service/results"
  results=$rps
  run "  hello baseline GET" "http://$hello/"
  data_ratios+=("$(ratio "$data" "$rps")")
  results_ratios+=("$(ratio "$results" "$rps")")
done
for p in "${pids[@]:2}"; do kill "$p" 2>/dev/null || true; done
sleep 0.5
echo "api/challenge/data ratios ${data_ratios[*]}: median $(median <<<"${data_ratios[*]}") (goal at least 0.70)"
echo "results ratios ${results_ratios[*]}: median $(median <<<"${results_ratios[*]}")"
cat "$tmp"/flood.* 2>/dev/null | sort | uniq -c | awk '{printf "replays answered %s: %s\n", $2, $1}' || true
verified=$(grep -c ': verified$' "$tmp/service.err" || true)
echo "replays verified during the run: $verified"
