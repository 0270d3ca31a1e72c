#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the tests need, builds with warnings as errors, runs every test, checks
# formatting, runs each fuzzer briefly and builds the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh test

jobs=$(nproc)
# Tests on explicitly: the build dir may hold a cache from scripts/run.sh with them off.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WARNINGS_AS_ERRORS=ON \
  -DTORVANE_BUILD_TESTS=ON -DTORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j "$jobs"

scripts/check-format.sh

# Qt needs a private runtime dir; tests pick their own ports and temp dirs.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
log=$(mktemp)
(cd build && ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 300) | tee "$log"
count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
# A run that found no tests has not passed.
if [[ -z $count || $count -eq 0 ]]; then
  echo "tests: no test ran" >&2
  exit 1
fi

FUZZ_RUNS=${FUZZ_RUNS:-20000} scripts/fuzz.sh
# ctest stopped the script on any failure; the fuzzers count as six more tests.
echo "tests: $((count + 6)) passed, 0 failed"
