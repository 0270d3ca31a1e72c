#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Alert storm: COUNT distinct genuine W2L alerts (signatures 100000, 100001, ...) sent by the
# router simulator as fast as it can, into a history that already holds 100 lines; first into
# the headless program, then into the desktop program under Xvfb with icewm as panel and tray.
# Prints per run: alerts/s from the first datagram sent to the last alert handled, notices
# (headless), kernel drops on the program's socket, RSS afterwards, and whether the history
# file is whole (100 CR LF lines of 9 fields, the newest 100 signatures in order), and
# whether the alert archive holds every alert of the storm as one row each. The rate counts
# until the last alert is both in the history file and in the archive.
# RCVBUF caps the receive buffer the program may ask for, as a kernel without privilege grants
# at most net.core.rmem_max: "stock" is a stock Debian 12's 212,992 bytes, a number is bytes,
# empty leaves the program's own request to this machine's rmem_max. The cap is a small
# setsockopt wrapper preloaded into the program here; nothing machine-wide changes. The rb
# column is the buffer the kernel booked (twice the granted size).
# usage: scripts/bench-storm.sh [COUNT=20000] [ROUNDS=1] [MODES="headless desktop"] [RCVBUF=]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/lib/session.sh
source scripts/lib/bench.sh
bench_args count=20000 rounds=1 "modes=headless desktop" rcvbuf= -- "$@"
[[ $rcvbuf == stock ]] && rcvbuf=212992

private_work

if [[ -n $rcvbuf ]]; then
  cat >"$work/cap_rcvbuf.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/socket.h>
// Caps SO_RCVBUF requests at BENCH_RCVBUF_CAP bytes, as rmem_max does for an unprivileged process.
int setsockopt(int fd, int level, int name, const void *value, socklen_t length) {
  static int (*real)(int, int, int, const void *, socklen_t);
  if (!real) real = (int (*)(int, int, int, const void *, socklen_t))dlsym(RTLD_NEXT, "setsockopt");
  const char *cap = getenv("BENCH_RCVBUF_CAP");
  if (cap && level == SOL_SOCKET && name == SO_RCVBUF && value && length == sizeof(int) &&
      *(const int *)value > atoi(cap)) {
    int capped = atoi(cap);
    return real(fd, level, name, &capped, sizeof capped);
  }
  return real(fd, level, name, value, length);
}
C
  gcc -O2 -shared -fPIC -o "$work/cap_rcvbuf.so" "$work/cap_rcvbuf.c" -ldl
fi
# The receive buffer the kernel booked for the socket on PORT.
booked_rcvbuf() { ss -uamnH "sport = :$1" | sed -n 's/.*skmem:(r[0-9]*,rb\([0-9]*\).*/\1/p' | head -1; }

first_sid=100000
last_sid=$((first_sid + count - 1))
now() { date +%s.%N; }

# A full history from an earlier day: 100 lines the storm must push out one by one.
fill_history() {
  local dir=$XDG_STATE_HOME/torvane-alert
  mkdir -p "$dir"
  for i in $(seq 100); do
    printf '2026-01-01 00:00:00][Jan  1 00:00:00][%d][Worm][Old.%d][H][198.51.100.1:1][192.168.1.10:445][Block\r\n' \
      "$i" "$i"
  done >"$dir/Nimbrel_HistoryLog.txt"
}
history_file() { echo "$XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt"; }
last_history_sid() { tail -n 1 "$(history_file)" 2>/dev/null | awk -F '\\]\\[' '{print $3}'; }

# "whole" when the file has exactly the newest 100 signatures in order, each line complete.
history_verdict() {
  awk -F '\\]\\[' -v first=$((last_sid - 99)) '
    { if ($0 !~ /\r$/ || NF != 9 || $3 != first + NR - 1) bad++ }
    END { print (NR == 100 && !bad) ? "whole" : "BROKEN(" NR " lines, " bad + 0 " bad)" }' "$(history_file)"
}

archive_db() { echo "$XDG_STATE_HOME/torvane-alert/archive/alerts.sqlite3"; }
archive_rows() {
  sqlite3 "$(archive_db)" "SELECT count(*) FROM alerts WHERE CAST(sid AS INTEGER) BETWEEN $first_sid AND $last_sid" \
    2>/dev/null || echo 0
}
# "all N" when each alert of the storm is exactly one row and the database is whole.
archive_verdict() {
  local rows distinct check
  read -r rows distinct < <(sqlite3 -separator ' ' "$(archive_db)" \
    "SELECT count(*), count(DISTINCT sid) FROM alerts WHERE CAST(sid AS INTEGER) BETWEEN $first_sid AND $last_sid")
  check=$(sqlite3 "$(archive_db)" 'PRAGMA integrity_check')
  [[ $rows == "$count" && $distinct == "$count" && $check == ok ]] && echo "all $count" ||
    echo "MISSING($rows rows, $distinct distinct, $check)"
}

# wait_for PROBE GOAL: waits until PROBE prints GOAL (or a number at least GOAL), or its output
# did not move for 10 s.
wait_for() {
  local last="" same=0 n
  while :; do
    n=$($1)
    [[ $n == "$2" ]] && return 0
    [[ $n =~ ^[0-9]+$ && $n -ge $2 ]] && return 0
    if [[ $n == "$last" ]]; then
      same=$((same + 1))
      [[ $same -ge 200 ]] && return 1
    else
      same=0
      last=$n
    fi
    sleep 0.05
  done
}

printf '%-8s %-5s | %9s %8s %9s %7s %8s %8s | %-7s %s\n' mode round alerts/s seconds notices drops rb rss_MB history \
  archive
for round in $(seq "$rounds"); do
  for mode in $modes; do
    rm -rf "$work/s"
    user_session "$work/s"
    export XDG_STATE_HOME=$work/s/state
    fill_history
    if [[ -n $rcvbuf ]]; then export LD_PRELOAD=$work/cap_rcvbuf.so BENCH_RCVBUF_CAP=$rcvbuf; fi
    if [[ $mode == desktop ]]; then
      start_desktop_bench 2 || exit 1
      pids+=("$bench_wm")
    else
      start_headless_bench || exit 1
    fi
    unset LD_PRELOAD BENCH_RCVBUF_CAP
    app=$bench_pid
    pids+=("$app")
    rb=$(booked_rcvbuf "$port")
    drops0=$(socket_drops "$port")
    start=$(now)
    "$sim" --port "$port" --rate 0 --count "$count" --distinct --sid "$first_sid" attack
    if wait_for last_history_sid "$last_sid" && wait_for archive_rows "$count"; then end=$(now); else end=; fi
    drops=$(($(socket_drops "$port") - drops0))
    notices=$(grep -c ' | alert | ' "$work/out" || true)
    [[ $mode == desktop ]] && notices=-
    rss=$(rss_mb "$app")
    verdict=$(history_verdict)
    archived=$(archive_verdict)
    if [[ -n $end ]]; then
      secs=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.2f", e - s}')
      rate=$(awk -v s="$secs" -v c="$count" 'BEGIN {printf "%.0f", c / s}')
    else
      secs=stalled rate=-
    fi
    printf '%-8s %-5s | %9s %8s %9s %7s %8s %8s | %-7s %s\n' "$mode" "$round" "$rate" "$secs" "$notices" "$drops" \
      "${rb:-?}" "$rss" \
      "$verdict" "$archived"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    if [[ $mode == desktop ]]; then
      kill "${pids[-2]}" 2>/dev/null || true
      stop_xvfb
    fi
    pids=()
  done
done
