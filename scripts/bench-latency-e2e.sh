#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Datagram to notice latency on the real headless program: a full history on disk, genuine
# distinct alerts sent over loopback at RATE per second, each notice line on standard output
# timed as it arrives. Prints p50, p99 and max in microseconds per rate.
# usage: scripts/bench-latency-e2e.sh [RATES="200 1000"] [SECONDS=10]   (builds in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rates=${1:-"200 1000"}
seconds=${2:-10}
program=${PROGRAM:-$root/build/app/torvane-alert}
sim=${SIM:-$root/build/tools/torvane-routersim}
[[ -n ${PROGRAM:-} ]] || cmake --build build -j 4 --target torvane-alert torvane-routersim >/dev/null
source tests/lib/session.sh
private_work
user_session "$work"

for rate in $rates; do
  count=$((rate * seconds))
  dir=$XDG_STATE_HOME/torvane-alert  # where the program keeps its history
  mkdir -p "$dir"
  for i in $(seq 100); do
    printf '2026-01-01 00:00:00][Jan  1 00:00:00][%d][Worm][Old.%d][H][198.51.100.1:1][192.168.1.10:445][Block\r\n' \
      "$i" "$i"
  done >"$dir/Nimbrel_HistoryLog.txt"
  "$sim" --print --rate 0 --count "$count" --distinct --sid 100000 attack >"$work/datagrams"
  python3 - "$program" "$port" "$rate" "$work/datagrams" "$dir/Nimbrel_HistoryLog.txt" <<'PY'
import os, socket, subprocess, sys, threading, time
program, port, rate, datagrams, history = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
lines = open(datagrams, 'rb').read().split(b'\n')[:-1]
proc = subprocess.Popen([program, '--headless', '--port', str(port)], stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, bufsize=0)
while True:
    said = proc.stderr.readline()
    if not said:
        sys.exit('the program did not start')
    if b'listening' in said:
        break
shown = []
def read():
    rest = b''
    fd = proc.stdout.fileno()
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            return
        now = time.perf_counter_ns()
        rest += chunk
        shown.extend([now] * rest.count(b'\n'))
        rest = rest[rest.rfind(b'\n') + 1:]
reader = threading.Thread(target=read, daemon=True)
reader.start()
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sent = []
period = 1e9 / rate
start = time.perf_counter_ns() + 200_000_000
for i, line in enumerate(lines):
    due = start + i * period
    # Sleeping, never spinning: a spinning sender would keep the reader thread from the
    # interpreter lock and make the notices look late. Each send is timed as it happens.
    left = due - time.perf_counter_ns()
    if left > 0:
        time.sleep(left / 1e9)
    sent.append(time.perf_counter_ns())
    out.sendto(line, ('127.0.0.1', port))
deadline = time.time() + 10
while len(shown) < len(lines) and time.time() < deadline:
    time.sleep(0.05)
proc.terminate()
proc.wait()

us = sorted((shown[i] - sent[i]) / 1000 for i in range(min(len(shown), len(sent))))
whole = open(history, 'rb').read().count(b'\r\n') == 100
def at(q):
    return us[min(len(us) - 1, int(q * len(us)))] if us else 0
print(f'rate={rate}/s alerts={len(lines)} notices={len(shown)} p50_us={at(0.5):.0f} p99_us={at(0.99):.0f} '
      f'max_us={us[-1] if us else 0:.0f} history_whole={"yes" if whole else "no"}')
PY
done
