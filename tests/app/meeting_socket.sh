#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The meeting socket of the real headless program against hostile clients of the same user:
# each row does its harm and `torvane-alert status` must still answer. The program runs
# with few descriptors (ulimit -n) so that idle clients exhaust them cheaply. Then a runtime
# directory whose socket path does not fit a socket address: status and show still meet
# the instance, and the program says once where it meets instead.
set -euo pipefail
app=$1
source "$(dirname "$0")/../lib/session.sh"
private_work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headless_user "$work"

start() {
  (ulimit -n 24 && exec "$app" --headless) >"$work/out" 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do grep -q 'listening on UDP' "$work/err" && break; sleep 0.05; done
  grep -q "listening on UDP $port" "$work/err" || { cat "$work/err"; fail "did not start"; exit 1; }
}
stop() { kill -TERM "$pid"; wait "$pid" || fail "exit status $? after SIGTERM"; pid=; }
answers() { timeout 20 "$app" status >"$work/status" 2>&1 && grep -qx 'listening: yes' "$work/status"; }

# The hostile client: python3 meeting.py PATH ROW; exits non-zero when the row's own check fails.
cat >"$work/meeting.py" <<'PY'
import os, socket, subprocess, sys, time
path, row, app = sys.argv[1], sys.argv[2], sys.argv[3]
def connect():
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    return s
def status_answers():
    r = subprocess.run([app, "status"], capture_output=True, text=True, timeout=20)
    return r.returncode == 0 and "listening: yes" in r.stdout
if row == "idle clients past the descriptor limit":
    held = []
    for _ in range(300):
        try:
            held.append(connect())
        except OSError:
            break
    ok = status_answers()
    for s in held:
        s.close()
    sys.exit(0 if ok and len(held) >= 50 else 1)
if row == "an endless line":
    s = connect()
    chunk = b"x" * 65536
    sent = 0
    try:
        while sent < 256 << 20:
            sent += s.send(chunk)
    except OSError:
        pass
    # The server drops the client soon after the line limit: far less than the 256 MB goes in.
    sys.exit(0 if sent < 8 << 20 and status_answers() else 1)
if row == "garbage, a half request, a request split in two":
    s = connect(); s.sendall(bytes(range(256)) * 4 + b"\n"); s.recv(100); s.close()
    s = connect(); s.sendall(b"STATUS"); s.close()
    s = connect(); s.sendall(b"STA"); time.sleep(0.2); s.sendall(b"TUS\n")
    reply = b""
    while True:
        b = s.recv(4096)
        if not b:
            break
        reply += b
    sys.exit(0 if b"listening: yes" in reply and reply.endswith(b"done\n") and status_answers() else 1)
if row == "an idle client is let go":
    s = connect()
    s.settimeout(20)
    start = time.monotonic()
    dropped = s.recv(1) == b""
    sys.exit(0 if dropped and status_answers() else 1)
sys.exit(2)
PY

start
socket_path="$XDG_RUNTIME_DIR/ZeravPro Alert Notice Setting.socket"
[[ -S $socket_path ]] || fail "no meeting socket at $socket_path"
rows=("idle clients past the descriptor limit" "an endless line" "garbage, a half request, a request split in two"
  "an idle client is let go")
for row in "${rows[@]}"; do
  python3 "$work/meeting.py" "$socket_path" "$row" "$app" || fail "$row"
  answers || fail "$row: status does not answer afterwards: $(cat "$work/status")"
  [[ -S $socket_path ]] || fail "$row: the socket file is gone"
done
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
((rss < 100000)) || fail "resident size $rss kB after the rows"
stop

# A runtime directory so long that the socket path does not fit.
long=$work/$(printf 'r%.0s' $(seq 120))
mkdir -m 700 "$long"
export XDG_RUNTIME_DIR=$long
start
answers || fail "long runtime dir: status does not answer: $(cat "$work/status")"
# A second start with a window hands "show" over through the abstract name and ends quietly.
timeout 10 "$app" show 2>"$work/show" && [[ ! -s $work/show ]] || fail "long runtime dir: show: $(cat "$work/show")"
[[ $(grep -c 'too long for a socket; meeting at @torvane-alert-' "$work/err") -eq 1 ]] ||
  fail "long runtime dir: said $(cat "$work/err")"
stop

[[ $failures -eq 0 ]] || exit 1
echo ok
