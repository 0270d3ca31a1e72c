#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the program needs, builds it and runs it: with its window shown on a
# desktop, or in headless mode (notices as lines on stdout) where there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target torvane-alert torvane-routersim
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display: running headless; notices print here. Stop with Ctrl+C." >&2
  exec build/app/torvane-alert --headless
fi
exec build/app/torvane-alert show
