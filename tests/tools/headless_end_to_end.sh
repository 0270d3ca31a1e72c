#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless program in temp XDG dirs on a free port, played by the router simulator:
# every kind of line, a forged token, a block with its unblock, another facility, queries,
# an alert over IPv6. stdout must hold exactly the expected notices, the history file exactly
# the accepted alerts, the simulator must receive checked answers, and `status` must count
# what happened. A second run pinned to one router ignores forged and relayed lines.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_output; exit 1; }

headless_user "$work"

# Nobody runs yet: one line, exit 1.
if "$app" status >"$work/status" 2>&1; then fail "status without an instance exits 0"; fi
[[ $(wc -l <"$work/status") -eq 1 ]] || fail "status without an instance: $(cat "$work/status")"

: >"$work/err"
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
if [[ -e /proc/net/if_inet6 ]]; then
  s --to ::1 --from ::1 attack --name OverSix --direction L2W --action Destroy --severity L; settle
  six='alert | ::1 | 203.0.113.5:4444 | 192.168.1.10:445 | AI/AV Alert Notice | The host may be infected by "OverSix".\nTorvane ZeravPro Router has destroyed the attack.\nAI Attack Severity: Low\nPlease contact your system administrator for further help.'
else
  six=
fi

"$sim" --port "$port" --from 127.0.0.7 id >"$work/id" || fail "identity query: $(cat "$work/id")"
grep -q 'token: ok' "$work/id" || fail "identity answer token"
"$sim" --port "$port" --from 127.0.0.8 port 8080 >"$work/port" || fail "port query: $(cat "$work/port")"
grep -q 'token: ok' "$work/port" && grep -q 'PORT value: ' "$work/port" || fail "port answer: $(cat "$work/port")"
# A relay prefix aims no answer at this host, a link, a group, everyone or a host outside
# the workstation's own subnets (lo is none of them): the simulator listening on the
# loopback address it named hears nothing, and each is counted as refused.
if "$sim" --port "$port" --from 127.0.0.9 --relay 127.0.0.10:514 --wait 300 id >"$work/relay"; then
  fail "a relay prefix naming 127.0.0.10 was answered"
fi
for relay in 169.254.7.7 224.0.0.9 255.255.255.255 198.51.100.77; do
  python3 - "$port" "$("$sim" --print --relay "$relay:514" id)" <<'PY' || fail "relayed query to $relay not sent"
import socket, sys
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(sys.argv[2].encode(), ("127.0.0.1", int(sys.argv[1])))
PY
done
settle
if "$sim" --port "$port" --from 127.0.0.11 --wrong-token --wait 300 id >/dev/null; then fail "forged query answered"; fi

# SIGTERM ends the first cleanly (a second start is tried in headless_service.sh).

"$app" status >"$work/status" || fail "status of a running instance"
# The intake counts on a thread of its own: a datagram still in the socket's buffer is counted
# a moment later, so a count that is not there yet is asked for again for up to 3 s.
expect_status() {
  local try
  for try in $(seq 30); do
    grep -qx "$1: $2" "$work/status" && return 0
    sleep 0.1
    "$app" status >"$work/status" || fail "status"
  done
  cat "$work/status"
  fail "status wants $1: $2"
}
expect_status listening yes
expect_status port "$port"
expect_status answered 2
expect_status answers_refused 5
expect_status rejected_token 3
expect_status rejected_blocked 1
expect_status rejected_facility 1
expect_status rejected_clock 0
expect_status repeats 0
expect_status rejected_sender 0
expect_status dropped_kernel 0
expect_status answers_limited 0
expect_status unseen 0
grep -q '^last_alert: [0-9-]* [0-9:]*$' "$work/status" || fail "status has no last alert time"

# Answers at a rate: a burst of 200 queries from one sender draws its burst allowance, not
# 200 answers; a router asking at its pace is answered every time.
"$sim" --port "$port" --from 127.0.0.12 --count 200 --rate 0 --wait 1500 id >"$work/third" || true
[[ $(grep -c '^answer from' "$work/third") -eq 20 ]] ||
  fail "the burst got $(grep -c '^answer from' "$work/third") answers, want 20"
"$sim" --port "$port" --from 127.0.0.7 --count 25 --rate 10 id >"$work/pace" || fail "a router at its pace: $(cat "$work/pace")"
"$app" status >"$work/status" || fail "status after the burst"
expect_status answers_limited 180
expect_status answered 47

kill -TERM "$pid"
wait "$pid" || fail "exit status $? after SIGTERM"
pid=

# Each line: the local time, the kind, the router, the source, the destination, the title
# and the text with its line breaks escaped.
cat >"$work/expected" <<'TXT'
alert | 127.0.0.1 | 203.0.113.5:4444 | 192.168.1.10:445 | AI/AV Alert Notice | The host has been attacked by "Slammer".\nTorvane ZeravPro Router has blocked the attack.\nAI Attack Severity: Medium\nTotal number of threats detected: 1
alert | 127.0.0.1 | 203.0.113.5:4444 | 192.168.1.10:445 | AI/AV Alert Notice | The host may be infected by "Trojan.X".\nTorvane ZeravPro Router has passed the attack.\nAI Attack Severity: AI Attack Severity:\nPlease contact your system administrator for further help.
message | 127.0.0.1 |  |  |  | Call the help desk
block | 127.0.0.1 | 203.0.113.5:4444 | 192.168.1.10:445 | Network Access Blocked | Torvane ZeravPro Router detects your host may be under attack by threat(s) and has terminated the network connection temporarily.\nPlease contact your system administrator for further help.\nLocked Time: 1/300 (Sec)
alert | 127.0.0.1 | 203.0.113.5:4444 | 192.168.1.10:445 | AI/AV Alert Notice | The host has been attacked by "Late".\nTorvane ZeravPro Router has reset the attack.\nAI Attack Severity: High\nTotal number of threats detected: 2
TXT
[[ -n $six ]] && echo "$six" >>"$work/expected"
grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} \| ' "$work/out" &&
  fail "a line does not start with the local time"
sed -E 's/^[^ ]+ \| //' "$work/out" | diff "$work/expected" - || fail "stdout differs"

history=$XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt
[[ -f $history ]] || fail "no history file"
names=$(awk -F '\\]\\[' '{print $5 "/" $6 "/" $9}' "$history" | tr -d '\r' | paste -sd ' ')
want="Slammer/M/Block Trojan.X//Pass Scan/L/Block Late/H/Reset"
[[ -n $six ]] && want+=" OverSix/L/Destroy"
[[ $names == "$want" ]] || fail "history holds: $names"
[[ $(grep -c $'\r$' "$history") -eq $(wc -l <"$history") ]] || fail "history lines end with CR LF"

# Pinned to 127.0.0.1: another 127.x sender and a relay prefix naming another first sender
# are ignored and never answered; the first of them is named in one warning.
echo 'RouterAddresses=127.0.0.1' >>"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
: >"$work/err"
"$app" --headless >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q 'listening on UDP' "$work/err" && break; sleep 0.05; done
s --from 127.0.0.2 attack --name Forged2; settle
s --from 127.0.0.3 attack --name Forged3; settle
if "$sim" --port "$port" --from 127.0.0.1 --relay 127.0.0.12:514 --wait 300 id >/dev/null; then
  fail "forged relay prefix answered"
fi
# The pinned router named with leading zeros in a relay prefix is that router: taken, not
# rejected; but a relay prefix never aims an answer at a loopback address, pinned or not.
python3 - "$port" "$("$sim" --print --relay 127.000.000.001:514 id)" <<'PY' || fail "relay prefix 127.000.000.001 answered"
import socket, sys
answers = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
answers.bind(("127.0.0.1", 56415))
answers.settimeout(1)
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(sys.argv[2].encode(), ("127.0.0.1", int(sys.argv[1])))
try:
    answers.recv(2048)
    sys.exit(1)
except socket.timeout:
    pass
PY
s --from 127.0.0.1 attack --name Genuine; settle
"$app" status >"$work/status" || fail "status of the pinned instance"
expect_status rejected_sender 3
expect_status answered 0
expect_status answers_refused 1
kill -TERM "$pid"; wait "$pid" || fail "pinned run exit status"; pid=
grep -q 'Genuine' "$work/out" || fail "the pinned router's alert was not shown"
grep -q 'Forged' "$work/out" && fail "a forged alert was shown"
[[ $(grep -c 'which is not one of the router addresses' "$work/err") -eq 1 ]] || fail "warnings: $(cat "$work/err")"
grep -q 'came from 127.0.0.2,' "$work/err" || fail "the warning names the sender: $(cat "$work/err")"

# Names holding " | ", quotes, a backslash and non-ASCII: the text line keeps its seven
# fields and every character, and --format=json gives objects that jq reads.
for format in text json; do
  : >"$work/err"
  "$app" --headless --format=$format >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 100); do grep -q 'listening on UDP' "$work/err" && break; sleep 0.05; done
  s --from 127.0.0.1 attack --name 'Café | "Ein" \ 中文' --src '198.51.100.7:53' --dst '10.0.0.2:80' --action Reset; settle
  s --from 127.0.0.1 message 'Grüße | done'; settle
  # A Chinese router's message in GBK.
  s --from 127.0.0.1 message $'\xC7\xEB\xD6\xC2\xB5\xE7\xB0\xEF\xD6\xFA\xCC\xA8'; settle
  kill -TERM "$pid"; wait "$pid" || fail "$format run exit status"; pid=
  [[ $(wc -l <"$work/out") -eq 3 ]] || fail "$format: not three lines"
  if [[ $format == text ]]; then
    first=$(head -1 "$work/out")
    [[ $(sed 's/\\[\\|]//g' <<<"$first" | grep -o ' | ' | wc -l) -eq 6 ]] || fail "text fields: $first"
    [[ $first == *' | alert | 127.0.0.1 | 198.51.100.7:53 | 10.0.0.2:80 | AI/AV Alert Notice | The host has been attacked by "Café \| "Ein" \\ 中文".\nTorvane ZeravPro Router has reset'* ]] ||
      fail "text line: $first"
    grep -q '| message | 127.0.0.1 |  |  |  | Grüße \\| done$' "$work/out" || fail "message line"
    grep -q '| message | 127.0.0.1 |  |  |  | 请致电帮助台$' "$work/out" || fail "GBK message line"
  else
    jq -e -s 'length == 3
      and .[0].kind == "alert" and .[0].name == "Café | \"Ein\" \\ 中文" and .[0].router == "127.0.0.1"
      and .[0].source == "198.51.100.7:53" and .[0].destination == "10.0.0.2:80" and .[0].action == "Reset"
      and .[0].severity == "H" and .[0].count == 1 and (.[0].text | contains("中文") and contains("\n"))
      and (.[0].time | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}$"))
      and .[1].kind == "message" and .[1].text == "Grüße | done" and .[1].name == ""
      and .[2].text == "请致电帮助台"' \
      "$work/out" >/dev/null || fail "json: $(cat "$work/out")"
  fi
done
echo ok
