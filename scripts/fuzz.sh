#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer harnesses with clang (ASan + UBSan) and runs each one.
#   FUZZ_RUNS=N     runs per harness (default 20000; 0 with FUZZ_SECONDS for a time budget)
#   FUZZ_SECONDS=S  run each harness for S seconds instead
#   FUZZ_ONLY="a b" only these harnesses (names as under tests/fuzz/seeds/)
# New inputs go to a temporary corpus; the committed seeds stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTORVANE_FUZZ=ON \
  -DTORVANE_BUILD_TESTS=OFF -DTORVANE_BUILD_GUI=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_syslog_header fuzz_alert_line fuzz_language_file \
  fuzz_history_file fuzz_settings_file fuzz_intake_chain

limit=(-runs="${FUZZ_RUNS:-20000}")
[[ -n ${FUZZ_SECONDS:-} ]] && limit=(-max_total_time="$FUZZ_SECONDS")
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for name in ${FUZZ_ONLY:-syslog_header alert_line language_file history_file settings_file intake_chain}; do
  mkdir -p "$corpus/$name"
  echo "fuzzing $name"
  build-fuzz/tests/fuzz/fuzz_$name "${limit[@]}" -max_len=1600 -print_final_stats=0 \
    "$corpus/$name" "tests/fuzz/seeds/$name" 2>&1 | tail -1
done
