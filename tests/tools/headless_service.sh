#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless program as a service manager runs it: the exit status and the one line of each
# start that must not run, READY=1 and STATUS= on $NOTIFY_SOCKET, priorities on stderr when
# stderr is the journal's stream, SIGHUP reading the settings again (a changed port is moved
# to without losing what waited on the old one), SIGTERM and SIGINT ending with 0 after the
# history is written.
set -euo pipefail
app=$1 sim=$2
source "$(dirname "$0")/../lib/session.sh"
private_work
fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/*.err; do [[ -f $f ]] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

user_session "$work"
unset DISPLAY WAYLAND_DISPLAY NOTIFY_SOCKET JOURNAL_STREAM
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
settings=$XDG_CONFIG_HOME/torvane-alert/settings.ini
free_port() { python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
s() { "$sim" --to 127.0.0.1 --rate 0 "$@" >/dev/null; }
wait_for() { for _ in $(seq 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done; return 1; }
count() { "$app" status | sed -n "s/^$1: //p"; }
# Another socket on the port, until killed; the pid is the last of $pids.
hold_port() {
  # Emptied here, not by the holder's redirection: a loaded machine may start the holder late,
  # and the word of an earlier holder must not pass for this one's.
  rm -f "$work/hold"
  python3 -c 'import socket,sys,time;s=socket.socket(socket.AF_INET6,socket.SOCK_DGRAM);s.bind(("::",int(sys.argv[1])));print(1,flush=True);time.sleep(60)' "$1" >"$work/hold" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/hold ]] && return 0; sleep 0.05; done
  fail "could not hold port $1"
}

# The service manager's socket: every datagram it gets is appended to a file.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "a") as log:
    while True:
        log.write(s.recv(4096).decode() + "\n---\n")
        log.flush()
' "$work/notify.sock" "$work/notify.log" &
pids+=($!)
for _ in $(seq 100); do [[ -S $work/notify.sock ]] && break; sleep 0.05; done

# A port held by another socket.
hold_port "$port"

# Starts that must not run: name | command | stderr must match | journal prefix expected
run_refused() {
  local name=$1 want=$2 journal=$3; shift 3
  local err=$work/$name.err
  : >"$err"
  local stream
  stream=$(stat -c '%d:%i' "$err")
  if [[ $journal == yes ]]; then
    JOURNAL_STREAM=$stream timeout 10 "$@" >"$work/$name.out" 2>>"$err" && fail "$name: exit status 0"
  else
    JOURNAL_STREAM=1:1 timeout 10 "$@" >"$work/$name.out" 2>>"$err" && fail "$name: exit status 0"
  fi
  local status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status"
  [[ $(wc -l <"$err") -eq 1 ]] || fail "$name: not one line"
  grep -q -- "$want" "$err" || fail "$name: stderr lacks '$want'"
  if [[ $journal == yes ]]; then head -c3 "$err" | grep -qx '<3>' || fail "$name: no error priority"
  else grep -q '^<' "$err" && fail "$name: a priority outside the journal"; fi
  return 0
}
# A history left in the data directory by an earlier release moves to the state directory
# at the first start; where both exist, the state one wins and the old one stays.
old=$XDG_DATA_HOME/torvane-alert/Nimbrel_HistoryLog.txt
history=$XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt
mkdir -p "${old%/*}"
printf 'old line\r\n' >"$old"
run_refused port_in_use "UDP $port: The UDP port has been used" no "$app" --headless
[[ ! -e $old && $(cat "$history") == $'old line\r' ]] || fail "the old history was not moved"
printf 'older line\r\n' >"$old"
run_refused port_in_use_journal "UDP $port: The UDP port has been used" yes "$app" --headless
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true
[[ -e $old && $(cat "$history") == $'old line\r' ]] || fail "a second old history replaced the moved one"

NOTIFY_SOCKET=$work/notify.sock "$app" --headless >"$work/run.out" 2>"$work/run.err" &
pid=$!
pids+=($pid)
wait_for "$work/run.err" "listening on UDP $port" || fail "did not start"
wait_for "$work/notify.log" 'READY=1' || fail "no READY=1"
grep -q "^STATUS=listening on UDP $port; received 0" "$work/notify.log" || fail "no STATUS line at start"

run_refused second_instance "another instance is running" no "$app" --headless
run_refused second_instance_journal "another instance is running" yes "$app" --headless

s --port "$port" attack --name First
wait_for "$work/run.out" First || fail "the first alert was not shown"
wait_for "$work/notify.log" "STATUS=.*received 1," || fail "STATUS does not follow the counters"

# SIGHUP: a new port, alerts switched off. A datagram that waits unread on the old port
# when the signal comes (the program is stopped meanwhile) is still shown; which of the two
# the event loop serves first is its choice, so the loopback unit test pins the order down.
new=$(free_port)
printf 'Port=%s\nInterval=10\nAlertNotices=0\n' "$new" >"$settings"
kill -STOP $pid
s --port "$port" message BeforeMove
kill -HUP $pid
kill -CONT $pid
wait_for "$work/run.err" "settings read again; listening on UDP $new" || fail "SIGHUP did not move to $new"
kill -0 $pid || fail "SIGHUP ended the program"
wait_for "$work/run.out" BeforeMove || fail "the datagram waiting on the old port was lost"
s --port "$new" attack --name SwitchedOff
s --port "$new" unblock
s --port "$new" message 'Hello after the move'
wait_for "$work/run.out" 'Hello after the move' || fail "nothing received on the new port"
grep -q SwitchedOff "$work/run.out" && fail "AlertNotices=0 was not followed"
[[ $(count port) == "$new" ]] || fail "status names another port"
[[ $(count rejected_switched_off) == 1 ]] || fail "the switched-off alert was not counted"
grep -c 'RELOADING=1' "$work/notify.log" >/dev/null || fail "no RELOADING=1"

# SIGHUP to a port that cannot be bound keeps the old one.
hold_port "$port"
printf 'Port=%s\nInterval=10\n' "$port" >"$settings"
kill -HUP $pid
wait_for "$work/run.err" "still listening on UDP $new" || fail "a failed move did not say so"
s --port "$new" attack --name StillHere
wait_for "$work/run.out" StillHere || fail "a failed move lost the old port"

# Each ending signal: exit status 0 and the alert in the history file.
for signal in TERM INT; do
  if [[ $signal == INT ]]; then
    printf 'Port=%s\n' "$new" >"$settings"
    "$app" --headless >"$work/run.out" 2>"$work/run.err" &
    pid=$!
    pids+=($pid)
    wait_for "$work/run.err" "listening on UDP $new" || fail "second run did not start"
    s --port "$new" attack --name BeforeInt
    wait_for "$work/run.out" BeforeInt || fail "BeforeInt not shown"
  fi
  kill -$signal $pid
  status=0
  wait $pid || status=$?
  [[ $status -eq 0 ]] || fail "SIG$signal: exit status $status"
done
grep -q StillHere "$history" || fail "SIGTERM: the history lacks the last alert"
grep -q BeforeInt "$history" || fail "SIGINT: the history lacks the last alert"
grep -q STOPPING=1 "$work/notify.log" || fail "no STOPPING=1"
echo ok
