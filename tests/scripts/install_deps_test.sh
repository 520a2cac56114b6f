#!/usr/bin/env bash
# Runs scripts/install-deps.sh against fake dpkg-query, apt-get, sudo and id, so the real package
# system is never touched. INSTALL_DEPS_SCRIPT picks another copy of the script to test.
set -uo pipefail

script=${INSTALL_DEPS_SCRIPT:-$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# What apt prints on stderr.
declare -A messages=(
  [lists_lock]="E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1234 (apt-get)
E: Unable to lock directory /var/lib/apt/lists/"
  [cache_lock]="E: Could not get lock /var/cache/apt/archives/lock. It is held by process 1234 (apt-get)
E: Unable to lock directory /var/cache/apt/archives/"
  [no_package]="E: Unable to locate package foo"
)

# The fakes read their setup from FAKE_* variables and keep their state in FAKE_DIR.
fakes=$root/bin
mkdir -p "$fakes"
cat >"$fakes/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
[ "$FAKE_INSTALLED" = all ] && printf 'install ok installed'
exit 0
FAKE
cat >"$fakes/apt-get" <<'FAKE'
#!/usr/bin/env bash
# Records each call's arguments, one line a call; fails the first FAKE_FAIL_TIMES calls of
# FAKE_FAIL_ON with FAKE_FAIL_MSG.
printf '%s\n' "$*" >>"$FAKE_DIR/calls"
cmd=""
while [ $# -gt 0 ]; do
  case $1 in -o) shift 2 ;; -*) shift ;; *) cmd=$1; break ;; esac
done
if [ "$cmd" = "$FAKE_FAIL_ON" ]; then
  n=$(cat "$FAKE_DIR/failed" 2>/dev/null || echo 0)
  if [ "$n" -lt "$FAKE_FAIL_TIMES" ]; then
    echo $((n + 1)) >"$FAKE_DIR/failed"
    printf '%s\n' "$FAKE_FAIL_MSG" >&2
    exit 100
  fi
fi
exit 0
FAKE
cat >"$fakes/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
# Not root, so the script goes through sudo as on a developer's machine.
cat >"$fakes/id" <<'FAKE'
#!/usr/bin/env bash
[ "${1:-}" = -u ] && { echo 1000; exit 0; }
exec /usr/bin/id "$@"
FAKE
chmod +x "$fakes"/*

# name | installed | fail_on | fail_times | message | lock_wait | want_exit | want_cmds (regex on
# the apt-get commands run, in order) | want_last_err (regex on the last line of stderr)
cases=(
  "lists lock held for two tries, then freed|none|update|2|lists_lock|60|0|^update update update install$|"
  "download cache lock held once during install|none|install|1|cache_lock|60|0|^update install install$|"
  "lists lock never freed gives up at the bound|none|update|1000|lists_lock|2|1|^update update( update)*$|apt-get update.*[2-4]s.*/var/lib/apt/lists/lock "
  "other apt failure is not retried|none|update|1000|no_package|60|100|^update$|Unable to locate package foo"
  "nothing missing never runs apt-get|all|update|1000|lists_lock|60|0|^$|"
)

passed=0 failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name installed fail_on fail_times message lock_wait want_exit want_cmds want_err <<<"$c"
  dir=$root/case$((passed + failed))
  mkdir -p "$dir"
  : >"$dir/calls"
  status=0
  # timeout only guards against a script that never stops waiting.
  FAKE_DIR=$dir FAKE_INSTALLED=$installed FAKE_FAIL_ON=$fail_on FAKE_FAIL_TIMES=$fail_times \
    FAKE_FAIL_MSG=${messages[$message]} TORVEX_APT_LOCK_WAIT=$lock_wait PATH="$fakes:$PATH" \
    timeout 15 bash "$script" >"$dir/out" 2>"$dir/err" || status=$?

  cmds=$(awk '{ for (i = 1; i <= NF; i++) { if ($i == "-o") { i++; continue } if ($i !~ /^-/) { printf "%s%s", sep, $i; sep = " "; break } } }' "$dir/calls")
  last_err=$(tail -n1 "$dir/err")
  problems=()
  [ "$status" -eq "$want_exit" ] || problems+=("exit $status, want $want_exit")
  [[ $cmds =~ $want_cmds ]] || problems+=("apt-get ran '$cmds', want /$want_cmds/")
  [ -z "$want_err" ] || [[ $last_err =~ $want_err ]] || problems+=("last stderr line '$last_err', want /$want_err/")
  # apt waits for the dpkg locks itself only when asked to.
  if grep -qv 'DPkg::Lock::Timeout=[0-9]' "$dir/calls"; then
    problems+=("apt-get ran without -o DPkg::Lock::Timeout")
  fi
  if grep 'install' "$dir/calls" | grep -qv 'install .*libbullet-dev.*xauth'; then
    problems+=("apt-get install did not ask for the missing packages")
  fi

  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS: $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $name"
    printf '  %s\n' "${problems[@]}"
    sed 's/^/  stderr: /' "$dir/err"
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
