#!/usr/bin/env bash
# Installs what the tests need, builds with warnings as errors, runs every test, checks
# formatting, runs each fuzzer briefly and builds the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WARNINGS_AS_ERRORS=ON \
  -DTORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j "$jobs"

scripts/check-format.sh

# Qt needs a private runtime dir; tests pick their own ports and temp dirs.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
log=$(mktemp)
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300) | tee "$log"
count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")

FUZZ_RUNS=${FUZZ_RUNS:-20000} scripts/fuzz.sh
# ctest stopped the script on any failure; the fuzzers count as six more tests.
echo "tests: $((count + 6)) passed, 0 failed"
