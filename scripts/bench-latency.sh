#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Datagram to notice latency: the engine the headless program builds takes genuine, distinct
# alerts over loopback at each RATE per second (a sender thread in the same process); prints p50,
# p99 and max from each sendto() to the notice line, once with a full history (every write an
# atomic rewrite with its syncs) and once with an empty one (appends). Beside each, in the same
# run, the floor: the same two thread wakes (socket to reader, reader to loop) with no work.
# usage: scripts/bench-latency.sh [SECONDS=5] [RATES="200 1000"]   (builds in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
rates=${2:-"200 1000"}
cmake --build build -j 4 --target intake_latency_bench >/dev/null
for rate in $rates; do
  echo "full history:  $(build/tests/bench/intake_latency_bench $((rate * seconds)) "$rate" 100)"
  echo "empty history: $(build/tests/bench/intake_latency_bench 99 "$rate" 0)"
done
