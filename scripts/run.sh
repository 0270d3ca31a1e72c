#!/usr/bin/env bash
# Installs what the program needs, builds it and runs it with its window shown.
# Without a display it says so and runs the intake driver on UDP ${PORT:-5514} instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target torvane-alert torvane-intake torvane-routersim
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display: torvane-alert needs a desktop session. Running the intake on UDP ${PORT:-5514} instead;"
  echo "send it router lines with build/tools/torvane-routersim --port ${PORT:-5514} attack"
  exec build/tools/torvane-intake --port "${PORT:-5514}"
fi
exec build/app/torvane-alert show
