#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Load check: the headless program in a private session takes a burst of signed alerts from
# the router simulator as fast as loopback carries them; reports how many became notices,
# how long the backlog took, and how many datagrams the kernel dropped for a full buffer.
# usage: scripts/burst.sh [COUNT]   (default 20000; needs a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20000}
source tests/lib/session.sh
work=$(mktemp -d)
user_session "$work"
drops() { awk '/^Udp:/ {x = $6} END {print x}' /proc/net/snmp; }
before=$(drops)
build/app/torvane-alert --headless >"$work/out" 2>"$work/err" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do grep -q listening "$work/err" && break; sleep 0.1; done
start=$(date +%s.%N)
build/tools/torvane-routersim --port "$port" --rate 0 --count "$count" attack
sent=$(date +%s.%N)
last=-1
while :; do
  n=$(wc -l <"$work/out")
  [[ $n -ge $count || $n -eq $last ]] && break
  last=$n
  sleep 2
done
done_at=$(date +%s.%N)
awk -v c="$count" -v n="$n" -v s="$start" -v t="$sent" -v d="$done_at" -v k="$(( $(drops) - before ))" \
  'BEGIN {printf "sent %d in %.2f s; %d notices after %.1f s; kernel receive-buffer drops: %d\n", c, t - s, n, d - s, k}'
