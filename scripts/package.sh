#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with CPack in build-package/ (Debian's hardening flags, no
# tests), checks it with lintian and prints the path of the .deb as the last line.
# Install it with: sudo apt install ./build-package/torvane-alert_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
scripts/install-deps.sh package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# Given on every run: CMake reads CXXFLAGS and LDFLAGS only into a new cache.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/torvane-alert_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/torvane-alert_*.deb)

# lintian: no errors allowed; the warnings that remain are printed.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee build-package/lintian.log >&2
echo "$deb"
