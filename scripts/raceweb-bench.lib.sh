# What the race web service's wrk benchmarks share (sourced): a scratch folder ($tmp) and the
# servers started in the background ($pids), both gone at exit; wrk runs, medians and ratios.
# The caller sets $seconds (per wrk run) and $me (its name, for messages).

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# start NAME COMMAND...: runs a server in the background and sets $address once it listens.
start() {
  local name=$1
  shift
  "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do
    # The server's shell may not have made its output file yet.
    address=$(sed -n 's/^listening on //p' "$tmp/$name.out" 2>/dev/null || true)
    [ -n "$address" ] && return
    sleep 0.1
  done
  echo "$me: $name did not start:" >&2
  cat "$tmp/$name.err" >&2
  exit 1
}

# run LABEL URL [wrk options]: prints "LABEL requests/s p99" and leaves the requests/s in $rps.
run() {
  local label=$1 url=$2 out p99 refused
  shift 2
  out=$(wrk -t2 -c64 -d"${seconds}s" --latency "$@" "$url")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  refused=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")
  printf '%-34s %11s req/s   p99 %-9s %s\n' "$label" "$rps" "$p99" "${refused:+non-2xx answers: $refused}"
}
median() { tr ' ' '\n' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# make_store CHALLENGE: a store in $tmp made as an operator would (init, a key, the challenge);
# sets $raceweb, $baseline, $store and $key.
make_store() {
  raceweb="$build/services/raceweb/torvex-raceweb"
  baseline="$build/bench/bench_raceweb_baseline"
  store="$tmp/raceweb.sqlite"
  "$raceweb" init --database "$store" --key-file "$tmp/game.key" >/dev/null
  key=$("$raceweb" key add bench --database "$store" | tail -n1)
  "$raceweb" challenge set --id "$1" --track MonacoGP --database "$store" >/dev/null
}
