#!/usr/bin/env bash
# The desktop entry, the icons and the systemd unit, checked by the platform's own tools where
# they are installed (one line says which are not).
#   desktop_files_test.sh DESKTOP_FILE UNIT_FILE RACEWEB_PROGRAM ICON_DIR
set -uo pipefail
desktop=$1 unit=$2 raceweb=$3 icons=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  echo "skipped: desktop-file-validate is not installed"
fi

for size in 48 64 128 256; do
  python3 - "$icons/${size}x${size}/torvex.png" "$size" <<'PY' || fail "icon ${size}x${size}"
import struct, sys, zlib
b = open(sys.argv[1], "rb").read()
assert b[:8] == b"\x89PNG\r\n\x1a\n"
w, h, depth, kind = struct.unpack(">IIBB", b[16:26])
assert (w, h) == (int(sys.argv[2]),) * 2 and depth == 8 and kind == 6, (w, h, depth, kind)
PY
done

# verify wants the program the unit starts to exist: the built one stands in for the installed.
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=[^ ]*|ExecStart=$raceweb|" "$unit" >"$root/torvex-raceweb.service"
  out=$(cd "$root" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$root/torvex-raceweb.service" 2>&1) \
    || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
else
  echo "skipped: systemd-analyze is not installed"
fi
exit $((failures > 0))
