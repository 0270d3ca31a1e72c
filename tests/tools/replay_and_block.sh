#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Replays and blocks through the real headless program with the clock check stored on. The
# router signs only the time code: a captured line sent again with new text is taken inside
# its minute and refused after it (rejected_replay); stale messages, unblocks and queries do
# nothing (rejected_clock); during a block every signed alert and message is archived,
# marked, but shows nothing. SIGHUP reads the check again.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_output; exit 1; }

headless_user "$work"
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
printf 'Port=%s\nInterval=0\nTimeCheck=1\nTimeCheckMinutes=10\n' "$port" >"$settings"

s() { "$sim" --port "$port" --rate 0 "$@" >/dev/null; }
settle() { sleep 0.2; }
# Sends one datagram's text as it is.
raw() { python3 -c 'import socket,sys; socket.socket(socket.AF_INET,socket.SOCK_DGRAM).sendto(sys.argv[1].encode(),("127.0.0.1",int(sys.argv[2])))' "$1" "$port"; }
shown() { grep -c -- "$1" "$work/out" || true; }
# The intake counts on a thread of its own: a datagram still in the socket's buffer is counted
# a moment later, so counts that are not all there yet are asked for again for up to 3 s.
expect_status() {
  local pair try missing
  for try in $(seq 30); do
    "$app" status >"$work/status" || fail "status"
    missing=
    for pair in "$@"; do
      grep -qx "${pair%%=*}: ${pair#*=}" "$work/status" || { missing="${pair%%=*}: ${pair#*=}"; break; }
    done
    [[ -z $missing ]] && return 0
    sleep 0.1
  done
  cat "$work/status"
  fail "status wants $missing"
}

start_headless

# A line captured on the network, and the same head with other text behind it.
captured=$("$sim" --print --clock-offset -30 attack --name Captured)
head=${captured%%\]\[c=*}]
captured_at=$SECONDS
raw "$captured"; settle
raw "$head[c=MSG][m=inside the minute]"; settle
[[ $(shown Captured) == 1 && $(shown 'inside the minute') == 1 ]] || fail "the router's own reuse inside the minute"

# Stale lines of every kind, with the check on.
s --clock-offset -700 message 'stale news'; settle
s --clock-offset -700 attack --name StaleAttack; settle
if "$sim" --port "$port" --from 127.0.0.64 --clock-offset -700 --wait 300 id >/dev/null 2>&1; then fail "a stale query was answered"; fi
[[ $(shown 'stale news') == 0 && $(shown StaleAttack) == 0 ]] || fail "a stale line was shown"
expect_status rejected_clock=3 accepted=2

# A block, then genuine alerts, a message, the block line again and a stale unblock: none
# shows, all are archived, marked; only a current unblock ends it.
s block --name Scan; settle
s attack --name During.One; settle
s attack --direction L2W --name During.Two; settle
s message 'call the help desk'; settle
s block --name Scan; settle
s --clock-offset -700 unblock; settle
s attack --name During.Three; settle
s unblock; settle
s attack --name After; settle
for name in During.One During.Two 'call the help desk' During.Three; do
  [[ $(shown "$name") == 0 ]] || fail "$name shown during the block"
done
[[ $(shown '| block |') == 1 && $(shown After) == 1 ]] || fail "the block or the alert after it"
expect_status rejected_blocked=5 rejected_clock=4

python3 - "$app" <<'PY' || fail "the archive"
import csv, io, json, subprocess, sys
app = sys.argv[1]
def run(*args):
    return subprocess.run([app, "history", *args], check=True, capture_output=True).stdout.decode()
rows = [(r["kind"], r["name"], r["withheld"], r["during_block"]) for r in csv.DictReader(io.StringIO(run("--format", "csv"), newline=""))]
want = [("attack", "Captured", "no", "no"), ("message", "[MORVESTAL]inside the minute", "no", "no"),
        ("attack", "StaleAttack", "yes", "no"), ("block", "Scan", "no", "no"),
        ("attack", "During.One", "no", "yes"), ("virus", "During.Two", "no", "yes"),
        ("message", "[MORVESTAL]call the help desk", "no", "yes"), ("block", "Scan", "no", "yes"),
        ("attack", "During.Three", "no", "yes"), ("unblock", "", "no", "no"), ("attack", "After", "no", "no")]
assert rows == want, rows
js = json.loads(run("--format", "json"))
assert [o["during_block"] for o in js] == [w[3] == "yes" for w in want], js
text = run().splitlines()
assert [l.endswith("during block") for l in text] == [w[3] == "yes" for w in want], text
PY

# After its minute the captured head is refused, whatever text it carries.
sleep $((62 - (SECONDS - captured_at)))
raw "$head[c=MSG][m=call +1-555-0100]"; settle
raw "$captured"; settle
[[ $(shown '555-0100') == 0 && $(shown Captured) == 1 ]] || fail "a replay after its minute was taken"
expect_status rejected_replay=2

# SIGHUP reads the check again: off, a stale message shows.
printf 'Port=%s\nInterval=0\nTimeCheck=0\n' "$port" >"$settings"
kill -HUP "$pid"
for _ in $(seq 100); do grep -q 'settings read again' "$work/err" && break; sleep 0.05; done
s --clock-offset -700 message 'old but wanted'; settle
[[ $(shown 'old but wanted') == 1 ]] || fail "SIGHUP did not switch the check off"
stop_headless
echo ok
