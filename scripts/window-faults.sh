#!/usr/bin/env bash
# Starts the real game window under Xvfb with one thing broken at a time and prints what the
# game did: its exit, and the lines it gave about the fault. A case passes when the game ran
# its race until it was asked to close (SIGTERM, as a desktop's logout does) and said what
# was wrong where something was. Usage: scripts/window-faults.sh [BUILD_DIR] [SECONDS]
# BUILD_DIR defaults to build-sanitize (scripts/test.sh --sanitize builds it): run so, any
# sanitizer finding fails its case. SECONDS (default 12) is how long each run plays.
# The cases a test covers offscreen (a window resized to 1x1 and 4K, a pad pulled out
# mid-race) are in tests/apps/game/window_faults_test.cpp.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-sanitize}
seconds=${2:-12}
game="$root/$build/src/apps/torvex"
[ -x "$game" ] || { echo "window-faults: no $game; build first (scripts/test.sh --sanitize)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "window-faults: needs xvfb-run (Debian package xvfb)" >&2; exit 2; }
. scripts/sanitizer-env.sh
work=$(mktemp -d /tmp/torvex-window-faults.XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failed=0

# run NAME SCREEN EXPECT [env VAR=VALUE...] [-- command prefix...]: one case, in its own home.
run() {
  local name=$1 screen=$2 expect=$3
  shift 3
  local home="$work/$name"
  mkdir -p "$home/data/torvex" "$home/config/torvex"
  local envs=() prefix=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ "${1:-}" = -- ] && { shift; prefix=("$@"); }
  [ -n "${SETUP:-}" ] && eval "$SETUP"
  chmod -R a+rX "$home"
  # SDL turns SIGTERM into a quit: the game closes as when its window is closed.
  "${prefix[@]}" xvfb-run -a -s "-screen 0 $screen" env HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" TORVEX_LOG_STDERR=1 "${envs[@]}" bash -c '
      "$0" --scene TestCircuit --bot "$@" & pid=$!
      sleep '"$seconds"'
      kill -TERM $pid 2>/dev/null
      wait $pid' "$game" ${ARGS:-} >"$home/out" 2>"$home/err"
  local status=$?
  local said
  said=$(grep -E "$expect" "$home/err" | head -2 | cut -c1-160 | tr '\n' ' ')
  local verdict=ok
  if [ $status -ne 0 ] || grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$home/err" || [ -z "$said" ]; then
    verdict=FAILED
    failed=1
    tail -20 "$home/err" | sed "s/^/  $name: /" >&2
  fi
  printf '%-22s exit %-3s %-6s %s\n' "$name" "$status" "$verdict" "$said"
}

echo "case                   exit   result what the game said"
run baseline 1920x1080x24 "Seed: "
# No sound device: OpenAL and SDL both pointed at a driver that does not exist.
run no-audio 1920x1080x24 "sound|audio|OpenAL" ALSOFT_DRIVERS=no-such-driver SDL_AUDIODRIVER=no-such-driver
# No gamepad: none is plugged into this machine; the keyboard drives.
run no-gamepad 1920x1080x24 "Seed: " SDL_JOYSTICK_DISABLE=1
ARGS="--size 3840x2160" run window-4k 3840x2160x24 "Seed: "
ARGS="--size 16x16" run window-smallest 1920x1080x24 "Seed: "
# A data folder the player cannot write to: as root a permission never bites, so the game runs
# as nobody.
SETUP='chmod 555 "$home/data" "$home/data/torvex"' \
  run data-read-only 1920x1080x24 "not being saved|cannot write|read-only|readonly" -- setpriv --reuid=nobody --regid=nogroup --clear-groups
SETUP='python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)) * 16)" >"$home/config/torvex/settings.conf"' \
  run settings-binary 1920x1080x24 "settings: "
exit $failed
