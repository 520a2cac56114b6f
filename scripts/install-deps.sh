#!/usr/bin/env bash
# Installs the Debian packages Torvex builds and tests with, and any named on the command line
# (scripts/package.sh names its tools). Safe to run again.
# When another package install holds apt's or dpkg's locks, waits for them up to
# TORVEX_APT_LOCK_WAIT seconds (default 600) per apt-get command.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libbullet-dev libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenal-dev libsdl2-dev
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libimgui-dev libstb-dev libfontconfig-dev
  fonts-dejavu-core xvfb xauth time
  libmicrohttpd-dev libpq-dev postgresql libssl-dev libenet-dev
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

lock_wait=${TORVEX_APT_LOCK_WAIT:-600}
[[ $lock_wait =~ ^[0-9]+$ ]] || {
  echo "install-deps: TORVEX_APT_LOCK_WAIT must be a whole number of seconds, not '$lock_wait'" >&2
  exit 1
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi

err=$(mktemp)
trap 'rm -f "$err"' EXIT

# apt_get COMMAND ARGS...: runs apt-get, trying again while another process holds one of its locks.
# DPkg::Lock::Timeout makes apt itself wait for the dpkg locks; nothing in apt waits for the lists
# lock (update) or the download cache lock, so those are retried here, within the same bound.
apt_get() {
  local start=$SECONDS waited status lock="" told=""
  while :; do
    waited=$((SECONDS - start))
    status=0
    # sudo resets the environment, so pass it on; C messages so a lock error can be recognised.
    $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C \
      apt-get -o DPkg::Lock::Timeout=$((lock_wait - waited)) "$@" 2>"$err" || status=$?
    lock=$(grep -om1 'Could not get lock [^ ]*' "$err" || true)
    lock=${lock#Could not get lock }
    lock=${lock%.}
    if [ "$status" -eq 0 ] || [ -z "$lock" ]; then
      cat "$err" >&2
      return "$status"
    fi
    waited=$((SECONDS - start))
    if [ "$waited" -ge "$lock_wait" ]; then
      echo "install-deps: gave up on apt-get $1 after waiting ${waited}s: $lock is still held by another package install (TORVEX_APT_LOCK_WAIT=$lock_wait)" >&2
      return 1
    fi
    [ -n "$told" ] || echo "install-deps: $lock is held by another package install; waiting up to ${lock_wait}s" >&2
    told=1
    sleep 1
  done
}

apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
