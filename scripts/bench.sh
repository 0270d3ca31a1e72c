#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds in release mode and runs the parser benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTORVANE_BUILD_BENCHMARKS=ON -DTORVANE_BUILD_TESTS=OFF \
  -DTORVANE_BUILD_GUI=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target parser_bench
build-bench/tests/bench/parser_bench "$@"
