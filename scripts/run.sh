#!/usr/bin/env bash
# Installs what the program needs, builds it and runs the intake on UDP port ${PORT:-5514}.
# Send it router lines with build/tools/torvane-routersim (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target torvane-intake torvane-routersim
exec build/tools/torvane-intake --port "${PORT:-5514}"
