#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program is never held by a warning, and ends with every accepted alert on disk.
# Pinned to 127.0.0.61 (no other test's address: the simulator awaits answers on a fixed port
# of it), it gets one forged signed line from 127.0.0.9, then genuine alerts and an identity
# query, and handles them all while the warning is up: headless (the warning printed) and with
# windows under Xvfb (the warning box left open). Then a burst of alerts ended at once by
# SIGTERM, by SIGINT and by the Exit button leaves them all in the history.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; show_logs 8; exit 1; }

x_session "$work"
export LANG=C.UTF-8 LC_ALL=
echo "RouterAddresses=127.0.0.61" >>"$XDG_CONFIG_HOME/torvane-alert/settings.ini"
history=$XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt
counter() { "$app" status 2>/dev/null | sed -n "s/^$1: //p"; }
stop() {
  kill "-$1" "$2"
  within 10 ended "$2" || fail "SIG$1 did not end the program"
  wait "$2" 2>/dev/null || true
}

# Headless: the warning goes to standard error and nothing waits for it.
"$app" --headless >"$work/headless.out" 2>"$work/headless.log" &
pid=$!
pids+=($pid)
within 10 listening || fail "headless: not listening"
"$sim" --port "$port" --from 127.0.0.9 attack --name Forged >/dev/null
"$sim" --port "$port" --from 127.0.0.61 --count 3 --distinct --rate 0 attack --name Genuine >/dev/null
answer=$(timeout 10 "$sim" --port "$port" --from 127.0.0.61 id) || fail "headless: the query was not answered"
[[ -n $answer ]] || fail "headless: empty answer"
within 5 test "$(grep -c Genuine "$work/headless.out")" -eq 3 || fail "headless: the genuine alerts were not shown"
grep -q Forged "$work/headless.out" && fail "headless: the forged line was shown"
grep -q '127.0.0.9' "$work/headless.log" || fail "headless: no warning naming the sender"
stop TERM "$pid"

# With windows: the warning box stays open while alerts and the query are handled.
"$app" >"$work/window.log" 2>&1 &
pid=$!
pids+=($pid)
within 10 listening || fail "window: not listening"
"$sim" --port "$port" --from 127.0.0.9 attack --name Forged >/dev/null
warning() { xdotool search --onlyvisible --name '^Warning$' >/dev/null 2>&1; }
within 10 warning || fail "window: no warning box"
"$sim" --port "$port" --from 127.0.0.61 --count 3 --distinct --rate 0 attack --name Genuine >/dev/null
timeout 10 "$sim" --port "$port" --from 127.0.0.61 id >/dev/null || fail "window: the query was not answered while the warning is up"
shown3() { [[ $(counter shown) == 3 ]]; }
within 5 shown3 || fail "window: $(counter shown) of 3 alerts shown while the warning is up"
warning || fail "window: the warning box went away by itself"
[[ $(counter rejected_sender) == 1 ]] || fail "window: rejected_sender $(counter rejected_sender)"
stop TERM "$pid"

# Every alert of a burst is in the history once the program has ended, however it ended.
last_sid_is() { [[ $(tail -n 1 "$history" | awk -F '\\]\\[' '{print $3}') == "$1" ]]; }
burst() {
  local sid=$1
  "$sim" --port "$port" --from 127.0.0.61 --count 150 --distinct --sid "$sid" --rate 0 attack --name Burst >/dev/null
  accepted() { [[ $(counter accepted) -ge 150 ]]; }
  within 10 accepted || fail "the burst from $sid was not accepted"
}
for signal in TERM INT; do
  rm -f "$history"
  "$app" --headless >"$work/burst-$signal.out" 2>"$work/burst-$signal.log" &
  pid=$!
  pids+=($pid)
  within 10 listening || fail "SIG$signal run: not listening"
  if [[ $signal == TERM ]]; then sid=5000; else sid=6000; fi
  burst "$sid"
  stop "$signal" "$pid"
  [[ $(grep -c . "$history") -eq 100 ]] || fail "SIG$signal: $(grep -c . "$history") history lines"
  last_sid_is $((sid + 149)) || fail "SIG$signal: the last alert is not in the history"
done

# The Exit button of a window without a tray host.
rm -f "$history"
"$app" show >"$work/exit.log" 2>&1 &
pid=$!
pids+=($pid)
within 10 listening || fail "Exit run: not listening"
title="ZeravPro Alert Notice Setting"
window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
within 10 test -n "$(window)" || fail "Exit run: no window"
sleep 3  # the wait for a tray host
burst 7000
# The Exit button: before OK and Cancel, the last buttons of the window.
press_from_end "$(window)" 3
within 10 ended "$pid" || fail "Exit did not end the program"
[[ $(grep -c . "$history") -eq 100 ]] || fail "Exit: $(grep -c . "$history") history lines"
last_sid_is 7149 || fail "Exit: the last alert is not in the history"
echo ok
