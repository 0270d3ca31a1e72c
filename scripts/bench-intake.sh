#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Intake yardstick: floods the headless program and the plain C receiver (udp_sink decode)
# with forged-token alert lines from udp_blast, in one loop, at several rates, several times.
# Prints, per run: datagrams lost (the receiving socket's own kernel drop counter), CPU per
# datagram, the program/C ratio, and the program's RSS after the flood.
# Then, once per mode (headless, and the desktop program under Xvfb + icewm): idle RSS, a flood of
# FLOOD datagrams at full speed, RSS once the backlog is worked off, and how long a genuine alert
# sent right after the flood takes to be handled (its notice line headless, its history line
# with windows), and the event loop's thread's share of the process's CPU over the flood (per
# thread from /proc/PID/task/TID/stat, each named by its comm).
# usage: scripts/bench-intake.sh [ROUNDS=3] [COUNT=300000] [RATES="50000 200000 0"]
#                                [FLOOD=1000000] [FLOOD_MODES="headless desktop"]
#        (rate 0 = the sender's full speed; FLOOD=0 skips the flood; needs a build in build/
#        and ../shared/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/lib/session.sh
source scripts/lib/bench.sh
bench_args rounds=3 count=300000 "rates=50000 200000 0" flood=1000000 "flood_modes=headless desktop" -- "$@"
bench_src=${BENCH_SRC:-$PWD/../shared/bench}
[[ -d $bench_src ]] || bench_src=$PWD/../../shared/bench  # from a worktree beside the main tree

work=$(mktemp -d)
bench_pid=
bench_wm=
cleanup() {
  [[ -n $bench_pid ]] && kill "$bench_pid" 2>/dev/null && wait "$bench_pid" 2>/dev/null
  [[ -n $bench_wm ]] && kill "$bench_wm" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

gcc -O2 -o "$work/udp_blast" "$bench_src/udp_blast.c"
gcc -O2 -o "$work/udp_sink" "$bench_src/udp_sink.c" -lcrypto

clk=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The CPU ticks of each thread of PID as "NAME:TICKS" words; the event loop's thread is the
# one whose id is the process's, named "loop" here.
thread_ticks() {
  local task name
  for task in /proc/"$1"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    [[ ${task##*/} == "$1" ]] && name=loop
    printf '%s:%s ' "${name// /_}" "$(awk '{print $14 + $15}' "$task/stat" 2>/dev/null || echo 0)"
  done
}
# The share of the process's CPU that the event loop's thread used between two thread_ticks,
# then each other thread's.
loop_share() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, " "); for (i = 1; i <= n; i++) { split(x[i], p, ":"); before[p[1]] += p[2] }
    n = split(b, y, " "); for (i = 1; i <= n; i++) { split(y[i], p, ":"); d = p[2] - before[p[1]]; all += d; used[p[1]] += d }
    if (all == 0) { print "-"; exit }
    s = sprintf("%.1f%%", 100 * used["loop"] / all)
    for (t in used) if (t != "loop" && used[t] > 0) s = s " " t "=" sprintf("%.0f%%", 100 * used[t] / all)
    print s }'
}

# Waits until the program has used no CPU for half a second: the backlog is worked off.
wait_idle() {
  local last now
  last=$(cpu_ticks "$1")
  while :; do
    sleep 0.5
    now=$(cpu_ticks "$1")
    [[ $now -eq $last ]] && return
    last=$now
  done
}

start_program() {
  user_session "$work/session"
  start_headless_bench || exit 1
}

printf '%-5s %-8s %-5s | %9s %8s %8s | %9s %8s | %6s\n' run rate round prog_lost prog_ns rss_MB c_lost c_ns ratio
for round in $(seq "$rounds"); do
  for rate in $rates; do
    rm -rf "$work/session"
    start_program
    drops0=$(socket_drops "$port")
    ticks0=$(cpu_ticks "$bench_pid")
    "$work/udp_blast" "$port" "$count" "$rate" 120 >"$work/blast" 2>&1
    wait_idle "$bench_pid"
    drops=$(( $(socket_drops "$port") - drops0 ))
    ticks=$(( $(cpu_ticks "$bench_pid") - ticks0 ))
    received=$(( count - drops ))
    prog_ns=$(awk -v t="$ticks" -v c="$clk" -v n="$received" 'BEGIN {printf "%.0f", (n > 0) ? t * 1e9 / c / n : 0}')
    rss=$(rss_mb "$bench_pid")
    kill "$bench_pid"; wait "$bench_pid" 2>/dev/null || true; bench_pid=

    cport=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
    "$work/udp_sink" decode "$cport" "$count" 8388608 1000 120 >"$work/sink" 2>&1 &
    sink=$!
    sleep 0.3
    "$work/udp_blast" "$cport" "$count" "$rate" 120 >/dev/null 2>&1
    wait "$sink" || true
    c_lost=$(sed -n 's/.*kernel_drops=\([0-9-]*\).*/\1/p' "$work/sink" | head -1)
    c_ns=$(sed -n 's/.*cpu_ns_per_dgram=\([0-9.]*\).*/\1/p' "$work/sink" | head -1)
    ratio=$(awk -v a="$prog_ns" -v b="$c_ns" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
    label=$rate; [[ $rate == 0 ]] && label=full
    printf '%-5s %-8s %-5s | %9s %8s %8s | %9s %8s | %6s\n' "" "$label" "$round" \
      "$(awk -v d="$drops" -v c="$count" 'BEGIN {printf "%d(%.1f%%)", d, 100 * d / c}')" "$prog_ns" "$rss" \
      "$(awk -v d="${c_lost:-0}" -v c="$count" 'BEGIN {printf "%d(%.1f%%)", d, 100 * d / c}')" "${c_ns:-?}" "$ratio"
  done
done

[[ $flood -gt 0 ]] || exit 0
echo
printf '%-8s | %8s %10s %12s %8s | %-14s | %s\n' mode idle_MB flood_lost after_MB alert_ms "alert handled" \
  "event loop's share of the CPU (other threads)"
for mode in $flood_modes; do
  rm -rf "$work/session"
  if [[ $mode == desktop ]]; then
    user_session "$work/session"
    start_desktop_bench 3 || exit 1
  else
    start_program
    sleep 1
  fi
  idle=$(rss_mb "$bench_pid")
  drops0=$(socket_drops "$port")
  history=$XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt
  threads0=$(thread_ticks "$bench_pid")
  # The notice (or history line) of the genuine alert, looked for every millisecond by one
  # process from before the flood on: a shell loop's own forks would add their time.
  if [[ $mode == desktop ]]; then watched=$history pattern='][424242]['; else watched=$work/out pattern=' | alert | '; fi
  python3 - "$watched" "$pattern" >"$work/handled" <<'PY' &
import sys, time
path, pattern = sys.argv[1], sys.argv[2].encode()
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    try:
        if pattern in open(path, 'rb').read():
            print(time.time_ns())
            break
    except OSError:
        pass
    time.sleep(0.001)
PY
  watcher=$!
  "$work/udp_blast" "$port" "$flood" 0 120 >"$work/blast" 2>&1
  # The genuine alert right behind the flood; handled when its line appears.
  sent=$(date +%s%N)
  "$sim" --port "$port" --rate 0 --sid 424242 attack
  wait "$watcher" || true
  handled=$(cat "$work/handled")
  wait_idle "$bench_pid"
  share=$(loop_share "$threads0" "$(thread_ticks "$bench_pid")")
  lost=$(( $(socket_drops "$port") - drops0 ))
  after=$(rss_mb "$bench_pid")
  if [[ -n $handled ]]; then
    ms=$(( (handled - sent) / 1000000 )) verdict=yes
  else
    ms=- verdict="NO (not within 120 s)"
  fi
  printf '%-8s | %8s %10s %12s %8s | %-14s | %s\n' "$mode" "$idle" \
    "$(awk -v d="$lost" -v c="$flood" 'BEGIN {printf "%.1f%%", 100 * d / c}')" "$after" "$ms" "$verdict" "$share"
  kill "$bench_pid"; wait "$bench_pid" 2>/dev/null || true; bench_pid=
  if [[ $mode == desktop ]]; then
    kill "$bench_wm" 2>/dev/null || true; bench_wm=
    stop_xvfb
  fi
done
