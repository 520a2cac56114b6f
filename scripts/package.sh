#!/usr/bin/env bash
# Builds the Debian package: build-package/torvex_VERSION_ARCH.deb, then runs lintian on it.
#   scripts/package.sh [BUILD_DIR]
# Installs the packaging tools it lacks (dpkg-dev for dpkg-shlibdeps, file, lintian) with the
# build's own dependencies. Built with Debian's own compiler flags (dpkg-buildflags: hardening).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}
"$root/scripts/install-deps.sh" dpkg-dev file lintian

# Given on the command line, not through the environment, so that a second run takes them too.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DTORVEX_SYSTEMD_UNIT_DIR=/lib/systemd/system -DTORVEX_SYSCONF_DIR=/etc -DTORVEX_GAME_BINDIR=games -DTORVEX_BUILD_TESTS=OFF -DTORVEX_BUILD_BENCH=OFF
cmake --build "$build" -j "${TORVEX_JOBS:-5}"
rm -f "$build"/torvex_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/torvex_*.deb)
echo "package: $deb"
lintian --info "$deb"
