#!/usr/bin/env bash
# Builds Torvex and starts the game in a window. Arguments go to the game (`--scene NAME`,
# `--size WxH`, `--fullscreen`, `--camera 1..4`); without a display it says so and points
# to the headless runner, build/src/apps/torvex-sim.
#
# Unless the settings already name a race web service (TORVEX_RACEWEB_URL, or raceweb_url in
# the settings file), a local torvex-raceweb serves the online challenge on loopback for as
# long as the game runs: its store, its key for the game and its log are in the game's data
# folder; the first start makes the key and a first challenge.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target torvex torvex-raceweb

game="$build/src/apps/torvex"
config_dir=${TORVEX_CONFIG_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/torvex}
if [ -n "${TORVEX_RACEWEB_URL:-}" ] ||
   grep -qE '^[[:space:]]*raceweb_url[[:space:]]*=' "$config_dir/settings.conf" 2>/dev/null; then
  exec "$game" "$@"
fi

raceweb="$build/services/raceweb/torvex-raceweb"
data_dir=${TORVEX_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/torvex}
mkdir -p "$data_dir"
store="$data_dir/raceweb.sqlite"
key_file="$data_dir/raceweb-game.key"
"$raceweb" init --database "$store" --key-file "$key_file" >/dev/null

# Port 0: the service takes a free one and names it on its first line.
out="$data_dir/raceweb.out"
: >"$out"
"$raceweb" serve --listen 127.0.0.1:0 --database "$store" >"$out" 2>>"$data_dir/raceweb.log" &
service=$!
trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null' EXIT
address=""
for _ in $(seq 200); do
  address=$(sed -n 's/^listening on //p' "$out")
  [ -n "$address" ] && break
  kill -0 "$service" 2>/dev/null || break
  sleep 0.1
done
[ -n "$address" ] || { echo "play: the local race web service did not start (see $data_dir/raceweb.log)" >&2; exit 1; }
base="http://$address/"

TORVEX_RACEWEB_URL=$base TORVEX_API_KEY=$(<"$key_file") TORVEX_IP_ECHO_URL="${base}ip" \
TORVEX_CHALLENGE_RESULTS_URL="${base}results" "$game" "$@"
