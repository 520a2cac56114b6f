#!/usr/bin/env bash
# Each manual page names every option its program's --help lists, and groff reads it without a
# warning.   man_pages_test.sh PROGRAM PAGE [PROGRAM PAGE]...
set -uo pipefail
failures=0
while [ $# -ge 2 ]; do
  program=$1 page=$2
  shift 2
  # The pages document --help as printing the usage and succeeding.
  help=$("$program" --help 2>/dev/null) && [ -n "$help" ] \
    || { echo "FAIL: $(basename "$program") --help fails or prints nothing on standard output"; failures=$((failures + 1)); continue; }
  # The page writes a hyphen as \-: read it as the help does.
  text=$(sed 's/\\-/-/g' "$page")
  for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$text" || { echo "FAIL: $(basename "$page") lacks $option"; failures=$((failures + 1)); }
  done
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAIL: $(basename "$page"): $warnings"; failures=$((failures + 1)); }
  fi
done
exit $((failures > 0))
