#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from debian/ with dpkg-buildpackage (torvane-alert and its
# -dbgsym) in OUTDIR (default build-package/), checks them with lintian (no error, no warning
# that debian/*.lintian-overrides does not explain) and prints the path of the .deb as the
# last line.
# Install it with: sudo apt install ./build-package/torvane-alert_*.deb
#
#   scripts/package.sh [OUTDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
out=$(realpath -m "${1:-build-package}")
scripts/install-deps.sh package

# dpkg-buildpackage writes beside the source tree: a copy of the tree (what git tracks, and
# new files not ignored) in OUTDIR/src keeps the results in OUTDIR. The path stays the same
# from run to run so that ccache, when CMake is told to use it, finds its earlier work.
src=$out/src
rm -rf "$src"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$src"
rm -f "$out"/torvane-alert*_*.deb "$out"/torvane-alert_*.changes "$out"/torvane-alert_*.buildinfo
if ! (cd "$src" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "dpkg-buildpackage failed: $out/build.log" >&2
  exit 1
fi
changes=$(ls "$out"/torvane-alert_*.changes)

lintian --fail-on error,warning --tag-display-limit 0 "$changes" | tee "$out/lintian.log" >&2
ls "$out"/torvane-alert_*.deb
