#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The alert archive in release mode: rows written per second in batches of 500, then the time
# to the first page of the window's and the history command's queries over ROWS rows, every page
# of the window by time and by name as its worker reads them and one near the end, the history
# command over every row, then retention down to a quarter of the file.
# usage: scripts/bench-archive.sh [ROWS=1000000]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTORVANE_BUILD_BENCHMARKS=ON -DTORVANE_BUILD_TESTS=OFF \
  -DTORVANE_BUILD_GUI=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target archive_bench
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
build-bench/tests/bench/archive_bench "$dir" "${1:-1000000}"
ls -l "$dir/torvane-alert"
