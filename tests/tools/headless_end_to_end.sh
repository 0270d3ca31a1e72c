#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless program in temp XDG dirs on a free port, played by the router simulator:
# every kind of line, a forged token, a block with its unblock, another facility, queries.
# stdout must hold exactly the expected notices, the history file exactly the accepted
# alerts, and the simulator must receive checked answers.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }

user_session "$work"
unset DISPLAY WAYLAND_DISPLAY
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=

"$app" --headless >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q 'listening on UDP' "$work/err" && break; sleep 0.05; done
grep -q "listening on UDP $port" "$work/err" || fail "did not start"

s() { "$sim" --port "$port" --rate 0 "$@" >/dev/null; }
settle() { sleep 0.15; }
s attack --name Slammer --direction W2L --severity M --sid 2001 --attack-type Worm; settle
s attack --name Trojan.X --direction L2W --action Pass --severity none; settle
s message "Call the help desk"; settle
s --wrong-token attack --name Forged; settle
s block --name Scan --severity L; settle
s attack --name WhileBlocked; settle
s unblock; settle
s --clock-offset -3600 attack --name Late --action Reset; settle
s --facility 3 attack --name OtherFacility; settle
logger --rfc3164 -d -n 127.0.0.1 -P "$port" -p local0.info -t gateway "plain [Alert] line without a token"; settle

"$sim" --port "$port" --from 127.0.0.7 id >"$work/id" || fail "identity query: $(cat "$work/id")"
grep -q 'token: ok' "$work/id" || fail "identity answer token"
"$sim" --port "$port" --from 127.0.0.8 port 8080 >"$work/port" || fail "port query: $(cat "$work/port")"
grep -q 'token: ok' "$work/port" && grep -q 'PORT value: ' "$work/port" || fail "port answer: $(cat "$work/port")"
"$sim" --port "$port" --from 127.0.0.9 --relay 127.0.0.10:514 id >"$work/relay" || fail "relayed query"
if "$sim" --port "$port" --from 127.0.0.11 --wrong-token --wait 300 id >/dev/null; then fail "forged query answered"; fi

# A second start ends at once; SIGTERM ends the first cleanly.
timeout 10 "$app" --headless || fail "second headless start"
kill -TERM "$pid"
wait "$pid" || fail "exit status $? after SIGTERM"
pid=

cat >"$work/expected" <<'TXT'
2 | AI/AV Alert Notice | The host has been attacked by ["Slammer".] | has [blocked] the attack. | AI Attack Severity: Medium | Total number of threats detected: 1
2 | AI/AV Alert Notice | The host may be infected by ["Trojan.X".] | has [passed] the attack. | AI Attack Severity: AI Attack Severity: | Please contact your system administrator for further help.
1 |  | [MORVESTAL]Call the help desk
3 | Network Access Blocked |  detects your host may be under attack by threat(s) and has terminated the network connection temporarily. | Please contact your system administrator for further help. | Locked Time: 1/300 (Sec)
2 | AI/AV Alert Notice | The host has been attacked by ["Late".] | has [reset] the attack. | AI Attack Severity: High | Total number of threats detected: 2
TXT
diff "$work/expected" "$work/out" || fail "stdout differs"

history=$XDG_DATA_HOME/torvane-alert/Nimbrel_HistoryLog.txt
[[ -f $history ]] || fail "no history file"
names=$(awk -F '\\]\\[' '{print $5 "/" $6 "/" $9}' "$history" | tr -d '\r' | paste -sd ' ')
[[ $names == "Slammer/M/Block Trojan.X//Pass Scan/L/Block Late/H/Reset" ]] || fail "history holds: $names"
[[ $(grep -c $'\r$' "$history") -eq 4 ]] || fail "history lines end with CR LF"
echo ok
