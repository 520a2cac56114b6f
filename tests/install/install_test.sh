#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed programs from elsewhere with a
# clean environment: they must find their data beside themselves, with no variable set.
#   install_test.sh BUILD_DIR CMAKE
set -uo pipefail

build=$1
cmake=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
home=$root/home
work=$root/elsewhere
mkdir -p "$home" "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1 || { cat "$root/install.log"; echo "FAIL: cmake --install"; exit 1; }

for f in bin/torvex bin/torvex-sim bin/torvex-raceweb share/torvex/data/circuits/01-Australia.json \
         share/doc/torvex/NOTICE share/doc/torvex/copyright share/applications/torvex.desktop \
         share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/torvex.png \
         share/man/man6/torvex.6.gz share/man/man1/torvex-sim.1.gz share/man/man8/torvex-raceweb.8.gz \
         lib/systemd/system/torvex-raceweb.service etc/torvex-raceweb/raceweb.conf; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

# The sanitizer build's settings pass through: its programs report to the same rules.
clean() { (cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
  ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@"); }

# A race on an installed circuit, its result as JSON.
if clean "$prefix/bin/torvex-sim" race --circuit 1 --laps 1 --json >"$root/race.json" 2>"$root/race.err"; then
  python3 - "$root/race.json" <<'PY' || fail "race JSON: $(cat "$root/race.json")"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["circuit"] == 1 and r["laps"] == 1, r
assert r["finished"] is True, r
assert r["player"]["laps"] >= 1 and r["player"]["best_lap"] is not None, r["player"]
PY
else
  fail "installed torvex-sim race: $(cat "$root/race.err")"
fi

# One offscreen frame from the installed game, a real PNG.
if clean "$prefix/bin/torvex" --screenshot "$work/shot.png" --scene MenuRaces --frames 3 --size 320x200 \
     >"$root/shot.out" 2>&1; then
  python3 - "$work/shot.png" <<'PY' || fail "screenshot is not a 320x200 PNG"
import struct, sys
b = open(sys.argv[1], "rb").read()
assert b[:8] == b"\x89PNG\r\n\x1a\n"
assert struct.unpack(">II", b[16:24]) == (320, 200), struct.unpack(">II", b[16:24])
PY
else
  fail "installed torvex --screenshot: $(cat "$root/shot.out")"
fi

# The installed data is the data read, not the source tree's: without its circuit file the race fails.
rm "$prefix"/share/torvex/data/circuits/01-*.json
if clean "$prefix/bin/torvex-sim" race --circuit 1 --laps 1 --json >/dev/null 2>&1; then
  fail "torvex-sim raced circuit 1 without its installed file: it read data from outside the prefix"
fi

[ "$failures" -eq 0 ] && echo "installed programs run from $prefix"
exit $((failures > 0))
