#!/usr/bin/env bash
# The router simulator against the intake driver over loopback: every kind of line,
# a rejected token, a relayed query, and the answers checked by the simulator.
set -euo pipefail
sim=$1 intake=$2
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$intake" --port 0 >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 50); do grep -q '^listening on UDP' "$work/out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on UDP \([0-9]*\)$/\1/p' "$work/out")
[[ -n $port ]] || { echo "intake did not start"; cat "$work/err"; exit 1; }

fail() { echo "FAIL: $*"; echo "--- intake output"; cat "$work/out"; exit 1; }
s() { "$sim" --port "$port" --rate 0 "$@"; }

s attack --name Slammer --direction W2L --severity M --sid 2001 --attack-type Worm
s attack --name Trojan.X --direction L2W --action Pass --severity none
s block --name Scan
s unblock
s message "Call the help desk"
s --wrong-token attack --name Forged
s --clock-offset -3600 attack --name Late
s --facility 3 attack --name OtherFacility
logger --rfc3164 -d -n 127.0.0.1 -P "$port" -p local0.info -t gateway "plain [Alert] line without a token"

# The identity query is answered to UDP 56415 of the sender's own address.
s --from 127.0.0.7 id >"$work/id" || fail "identity query not answered: $(cat "$work/id")"
grep -q 'token: ok' "$work/id" || fail "answer token"
grep -q 'echoes the query: yes' "$work/id" || fail "answer echo"
s --from 127.0.0.8 port 8080 >"$work/port" || fail "port query not answered: $(cat "$work/port")"
grep -q 'PORT value: .*1F900906' "$work/port" || fail "port payload: $(cat "$work/port")"
# A relayed query is answered to the first sender named in the prefix.
s --from 127.0.0.9 --relay 127.0.0.10:514 id >"$work/relay" || fail "relayed query: $(cat "$work/relay")"
grep -q 'answer from 127.0.0.1' "$work/relay" || fail "relayed answer source"
# A forged query gets no answer.
if s --from 127.0.0.11 --wrong-token --wait 300 id >"$work/forged"; then fail "forged query answered"; fi

sleep 0.3
out=$work/out
grep -q 'alert category=ATK direction=W2L name=Slammer action=Block severity=M sid=2001 type=Worm' "$out" || fail "attack"
grep -q 'alert category=ATK direction=L2W name=Trojan.X action=Pass severity= ' "$out" || fail "infection"
grep -q 'alert category=BLK .*name=Scan' "$out" || fail "block"
grep -q '^unblock$' "$out" || fail "unblock"
grep -q '^notice type=1 text=\[MORVESTAL\]Call the help desk$' "$out" || fail "message"
grep -q 'name=Late .*show=1' "$out" || fail "clock check is off by default"
! grep -q 'Forged' "$out" || fail "forged token accepted"
! grep -q 'OtherFacility' "$out" || fail "facility 3 parsed"
[[ $(grep -c '^alert ' "$out") -eq 4 ]] || fail "expected exactly 4 alerts"
echo "ok"
